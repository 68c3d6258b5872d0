// The record store seen from the graphics window: the summary line, holding,
// choosing, the record editor, and the hand-over to the lobe window.
#include "fixture.hpp"

#include "graphics/display.hpp"
#include "graphics/records.hpp"

#include "platform/error.hpp"

#include "platform/graphics/events.hpp"
#include "platform/gui/scripted.hpp"

#include <optional>

using namespace graphicstest;
namespace ev = platform::graphics::events;
namespace gui = platform::gui;

namespace {

// The sampling row is two triples of start, stop and point count: one phi value, then theta from
// -90 to 90 in 181 points, which is one table row per degree. The phi argument doubles as a label,
// so phiCut(2) and phiCut(3) compare unequal and a test can tell which record it got back.
Value phiCut(double phi = 0) {
    return farRecord(1, {phi, phi, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30.2));
}

const char* const kTitle = "TOVRA v1.2: Induced Currents Analysis of Reflector Antennas";

// Fixture for tests that follow records between two windows. The store, the flag row and the
// get_analysis list live on the main window, while list_plot, the name field and the edit buttons
// live on the graphics window. Tests therefore check both sides after each action, along with the
// Save_project global and the main window title.
class RecordsTest : public GraphicsTest {
public:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The globals outlive a single test, so they are cleared before Save_project gets its
        // unmarked value of 0. Without this, a test that marked the project would change what the
        // next one sees.
        platform::globals().reset();
        platform::globals()["Save_project"] = Value(0.0);
        // The title starts without a trailing "*", so a test can check by plain string comparison
        // whether the project was marked and that it was marked only once.
        g::set(main, "Name", Value(kTitle));
        // These stand-alone controls start at Enable "off", so an "on" found later must come from
        // the code under test.
        for (const char* tag : {"Menu_postprocessing", "text65", "tag_processing", "push_viewanalysis"})
            g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Style"), Value("text"), Value("Enable"),
                                          Value("off")});
        // The list holds the heading alone at first. Because the heading takes entry 1, record r
        // is always list entry r + 1.
        setMain("get_analysis", "String", Value::cellColumn({Value(graphics::kRecordHeading)}));
        // A geometry and its currents exist, as before any field analysis.
        setMain("tag_text_analysis", "Value", Value::row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    // A store of far-field records named `names`; record r is the phi cut
    // at phi = r, so that rows can be told apart by their record.
    Value storeOf(const std::vector<std::string>& names) {
        // Each row is one record: the name in column 1, a two-element row in column 2 and the
        // record itself in column 3. Indices are 1-based, hence names[r - 1] for row r.
        Value s = Value::cellArray(names.size(), 3);
        for (std::size_t r = 1; r <= names.size(); ++r) {
            s.setCell(r, 1, Value(names[r - 1]));
            s.setCell(r, 2, Value::row({1, 1}));
            s.setCell(r, 3, phiCut(double(r)));
        }
        return s;
    }

    // Opens the window on a computed phi cut with `names` held before.
    void openWithRecords(const std::vector<std::string>& names) {
        // The result and the store are put on the main window before open(), so the graphics
        // window finds both when it comes up. The computed cut has phi 0, which no record from
        // storeOf has, since those start at phi 1.
        computed(3, phiCut());
        setMain("hold_plot_data", "UserData", names.empty() ? Value::cellArray(0, 0) : storeOf(names));
        open();
    }

    // Puts record `entry - 1` on view, as the user does: choose it, Plot.
    void showRecord(std::size_t entry) {
        // The entry counts the heading, so showRecord(2) shows store row 1, the cut at phi 1. Both
        // selections must be in place before the callback runs, because it takes the recorded-data
        // kind (13) from one list and the record from the other.
        setMain("get_analysis", "Value", Value(double(entry)));
        set("tag_graphics", "Value", Value(13.0));
        click("tag_graphics", "tag_graphics_Callback");
    }

    Value store() { return getMain("hold_plot_data", "UserData"); }
    // Reads the names in row order from the given value rather than from the window, so a test can
    // compare the store with what the lists show. An empty store gives an empty vector.
    std::vector<std::string> names(const Value& rows) {
        std::vector<std::string> out;
        for (std::size_t r = 1; r <= graphics::recordCount(rows); ++r) out.push_back(rows.cell(r, 1).str());
        return out;
    }
    // Builds the full text expected in either list, heading first. listed({}) is thus one entry,
    // not none.
    std::vector<std::string> listed(const std::vector<std::string>& recordNames) {
        std::vector<std::string> out{graphics::kRecordHeading};
        out.insert(out.end(), recordNames.begin(), recordNames.end());
        return out;
    }
    double saveState() { return platform::globals()["Save_project"].scalar(); }
    std::string mainName() { return g::get(main, "Name").str(); }
    double flag(std::size_t k) { return getMain("tag_text_analysis", "Value")(k); }
    // Goes through the event layer and returns whether the press succeeded. A callback that fails
    // gives false, while one that refuses with a dialog of its own still gives true; the hold and
    // hand-over tests depend on that difference.
    bool pressed(const char* tag) { return ev::press(Handle(own(tag)(1))); }
    void choose(std::size_t entry) {
        set("list_plot", "Value", Value(double(entry)));
        click("list_plot", "list_plot_Callback");
    }
    // The callback name is built from the tag, so "rename_data" runs "rename_data_Callback". The
    // radio's own Value is not set here; the callback has to set all three radios.
    void mode(const char* radio) { click(radio, std::string(radio) + "_Callback"); }
    // One button serves all three edit modes: it plots, deletes or renames according to the mode
    // chosen last, so tests call mode() first unless they rely on the mode already in force.
    void recordButton() { click("list_delete", "list_delete_Callback"); }
};

// --- the summary line -------------------------------------------------------------

struct LineCase {
    int kind;
    // Triples of start, stop and point count. Far kinds have two triples; near kinds have three,
    // in the order X, Y, Z. A fixed coordinate is a triple with equal ends and a count of 1.
    std::vector<double> ranges;
    const char* line;
};

// The comparison is exact, including spaces and brackets. For kind 3, {0, 0, 1, 0, 10, 51} gives
// value 1 as the fixed angle and values 4 to 6 as "0 to 10:51"; kind 4 swaps the roles, taking
// value 4 as the fixed angle and values 1 to 3 as the range.
TEST(SummaryLine, EveryTemplateToTheCharacter) {
    const std::vector<LineCase> cases{
        {3, {0, 0, 1, 0, 10, 51}, "Far Field: Phi constant cuts(0\u00ba) Theta: 0 to 10:51 points."},
        {4, {0, 360, 73, 10, 10, 1}, "Far Field: Theta constant cuts(10\u00ba) Phi: 0 to 360:73 points."},
        {5, {-0.5, 0.5, 21, -0.5, 0.5, 21}, "Far Field: u-v plots(U: -0.5to0.5:21 pts. V: -0.5 to 0.5:21 pts."},
        {6, {0, 180, 37, 0, 90, 19}, "Far Field: X-symmetry(Alpha: 0to180:37 pts. Beta: 0 to 90:19 pts."},
        {7, {0.25, 0.25, 1, -0.5, 0.5, 51, 0, 0, 1},
         "Near Field: Sample Y axis( X:0.25 Z:0) Y: -0.5 to 0.5:51 points."},
        {8, {-2, 2, 41, 0.1, 0.1, 1, 3, 3, 1}, "Near Field: Sample X axis( Y:0.1 Z:3) X: -2 to 2:41 points."},
        {9, {1, 1, 1, 2, 2, 1, -3, 3, 61}, "Near Field: Sample Z axis( X:1 Y:2) Z: -3 to 3:61 points."},
        {10, {-1, 1, 51, -1, 1, 51, 0, 0, 1}, "Near Field: XY plane Y:-1 to 1:51 p X:-1 to 1:51 p Z:0"},
        {11, {-1, 1, 11, 5, 5, 1, 0, 2, 21}, "Near Field: XZ plane X:-1 to 1:11 p Z:0 to 2:21 p Y:5"},
        {12, {7, 7, 1, -1, 1, 11, 0, 2, 21}, "Near Field: YZ plane Y:-1 to 1:11 p Z:0 to 2:21 p X:7"},
    };
    for (const auto& c : cases) {
        const auto line = graphics::summaryLine(c.kind, graphics::kindName(c.kind), Value::row(c.ranges));
        // An ASSERT rather than an EXPECT, because the next line dereferences the optional and
        // must not be reached when it is empty.
        ASSERT_TRUE(line.has_value()) << c.kind;
        EXPECT_EQ(*line, c.line) << c.kind;
    }
}

TEST(SummaryLine, KindsWithoutTemplateOrTooFewValues) {
    const Value six = Value::row({0, 0, 1, 0, 10, 51});
    // A far kind reads six values only; a near kind needs nine.
    EXPECT_TRUE(graphics::summaryLine(4, "x", six).has_value());
    // Six values cover only the X and Y triples, so a near kind has no Z to print and gets no
    // line. The check below drops one value from a far row, which loses the last point count.
    EXPECT_FALSE(graphics::summaryLine(7, "x", six).has_value());
    EXPECT_FALSE(graphics::summaryLine(3, "x", Value::row({0, 0, 1, 0, 10})).has_value());
    // Nine values are enough for either family, so an empty result here can only come from the
    // kind having no template.
    for (int kind : {1, 2, 13, 0})
        EXPECT_FALSE(graphics::summaryLine(kind, "x", Value::row({1, 2, 3, 4, 5, 6, 7, 8, 9})).has_value()) << kind;
}

TEST_F(RecordsTest, AnalysisUpdateNamesTheResultAndOffersIt) {
    computed(3, farRecord(1, {0, 0, 1, 0, 10, 51}, lobeTable(range(0, 10, 51), 30)));
    Value flags = getMain("tag_text_analysis", "Value");
    // Element 14 is raised beforehand so that the 0 expected after the update shows it was really
    // cleared. It must be written back with setMain, since flags is a local value.
    flags.set(14, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    const auto r = platform::functions().call("analysisupdate", 1, {});
    EXPECT_EQ(r.at(0), Value(0.0));
    EXPECT_EQ(str("Name_plot"), "Far Field: Phi constant cuts(0\u00ba) Theta: 0 to 10:51 points.");
    for (const char* tag : {"Name_plot", "hold_plot", "text_userdata", "push_lobe_analysis1"})
        EXPECT_EQ(str(tag, "Enable"), "on") << tag;
    EXPECT_EQ(str("list_plot", "Enable"), "off");
    for (const char* tag : {"get_analysis", "Menu_postprocessing", "text65", "tag_processing", "push_viewanalysis"})
        EXPECT_EQ(getMain(tag, "Enable").str(), "on") << tag;
    EXPECT_EQ(flag(14), 0);
    EXPECT_EQ(flag(3), 1);
}

TEST_F(RecordsTest, AnalysisUpdateTakesTheKindNameOnShowAndTheTemplateOfTagPlot) {
    // The kind name and the template come from different lists. Setting tag_display to 1 without
    // running its callback leaves tag_plot at 3, so the name reads "Geometry Surface" while the
    // rest is the phi-cut text with the 5 degrees of the record.
    computed(3, phiCut(5));
    open();
    set("tag_display", "Value", Value(1.0));
    platform::functions().call("analysisupdate", 0, {});
    EXPECT_EQ(str("Name_plot"), "Geometry Surface(5\u00ba) Theta: -90 to 90:181 points.");
}

TEST_F(RecordsTest, AnalysisUpdateWithoutTemplateStillEnablesAndWritesFlags) {
    computed(3, phiCut());
    open();
    set("Name_plot", "String", Value("kept"));
    // Kind 1 has no template, so no summary line exists and the name field keeps its text. The
    // update still goes on to the enables and the flags, unlike the case where a template exists
    // but the record has too few values.
    setMain("tag_plot", "Value", Value(1.0));
    // A row shorter than 14 grows, with element 14 at 0.
    setMain("tag_text_analysis", "Value", Value::row({1, 1, 1}));
    platform::functions().call("analysisupdate", 0, {});
    EXPECT_EQ(str("Name_plot"), "kept");
    EXPECT_EQ(getMain("tag_processing", "Enable").str(), "on");
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), Value::row({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RecordsTest, AnalysisUpdateShortPathWithFewerThanThreeKinds) {
    computed(3, phiCut());
    open();
    set("Name_plot", "String", Value("kept"));
    // Switched on first so that the "off" expected below is a visible change. The short path
    // switches this list off and leaves the other controls, the name and the flags as they were.
    setMain("get_analysis", "Enable", Value("on"));
    // Geometry and fed surface only; element 14 counts in the sum too.
    const Value flags = Value::row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The flags add up to 1 + 1 = 2, which is below the three needed for the full update.
    setMain("tag_text_analysis", "Value", flags);
    platform::functions().call("analysisupdate", 0, {});
    EXPECT_EQ(getMain("get_analysis", "Enable").str(), "off");
    EXPECT_EQ(str("Name_plot"), "kept");
    EXPECT_EQ(getMain("tag_processing", "Enable").str(), "off");
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), flags);
}

TEST_F(RecordsTest, AnalysisUpdateRefusesTooFewSamplingValues) {
    // A near kind with a six-value record: nothing is named and the flags stay.
    computed(3, phiCut());
    open();
    set("Name_plot", "String", Value("kept"));
    setMain("tag_plot", "Value", Value(7.0));
    // The sum is 4, so the full path is taken and the refusal must come from the six-value record
    // under kind 7. Element 14 is 1 because a completed update would set it to 0; finding it
    // unchanged shows the update stopped before writing flags.
    const Value flags = Value::row({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    setMain("tag_text_analysis", "Value", flags);
    platform::functions().call("analysisupdate", 0, {});
    EXPECT_EQ(str("Name_plot"), "kept");
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), flags);
}

TEST_F(RecordsTest, AnalysisUpdateMarksTheProjectOnce) {
    computed(3, phiCut());
    open();
    // Only the value 1 counts as marked: 0 and -1 both become 1 and add the "*", although -1 is
    // nonzero. The title is reset in each pass, so a "*" from the pass before cannot hide a
    // missing one.
    for (double before : {0.0, -1.0, 1.0}) {
        g::set(main, "Name", Value(kTitle));
        platform::globals()["Save_project"] = Value(before);
        platform::functions().call("analysisupdate", 0, {});
        EXPECT_EQ(saveState(), 1) << before;
        // A project marked already keeps its single "*".
        EXPECT_EQ(mainName(), before == 1 ? std::string(kTitle) : std::string(kTitle) + "*") << before;
    }
}

TEST_F(RecordsTest, AnalysisUpdateCountErrors) {
    // Returns the text of the runtime error, or an empty string when nothing is thrown, so a call
    // that wrongly succeeds shows up as a plain text mismatch. The function is declared with no
    // inputs and one output, so one argument or two outputs is already too many.
    auto message = [](int nargout, const platform::Args& args) {
        try {
            platform::functions().call("analysisupdate", nargout, args);
        } catch (const platform::RuntimeError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(0, {Value(1.0)}),
              "Run-time Error: File: analysisupdate Line: 1 Column: 1 The function \"analysisupdate\" was called "
              "with more than the declared number of inputs (0).");
    EXPECT_EQ(message(2, {}),
              "Run-time Error: File: analysisupdate Line: 1 Column: 1 The function \"analysisupdate\" was called "
              "with more than the declared number of outputs (1).");
}

// --- the refill and the record controls --------------------------------------------

TEST_F(RecordsTest, RefillOfAnEmptyStore) {
    // An empty holder that is no cell counts as an empty store.
    computed(3, phiCut());
    // A numeric 0-by-0 value, not a cell array, so the refill must cope with a holder whose type
    // is not that of a filled store.
    setMain("hold_plot_data", "UserData", Value::zeros(0, 0));
    open();
    // Element 13 is set although the store is empty. It must survive the refill; the delete path
    // is what sets it to 0 once the last record has gone. The three enables below also start at
    // values other than the ones expected.
    setMain("tag_text_analysis", "Value", Value::row({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    set("Name_plot", "Enable", Value("on"));
    set("text_userdata", "Enable", Value("on"));
    set("hold_plot", "Enable", Value("off"));
    graphics::set_display_save_data2plot();
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({}));
    EXPECT_EQ(cellTexts(getMain("get_analysis", "String")), listed({}));
    EXPECT_EQ(flag(13), 1); // the refill never clears it
    EXPECT_EQ(str("hold_plot", "Enable"), "on");
    EXPECT_EQ(str("Name_plot", "Enable"), "inactive");
    EXPECT_EQ(str("text_userdata", "Enable"), "off");
}

TEST_F(RecordsTest, RefillListsEveryNameAndKeepsSelections) {
    openWithRecords({});
    // The store is replaced behind the open window, so the lists are stale until the refill. Empty
    // and repeated names must each keep an entry of their own, because an entry's position is the
    // only link to its row.
    setMain("hold_plot_data", "UserData", storeOf({"a", "", "a"}));
    set("list_plot", "Value", Value(3.0));
    setMain("get_analysis", "Value", Value(2.0));
    // Called twice to show that a refill rebuilds the lists instead of appending to them, and that
    // selections still in range do not drift.
    graphics::set_display_save_data2plot();
    graphics::set_display_save_data2plot();
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"a", "", "a"}));
    EXPECT_EQ(cellTexts(getMain("get_analysis", "String")), listed({"a", "", "a"}));
    EXPECT_EQ(get("list_plot", "Value").scalar(), 3);
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 2);
    EXPECT_EQ(flag(13), 1);
}

TEST_F(RecordsTest, RefillMovesASelectionPastTheEndToTheLastEntry) {
    openWithRecords({"a", "b", "c"});
    set("list_plot", "Value", Value(4.0));
    setMain("get_analysis", "Value", Value(4.0));
    // Another window removed two rows.
    setMain("hold_plot_data", "UserData", storeOf({"a"}));
    // One record leaves two entries, the heading and "a", so a selection of 4 is pulled back to 2.
    // Each list is clamped on its own; a selection beyond the last entry would point at a row that
    // no longer exists.
    graphics::set_display_save_data2plot();
    EXPECT_EQ(get("list_plot", "Value").scalar(), 2);
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 2);
}

TEST_F(RecordsTest, RecordControlsFollowTheTruthRule) {
    openWithRecords({"a"});
    set("Name_plot", "ForegroundColor", Value::row({0, 0, 0}));
    set("push_lobe_analysis1", "Enable", Value("on"));
    // Switched on first, so the "off" states checked next result from the second call and not from
    // the way the window opened.
    graphics::enable_userdata(Value(1.0));
    graphics::enable_userdata(Value(0.0));
    for (const char* tag : {"list_plot", "list_delete", "View_register", "Del_userdata", "rename_data",
                            "text_userdata", "push_lobe_analysis1"})
        EXPECT_EQ(str(tag, "Enable"), "off") << tag;
    EXPECT_EQ(str("Name_plot", "Enable"), "inactive");
    EXPECT_EQ(get("Name_plot", "ForegroundColor"), Value::row({0, 0, 1}));

    // A value counts as true only if it is non-empty and has no zero element. The text "OFF" is
    // true because its character codes are nonzero, {1, 0} is false because of its second element,
    // and an empty value is false.
    const std::vector<std::pair<Value, const char*>> cases{
        {Value("OFF"), "on"}, {Value::row({1, 2}), "on"}, {Value::row({1, 0}), "off"}, {Value::zeros(0, 0), "off"}};
    for (const auto& [w, expected] : cases) {
        graphics::enable_userdata(w);
        EXPECT_EQ(str("list_delete", "Enable"), expected) << platform::describe(w);
    }
}

TEST_F(RecordsTest, RecordControlsAreOnOnlyWhileARecordIsOnView) {
    openWithRecords({"a"});
    EXPECT_EQ(str("list_plot", "Enable"), "off");
    showRecord(2);
    for (const char* tag : {"list_plot", "list_delete", "View_register", "Del_userdata", "rename_data",
                            "text_userdata"})
        EXPECT_EQ(str(tag, "Enable"), "on") << tag;
    // The lobe button stays off for a stored record even though the other record controls come on.
    // It is enabled by analysisupdate, which runs for a fresh result.
    EXPECT_EQ(str("push_lobe_analysis1", "Enable"), "off");
    EXPECT_EQ(str("Name_plot"), "a");
    set("tag_graphics", "Value", Value(3.0));
    click("tag_graphics", "tag_graphics_Callback");
    EXPECT_EQ(str("list_plot", "Enable"), "off");
    EXPECT_EQ(str("text_userdata", "Enable"), "off");
}

// --- holding and choosing ----------------------------------------------------------

TEST_F(RecordsTest, HoldAppendsTheResultUnderTheNameField) {
    openWithRecords({"first"});
    set("Name_plot", "String", Value("second"));
    // Element 13 starts at 0, so the 1 expected below shows that holding a record sets it.
    setMain("tag_text_analysis", "Value", Value::row({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(pressed("hold_plot"));
    const Value rows = store();
    ASSERT_EQ(graphics::recordCount(rows), 2u);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(rows.cell(2, 2), Value::row({1, 1}));
    // Phi 0 identifies this as the computed result, not a copy of the row already stored, which
    // was built with phi 1.
    EXPECT_EQ(rows.cell(2, 3), phiCut());
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"first", "second"}));
    EXPECT_EQ(cellTexts(getMain("get_analysis", "String")), listed({"first", "second"}));
    EXPECT_EQ(flag(13), 1);
    EXPECT_EQ(str("Name_plot"), "second");
}

TEST_F(RecordsTest, HoldTwiceAndWithAnEmptyName) {
    openWithRecords({});
    set("Name_plot", "String", Value(""));
    ASSERT_TRUE(pressed("hold_plot"));
    // Names are not keys: a second hold adds a second row with the same name and the same record,
    // and neither replaces the other.
    ASSERT_TRUE(pressed("hold_plot"));
    const Value rows = store();
    ASSERT_EQ(graphics::recordCount(rows), 2u);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(rows.cell(1, 3), rows.cell(2, 3));
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"", ""}));
}

TEST_F(RecordsTest, HoldMarksTheProjectOnce) {
    openWithRecords({});
    for (double before : {0.0, -1.0, 1.0}) {
        g::set(main, "Name", Value(kTitle));
        platform::globals()["Save_project"] = Value(before);
        ASSERT_TRUE(pressed("hold_plot"));
        EXPECT_EQ(saveState(), 1) << before;
        EXPECT_EQ(mainName(), before == 1 ? std::string(kTitle) : std::string(kTitle) + "*") << before;
    }
}

TEST_F(RecordsTest, HoldIsRefusedWithoutAResult) {
    // Only the aperture box of the surfaces: no kind pair to keep.
    open();
    // The current result is replaced by a cell with a single element, so there is nothing from
    // which a record could be built.
    setMain("pushanalysis", "UserData", Value::cellRow({Value::row({-1, 1, -1, 1})}));
    set("hold_plot", "Enable", Value("on"));
    // The press itself succeeds, because the refusal is an error dialog and not a failing
    // callback. It comes before any change, so the store, the list, the save state and the title
    // all stay as they were.
    ASSERT_TRUE(pressed("hold_plot"));
    const auto errors = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].info.title, "Hold");
    EXPECT_EQ(graphics::recordCount(store()), 0u);
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({}));
    EXPECT_EQ(saveState(), 0);
    EXPECT_EQ(mainName(), kTitle);
}

TEST_F(RecordsTest, HoldKeepsRecordsAddedElsewhere) {
    openWithRecords({"a"});
    // The lobe window held a record without touching the graphics list.
    setMain("hold_plot_data", "UserData", storeOf({"a", "from lobe"}));
    set("Name_plot", "String", Value("mine"));
    // The new row is appended to the store as it stands at the moment of the press. Building it
    // from the window's own list, which still shows only "a", would lose the row added by the
    // other window.
    ASSERT_TRUE(pressed("hold_plot"));
    EXPECT_EQ(names(store()), (std::vector<std::string>{"a", "from lobe", "mine"}));
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"a", "from lobe", "mine"}));
}

TEST_F(RecordsTest, HoldAndChoosingStopTheRotation) {
    openWithRecords({"a"});
    showRecord(2);
    set("Checkbox_rotate", "Value", Value(1.0));
    set("tag_movecamera", "Checked", Value("on"));
    ASSERT_TRUE(pressed("hold_plot"));
    EXPECT_EQ(get("Checkbox_rotate", "Value").scalar(), 0);
    EXPECT_EQ(get("Checkbox_rotate", "ForegroundColor"), Value::row({0, 0, 0}));
    EXPECT_EQ(g::get(axes(), "XColor"), Value::row({0.502, 0.502, 0.502}));
    // Holding clears the rotate checkbox but leaves this menu check alone; choosing a record,
    // below, clears both.
    EXPECT_EQ(str("tag_movecamera", "Checked"), "on");
    set("Checkbox_rotate", "Value", Value(1.0));
    choose(2);
    EXPECT_EQ(get("Checkbox_rotate", "Value").scalar(), 0);
    EXPECT_EQ(str("tag_movecamera", "Checked"), "off");
}

TEST_F(RecordsTest, ChoosingARecordOnlyDecidesTheNextOneShown) {
    openWithRecords({"a", "b", "c"});
    showRecord(2);
    const Value onView = getMain("pushanalysis", "UserData");
    // Entry 4 is store row 3, named "c". The choice updates the name field and the main window's
    // list only; the record on view changes at the next redraw, which then loads phiCut(3).
    choose(4);
    EXPECT_EQ(str("Name_plot"), "c");
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 4);
    EXPECT_EQ(getMain("pushanalysis", "UserData"), onView);
    click("tag_graphics", "tag_graphics_Callback");
    EXPECT_EQ(getMain("pushanalysis", "UserData"), phiCut(3));

    // Entry 1 is the heading and has no record behind it, so the earlier choice stays in force in
    // both windows.
    choose(1);
    EXPECT_EQ(str("Name_plot"), "c");
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 4);
}

// --- the record editor ----------------------------------------------------------------

TEST_F(RecordsTest, EditModesWriteTheirSixValues) {
    struct Mode {
        const char* radio;
        const char* caption;
        // Expected radio values in the order View_register, Del_userdata, rename_data; exactly one
        // is 1 in each mode.
        std::array<double, 3> radios;
        const char* enable;
        Value colour;
    };
    // Rename is the only mode in which the name field can be edited, and red text signals it. The
    // other two modes put the field back to inactive and blue.
    const std::vector<Mode> modes{{"rename_data", "Rename", {0, 0, 1}, "on", Value::row({1, 0, 0})},
                                  {"Del_userdata", "Delete", {0, 1, 0}, "inactive", Value::row({0, 0, 1})},
                                  {"View_register", "Plot", {1, 0, 0}, "inactive", Value::row({0, 0, 1})}};
    openWithRecords({"a"});
    for (const auto& m : modes) {
        // Twice: the radio of the current mode leaves it on.
        for (int k = 0; k < 2; ++k) {
            mode(m.radio);
            EXPECT_EQ(str("list_delete"), m.caption);
            EXPECT_EQ(get("View_register", "Value").scalar(), m.radios[0]) << m.radio;
            EXPECT_EQ(get("Del_userdata", "Value").scalar(), m.radios[1]) << m.radio;
            EXPECT_EQ(get("rename_data", "Value").scalar(), m.radios[2]) << m.radio;
            EXPECT_EQ(str("Name_plot", "Enable"), m.enable) << m.radio;
            EXPECT_EQ(get("Name_plot", "ForegroundColor"), m.colour) << m.radio;
        }
    }
}

TEST_F(RecordsTest, DeleteClosesTheGapAndSelectsTheNeighbour) {
    struct Case {
        std::size_t entry;
        std::vector<std::string> left;
        double selected;
        const char* shownName;
    };
    // Entry 3 is "b": "c" moves up into its place and the selection stays at 3. Entry 4 is the
    // last one, so the selection drops to 3, which is "b". Entry 2 is "a", and "b" takes its place
    // at 2.
    const std::vector<Case> cases{{3, {"a", "c"}, 3, "c"}, {4, {"a", "b"}, 3, "b"}, {2, {"b", "c"}, 2, "b"}};
    for (const auto& c : cases) {
        // Store and window are set up afresh for each case, since the deletion before has already
        // shortened the store.
        openWithRecords({"a", "b", "c"});
        showRecord(c.entry);
        mode("Del_userdata");
        recordButton();
        EXPECT_EQ(names(store()), c.left) << c.entry;
        EXPECT_EQ(cellTexts(get("list_plot", "String")), listed(c.left)) << c.entry;
        EXPECT_EQ(cellTexts(getMain("get_analysis", "String")), listed(c.left)) << c.entry;
        EXPECT_EQ(get("list_plot", "Value").scalar(), c.selected) << c.entry;
        EXPECT_EQ(getMain("get_analysis", "Value").scalar(), c.selected) << c.entry;
        EXPECT_EQ(str("Name_plot"), c.shownName) << c.entry;
        EXPECT_EQ(flag(13), 1) << c.entry;
        // The record on view stays on view until the next redraw.
        EXPECT_EQ(getMain("pushanalysis", "UserData"), phiCut(double(c.entry - 1))) << c.entry;
        click("tag_graphics", "tag_graphics_Callback");
        // The selected entry minus the heading gives the row in the shortened store. After
        // deleting entry 3 that is row 2, which now holds the record once in row 3, with phi 3.
        const Value next = store().cell(static_cast<std::size_t>(c.selected) - 1, 3);
        EXPECT_EQ(getMain("pushanalysis", "UserData"), next) << c.entry;
    }
}

TEST_F(RecordsTest, AfterADeleteTheEditorIsBackInPlotMode) {
    openWithRecords({"a", "b", "c"});
    showRecord(2);
    mode("Del_userdata");
    recordButton();
    EXPECT_EQ(names(store()), (std::vector<std::string>{"b", "c"}));
    // Falling back to Plot means a repeated press cannot remove the neighbour that has just moved
    // into the selected place.
    EXPECT_EQ(str("list_delete"), "Plot");
    EXPECT_EQ(get("View_register", "Value").scalar(), 1);
    EXPECT_EQ(get("Del_userdata", "Value").scalar(), 0);
    EXPECT_EQ(get("rename_data", "Value").scalar(), 0);
    // The next press shows the selected record and removes nothing.
    recordButton();
    EXPECT_EQ(names(store()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 13);
}

TEST_F(RecordsTest, DeleteOfTheOnlyRecord) {
    openWithRecords({"only"});
    showRecord(2);
    mode("Del_userdata");
    recordButton();
    // The holder remains a cell array with no rows. The selection falls back to the heading, the
    // name field keeps its old text because no neighbour can supply one, and element 13 returns to
    // 0 to say nothing is recorded.
    EXPECT_TRUE(store().isCell());
    EXPECT_EQ(graphics::recordCount(store()), 0u);
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({}));
    EXPECT_EQ(cellTexts(getMain("get_analysis", "String")), listed({}));
    EXPECT_EQ(get("list_plot", "Value").scalar(), 1);
    EXPECT_EQ(str("Name_plot"), "only");
    EXPECT_EQ(flag(13), 0);
    // Recorded data is still the chosen kind; with nothing recorded the
    // redraw shows the geometry and reads no record.
    click("tag_graphics", "tag_graphics_Callback");
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 1);
}

TEST_F(RecordsTest, DeleteKeepsRecordsAddedSinceTheLastRefill) {
    openWithRecords({"a", "b"});
    showRecord(2);
    // The third row arrives after the lists were filled, so the window still shows two records.
    // The delete must remove row 1 from the current store and not write back a shortened copy of
    // the older list.
    setMain("hold_plot_data", "UserData", storeOf({"a", "b", "from lobe"}));
    mode("Del_userdata");
    recordButton();
    EXPECT_EQ(names(store()), (std::vector<std::string>{"b", "from lobe"}));
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"b", "from lobe"}));
}

TEST_F(RecordsTest, RenameGivesTheNameFieldToTheRecord) {
    openWithRecords({"a", "b"});
    showRecord(3);
    mode("rename_data");
    // Rename mode comes first because it makes the field editable. Typing an empty text checks
    // that an empty name is accepted as a real name and not taken to mean "no change".
    ASSERT_TRUE(ev::type(Handle(own("Name_plot")(1)), ""));
    recordButton();
    EXPECT_EQ(names(store()), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"a", ""}));
    EXPECT_EQ(cellTexts(getMain("get_analysis", "String")), listed({"a", ""}));
    EXPECT_EQ(get("list_plot", "Value").scalar(), 3);
    // Only the name column changes; the record in the same row must be the one stored before.
    EXPECT_EQ(store().cell(2, 3), phiCut(2));
}

TEST_F(RecordsTest, DeleteAndRenameMarkTheProjectOncePlotNever) {
    openWithRecords({"a", "b", "c"});
    showRecord(2);
    // Plot alters no stored data, so the save state and the title must still be untouched when the
    // first rename happens.
    mode("View_register");
    recordButton();
    EXPECT_EQ(saveState(), 0);
    EXPECT_EQ(mainName(), kTitle);
    mode("rename_data");
    set("Name_plot", "String", Value("renamed"));
    recordButton();
    EXPECT_EQ(saveState(), 1);
    EXPECT_EQ(mainName(), std::string(kTitle) + "*");
    // The second change finds the project already marked, so the title must not gain another "*".
    mode("Del_userdata");
    recordButton();
    EXPECT_EQ(mainName(), std::string(kTitle) + "*");
}

TEST_F(RecordsTest, PlotShowsTheSelectedRecord) {
    openWithRecords({"a", "b"});
    showRecord(2);
    set("list_plot", "Value", Value(3.0));
    mode("View_register");
    // The selection in list_plot was changed without its callback, so get_analysis still points at
    // the first record. The button has to carry the selection over to the main window before it
    // redraws; otherwise phiCut(1) would stay on view.
    recordButton();
    EXPECT_EQ(getMain("pushanalysis", "UserData"), phiCut(2));
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 3);
    EXPECT_EQ(getMain("tag_plot", "Value").scalar(), 3);
    EXPECT_EQ(str("Name_plot"), "b");
    EXPECT_EQ(get("Name_plot", "ForegroundColor"), Value::row({0, 0, 1}));
}

TEST_F(RecordsTest, TheHeadingSelectedChangesNothingInAnyMode) {
    openWithRecords({"a", "b"});
    showRecord(2);
    set("list_plot", "Value", Value(1.0));
    set("Name_plot", "String", Value("typed"));
    // Snapshots taken before the loop, so each mode is compared with the same starting state.
    // Entry 1 minus the heading would be row 0, which does not exist, so every mode has to stop
    // there, even with a new name waiting in the field.
    const Value rows = store(), flags = getMain("tag_text_analysis", "Value");
    const Value record = getMain("pushanalysis", "UserData");
    for (const char* radio : {"Del_userdata", "rename_data", "View_register"}) {
        mode(radio);
        recordButton();
        EXPECT_EQ(store(), rows) << radio;
        EXPECT_EQ(cellTexts(get("list_plot", "String")), listed({"a", "b"})) << radio;
        EXPECT_EQ(getMain("tag_text_analysis", "Value"), flags) << radio;
        EXPECT_EQ(getMain("pushanalysis", "UserData"), record) << radio;
    }
    EXPECT_EQ(saveState(), 0);
}

// --- the hand-over to the lobe window ------------------------------------------------------

TEST_F(RecordsTest, HandOverIsRefusedWithoutTheLobeWindow) {
    reportCallbackErrors();
    // The u-v grid has 5 by 5 points, hence a table of 25 rows.
    computed(5, farRecord(3, {-0.5, 0.5, 5, -0.5, 0.5, 5}, lobeTable(range(-1, 1, 25), 20)));
    open();
    platform::functions().call("analysisupdate", 0, {});
    const Value flags = getMain("tag_text_analysis", "Value");
    // The callback fails, and its error is shown.
    EXPECT_FALSE(pressed("push_lobe_analysis1"));
    const auto errors = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].info.message, "The function 'lobe_analysis' is not available in this build.");
    EXPECT_EQ(errors[0].info.title, "Error");
    // The failure comes before the graphics window is closed or the flags are cleared, so the user
    // keeps a working window and the current result.
    EXPECT_TRUE(g::isHandle(g::findobj("Tag", Value("figure1"))(1)));
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), flags);
}

// A lobe window of two labels, and the two steps that fill it, which note
// what they find when they run.
class HandOverTest : public RecordsTest {
public:
    void SetUp() override {
        // The base set-up runs first, since it builds the main window that these functions read.
        // The lambdas capture this and may only be called while the fixture object exists.
        RecordsTest::SetUp();
        auto& table = platform::functions();
        table.add({"lobe_analysis", platform::kVarargs, platform::kVarargs, [this](int, const platform::Args&) {
                       calls.push_back("lobe_analysis");
                       // A handle of 0 means no window was made yet, and isHandle catches one that
                       // has since been deleted. Otherwise the same window is returned, so
                       // repeated calls do not create a second one.
                       if (!lobe || !g::isHandle(lobe)) {
                           lobe = g::figure({Value("Tag"), Value("lobe_analysis"), Value("Visible"), Value("off")});
                           for (const char* tag : {"id_lobe_analysis", "text_lobe_analysis"})
                               g::create("uicontrol", lobe, {Value("Tag"), Value(tag), Value("Style"), Value("text")});
                       }
                       return platform::Results{Value(lobe)};
                   }});
        table.add({"init_lobe_analysis", 0, 0, [this](int, const platform::Args&) {
                       calls.push_back("init_lobe_analysis");
                       return platform::Results{};
                   }});
        table.add({"set_wlobe_analysis", 0, 0, [this](int, const platform::Args&) {
                       calls.push_back("set_wlobe_analysis");
                       // Title, window state and record are noted at the moment of drawing,
                       // because looking only after the press could not show whether they were
                       // ready in time.
                       titleWhenDrawn = lobeText("text_lobe_analysis");
                       graphicsOpenWhenDrawn = g::findobj("Tag", Value("figure1")).numel() > 0;
                       recordWhenDrawn = getMain("pushanalysis", "UserData");
                       return platform::Results{};
                   }});
    }
    // The search is limited to the lobe figure, so a control with the same tag in another window
    // cannot be picked up.
    std::string lobeText(const char* tag) {
        return g::get(Handle(g::findobj({Value(lobe), Value("Tag"), Value(tag)})(1)), "String").str();
    }

    Handle lobe = 0;
    std::vector<std::string> calls;
    std::string titleWhenDrawn;
    // Starts at true so that the check for a closed graphics window can pass only if the drawing
    // step has run and found it gone.
    bool graphicsOpenWhenDrawn = true;
    Value recordWhenDrawn;
};

TEST_F(HandOverTest, TheKindOnViewNamesTheLobeWindow) {
    const Value uv = farRecord(3, {-0.5, 0.5, 5, -0.5, 0.5, 5}, lobeTable(range(-1, 1, 25), 20));
    computed(5, uv);
    setMain("hold_plot_data", "UserData", storeOf({"a"}));
    Value flags = getMain("tag_text_analysis", "Value");
    // One more kind is flagged as computed, so the loop over elements 3 to 12 has something to see
    // cleared besides the kind on view.
    flags.set(9, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    platform::functions().call("analysisupdate", 0, {});
    const Value rows = store();
    ASSERT_TRUE(pressed("push_lobe_analysis1"));
    // The order matters: the window must exist before it is initialised, and the title must be
    // written and the graphics window closed before the last step draws. The store and the current
    // result have to survive that closing.
    EXPECT_EQ(calls, (std::vector<std::string>{"lobe_analysis", "init_lobe_analysis", "set_wlobe_analysis"}));
    EXPECT_EQ(titleWhenDrawn, "Far Field: u-v plots");
    EXPECT_EQ(lobeText("id_lobe_analysis"), "Far Field: u-v plots");
    EXPECT_FALSE(graphicsOpenWhenDrawn);
    EXPECT_EQ(recordWhenDrawn, uv);
    for (std::size_t k = 3; k <= 12; ++k) EXPECT_EQ(flag(k), 0) << k;
    EXPECT_EQ(store(), rows);
    EXPECT_EQ(getMain("pushanalysis", "UserData"), uv);
    EXPECT_TRUE(frontend->dialogs(platform::gui::DialogInfo::Kind::Error).empty());
}

TEST_F(HandOverTest, AnOpenLobeWindowIsReusedAndTheTitleFollowsTheKindList) {
    const Value cut = phiCut(7);
    computed(3, cut);
    open();
    platform::functions().call("analysisupdate", 0, {});
    ASSERT_TRUE(pressed("push_lobe_analysis1"));
    const Handle first = lobe;
    // The first hand-over closed the graphics window and cleared the kind flags, so the result is
    // set and the window opened again before the second one.
    computed(3, cut);
    open();
    platform::functions().call("analysisupdate", 0, {});
    // The geometry chosen in the list, the far-field result still current.
    set("tag_display", "Value", Value(1.0));
    ASSERT_TRUE(pressed("push_lobe_analysis1"));
    EXPECT_EQ(lobe, first);
    EXPECT_EQ(g::findobj("Tag", Value("lobe_analysis")).numel(), 1u);
    // The title follows the entry shown in tag_display, while the record handed over is still the
    // current far-field result. The two are taken from separate places and need not agree.
    EXPECT_EQ(titleWhenDrawn, "Geometry Surface");
    EXPECT_EQ(recordWhenDrawn, cut);
}

} // namespace
