/*
 * Rewrites the geometry and feed summaries of the main window from records held in its controls.
 * Each refresh first turns a pending modification into a marked one, then reads a code for the
 * text and a record flag that tells whether the surface or the currents exist. That flag decides
 * between enabling buttons and setting availability flags, and falling back to a not-defined text.
 * While an editor is open the enabling is skipped, but the fallback still disables its buttons.
 * Both refreshes are also registered by name.
 */
#include "app/panels.hpp"

#include "app/main_window.hpp"
#include "app/workflow.hpp"

#include "platform/text.hpp"

#include <array>

namespace app {

namespace {

const Value kBlue = Value::row({0, 0, 1});

// The geometry window stores the position of its subreflector type as the
// code, so 6 is both file-defined surfaces and the paraboloidal Cassegrain
// subreflector, and 7 the paraboloidal Gregorian one; the geometry kind of
// edit_surface (3 Cassegrain family, 4 Gregorian family, 6 file-defined)
// tells them apart.
const char* geometryText(double code, double geometryKind) {
    static const std::array<const char*, 7> texts{"No Defined",         "Single Parabolic",  "Dual Cassegrain",
                                                  "Dual Gregorian",     "Inverse Cassegrain", "Inverse Gregorian",
                                                  "File-defined"};
    // This must come before the table lookup, which would give "File-defined" for 6. With code 6,
    // kind 3 shows "Dual Cassegrain" and kind 6 falls through to the table.
    if (code == 6 && geometryKind == 3) return "Dual Cassegrain";
    if (code == 7) return "Dual Gregorian";
    // The range test comes first, so the cast only sees values that fit the table. The comparison
    // with the cast turns away fractions: 2.5 becomes 2, differs, and shows "No Defined".
    if (code >= 0 && code <= 6 && code == static_cast<int>(code)) return texts[static_cast<std::size_t>(code)];
    return "No Defined";
}

const char* feedText(double kind) {
    if (kind == 2) return "Cos-Q";
    if (kind == 3) return "File-defined";
    if (kind == 4) return "Cos-Q Array";
    if (kind == 5) return "Aperture";
    return "No Defined";
}

// Number of triangles of surface row `row`: the rows of its triangle
// matrix, 0 when the row or the matrix is missing.
double triangleCount(const Value& surface, std::size_t row) {
    if (!surface.isCell() || surface.ndims() != 2 || row > surface.rows() ||
        cells::kTriangleColumn > surface.cols())
        return 0;
    const Value& t = surface.cell(row, cells::kTriangleColumn);
    return t.isEmpty() ? 0 : static_cast<double>(t.rows());
}

} // namespace

void markModified() {
    // Only -1 passes, and the state becomes 1 below, so a second refresh adds no second star.
    if (saveState() != -1) return;
    const Value name = mainGet(kMainTag, "Name");
    mainSet(kMainTag, "Name", Value((name.isChar() ? name.str() : std::string()) + "*"));
    global("Save_project") = Value(1.0);
}

void gconfupdate() {
    markModified();
    const double code = numberOr(mainGet("g_configure", "Value"), 0);
    mainSet("tag_text_geometry", "ForegroundColor", kBlue);
    mainSet("text_n_surfaces", "ForegroundColor", kBlue);
    const Value surfacedata = mainGet("surfacedata", "UserData");
    const Value editSurface = mainGet("edit_surface", "UserData");
    mainSet("tag_text_geometry", "String",
            Value(geometryText(code, elementNumber(editSurface, cells::kGeometryKind, 0))));
    static const std::array<const char*, 4> buttons{"edit_surface", "Tag_gview_surface", "tag_gsave_surface",
                                                    "Tag_tolerances"};
    if (equals(element(editSurface, cells::kSurfaceDefined), 1)) {
        const double n = elementNumber(surfacedata, cells::kSurfaceCount, 0);
        mainSet("text_n_surfaces", "String", Value(platform::num2str(n)));
        // The count runs over the number of surfaces the record states.
        const Value surface = element(surfacedata, cells::kSurface);
        // Row 1 is counted whatever n says, and the loop adds rows 2 to n. With n = 3 the total
        // covers rows 1, 2 and 3; a stated row that the surface lacks adds 0.
        double total = triangleCount(surface, 1);
        for (std::size_t i = 2; static_cast<double>(i) <= n; ++i) total += triangleCount(surface, i);
        mainSet("n_patch", "String", Value(platform::num2str(total)));
        // An open editor holds the workflow until it closes.
        if (!editorOpen())
            for (const char* b : buttons) mainSet(b, "Enable", Value("on"));
        mainSet("tag_plot", "Value", Value(1.0));
        // Positions 1 and 14 change and the other flags keep their values.
        setFlags({{1, 1.0}, {cells::kFlagCount, 0.0}});
        // Drawing is optional: it needs a nonzero `auto_display` and both functions in the table,
        // so the panel still refreshes where either is not registered.
        if (numberOr(mainGet("auto_display", "Value"), 0) != 0 && platform::functions().has("plot_all") &&
            platform::functions().has("set_display")) {
            callByName("plot_all");
            callByName("set_display");
        }
    } else {
        // This replaces the text set from the code above, so a chosen geometry type does not show
        // as defined before its surface exists.
        for (const char* t : {"tag_text_geometry", "text_n_surfaces", "n_patch"})
            mainSet(t, "String", Value("No defined"));
        for (const char* b : buttons) mainSet(b, "Enable", Value("off"));
    }
}

void showGeometryKind(double kind) {
    mainSet("popreflector", "String",
            Value::cellColumn({Value("Select Geometry"), Value("Parabolic: Single"), Value("Parabolic: Cassegrain"),
                               Value("Parabolic: Gregorian"), Value("File Defined")}));
    // The list is set before the Value, so the entry chosen here is already there. Kinds 2 to 4
    // equal their own list position, while 5 and 6 share entry 5.
    double entry = 1;
    if (kind == 2 || kind == 3 || kind == 4) entry = kind;
    else if (kind == 5 || kind == 6) entry = 5;
    mainSet("popreflector", "Value", Value(entry));
}

void feedconfupdate() {
    markModified();
    const double kind = numberOr(mainGet("tag_text_feed", "Value"), 0);
    mainSet("tag_text_feed", "ForegroundColor", kBlue);
    mainSet("tag_text_feed", "String", Value(feedText(kind)));
    const Value editFeed = mainGet("edit_feed", "UserData");
    const bool computed = equals(element(editFeed, cells::kCurrentsComputed), 1);
    static const std::array<const char*, 6> summary{"af_nsources", "af_wave", "af_freq", "af_pol", "u_freq", "u_wave"};
    // When the currents are computed but the kind is 1 or less, neither branch runs: the feed text
    // reads "No Defined" and the other fields keep what they showed.
    if (computed && kind > 1) {
        mainSet("popupmenu_choosefeed", "Value", Value(kind));
        mainSet("popupmenu_select_farfield", "Value", Value(2.0));
        mainSet("popupmenu_selectnearfield", "Value", Value(2.0));
        if (!editorOpen()) mainSet("radiobutton_setfeed", "Enable", Value("on"));
        for (const char* t : {"af_pol", "af_wave", "af_freq", "af_nsources", "u_freq", "u_wave", "af_horn"})
            mainSet(t, "ForegroundColor", kBlue);
        // The outer test has no upper limit, so a kind above 5 still reaches the enabling below
        // but leaves the six summary fields as they are.
        if (kind >= 2 && kind <= 5) {
            const Value menuFeed = mainGet("text_feed_g", "UserData");
            // Elements 1, 2, 3, 5, 6 and 7 of the feed summary record, as stored.
            static const std::array<std::size_t, 6> positions{1, 2, 3, 5, 6, 7};
            // The two arrays run in parallel: for k = 3, `af_pol` gets element 5, since element 4
            // is passed over. A missing element shows as empty text.
            for (std::size_t k = 0; k < summary.size(); ++k)
                mainSet(summary[k], "String", displayText(element(menuFeed, positions[k])));
        }
        if (!editorOpen()) {
            mainSet("Tag_csetfeed", "Enable", Value("on"));
            mainSet("edit_feed", "Enable", Value("on"));
        }
        mainSet("tag_plot", "Value", Value(2.0));
        setFlags({{1, 1.0}, {2, 1.0}, {cells::kFlagCount, 0.0}});
    } else if (!computed) {
        mainSet("popupmenu_choosefeed", "Value", Value(1.0));
        // Setting a feed stays possible here, unlike the two controls disabled below, which need
        // computed currents.
        if (!editorOpen()) mainSet("radiobutton_setfeed", "Enable", Value("on"));
        mainSet("tag_text_feed", "String", Value("No Defined"));
        for (const char* t : summary) mainSet(t, "String", Value("No Defined"));
        mainSet("Tag_csetfeed", "Enable", Value("off"));
        mainSet("edit_feed", "Enable", Value("off"));
    }
}

void registerPanels(platform::FunctionTable& table) {
    table.add({"gconfupdate", 0, 0, [](int, const Args&) {
                   gconfupdate();
                   return Results{};
               }});
    table.add({"feedconfupdate", 0, 0, [](int, const Args&) {
                   feedconfupdate();
                   return Results{};
               }});
}

} // namespace app
