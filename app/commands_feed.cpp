// The feed commands of the main window: the new-feed radio, the feed kind
// popup and its menu entries, the fed-surface view and feed editing.
#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/tovra.hpp"
#include "app/workflow.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <array>

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

constexpr const char* kNoSurfaces = "ERROR: \u00a1No surfaces configurated!";

// Row 1 of the stored surface matrix when a geometry has been committed:
// the surface the feed illuminates, with a 3-element feed point and target.
bool geometryDefined() {
    if (!equals(element(mainGet("edit_surface", "UserData"), cells::kSurfaceDefined), 1)) return false;
    const Value surface = element(mainGet("surfacedata", "UserData"), cells::kSurface);
    if (!surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 || surface.cols() < cells::kTargetColumn)
        return false;
    return surface.cell(1, cells::kFeedColumn).numel() == 3 && surface.cell(1, cells::kTargetColumn).numel() == 3;
}

// Shows a point in three text controls of whatever window carries them.
void showPoint(const Value& p, std::array<const char*, 3> tags) {
    for (std::size_t k = 0; k < 3; ++k)
        for (const double h : g::findobj("Tag", Value(tags[k])).toVector()) gui::setNumberField(h, p(k + 1));
}

// A new feed starts from the feed position of the illuminated surface that
// the last geometry commit stored (`back_data`); a feed editor or the
// tolerance editor may have moved row 1 since. The feed windows read that
// position from the project while they are open, so it is put there before
// the window opens and put back when the window goes without publishing a
// feed (Cancel, the close box, a New or Open that closes it).
class NewFeedWindow final : public g::Observer {
public:
    void begin(Handle window, const Value& original, const Value& committed) {
        finish();
        window_ = window;
        original_ = original;
        committed_ = committed;
        surfacedata_ = holder("surfacedata");
        feeddata_ = holder("feeddata");
        published_ = false;
        g::addObserver(this);
        observing_ = true;
    }
    void changed(Handle h, const std::string& property) override {
        if (!restoring_ && property == "UserData" && (h == surfacedata_ || h == feeddata_)) published_ = true;
    }
    void deleting(Handle h) override {
        if (h != window_) return;
        if (!published_ && surfacedata_ && g::isHandle(surfacedata_) && g::get(surfacedata_, "UserData") == committed_) {
            restoring_ = true;
            g::set(surfacedata_, "UserData", original_);
            restoring_ = false;
        }
        finish();
    }
    // The record the project keeps while the window shows the committed
    // position; empty when no such window is open.
    const Value& stored() const { return original_; }
    void finish() {
        if (observing_) g::removeObserver(this);
        observing_ = false;
        window_ = surfacedata_ = feeddata_ = 0;
        original_ = committed_ = Value();
    }

private:
    static Handle holder(const char* tag) {
        const Value h = mainObjects(tag);
        return h.isEmpty() ? Handle(0) : Handle(h(1));
    }
    Handle window_ = 0, surfacedata_ = 0, feeddata_ = 0;
    Value original_, committed_;
    bool published_ = false, restoring_ = false, observing_ = false;
};

NewFeedWindow& newFeedWindow() {
    static NewFeedWindow w;
    return w;
}

// The geometry record with row 1 at the committed feed position; the record
// itself when it holds no commit to go back to.
Value atCommittedFeedPosition(const Value& a) {
    const Value back = element(a, cells::kBackData);
    const Value surface = element(a, cells::kSurface);
    if (!back.isCell() || back.numel() < 3 || !surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 ||
        surface.cols() < cells::kTargetColumn)
        return a;
    Value s = surface;
    s.setCell(1, cells::kFeedColumn, back.cell(1));
    s.setCell(1, cells::kFsystemColumn, back.cell(2));
    s.setCell(1, cells::kTargetColumn, back.cell(3));
    Value out = a;
    out.setCell(cells::kSurface, s);
    return out;
}

void openNewFeedWindow(const char* window, const char* init) {
    const Value original = mainGet("surfacedata", "UserData");
    const Value committed = atCommittedFeedPosition(original);
    const bool moved = !(committed == original);
    if (moved) mainSet("surfacedata", "UserData", committed);
    try {
        openEditor(window, {init});
    } catch (...) {
        if (moved) mainSet("surfacedata", "UserData", original);
        throw;
    }
    if (!moved) return;
    if (const Handle fig = editorWindow(window)) newFeedWindow().begin(fig, original, committed);
    else mainSet("surfacedata", "UserData", original);
}

void chooseFeed(const Args& a) {
    const Value& handles = a[2];
    const Value popup = handles.isStruct() && handles.hasField("popupmenu_choosefeed")
                            ? handles.field("popupmenu_choosefeed")
                            : mainObjects("popupmenu_choosefeed");
    const double option = popup.isEmpty() ? 1 : numberOr(g::get(popup(1), "Value"), 1);
    const bool isKind = option >= 2 && option <= 5;
    if (isKind) {
        // A feed is placed on the stored geometry: without one there is
        // nothing to place it on.
        if (!geometryDefined()) {
            gui::errordlg(kNoSurfaces, "Currents Error");
            mainSet("popupmenu_choosefeed", "Enable", Value("off"));
            mainSet("popupmenu_choosefeed", "Value", Value(1.0));
            mainSet("radiobutton_setfeed", "Value", Value(0.0));
            return;
        }
    }
    disable_all();
    // The feed windows work on copies and record the feed kind with the feed
    // at their OK; until then the stored feed stays what it was, and closing
    // them leaves the kind shown as it was. The heading names no kind: the
    // stored feed keeps its own.
    const bool cosq = option == 2 || option == 4;
    mainSet("popupmenu_choosefeed", "Enable", Value("off"));
    mainSet("popupmenu_choosefeed", "Value", Value(1.0));
    const char* window = option == 3 ? "feedfile" : option == 5 ? "aperture" : cosq ? "array" : nullptr;
    if (window) {
        const char* init = option == 2   ? "set_array_single"
                           : option == 3 ? "set_feedfile"
                           : option == 4 ? "set_array"
                                         : "set_aperture";
        openNewFeedWindow(window, init);
        if (option == 3)
            for (const char* n : {"feed_nth", "feed_dth", "feed_nph", "feed_dph", "feed_gain"}) global(n) = Value(0.0);
    } else {
        enable_geometry();
    }
    if (isKind) {
        const Value surface = element(mainGet("surfacedata", "UserData"), cells::kSurface);
        if (surface.isCell() && surface.rows() >= 1 && surface.cols() >= cells::kTargetColumn) {
            const Value& feed = surface.cell(1, cells::kFeedColumn);
            const Value& target = surface.cell(1, cells::kTargetColumn);
            if (feed.numel() == 3) showPoint(feed, {"xfeed", "yfeed", "zfeed"});
            if (target.numel() == 3) showPoint(target, {"xtarget", "ytarget", "ztarget"});
        }
    }
    mainSet("radiobutton_setfeed", "Value", Value(0.0));
    // The workflow stays off while the feed window is open.
    if (cosq) disable_all();
}

void newFeed(const Args&) {
    const bool set = numberOr(mainGet("radiobutton_setfeed", "Value"), 0) != 0;
    if (set) {
        if (!equals(element(mainGet("edit_surface", "UserData"), cells::kSurfaceDefined), 1)) {
            gui::errordlg(kNoSurfaces, "Currents Error");
            mainSet("radiobutton_setfeed", "Value", Value(0.0));
            mainSet("popupmenu_choosefeed", "Enable", Value("off"));
            mainSet("popupmenu_choosefeed", "Value", Value(1.0));
            mainSet("Tag_csetfeed", "Enable", Value("off"));
            mainSet("edit_feed", "Enable", Value("off"));
        } else {
            mainSet("popupmenu_choosefeed", "Enable", Value("on"));
            mainSet("popupmenu_choosefeed", "Value", Value(1.0));
        }
    } else {
        mainSet("popupmenu_choosefeed", "Enable", Value("off"));
        mainSet("popupmenu_choosefeed", "Value", Value(1.0));
    }
    // The stored feed, its position on the surface and its currents stay as
    // they are: a new feed replaces them only at its window's OK, so that
    // leaving that window loses nothing.
    feedconfupdate();
}

void viewFedSurface(const Args&) {
    mainSet("tag_plot", "Value", Value(2.0));
    callByName("plot_all");
}

void editFeed(const Args&) {
    const double kind = elementNumber(mainGet("edit_feed", "UserData"), cells::kFeedKind, 0);
    const char* window = nullptr;
    const char* init = nullptr;
    if (kind == 2) window = "array", init = "set_edit_array_single";
    else if (kind == 3) window = "feedfile", init = "set_feedfile";
    else if (kind == 4) window = "array", init = "set_edit_array";
    else if (kind == 5) window = "aperture", init = "set_edit_aperture";
    if (!window) return;
    openEditor(window, {init});
}

MainCallback menuSet(const char* tag, double value, void (*command)(const Args&)) {
    return [tag, value, command](const Args& a) {
        // Another editor's commit would otherwise overwrite this feed.
        if (editorOpen()) return;
        mainSet(tag, "Value", Value(value));
        command(a);
    };
}

} // namespace

Value storedSurfacedata() {
    const Value& kept = newFeedWindow().stored();
    return kept.isEmpty() ? mainGet("surfacedata", "UserData") : kept;
}

void registerFeedCommands(platform::FunctionTable& table) {
    addMainLocal(table, "popupmenu_choosefeed_Callback", chooseFeed);
    addMainLocal(table, "radiobutton_setfeed_Callback", newFeed);
    addMainLocal(table, "Tag_csetfeed_Callback", viewFedSurface);
    addMainLocal(table, "edit_feed_Callback", editFeed);
    addMainLocal(table, "Menu_set_feed_Callback", menuSet("radiobutton_setfeed", 1, newFeed));
    addMainLocal(table, "Menu_fcosq_Callback", menuSet("popupmenu_choosefeed", 2, chooseFeed));
    addMainLocal(table, "Menu_ffiledefined_Callback", menuSet("popupmenu_choosefeed", 3, chooseFeed));
    addMainLocal(table, "Menu_fcosq_array_Callback", menuSet("popupmenu_choosefeed", 4, chooseFeed));
    addMainLocal(table, "Menu_f_electriccurrent_Callback", menuSet("popupmenu_choosefeed", 5, chooseFeed));
}

} // namespace app
