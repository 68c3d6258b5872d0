// The window's frame, its record lists and record-store button, its axis
// limits and view switches, and the interpolation launch.
#include "fixture.hpp"

#include "platform/error.hpp"
#include "platform/render/model.hpp"
#include "platform/render/plotting.hpp"

using namespace lobetest;
namespace p = platform::plotting;

namespace {

// A second open must return the same figure and put the view back to its starting value, and
// closing must remove the window without touching the current record or the store.
TEST_F(LobeWindowTest, OpensOnceCentredWithItsViewAndClosesLeavingTheRecords) {
    const Handle first = open();
    EXPECT_EQ(g::get(first, "Visible").str(), "on");
    EXPECT_EQ(get("el_az", "UserData"), Value::row({-150, 40}));
    set("el_az", "UserData", Value::row({30, 140}));
    hold({"a"});
    // The current record comes from a different store than the held one, so the checks after
    // closing can tell the two apart.
    setMain("pushanalysis", "UserData", storeOf({"x"}).cell(1, 3));
    EXPECT_EQ(open(), first);
    EXPECT_EQ(g::findobj("Tag", Value("lobe_analysis")).numel(), 1u);
    EXPECT_EQ(get("el_az", "UserData"), Value::row({-150, 40}));
    const Value record = current(), rows = store();
    ASSERT_TRUE(press("l_close"));
    // window() gives 0 once no lobe window is left.
    EXPECT_EQ(window(), 0.0);
    EXPECT_EQ(current(), record);
    EXPECT_EQ(store(), rows);
}

TEST_F(LobeWindowTest, ACallbackCalledWithTooManyInputsOrAnyOutputIsRefused) {
    const Handle fig = open();
    const Value h = g::guidata(fig);
    try {
        // The first value names the callback, so the four after it are its inputs: one more than
        // the three it declares.
        platform::functions().call("lobe_analysis", 0,
                                   {Value("l_close_Callback"), Value(fig), Value(), h, Value(1.0)});
        FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Run-time Error: File: lobe_analysis/l_close_Callback Line: 1543 Column: 1 The function "
                  "\"lobe_analysis/l_close_Callback\" was called with more than the declared number of inputs (3).");
    }
    // The refusal comes before the callback body runs, so the close callback has closed nothing.
    EXPECT_NE(window(), 0.0);
    // Here the inputs are right in number but one output is asked for, which a callback does not
    // return.
    EXPECT_THROW(platform::functions().call("lobe_analysis", 1, {Value("tag_axisauto_Callback"), Value(fig), Value(), h}),
                 platform::RuntimeError);
    EXPECT_THROW(platform::functions().call("setup_lobe_analysis", 0, {Value(1.0)}), platform::RuntimeError);
}

// --- records -------------------------------------------------------------------------------

TEST_F(LobeWindowTest, SetUpMakesTheChosenRecordCurrentAndFillsBothLists) {
    hold({"a", "b", "c"});
    // Entry 1 of a record list is its heading, so entry 4 stands for record 3. The same shift by
    // one applies to the list selections throughout these tests.
    setMain("get_analysis", "Value", Value(4.0));
    open();
    set("text_lobe_analysis", "String", Value("kept"));
    lobe_analysis::setup_lobe_analysis();
    EXPECT_EQ(current(), store().cell(3, 3));
    for (const char* list : {"lixtbox_lobe_analysis", "id_lobe_analysis"}) {
        EXPECT_EQ(texts(get(list, "String")), listed({"a", "b", "c"})) << list;
        EXPECT_EQ(num(list), 4) << list;
    }
    EXPECT_EQ(str("text_lobe_analysis"), "kept");
    // A list that no longer matches the store reaches no record.
    setMain("get_analysis", "Value", Value(5.0));
    // Entry 5 would be record 4 of a store with three, so the call throws and the current record
    // stays record 3.
    EXPECT_THROW(lobe_analysis::setup_lobe_analysis(), platform::RuntimeError);
    EXPECT_EQ(current(), store().cell(3, 3));
}

// What the window should show after one mode button is pressed. The title's colour is {red, 0, 1 -
// red}, so red = 1 means red text and 0 means blue.
struct ModeCase {
    const char* radio;
    const char* caption;
    const char* titleEnable;
    double red;
    const char* listEnable;
};

TEST_F(LobeWindowTest, ModeRadiosSetTheCaptionTitleAndList) {
    open();
    // The title can be edited only in the modes that need a name, Hold and Rename, and the list is
    // off only in Hold, which takes the current record. Plot appears twice to show that pressing
    // the chosen button again does not clear it.
    const std::vector<ModeCase> cases{{"radiobutton_lobehold", "Hold", "on", 1, "off"},
                                      {"radiobutton_loberename", "Rename", "on", 1, "on"},
                                      {"radiobutton_lobedelete", "Delete", "inactive", 0, "on"},
                                      {"radiobutton_lobeplot", "Plot", "inactive", 0, "on"},
                                      {"radiobutton_lobeplot", "Plot", "inactive", 0, "on"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(press(c.radio)) << c.radio;
        // The four buttons exclude one another: just the pressed one may read 1.
        for (const char* r : {"radiobutton_lobeplot", "radiobutton_lobehold", "radiobutton_loberename",
                              "radiobutton_lobedelete"})
            EXPECT_EQ(num(r), std::string(r) == c.radio ? 1 : 0) << c.radio << " " << r;
        EXPECT_EQ(str("push_hold_lobe"), c.caption);
        EXPECT_EQ(str("text_lobe_analysis", "Enable"), c.titleEnable) << c.radio;
        EXPECT_EQ(get("text_lobe_analysis", "ForegroundColor"), Value::row({c.red, 0, 1 - c.red})) << c.radio;
        EXPECT_EQ(str("lixtbox_lobe_analysis", "Enable"), c.listEnable) << c.radio;
    }
}

TEST_F(LobeWindowTest, PlotModeSelectionLoadsTheRecordAsA3DPolarPlotWithRotationOff) {
    hold({"a", "b"});
    open();
    lobe_analysis::init_lobe_analysis();
    set("contourplot", "Value", Value(1.0));
    set("plot3dpolar", "Value", Value(0.0));
    set("checkbox_rotate3D", "Enable", Value("on"));
    // Rotation is switched on, and the contour plot chosen, before the selection, so that the
    // checks below show the load undoing both.
    ASSERT_TRUE(press("checkbox_rotate3D"));
    // In Plot mode choosing an entry loads it at once, without the push button: entry 3 makes
    // record 2 current.
    ASSERT_TRUE(choose("lixtbox_lobe_analysis", 3));
    EXPECT_EQ(current(), store().cell(2, 3));
    EXPECT_EQ(str("text_lobe_analysis"), "b");
    EXPECT_EQ(num("plot3dpolar"), 1);
    for (const char* t : {"plot3d", "contourplot", "sphereplot"}) EXPECT_EQ(num(t), 0) << t;
    EXPECT_EQ(num("checkbox_rotate3D"), 0);
    EXPECT_EQ(num("tag_axisauto"), 1);
    // An empty button-down callback shows that rotation has let go of the mouse, not merely that
    // its checkbox is clear.
    EXPECT_EQ(std::string(g::get(g::findobj("Tag", Value("lobe_analysis"))(1), "WindowButtonDownFcn").str()), "");
}

// Outside Plot mode a selection only copies the record's name into the title, ready for an edit;
// the current record must not change until the user acts.
TEST_F(LobeWindowTest, OtherModesOnlyNameTheSelectedRecord) {
    hold({"a", "b"});
    open();
    lobe_analysis::init_lobe_analysis();
    const Value before = current();
    ASSERT_TRUE(press("radiobutton_loberename"));
    ASSERT_TRUE(choose("lixtbox_lobe_analysis", 3));
    EXPECT_EQ(str("text_lobe_analysis"), "b");
    EXPECT_EQ(current(), before);
    // The heading names nothing.
    set("text_lobe_analysis", "String", Value("typed"));
    // Entry 1 is the heading, so a name already typed must survive choosing it.
    ASSERT_TRUE(choose("lixtbox_lobe_analysis", 1));
    EXPECT_EQ(str("text_lobe_analysis"), "typed");
}

TEST_F(LobeWindowTest, HoldAppendsTheCurrentRecordAndMarksTheProjectOnce) {
    open();
    lobe_analysis::init_lobe_analysis();
    // Two axes of 5 points each need 5 * 5 = 25 samples in the table.
    const Value record = farRecord(3, {-0.5, 0.5, 5, -0.5, 0.5, 5}, table(25));
    setMain("pushanalysis", "UserData", record);
    ASSERT_TRUE(press("radiobutton_lobehold"));
    ASSERT_TRUE(type("text_lobe_analysis", "grid"));
    set("checkbox_rotate3D", "Value", Value(1.0));
    // Holding twice gives two rows with the same name, since names need not be unique in the
    // store.
    ASSERT_TRUE(press("push_hold_lobe"));
    ASSERT_TRUE(press("push_hold_lobe"));
    EXPECT_EQ(num("checkbox_rotate3D"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"grid", "grid"}));
    // The second cell of a row keeps the kind of the record, here {1, 3}, beside the record itself
    // in the third.
    EXPECT_EQ(store().cell(1, 2), Value::row({1, 3}));
    EXPECT_EQ(store().cell(2, 3), record);
    EXPECT_EQ(texts(get("lixtbox_lobe_analysis", "String")), listed({"grid", "grid"}));
    EXPECT_EQ(texts(getMain("get_analysis", "String")), listed({"grid", "grid"}));
    // Element 13 of this flag vector is set while the store has lobe records; deleting the last
    // one clears it again.
    EXPECT_EQ(getMain("tag_text_analysis", "Value")(13), 1);
    // One asterisk after two holds: the mark for unsaved changes is not added again to a title
    // that has it.
    EXPECT_EQ(g::get(main, "Name").str(), "TOVRA*");
    EXPECT_EQ(platform::globals()["Save_project"], Value(1.0));
    // A later change of the current record does not reach the held row.
    Value changed = record;
    changed.setCell(7, Value(2.0));
    setMain("pushanalysis", "UserData", changed);
    EXPECT_EQ(store().cell(1, 3), record);
}

TEST_F(LobeWindowTest, HoldWithoutAResultIsRefused) {
    open();
    // The record has only its first cell, with limits but no result to keep.
    setMain("pushanalysis", "UserData", Value::cellRow({Value::row({-1, 1, -1, 1})}));
    ASSERT_TRUE(press("radiobutton_lobehold"));
    // The press itself succeeds because the callback reports the refusal in an error dialog
    // instead of throwing; the store stays empty and the project unmarked.
    ASSERT_TRUE(press("push_hold_lobe"));
    EXPECT_EQ(graphics::recordCount(store()), 0u);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(platform::globals()["Save_project"], Value(0.0));
}

// One edit on the store a, b, c. The entry counts the heading, so 3 means "b"; names, selection
// and title are what should be left afterwards.
struct EditCase {
    const char* mode;
    double entry;
    std::vector<std::string> names;
    double selection;
    const char* title;
};

// Delete and Rename act on the store row of the selected entry; lists are
// rebuilt from the store afterwards.
TEST_F(LobeWindowTest, RenameAndDeleteReachTheSelectedRecord) {
    // After deleting entry 3 the selection stays at 3, which is now "c". After deleting entry 4
    // the list has only three entries left, so the selection falls back to 3, which is "b".
    const std::vector<EditCase> cases{
        {"radiobutton_loberename", 3, {"a", "new", "c"}, 3, "new"},
        {"radiobutton_lobedelete", 3, {"a", "c"}, 3, "c"},
        {"radiobutton_lobedelete", 4, {"a", "b"}, 3, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + std::string(" ") + std::to_string(c.entry));
        hold({"a", "b", "c"});
        const Value rows = store();
        // The cases share one fixture, so the window, the save flag and the main title are put
        // back; otherwise an asterisk from the case before would satisfy the title check.
        g::deleteObjects(g::findobj("Tag", Value("lobe_analysis")));
        platform::globals()["Save_project"] = Value(0.0);
        g::set(main, "Name", Value("TOVRA"));
        open();
        lobe_analysis::init_lobe_analysis();
        ASSERT_TRUE(press(c.mode));
        ASSERT_TRUE(choose("lixtbox_lobe_analysis", c.entry));
        set("text_lobe_analysis", "String", Value("new"));
        // The same button holds, renames, deletes or plots, depending on the mode chosen before
        // it.
        ASSERT_TRUE(press("push_hold_lobe"));
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(texts(get("lixtbox_lobe_analysis", "String")), listed(c.names));
        EXPECT_EQ(texts(getMain("get_analysis", "String")), listed(c.names));
        EXPECT_EQ(num("lixtbox_lobe_analysis"), c.selection);
        EXPECT_EQ(str("text_lobe_analysis"), c.title);
        EXPECT_EQ(g::get(main, "Name").str(), "TOVRA*");
        // The rows kept are the records they were.
        const Value now = store();
        for (std::size_t r = 1; r <= graphics::recordCount(now); ++r) {
            const std::string n = now.cell(r, 1).str();
            // A row is matched to its former place by name. "new" falls through to 2 because the
            // rename acted on "b", so its record must equal the old second one.
            const std::size_t was = n == "a" ? 1 : n == "b" ? 2 : n == "c" ? 3 : 2;
            EXPECT_EQ(now.cell(r, 3), rows.cell(was, 3)) << n;
        }
    }
}

TEST_F(LobeWindowTest, DeletingTheOnlyRecordLeavesTheHeadingAndClearsFlag13) {
    hold({"only"});
    Value flags = Value::zeros(1, 14);
    // The flag starts at 1 so that the 0 expected later can only come from the delete.
    flags.set(13, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    lobe_analysis::init_lobe_analysis();
    ASSERT_TRUE(press("radiobutton_lobedelete"));
    ASSERT_TRUE(choose("lixtbox_lobe_analysis", 2));
    ASSERT_TRUE(press("push_hold_lobe"));
    // The emptied store must still be a cell, so that later holds and list rebuilds can go on
    // using it.
    EXPECT_EQ(graphics::recordCount(store()), 0u);
    EXPECT_TRUE(store().isCell());
    EXPECT_EQ(texts(get("lixtbox_lobe_analysis", "String")), listed({}));
    EXPECT_EQ(num("lixtbox_lobe_analysis"), 1);
    EXPECT_EQ(getMain("get_analysis", "Value"), Value(1.0));
    EXPECT_EQ(getMain("tag_text_analysis", "Value")(13), 0);
    // The selection drops to the heading, which names nothing, so the title keeps the deleted
    // record's name.
    EXPECT_EQ(str("text_lobe_analysis"), "only");
}

// The store changed behind the window's list (the interpolation windows add
// rows, the graphics window deletes them): no edit reaches the wrong row.
TEST_F(LobeWindowTest, ListsOutOfStepWithTheStoreNeverReachTheWrongRecord) {
    hold({"a", "b"});
    open();
    lobe_analysis::init_lobe_analysis();
    // The graphics window deletes record 1 while this list still shows two.
    Value rows = store();
    // The store is now just "b" while the list still shows two names, so entry 3 points at a
    // second row that is gone.
    rows.deleteRow(1);
    setMain("hold_plot_data", "UserData", rows);
    const Value kept = store();
    for (const char* mode : {"radiobutton_loberename", "radiobutton_lobedelete"}) {
        ASSERT_TRUE(press(mode));
        set("lixtbox_lobe_analysis", "Value", Value(3.0)); // "b", now past the store
        set("text_lobe_analysis", "String", Value("wrong"));
        // Neither mode may fall back to the nearest row: the store must stay equal to its copy and
        // the project unmarked.
        ASSERT_TRUE(press("push_hold_lobe"));
        EXPECT_EQ(store(), kept) << mode;
        EXPECT_EQ(platform::globals()["Save_project"], Value(0.0)) << mode;
    }
    // A row added behind the list stays through a delete of another.
    hold({"a", "b"});
    Value grown = store();
    // This appends a third row to the store without rebuilding the list, which still shows two
    // records.
    grown = lobe_analysis::heldStore(grown, Value("refined"), farRecord(1, {0, 0, 1, -90, 90, 9}, table(9)));
    setMain("hold_plot_data", "UserData", grown);
    ASSERT_TRUE(press("radiobutton_lobedelete"));
    set("lixtbox_lobe_analysis", "Value", Value(2.0));
    // Entry 2 is "a", row 1 in both list and store, so the delete goes ahead. The list is then
    // rebuilt from the store, which is how "refined" comes into view.
    ASSERT_TRUE(press("push_hold_lobe"));
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "refined"}));
    EXPECT_EQ(texts(get("lixtbox_lobe_analysis", "String")), listed({"b", "refined"}));
    // The heading changes nothing and marks nothing.
    platform::globals()["Save_project"] = Value(0.0);
    const Value now = store();
    for (const char* mode : {"radiobutton_loberename", "radiobutton_lobedelete"}) {
        ASSERT_TRUE(press(mode));
        set("lixtbox_lobe_analysis", "Value", Value(1.0));
        ASSERT_TRUE(press("push_hold_lobe"));
        EXPECT_EQ(store(), now);
        EXPECT_EQ(platform::globals()["Save_project"], Value(0.0));
    }
    // The record selector checks its entry against the store as well.
    set("id_lobe_analysis", "String", graphics::recordList(storeOf({"x", "y", "z"})));
    const Value shown = current();
    // The selector offers x, y and z, but the store has two rows, so entry 4, record 3, must load
    // nothing.
    ASSERT_TRUE(ev::choose(own("id_lobe_analysis"), 4));
    EXPECT_EQ(current(), shown);
}

// Unlike a selection in the list, the Plot button keeps the chosen plot type. The entry is set
// directly, without its callback, so only the button can have loaded the record.
TEST_F(LobeWindowTest, PlotButtonLoadsWithTheChoicesInForce) {
    hold({"a", "b"});
    open();
    lobe_analysis::init_lobe_analysis();
    set("contourplot", "Value", Value(1.0));
    set("plot3dpolar", "Value", Value(0.0));
    set("lixtbox_lobe_analysis", "Value", Value(2.0));
    ASSERT_TRUE(press("push_hold_lobe"));
    EXPECT_EQ(current(), store().cell(1, 3));
    EXPECT_EQ(num("contourplot"), 1);
    EXPECT_EQ(num("plot3dpolar"), 0);
}

TEST_F(LobeWindowTest, InitialiserFillsTheSourceSelectorsAndTheRecordList) {
    open();
    struct Case {
        double sources;
        std::vector<double> values; // ln_1 .. ln_4 afterwards
    };
    // With 4 sources row k is set to source k. With 6 or 0 the rows keep the 3 given to them
    // before the call, and with 1 source all four are expected at 1.
    for (const auto& c : std::vector<Case>{{1, {1, 3, 3, 3}}, {4, {1, 2, 3, 4}}, {6, {3, 3, 3, 3}}, {0, {3, 3, 3, 3}}}) {
        for (int k = 1; k <= 4; ++k) set("ln_" + std::to_string(k), "Value", Value(3.0));
        Value feed = Value::cellArray(1, 12);
        // The source count is read from cell 12 of the feed data.
        feed.setCell(12, Value(c.sources));
        setMain("feeddata", "UserData", feed);
        lobe_analysis::init_lobe_analysis();
        EXPECT_EQ(str("text_nsources"), platform::num2str(c.sources));
        std::vector<std::string> want;
        // The choices run from 1 to the source count, so with no sources the lists are empty.
        for (int s = 1; s <= int(c.sources); ++s) want.push_back(std::to_string(s));
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(texts(get("ln_" + std::to_string(k), "String")), want) << c.sources;
            // One source: the rows above it would edit a weight that does not exist.
            const double expected = c.sources == 1 ? 1 : c.values[k - 1];
            EXPECT_EQ(num("ln_" + std::to_string(k)), expected) << c.sources << " row " << k;
        }
    }
    hold({"a", "b", "c"});
    set("lixtbox_lobe_analysis", "Enable", Value("off"));
    // The initialiser must also enable the list again, which Hold mode switches off.
    lobe_analysis::init_lobe_analysis();
    EXPECT_EQ(texts(get("lixtbox_lobe_analysis", "String")), listed({"a", "b", "c"}));
    EXPECT_EQ(str("lixtbox_lobe_analysis", "Enable"), "on");
}

// --- axis limits and view switches ------------------------------------------------------

class LimitsTest : public LobeWindowTest {
public:
    // The base set-up runs first, and the record is put in the main window before the lobe window
    // opens.
    void SetUp() override {
        LobeWindowTest::SetUp();
        platform::render::connectObjectModel();
        setMain("pushanalysis", "UserData", farRecord(1, {0, 0, 1, -90, 90, 5}, table(5)));
        open();
        ax = g::findall({Value(window()), Value("Type"), Value("axes")})(1);
        set("t_X", "UserData", Value::row({-90, 90}));
        set("t_Y", "UserData", Value::row({-60, 0}));
        set("t_Z", "UserData", Value::row({-1, 1}));
    }
    Handle ax = 0;
};

TEST_F(LimitsTest, AutomaticLimitsComeFromTheHoldersAndLockTheEdits) {
    // Another figure is current: the limits still go to the lobe plot.
    const Handle other = g::figure(7.0);
    const Handle otherAxes = g::gca();
    ASSERT_TRUE(press("tag_axisauto"));
    EXPECT_EQ(g::get(ax, "XLim"), Value::row({-90, 90}));
    EXPECT_EQ(g::get(ax, "YLim"), Value::row({-60, 0}));
    EXPECT_EQ(str("t_ymin"), "-60");
    EXPECT_EQ(str("t_ymax"), "0");
    for (const char* t : {"t_xmin", "t_xmax", "t_ymin", "t_ymax", "t_zmin", "t_zmax", "t_X", "t_Y", "t_Z"})
        EXPECT_EQ(str(t, "Enable"), "off") << t;
    // Azimuth 0 and elevation 90 look straight down on the plot, the usual view of a flat one.
    EXPECT_EQ(g::get(ax, "View"), Value::row({0, 90}));
    // Limits set on the wrong axes would have turned this mode to manual.
    EXPECT_EQ(g::get(otherAxes, "XLimMode").str(), "auto");
    (void)other;
}

TEST_F(LimitsTest, ManualLimitsApplyAllSixAndKeepUnusableAxesAsTheyWere) {
    // Automatic mode goes first to fill the six edits from the holders, so the values not typed
    // below are known: ymax is 0, for example.
    ASSERT_TRUE(press("tag_axisauto"));
    ASSERT_TRUE(press("tag_axismanual"));
    EXPECT_EQ(num("tag_axisauto"), 0);
    EXPECT_EQ(str("t_xmin", "Enable"), "on");
    ASSERT_TRUE(type("t_xmin", "0"));
    ASSERT_TRUE(type("t_xmax", "90.0"));
    ASSERT_TRUE(type("t_ymin", "-40"));
    EXPECT_EQ(g::get(ax, "XLim"), Value::row({0, 90}));
    // Only ymin was typed; the 0 comes from the ymax edit, as each change applies the edits
    // together.
    EXPECT_EQ(g::get(ax, "YLim"), Value::row({-40, 0}));
    // The text stays as typed and is not rewritten as 90.
    EXPECT_EQ(str("t_xmax"), "90.0");
    // A lower limit above its upper one, or a word, leaves that axis alone.
    ASSERT_TRUE(type("t_ymin", "5"));
    // 5 lies above the upper limit 0, so the axis keeps -40 to 0 from the last usable edit.
    EXPECT_EQ(g::get(ax, "YLim"), Value::row({-40, 0}));
    ASSERT_TRUE(type("t_xmin", "abc"));
    EXPECT_EQ(g::get(ax, "XLim"), Value::row({0, 90}));
    // Automatic mode puts the last plot's limits back.
    ASSERT_TRUE(press("tag_axisauto"));
    EXPECT_EQ(g::get(ax, "XLim"), Value::row({-90, 90}));
    EXPECT_EQ(str("t_xmin"), "-90");
}

TEST_F(LimitsTest, FieldLimitEditsFixOneEndOfTheLobePlot) {
    g::set(ax, "YLim", Value::row({-50, 10}));
    // The two field-limit buttons act as a toggle, whichever of them is pressed; the manual one
    // pressed below goes back to automatic the same way.
    ASSERT_TRUE(press("radiofieldauto_l")); // pressing the chosen one selects manual
    EXPECT_EQ(num("radiofieldman_l"), 1);
    EXPECT_EQ(str("yminfield_l", "Visible"), "on");
    ASSERT_TRUE(type("yminfield_l", "-40"));
    // Only the lower end moves; the upper 10 is whatever the axes had.
    EXPECT_EQ(g::get(ax, "YLim"), Value::row({-40, 10}));
    EXPECT_EQ(str("yminfield_l"), "-40");
    // A word, nothing, two numbers, and a value above the upper limit 10: each is refused, and the
    // edit goes back to the limit in force, -40.
    for (const char* bad : {"abc", "", "1 2", "20"}) {
        ASSERT_TRUE(type("yminfield_l", bad));
        EXPECT_EQ(g::get(ax, "YLim"), Value::row({-40, 10})) << bad;
        EXPECT_EQ(str("yminfield_l"), "-40") << bad;
    }
    EXPECT_EQ(g::get(ax, "YLimMode").str(), "manual");
    EXPECT_TRUE(g::findobj("Type", Value("figure")).numel() == 2u) << "no figure 7 was made";
    ASSERT_TRUE(press("radiofieldman_l"));
    EXPECT_EQ(num("radiofieldauto_l"), 1);
    EXPECT_EQ(str("yminfield_l", "Visible"), "off");
}

// The switch must find its marks by label within the lobe window. A line with the same label in
// another figure, and a line in this one without a label, both have to stay visible.
TEST_F(LimitsTest, MarkerSwitchActsOnThisWindowsMarksOnly) {
    const Handle graphicsWindow = g::figure({Value("Tag"), Value("figure1")});
    const Handle theirs = g::create("line", g::create("axes", graphicsWindow), {Value("UserData"), Value("H_cop")});
    std::vector<Handle> mine;
    for (const char* label : {"B_H_cop", "B_V_cop", "B_H_xtp", "B_V_xtp", "H_cop", "H_xtp"})
        mine.push_back(g::create("line", ax, {Value("UserData"), Value(label)}));
    const Handle maximum = g::create("line", ax, {Value("Marker"), Value("x")});
    // The first press hides the marks and the second shows them again, so the switch starts in the
    // on state.
    ASSERT_TRUE(press("radiobutton_H_view"));
    for (Handle h : mine) EXPECT_EQ(g::get(h, "Visible").str(), "off");
    EXPECT_EQ(g::get(maximum, "Visible").str(), "on");
    EXPECT_EQ(g::get(theirs, "Visible").str(), "on");
    ASSERT_TRUE(press("radiobutton_H_view"));
    for (Handle h : mine) EXPECT_EQ(g::get(h, "Visible").str(), "on");
}

TEST_F(LimitsTest, RotationSwitchTagsColoursAndStoresTheViewItStopsAt) {
    set("checkbox_rotate3D", "Enable", Value("on"));
    ASSERT_TRUE(press("checkbox_rotate3D"));
    EXPECT_EQ(g::get(ax, "Tag").str(), "Lobe_axes");
    EXPECT_EQ(g::get(ax, "XColor"), Value::row({0, 0, 1}));
    EXPECT_EQ(get("checkbox_rotate3D", "ForegroundColor"), Value::row({1, 0, 0}));
    // While rotation is on the window's button-down callback belongs to the rotation code;
    // switching it off must empty this again.
    EXPECT_EQ(g::get(window(), "WindowButtonDownFcn").str(), "hot_plot_3d('PUSH_DOWN')");
    // The view is changed here in place of a mouse drag. It has to happen before the second press,
    // because the view is stored when rotation stops.
    p::view(ax, {Value::row({12, 34})});
    ASSERT_TRUE(press("checkbox_rotate3D"));
    EXPECT_EQ(g::get(ax, "XColor"), Value::row({0, 0, 0}));
    EXPECT_EQ(get("el_az", "UserData"), Value::row({12, 34}));
    EXPECT_EQ(g::get(window(), "WindowButtonDownFcn").str(), "");
}

// The hot points of a cut drawn as the lobe plots draw it, on this window's
// layout: the drag switch, the readout into its fields, the field switches.
TEST_F(LimitsTest, HotPointsReadTheCutIntoThisWindowsFields) {
    std::vector<double> co, cross;
    // 181 samples from -90 to 90 are one degree apart, so sample k lies at k - 90. The co curve
    // peaks at 20 for k = 90.
    for (int k = 0; k < 181; ++k) {
        co.push_back(20 - 0.01 * (k - 90) * (k - 90));
        cross.push_back(-15 - 0.001 * k);
    }
    // The layout the readout takes its cut from: the two curves in cells 1 and 2, then first
    // angle, last angle and number of points.
    Value curves = Value::cellArray(1, 8);
    curves.setCell(1, Value::column(co));
    curves.setCell(2, Value::column(cross));
    curves.setCell(3, Value(-90.0));
    curves.setCell(4, Value(90.0));
    curves.setCell(5, Value(181.0));
    curves.setCell(8, Value(1.0));
    set("a_lobe", "UserData", curves);
    for (const char* label : {"B_H_cop", "B_V_cop", "H_cop", "B_H_xtp", "B_V_xtp", "H_xtp"})
        g::create("line", ax, {Value("UserData"), Value(label), Value("XData"), Value::row({0, 0}), Value("YData"),
                               Value::row({0, 0})});
    // The graphics window's own readout fields under the same tags stay.
    const Handle graphicsWindow = g::figure({Value("Tag"), Value("figure1")});
    const Handle theirs = g::create("uicontrol", graphicsWindow,
                                    {Value("Tag"), Value("e_l_cop_ang_h"), Value("Style"), Value("edit"),
                                     Value("String"), Value("theirs")});
    // The figure just created is current, and the calls below name no window, so the lobe window
    // and its axes are made current first.
    g::makeCurrent(window());
    g::axes(ax);
    platform::functions().call("hot_lobe", 0, {Value("cop")});
    EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), "hot_lobe_cop");
    // CurrentPoint holds the near and far ends of the line under the pointer, one per row; on a
    // flat plot both have the same x and y.
    g::set(ax, "CurrentPoint", Value::matrix({{10.7, 0, 1}, {10.7, 0, -1}}));
    platform::functions().call("hot_lobe_cop", 0, {});
    // The pointer at 10.7 reads the sample at 10, not the nearer 11. That is k = 100, where co is
    // 20 - 0.01 * 100 = 19, or -1 relative to the peak.
    EXPECT_EQ(str("e_l_cop_ang_h"), "10");
    EXPECT_EQ(str("e_l_cop_amp_h"), platform::num2str(co[100]));
    EXPECT_EQ(str("e_l_cop_ampr_h"), platform::num2str(co[100] - 20));
    EXPECT_EQ(g::get(theirs, "String").str(), "theirs");
    platform::functions().call("enable_hotpoint", 0, {});
    for (const char* t : {"e_l_cop_ang", "e_l_cop_amp_h", "e_l_cop_ampr_h", "e_l_cop_ang_h", "e_l_xtp_ang",
                          "e_l_xtp_amp_h", "e_l_xtp_ampr_h", "e_l_xtp_ang_h", "t_l_hotpoint"})
        EXPECT_EQ(str(t, "Enable"), "on") << t;
    platform::functions().call("disable_hotpoint", 0, {});
    EXPECT_EQ(str("t_l_hotpoint", "Enable"), "off");
    // Switched off, the readout fields become inactive rather than off, while the label goes off.
    EXPECT_EQ(str("e_l_cop_amp", "Enable"), "inactive");
}

// --- the interpolation launch ------------------------------------------------------------

struct LaunchCase {
    std::vector<double> kind, ranges;
    lobe_analysis::Launch want;
};

TEST(InterpolationLaunch, OddCountsOfFarCutsAndGridsOpenTheirWindow) {
    using L = lobe_analysis::Launch;
    // Only the axis a cut runs along is counted: {1, 1} with 4 and 51 points opens the cut window
    // although 4 is even. A grid needs both counts odd, so 21 by 20 is refused. Ranges with a
    // single triple are too short for a cut and give NoRanges.
    const std::vector<LaunchCase> cases{
        {{1, 2}, {0, 360, 73, 10, 10, 1}, L::CutWindow},  {{1, 2}, {0, 360, 72, 10, 10, 1}, L::EvenCount},
        {{1, 1}, {0, 0, 4, -90, 90, 51}, L::CutWindow},   {{1, 1}, {0, 0, 1, -90, 90, 50}, L::EvenCount},
        {{1, 3}, {-1, 1, 21, -1, 1, 21}, L::GridWindow},  {{1, 3}, {-1, 1, 21, -1, 1, 20}, L::EvenCount},
        {{1, 3}, {-1, 1, 20, -1, 1, 21}, L::EvenCount},   {{1, 4}, {0, 1, 21, 0, 1, 21}, L::Nothing},
        {{2, 1}, {0, 0, 1, -1, 1, 21, 0, 0, 1}, L::NearField}, {{2, 3}, {0, 0, 1, 0, 0, 1, 0, 1, 21}, L::NearField},
        {{2, 5}, {}, L::Nothing},                         {{1, 1}, {0, 0, 1}, L::NoRanges},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lobe_analysis::interpolationLaunch(Value::row(c.kind), Value::row(c.ranges)), c.want)
            << c.kind[0] << " " << c.kind[1];
}

TEST_F(LobeWindowTest, InterpolationButtonOpensTheWindowOrSaysWhy) {
    std::vector<std::string> opened;
    platform::functions().add({"interpolation", 0, 1, [&](int, const platform::Args&) {
                                   opened.push_back("interpolation");
                                   return platform::Results{};
                               }});
    Value rows = storeOf({"cut", "even"});
    // The first record has 51 points and may be launched; the second has 72 and must be refused.
    // The second row's kind is changed to {1, 2} to agree with its record.
    rows.setCell(1, 3, farRecord(1, {0, 0, 1, -90, 90, 51}, table(51)));
    rows.setCell(2, 2, Value::row({1, 2}));
    rows.setCell(2, 3, farRecord(2, {0, 360, 72, 10, 10, 1}, table(72)));
    setMain("hold_plot_data", "UserData", rows);
    open();
    lobe_analysis::init_lobe_analysis();
    // The heading: no record to interpolate; the user is told how to get one.
    ASSERT_TRUE(press("interpolation_button"));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].info.title, "Interpolation");
    EXPECT_NE(errors()[0].info.message.find("Hold"), std::string::npos) << errors()[0].info.message;
    EXPECT_NE(errors()[0].info.message.find("record"), std::string::npos) << errors()[0].info.message;
    set("lixtbox_lobe_analysis", "Value", Value(2.0));
    ASSERT_TRUE(press("interpolation_button"));
    // Entry 2 is the record with 51 points, so the window opens and no new error appears.
    EXPECT_EQ(opened, std::vector<std::string>{"interpolation"});
    set("lixtbox_lobe_analysis", "Value", Value(3.0));
    // Entry 3 is the record with 72 points: the launch stops at the error below.
    ASSERT_TRUE(press("interpolation_button"));
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1].info.message, "The number of points must be odd");
    EXPECT_EQ(errors()[1].info.title, "Sampling Error");
    // Past the store the entry names no record either: the same advice.
    set("lixtbox_lobe_analysis", "Value", Value(4.0));
    ASSERT_TRUE(press("interpolation_button"));
    ASSERT_EQ(errors().size(), 3u);
    EXPECT_EQ(errors()[2].info.message, errors()[0].info.message);
    // Only the odd cut was launched; the heading, the even count and the entry past the store each
    // ended in an error.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LobeWindowTest, InterpolationWithoutItsWindowSaysSoAndChangesNothing) {
    reportCallbackErrors();
    Value rows = storeOf({"cut"});
    // The cut has an odd count, so it passes the sampling check and the launch gets as far as
    // calling the function that is not there.
    rows.setCell(1, 3, farRecord(1, {0, 0, 1, -90, 90, 51}, table(51)));
    setMain("hold_plot_data", "UserData", rows);
    open();
    lobe_analysis::init_lobe_analysis();
    set("lixtbox_lobe_analysis", "Value", Value(2.0));
    // The callback fails with the function table's message, before anything moved.
    EXPECT_FALSE(press("interpolation_button"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].info.message, "The function 'interpolation' is not available in this build.");
    EXPECT_EQ(errors()[0].info.title, "Error");
    // The store and the selection are compared whole, since a launch that fails must leave the
    // user where the press began.
    EXPECT_EQ(getMain("hold_plot_data", "UserData"), rows);
    EXPECT_EQ(get("lixtbox_lobe_analysis", "Value"), Value(2.0));
}

} // namespace
