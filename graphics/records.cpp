// The record store and its lists, holding and choosing records, the record
// editor and the hand-over to the lobe-analysis window.
//
// Every writer rebuilds both record lists from the store rather than editing
// the graphics window's list entry by entry: the lobe-analysis and
// interpolation windows change the store without touching `list_plot`, and a
// list rebuilt from a stale copy would drop their records.
#include "graphics/records.hpp"

#include "graphics/common.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace graphics {

using namespace detail;
namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

const Value kBlue = Value::row({0, 0, 1});
const Value kRed = Value::row({1, 0, 0});

Value store() { return gui::mainGet("hold_plot_data", "UserData"); }

void writeLists(const Value& list) {
    setOwn("list_plot", "String", list);
    gui::mainSet("get_analysis", "String", list);
}

void setFlag13(double v) {
    Value flags = gui::mainGet("tag_text_analysis", "Value");
    if (!flags.isNumeric()) flags = Value::zeros(1, 14);
    flags.set(1, 13, v);
    gui::mainSet("tag_text_analysis", "Value", flags);
}

std::size_t entryCount(const Value& list) {
    if (list.isCell()) return list.numel();
    return list.isEmpty() ? 0 : 1;
}

Value entryOf(const Value& list, std::size_t n) {
    if (list.isCell()) return n <= list.numel() ? list.cell(n) : Value::emptyText();
    return n == 1 ? list : Value::emptyText();
}

// A selection past the end of a list moves to its last entry.
void keepSelectionInside(const Value& selection, std::size_t entries, const std::function<void(const Value&)>& put) {
    const double n = number(selection, 1);
    if (n > double(entries)) put(Value(double(entries)));
}


void runLocal(const std::string& local, const Args& a) {
    platform::gui::callLocal("plot_all", local, a);
}

// What stopping the rotation leaves when the rotation tool itself is not
// part of the program: the check box in black, the plot's axes in blue and
// no pointer-motion handler.
void rotationStopped() {
    setOwn("Checkbox_rotate", "Value", Value(0.0));
    setOwn("Checkbox_rotate", "ForegroundColor", Value::row({0, 0, 0}));
    if (platform::functions().has("hot_plot_3d")) platform::functions().call("hot_plot_3d", 0, {Value("fin")});
    else if (const Handle fig = g::gcf()) g::set(fig, "WindowButtonMotionFcn", Value(""));
    const Value plot = own("Plot");
    for (const char* p : {"XColor", "YColor", "ZColor"}) g::set(plot, p, kBlue);
}

// Hold stops the rotation through the camera switch alone, which leaves the
// menu's check mark; the list and the editor go through the check box's own
// callback, which clears it.
void stopRotation(const Args& a, bool throughCheckbox) {
    setOwn("Checkbox_rotate", "Value", Value(0.0));
    if (throughCheckbox && platform::functions().has("plot_all/Checkbox_rotate_Callback")) {
        runLocal("Checkbox_rotate_Callback", a);
        return;
    }
    if (throughCheckbox) setOwn("tag_movecamera", "Checked", Value("off"));
    if (platform::functions().has("plot_all/tag_movecamera_Callback")) runLocal("tag_movecamera_Callback", a);
    else rotationStopped();
}

bool hasResult(const Value& record) {
    const Value pair = element(record, 3);
    return record.isCell() && pair.isNumeric() && pair.numel() >= 2;
}

double selectedEntry() { return number(getOwn("list_plot", "Value"), 1); }

bool radioOn(const char* tag) { return number(getOwn(tag, "Value")) == 1; }

void editMode(const char* caption, double plot, double del, double rename, const char* enable, const Value& colour) {
    setOwn("list_delete", "String", Value(caption));
    setOwn("View_register", "Value", Value(plot));
    setOwn("Del_userdata", "Value", Value(del));
    setOwn("rename_data", "Value", Value(rename));
    setOwn("Name_plot", "Enable", Value(enable));
    setOwn("Name_plot", "ForegroundColor", colour);
}

void deleteRecord(const Args& a, std::size_t n) {
    Value rows = store();
    const std::size_t count = recordCount(rows);
    if (n - 1 > count) return;
    markRecordsModified();
    Value kept = Value::cellArray(0, 0);
    if (count > 1) {
        kept = rows;
        kept.deleteRow(n - 1);
    }
    writeLists(recordList(kept));
    const std::size_t selection = n - 1 == count ? n - 1 : n;
    if (count == 1) {
        setFlag13(0);
        // Nothing is left to choose: the main window's selection would name
        // a record that no longer exists.
        gui::mainSet("get_analysis", "Value", Value(1.0));
    }
    setOwn("list_plot", "Value", Value(double(selection)));
    list_plot_Callback(a);
    gui::mainSet("hold_plot_data", "UserData", kept);
}

void plotRecord(const Args& a, std::size_t n) {
    setOwn("tag_graphics", "Value", Value(13.0));
    gui::mainSet("get_analysis", "Value", Value(double(n)));
    runLocal("tag_graphics_Callback", a);
}

void renameRecord(std::size_t n) {
    Value rows = store();
    if (n - 1 > recordCount(rows)) return;
    markRecordsModified();
    Value name = getOwn("Name_plot", "String");
    if (!name.isChar()) name = Value::emptyText();
    rows.setCell(n - 1, 1, name);
    gui::mainSet("hold_plot_data", "UserData", rows);
    writeLists(recordList(rows));
}

} // namespace

std::size_t recordCount(const Value& rows) {
    if (!rows.isCell() || rows.numel() == 0) return 0;
    return rows.rows();
}

Value heldStore(const Value& rows, const Value& name, const Value& record) {
    const std::size_t count = recordCount(rows);
    Value grown = Value::cellArray(count + 1, 3);
    for (std::size_t r = 1; r <= count; ++r)
        for (std::size_t c = 1; c <= 3; ++c) grown.setCell(r, c, c <= rows.cols() ? rows.cell(r, c) : Value());
    grown.setCell(count + 1, 1, name);
    grown.setCell(count + 1, 2, element(record, 3));
    grown.setCell(count + 1, 3, record);
    return grown;
}

Value recordList(const Value& rows) {
    std::vector<Value> list{Value(kRecordHeading)};
    for (std::size_t r = 1; r <= recordCount(rows); ++r) {
        const Value& name = rows.cell(r, 1);
        list.push_back(name.isChar() ? name : Value(name.isEmpty() ? std::string() : platform::num2str(name)));
    }
    return Value::cellColumn(list);
}

void set_display_save_data2plot() {
    setOwn("hold_plot", "Enable", Value("On"));
    setOwn("Name_plot", "Enable", Value("inactive"));
    setOwn("text_userdata", "Enable", Value("OFF"));
    const Value rows = store();
    const std::size_t count = recordCount(rows);
    writeLists(recordList(rows));
    keepSelectionInside(getOwn("list_plot", "Value"), count + 1,
                        [](const Value& v) { setOwn("list_plot", "Value", v); });
    keepSelectionInside(gui::mainGet("get_analysis", "Value"), count + 1,
                        [](const Value& v) { gui::mainSet("get_analysis", "Value", v); });
    if (count >= 1) setFlag13(1);
}

void enable_userdata(const Value& w) {
    const bool on = w.isTrue();
    setOwn("list_plot", "Enable", Value(on ? "On" : "Off"));
    setOwn("list_delete", "Enable", Value(on ? "On" : "Off"));
    setOwn("View_register", "Enable", Value(on ? "On" : "Off"));
    setOwn("Del_userdata", "Enable", Value(on ? "On" : "Off"));
    setOwn("rename_data", "Enable", Value(on ? "On" : "Off"));
    setOwn("text_userdata", "Enable", Value(on ? "ON" : "OFF"));
    // The hand-over is offered for a computed result only; a recorded one
    // goes to the lobe window from the main window's post-processing button.
    if (on) setOwn("push_lobe_analysis1", "Enable", Value("Off"));
    setOwn("Name_plot", "Enable", Value("inactive"));
    if (on) setOwn("Name_plot", "ForegroundColor", kBlue);
}

void markRecordsModified() {
    Value& state = platform::globals()["Save_project"];
    if (number(state, 0) == 0) state = Value(-1.0);
    if (number(state, 0) != -1) return;
    const Value name = gui::mainGet("tovra", "Name");
    gui::mainSet("tovra", "Name", Value((name.isChar() ? name.str() : std::string()) + "*"));
    state = Value(1.0);
}

void hold_plot_Callback(const Args& a) {
    const Value record = gui::mainGet("pushanalysis", "UserData");
    // Before any result the analysis record holds only the aperture box:
    // there is nothing to name or to show again.
    if (!hasResult(record)) {
        gui::errordlg("There is no result to hold. Compute a far-field or near-field analysis first.", "Hold");
        return;
    }
    markRecordsModified();
    stopRotation(a, false);
    Value name = getOwn("Name_plot", "String");
    if (!name.isChar()) name = Value::emptyText();
    const Value grown = heldStore(store(), name, record);
    writeLists(recordList(grown));
    gui::mainSet("hold_plot_data", "UserData", grown);
    setFlag13(1);
}

void list_plot_Callback(const Args& a) {
    stopRotation(a, true);
    const double n = selectedEntry();
    const Value list = getOwn("list_plot", "String");
    if (n <= 1 || n > double(entryCount(list))) return;
    setOwn("Name_plot", "String", entryOf(list, static_cast<std::size_t>(n)));
    gui::mainSet("get_analysis", "Value", Value(n));
}

void View_register_Callback(const Args&) { editMode("Plot", 1, 0, 0, "inactive", kBlue); }
void Del_userdata_Callback(const Args&) { editMode("Delete", 0, 1, 0, "inactive", kBlue); }
void rename_data_Callback(const Args&) { editMode("Rename", 0, 0, 1, "on", kRed); }

void list_delete_Callback(const Args& a) {
    const bool plot = radioOn("View_register"), del = radioOn("Del_userdata"), rename = radioOn("rename_data");
    const double n = selectedEntry();
    stopRotation(a, true);
    if (n <= 1 || n != static_cast<double>(static_cast<std::size_t>(n))) return;
    const auto entry = static_cast<std::size_t>(n);
    if (del) {
        deleteRecord(a, entry);
        // One more click must not remove the next record unasked.
        View_register_Callback(a);
    }
    if (plot) plotRecord(a, entry);
    if (rename) renameRecord(entry);
}

void push_lobe_analysis1_Callback(const Args&) {
    auto& table = platform::functions();
    // The graphics window closes before the lobe window opens: nothing may
    // close for a lobe window that cannot open.
    gui::requireDefined({"lobe_analysis", "init_lobe_analysis"});
    // Read now: the graphics window and its lists are gone after the close.
    const Value names = getOwn("tag_display", "String");
    const auto shown = static_cast<std::size_t>(number(getOwn("tag_display", "Value"), 1));
    const Value name = entryOf(names, shown);
    const Results opened = table.call("plot_all", 1, {});
    if (!opened.empty() && opened[0].isNumeric() && !opened[0].isEmpty()) g::close(Handle(opened[0].scalar()));
    table.call("lobe_analysis", 0, {});
    const Handle lobe = gui::windowTagged("lobe_analysis");
    gui::setIn(lobe, "id_lobe_analysis", "String", name);
    gui::setIn(lobe, "text_lobe_analysis", "String", name);
    table.call("init_lobe_analysis", 0, {});
    // Without the lobe plots the lobe window shows an empty plot under the name.
    if (table.has("set_wlobe_analysis")) table.call("set_wlobe_analysis", 0, {});
}

} // namespace graphics
