/*
 * Decides which plot kinds the graphics window offers and sets its controls to suit the chosen
 * one. set_display is the main path: it flags the kinds from the main window's holders, drops
 * those without matching data, and fills two lists from the result. For recorded data, showResult
 * copies the record into the main window's pushanalysis holder, and the record's own kind replaces
 * 13. The final kind selects applyFarAndGeometry or applyNear, which switch controls from tables
 * of rows. The kind numbers, kKindNames, lastRecord and recordKind all rest on the same numbering
 * and must change together.
 */
#include "graphics/common.hpp"
#include "graphics/display.hpp"
#include "graphics/geometry_plots.hpp"
#include "graphics/plot_all.hpp"
#include "graphics/records.hpp"

#include "platform/text.hpp"

#include <array>
#include <string>

namespace graphics {

using namespace detail;

namespace {

// Kind k sits at index k - 1, so the order is fixed: reordering the names would mislabel the kinds
// that the branches below test by number.
const std::array<const char*, 13> kKindNames{
    "Geometry Surface",           "Fed Surface",
    "Far Field: Phi constant cuts", "Far Field: Theta constant cuts",
    "Far Field: u-v plots",       "Far Field: X-symmetry",
    "Near Field: Sample Y axis",  "Near Field: Sample X axis",
    "Near Field: Sample Z axis",  "Near Field: XY plane",
    "Near Field: XZ plane",       "Near Field: YZ plane",
    "Select Recorded Data"};

// A count of 3 gives All, 1, 2, 3, so item k is entry k + 1. NaN fails both comparisons and leaves
// only All.
Value numberedList(double count) {
    std::vector<Value> items{Value("All")};
    // A count that is not a whole number of items lists none: casting it
    // would be undefined.
    const int n = count >= 1 && count <= 1e6 ? static_cast<int>(count) : 0;
    for (int k = 1; k <= n; ++k) items.emplace_back(platform::num2str(double(k)));
    return Value::cellColumn(items);
}

// One row is one recorded result; set_display reads its kind pair from column 2 and its data from
// column 3.
std::size_t storeRows(const Value& store) {
    if (!store.isCell() || store.numel() == 0) return 0;
    return store.rows();
}

struct Row {
    const char* tag;
    const char* property;
    const char* value; // nullptr: left alone
};

// A null value skips the row, so that control keeps the state an earlier kind gave it.
void apply(const std::vector<Row>& rows) {
    for (const Row& r : rows)
        if (r.value) setOwn(r.tag, r.property, Value(r.value));
}

// Kinds 1-2, 3-4 and 5-6 in the table's columns 0, 1, 2.
void applyFarAndGeometry(int group, int kind, const std::string& name) {
    // Group 0 is geometry, 1 the constant-angle cuts, 2 the u-v and symmetry plots. The three
    // values in each row below follow that order.
    auto pick = [&](const char* a, const char* b, const char* c) { return group == 0 ? a : group == 1 ? b : c; };
    apply({{"tag_show_feed", "Enable", pick("on", "off", "off")},
           {"tag_view_target", "Enable", pick("on", "off", "off")},
           {"tag_chosen", "Enable", pick("on", "off", "off")},
           {"i_surf", "Enable", pick("on", "off", "off")},
           {"tag_magnitude", "Enable", pick("off", "on", "on")},
           {"tag_phase", "Enable", pick("off", "on", "on")},
           {"tag_copolar", "Enable", pick("off", "on", "on")},
           {"tag_crosspolar", "Enable", pick("off", "on", "on")},
           {"tag_3dview", "Enable", pick("off", "off", "on")},
           {"text_3DPolar", "Enable", pick("off", "off", "on")}});
    if (group == 0) setOwn("Title_label", "String", Value(name));
    apply({{"eje_x", "Visible", pick("off", "on", "on")},
           {"eje_y", "Visible", pick("off", "on", "on")},
           {"t_maxgain", "Enable", pick("off", "on", "on")}});
    // Kind 1 leaves the source list as it was; kind 2 enables it and the far-field kinds disable
    // it.
    if (group != 0 || kind == 2) setOwn("i_sour", "Enable", Value(group == 0 ? "on" : "off"));
    apply({{"t_EL", "Visible", pick("on", "off", "on")},
           {"t_AZ", "Visible", pick("on", "off", "on")},
           {"tag_textEL", "Visible", pick("on", "off", "on")},
           {"tag_textAZ", "Visible", pick("on", "off", "on")},
           {"radiobutton_contour", "Enable", pick("off", "off", "on")},
           {"Checkbox_rotate", "Enable", pick("on", "off", "on")},
           {"dinamic", "Enable", pick("off", "on", "off")},
           {"allsurfaces", "Enable", pick(nullptr, "off", "off")}});
}

// The sample kinds 7 to 9 pass false and the plane kinds 10 to 12 pass true. The planes leave the
// EL and AZ fields and their labels untouched, while the samples hide them.
void applyNear(bool plane) {
    auto pick = [&](const char* sample, const char* pl) { return plane ? pl : sample; };
    apply({{"tag_show_feed", "Enable", "off"}, {"allsurfaces", "Enable", "off"}});
    if (plane) setOwn("tag_view_target", "Enable", Value("off"));
    apply({{"i_surf", "Enable", "off"},
           {"eje_x", "Visible", "on"},
           {"eje_y", "Visible", "on"},
           {"t_maxgain", "Enable", "on"},
           {"tag_chosen", "Enable", "off"},
           {"tag_magnitude", "Enable", "on"},
           {"tag_phase", "Enable", "on"},
           {"tag_copolar", "Enable", "on"},
           {"tag_crosspolar", "Enable", "on"},
           {"tag_3dview", "Enable", pick("off", "on")},
           {"text_3DPolar", "Enable", pick("off", "on")},
           {"radiobutton_contour", "Enable", pick("off", "on")},
           {"t_EL", "Visible", pick("off", nullptr)},
           {"t_AZ", "Visible", pick("off", nullptr)},
           {"tag_textEL", "Visible", pick("off", nullptr)},
           {"tag_textAZ", "Visible", pick("off", nullptr)},
           {"Checkbox_rotate", "Enable", pick("off", "on")},
           {"dinamic", "Enable", pick("on", "off")}});
}

} // namespace

std::string kindName(int kind) {
    if (kind < 1 || kind > 13) return " ";
    return kKindNames[static_cast<std::size_t>(kind - 1)];
}

// Far-field kinds 3 to 6 use rows 1 to 4 of column 1, near-field kinds 7 to 12 rows 1 to 6 of
// column 2. Kind 5 thus reads cell (3, 1) and kind 8 cell (2, 2). Other kinds, a table too small,
// or a record of fewer than five elements give an empty value.
Value lastRecord(int kind) {
    int cut = 0;
    std::size_t column = 0;
    if (kind >= 3 && kind <= 6) {
        cut = kind - 2;
        column = 1;
    } else if (kind >= 7 && kind <= 12) {
        cut = kind - 6;
        column = 2;
    } else {
        return Value::zeros(0, 0);
    }
    const Value kept = gui::mainGet("tag_text_analysis", "UserData");
    if (!kept.isCell() || kept.rows() < static_cast<std::size_t>(cut) || kept.cols() < column)
        return Value::zeros(0, 0);
    const Value& record = kept.cell(static_cast<std::size_t>(cut), column);
    if (!record.isCell() || record.numel() < 5) return Value::zeros(0, 0);
    return record;
}

// Elements 1 and 2 stay those of the record now in the holder; only the later ones come from the
// argument. Returns false, without writing, when the merged record equals the current one.
bool showResult(const Value& shown) {
    const Value current = gui::mainGet("pushanalysis", "UserData");
    Value record = shown;
    if (record.isCell() && current.isCell())
        for (std::size_t i = 1; i <= 2 && i <= current.numel() && i <= record.numel(); ++i)
            record.setCell(i, current.cell(i));
    if (record == current) return false;
    gui::mainSet("pushanalysis", "UserData", record);
    return true;
}

// Inverse of lastRecord's mapping: the pair (1, 3) gives 2 + 3 = 5, and (2, 1) gives 6 + 1 = 7. A
// malformed pair gives 0, which matches no branch in set_display.
int recordKind(const Value& kindPair) {
    if (kindPair.numel() < 2 || !kindPair.isNumeric()) return 0;
    return static_cast<int>((kindPair(1) == 1 ? 2 : 6) + kindPair(2));
}

void set_display() {
    set_display_save_data2plot();
    const double nSurf = number(element(gui::mainGet("surfacedata", "UserData"), 2));
    Value stored = gui::mainGet("tag_text_analysis", "Value");
    std::array<double, 14> an{};
    if (stored.isNumeric())
        for (std::size_t k = 1; k <= std::min<std::size_t>(14, stored.numel()); ++k) an[k - 1] = stored(k);
    // Geometry is offered whatever the stored flags say, so the visible list has at least one
    // entry for the fallback selections below.
    an[0] = 1;
    const double feedKind = number(gui::mainGet("tag_text_feed", "Value"));
    if (feedKind > 0) {
        an[1] = 1;
        const double nSour = number(element(gui::mainGet("feeddata", "UserData"), 12));
        setOwn("N_feeds", "String", Value("Nº Sources:" + platform::num2str(nSour)));
        setOwn("i_sour", "Enable", Value("ON"));
        setOwn("i_sour", "String", numberedList(nSour));
    }
    setOwn("i_surf", "String", numberedList(nSurf));
    an[13] = 0;
    // A field kind is offered only with a kept record of its own kind, so
    // that a kind never shows a record of another kind.
    for (int k = 3; k <= 12; ++k)
        if (an[static_cast<std::size_t>(k - 1)] > 0 && lastRecord(k).isEmpty()) an[static_cast<std::size_t>(k - 1)] = 0;
    // The fed surface only while its fields belong to the surfaces' triangles.
    if (an[1] > 0 && !fieldsMatchSurfaces()) an[1] = 0;
    const std::size_t records = storeRows(gui::mainGet("hold_plot_data", "UserData"));
    if (records == 0) an[12] = 0;

    // Packed to the left and padded with zeros: with kinds 1, 2 and 5 available it starts 1, 2, 5,
    // so entry 3 of the visible list stands for kind 5.
    Value n = Value::zeros(1, 14);
    // Blanks hold the places of unavailable kinds, so that a position in this list is the kind
    // number itself.
    std::vector<Value> hidden(14, Value(" "));
    std::vector<Value> visible;
    std::size_t j = 1;
    for (int k = 1; k <= 14; ++k) {
        if (an[static_cast<std::size_t>(k - 1)] > 0) {
            n.set(j++, double(k));
            hidden[static_cast<std::size_t>(k - 1)] = Value(kindName(k));
            visible.emplace_back(kindName(k));
        }
    }
    setOwn("tag_graphics", "String", Value::cellColumn(hidden));
    setOwn("tag_graphics", "UserData", n);
    setOwn("tag_graphics", "Visible", Value("off"));
    setOwn("tag_display", "String", Value::cellColumn(visible));
    setOwn("tag_display", "UserData", n);
    // The popup's Value must stay inside its rebuilt list.
    const double shown = number(getOwn("tag_display", "Value"), 1);
    if (shown < 1 || shown > double(visible.size())) setOwn("tag_display", "Value", Value(1.0));

    // Needs no translation through UserData, because positions in tag_graphics are kind numbers.
    int i = static_cast<int>(number(getOwn("tag_graphics", "Value"), 1));
    // Recorded data with nothing recorded, or a selection past the last
    // record, shows the geometry instead.
    if (i == 13) {
        // Entry 1 of this popup is not a record; record r is entry r + 1. With 3 records, entry 5
        // asks for record 4 and falls back to geometry.
        const double entry = number(gui::mainGet("get_analysis", "Value"), 1);
        if (records == 0 || entry - 1 > double(records)) {
            i = 1;
            setOwn("tag_graphics", "Value", Value(1.0));
        }
    }
    // Taken before a record's kind replaces i, so the titles of recorded data keep the name of
    // kind 13.
    const std::string s1 = kindName(i);
    setOwn("Title_label", "String", Value(s1));
    setOwn("figure1", "Name", Value("Graphics: " + s1));
    int op = i;

    if (i == 13) {
        const Value store = gui::mainGet("hold_plot_data", "UserData");
        std::size_t r = static_cast<std::size_t>(number(gui::mainGet("get_analysis", "Value"), 1) - 1);
        // Nothing picked yet: take the first record and move the popup to its entry, so that both
        // agree.
        if (r == 0) {
            r = 1;
            gui::mainSet("get_analysis", "Value", Value(2.0));
        }
        showResult(store.cell(r, 3));
        const int kind = recordKind(store.cell(r, 2));
        gui::mainSet("tag_plot", "Value", Value(double(kind)));
        // From here on the controls follow the kind of the recorded data, not 13, which has no
        // branch below.
        i = op = kind;
        enable_userdata(Value(1.0));
    } else {
        enable_userdata(Value(0.0));
    }

    if (op == 1 || op == 2) applyFarAndGeometry(0, i, s1);
    else if (op == 3 || op == 4) applyFarAndGeometry(1, i, s1);
    else if (op == 5 || op == 6) applyFarAndGeometry(2, i, s1);
    else if (op >= 7 && op <= 9) applyNear(false);
    else if (op >= 10 && op <= 12) applyNear(true);
}

// Element 2 of the surface data is the surface count; without it, number falls back to 0 and the
// label shows that.
void init_plot_all() {
    const double nSurf = number(element(gui::mainGet("surfacedata", "UserData"), 2));
    setOwn("text_superficie", "String", Value("Nº surfaces:" + platform::num2str(nSurf)));
}

} // namespace graphics
