// The OK of the cos-q feed window: the stored feed, the incident fields of
// every surface, the power matrix, the summaries, and refusals that store
// nothing; then editing the stored feed.
#include "array_fixture.hpp"

#include "feed/acoplo.hpp"
#include "feed/set_cosq_feed.hpp"
#include "solver/set_sumhfield.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

namespace {

using namespace arraytest;

// The helpers rebuild the expected results by calling the feed cores directly on what OK stored,
// and the tests then compare for exact equality. A change inside a core therefore moves both sides
// together: these tests pin down which inputs OK hands to the cores and where it puts the results,
// not the numbers themselves.
class Commit : public ArrayWindow {
protected:
    // Element e of the stored feed set up from the cores, with the feed's
    // final wavelength and polarisation.
    static feed::CosqFeedOutput elementField(const Value& surfacedata, const Value& feed, int e) {
        // Cell 11 of the feed record is the window's element list. Element e owns cells 10e+1 to
        // 10e+10, so for e = 2 the angles come from cells 24 and 25 and the exponent pair from
        // cell 27.
        const Value& cell = feed.cell(11);
        feed::CosqFeedInput in;
        in.thoff = cell.cell(10 * e + 4).scalar();
        in.thtra = cell.cell(10 * e + 5).scalar();
        in.qoff = cell.cell(10 * e + 7)(1);
        in.qtra = cell.cell(10 * e + 7)(2);
        in.surfacedata = surfacedata;
        in.feeddata = feed;
        in.element = e;
        in.elements = cell;
        // Wavelength and polarisation belong to the whole feed record, not to an element, so every
        // element is computed with the same two values whatever was in force when it was edited.
        in.wavelength = feed.cell(2).scalar();
        in.polarisation = static_cast<int>(feed.cell(3).scalar());
        return feed::set_cosq_feed_core(in);
    }

    // The geometry record the solver starts from: row 1 from the cores.
    static Value firstRow(const Value& geometry, const Value& feed) {
        // Cell 12 holds the element count, which sets how many columns the incident array gets.
        // Layer 1 of each column takes H and layer 2 takes p, the layout the tests read back from
        // cell 3 of the surface record.
        const int n = static_cast<int>(feed.cell(12).scalar());
        Value incident = Value::cellArray(0, 0);
        for (int e = 1; e <= n; ++e) {
            const feed::CosqFeedOutput o = elementField(geometry, feed, e);
            incident.setCell(Dims{1, static_cast<std::size_t>(e), 1}, platform::fromMatrix(o.H));
            incident.setCell(Dims{1, static_cast<std::size_t>(e), 2}, platform::fromMatrix(o.p));
        }
        Value rec = geometry;
        rec.setCell(3, incident);
        return rec;
    }

    // The feed record before the power matrix, as OK builds it.
    static Value withoutPower(const Value& feed) {
        // Only the cells that exist before the power step are copied. Cell 4 is left empty because
        // OK fills it from the cn that acoplo_core returns, and cell 13, the matrix itself, lies
        // beyond these twelve cells.
        Value f = Value::cellArray(1, 12);
        for (std::size_t k : {1u, 2u, 3u, 8u, 11u, 12u}) f.setCell(k, feed.cell(k));
        return f;
    }
};

TEST_F(Commit, SingleFeedOnASingleReflector) {
    commitGeometry(1);
    const Value geometry = mainGet("surfacedata", "UserData");
    open("set_array_single");
    const Value shown = cell();
    // Opening the window may log calls of its own, so the log is emptied here; the list compared
    // below then holds just what OK triggers, in order.
    calls.clear();
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(window(), 0.0);
    EXPECT_EQ(calls, (Strings{"enable_all", "enable_all", "flag_feed", "feedconfupdate"}));

    const Value fd = mainGet("feeddata", "UserData");
    ASSERT_EQ(fd.numel(), 13u);
    EXPECT_EQ(fd.cell(1), Value(4.0));
    EXPECT_EQ(fd.cell(2), Value(0.03));
    EXPECT_EQ(fd.cell(3), Value(1.0));
    EXPECT_EQ(fd.cell(8), Value(1.0));
    EXPECT_EQ(fd.cell(12), Value(1.0));
    // These cells must exist but stay empty: the record has its full 13 cells even though a cos-q
    // feed puts nothing in these five.
    for (std::size_t k : {5u, 6u, 7u, 9u, 10u}) EXPECT_TRUE(fd.cell(k).isEmpty()) << k;
    ASSERT_EQ(fd.cell(11).numel(), 20u);
    // The comparison stops at cell 18 because OK itself writes cell 19, the element's p field,
    // which is checked further down against the recomputed one.
    for (std::size_t c = 11; c <= 18; ++c) EXPECT_EQ(fd.cell(11).cell(c), shown.cell(c)) << c;
    const feed::AcoploOutput power = feed::acoplo_core(withoutPower(fd));
    EXPECT_EQ(fd.cell(13), power.feeddata.cell(13));
    EXPECT_EQ(fd.cell(4), Value(power.cn));
    EXPECT_EQ(fd.cell(13).numel(), 1u);

    // One surface: the feed's own field and nothing else.
    const Value sd = mainGet("surfacedata", "UserData");
    const Value& incident = sd.cell(3);
    // The dimensions read surface, element, quantity: one reflector, one feed, and the pair H and
    // p. A second row here would mean that a scattered field had been added for a single surface.
    EXPECT_EQ(incident.dims(), (Dims{1, 1, 2}));
    const feed::CosqFeedOutput e1 = elementField(geometry, fd, 1);
    EXPECT_EQ(incident.cell(Dims{1, 1, 1}), platform::fromMatrix(e1.H));
    EXPECT_EQ(incident.cell(Dims{1, 1, 2}), platform::fromMatrix(e1.p));
    EXPECT_EQ(fd.cell(11).cell(19), platform::fromMatrix(e1.p));
    EXPECT_EQ(sd.cell(1), geometry.cell(1));

    // Workflow state, summaries and editor memory.
    const Value ef = mainGet("edit_feed", "UserData");
    // Cell 1 is the element count plus one, 2 here and 4 for the three-element array below, and
    // the Value of tag_text_feed carries the same number. Cell 2 is the plain count.
    EXPECT_EQ(ef.cell(1), Value(2.0));
    EXPECT_EQ(ef.cell(2), Value(1.0));
    EXPECT_EQ(ef.cell(3), Value(1.0)) << "currents marked computed";
    EXPECT_EQ(ef.cell(4), fd.cell(11));
    EXPECT_EQ(mainGet("tag_text_feed", "Value"), Value(2.0));
    EXPECT_EQ(mainGet("pushanalysis", "Enable").str(), "on");
    // The frequency text follows from the wavelength: 3e8 / 0.03 gives 10 GHz. All entries are
    // texts, including the element count.
    EXPECT_EQ(mainGet("text_feed_g", "UserData"),
              Value::cellRow({Value("1"), Value("0.03"), Value("10"), Value("No"), Value("Linear along x_f"),
                              Value("GHz"), Value("m")}));
    const Value props = mainGet("frame_feeds", "UserData");
    ASSERT_EQ(props.numel(), 9u);
    EXPECT_EQ(props.cell(1), Value("Cos-Q"));
    EXPECT_EQ(props.cell(2), Value::cellRow({Value("Linear along x_f")}));
    EXPECT_EQ(props.cell(3), Value("0.03"));
    EXPECT_EQ(props.cell(4), Value("10"));
    EXPECT_EQ(props.cell(5), Value::cellRow({Value("GHz")}));
    EXPECT_EQ(props.cell(6), Value("1"));
    // Each element adds five entries: slots 1 and 3, the two exponents of slot 7 split into
    // separate values, and slot 6. The array test relies on the same stride.
    const Value& data = props.cell(7);
    ASSERT_EQ(data.numel(), 5u);
    EXPECT_EQ(data.cell(1), fd.cell(11).cell(11));
    EXPECT_EQ(data.cell(2), fd.cell(11).cell(13));
    EXPECT_EQ(data.cell(3), Value(fd.cell(11).cell(17)(1)));
    EXPECT_EQ(data.cell(4), Value(fd.cell(11).cell(17)(2)));
    EXPECT_EQ(data.cell(5), fd.cell(11).cell(16));
    EXPECT_EQ(props.cell(8), Value(1.0));
    EXPECT_EQ(props.cell(9), Value(4.0));
    EXPECT_EQ(platform::globals()["Save_project"], Value(-1.0));
    // Both progress dialogs came and went.
    const auto shownDialogs = script.dialogs(gui::DialogInfo::Kind::Progress);
    ASSERT_GE(shownDialogs.size(), 2u);
    EXPECT_EQ(shownDialogs.front().info.message, "Calculating PO fields");
    EXPECT_EQ(shownDialogs.back().info.message, "Calculating Power Matrix");
    EXPECT_TRUE(gui::openWaitbars().empty());
}

TEST_F(Commit, ArrayOnADualSystemComputesEveryElementWithTheFinalSettings) {
    commitGeometry(2, 3);
    // The box switches the PTD contribution on for OK. The ptdOn hook given to the reference
    // solver run below has to say the same, or the two results would differ for that reason alone.
    setMain("checkboxPTD", "Value", Value(1.0));
    const Value geometry = mainGet("surfacedata", "UserData");
    open("set_array");
    press("array_addnew");
    type("array_feedy", "0.01");
    press("array_addnew");
    type("array_feedx", "-0.005");
    // Element 2 was last shown before the polarisation changed, element 3
    // before the wavelength changed: OK gives both the final settings.
    choose("array_poppolarization", 3);
    type("array_nelements", "1");
    type("array_wavelength", "0.025");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];

    const Value fd = mainGet("feeddata", "UserData");
    EXPECT_EQ(fd.cell(2), Value(0.025));
    EXPECT_EQ(fd.cell(3), Value(3.0));
    EXPECT_EQ(fd.cell(12), Value(3.0));
    ASSERT_EQ(fd.cell(11).numel(), 40u);
    // The expected record starts with the row of feed fields only. set_sumhfield then supplies the
    // remaining rows, so the comparison covers both the starting row and everything the solver
    // derives from it.
    const Value start = firstRow(geometry, fd);
    solver::SolverHooks hooks;
    hooks.ptdOn = [] { return true; };
    const Value want = solver::set_sumhfield(start, fd, hooks);
    const Value sd = mainGet("surfacedata", "UserData");
    EXPECT_EQ(sd.cell(3).dims(), (Dims{3, 3, 2})) << "two surfaces and the back-radiated row";
    for (std::size_t r = 1; r <= 3; ++r)
        for (std::size_t s = 1; s <= 3; ++s)
            for (std::size_t k = 1; k <= 2; ++k)
                EXPECT_EQ(sd.cell(3).cell(Dims{r, s, k}), want.cell(3).cell(Dims{r, s, k})) << r << s << k;
    const feed::AcoploOutput power = feed::acoplo_core(withoutPower(fd));
    EXPECT_EQ(fd.cell(13), power.feeddata.cell(13));
    EXPECT_EQ(fd.cell(13).rows(), 3u);
    EXPECT_EQ(mainGet("edit_feed", "UserData").cell(1), Value(4.0));
    EXPECT_EQ(mainGet("edit_feed", "UserData").cell(2), Value(3.0));
    EXPECT_EQ(mainGet("tag_text_feed", "Value"), Value(4.0));
    EXPECT_EQ(mainGet("frame_feeds", "UserData").cell(1), Value("Cos-Q Array"));
    EXPECT_EQ(mainGet("frame_feeds", "UserData").cell(7).numel(), 15u);
    // With five entries per element, the third element starts at 5 * 2 + 1 = 11. Its first entry
    // is slot 1 of element 3, which is cell 31 of the element list.
    EXPECT_EQ(mainGet("frame_feeds", "UserData").cell(7).cell(11), fd.cell(11).cell(31));
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(1), Value("3"));
}

TEST_F(Commit, DeletedElementsTakeNoFieldWithThem) {
    commitGeometry(1);
    const Value geometry = mainGet("surfacedata", "UserData");
    open("set_array");
    press("array_addnew");
    type("array_feedy", "0.01");
    press("array_addnew");
    type("array_feedy", "-0.01");
    type("array_nelements", "1");
    // Element 1 is the one shown, so it is the one deleted. The element at y = 0.01 becomes number
    // 1 and the one at y = -0.01 becomes number 2, which is why cell 21 is expected to hold -0.01.
    press("array_delete");
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const Value fd = mainGet("feeddata", "UserData");
    ASSERT_EQ(fd.cell(12), Value(2.0));
    EXPECT_EQ(fd.cell(11).numel(), 30u);
    EXPECT_EQ(fd.cell(11).cell(21), Value::column({0, -0.01, 0}));
    const Value& incident = mainGet("surfacedata", "UserData").cell(3);
    EXPECT_EQ(incident.dims(), (Dims{1, 2, 2}));
    for (int e = 1; e <= 2; ++e)
        EXPECT_EQ(incident.cell(Dims{1, static_cast<std::size_t>(e), 1}),
                  platform::fromMatrix(elementField(geometry, fd, e).H))
            << e;
}

// The third argument of commitGeometry is the length unit, which also ends up in cell 1 of the
// feed. When lengths are counted in wavelengths, the feed's own wavelength has to be 1 for the two
// to agree.
TEST_F(Commit, InWavelengthsTheFeedHasWavelengthOne) {
    commitGeometry(1, 3, 5);
    open("set_array_single");
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(mainGet("feeddata", "UserData").cell(1), Value(5.0));
    EXPECT_EQ(mainGet("feeddata", "UserData").cell(2), Value(1.0));
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(7), Value("wavelengths"));
}

TEST_F(Commit, AModifiedProjectIsMarkedOnce) {
    // Only a project marked 0 changes, to -1. A value of 1 or -1 is already a mark and must
    // survive OK unaltered.
    const std::pair<double, double> cases[] = {{0, -1}, {1, 1}, {-1, -1}};
    for (const auto& [before, after] : cases) {
        commitGeometry(1, 3);
        // The mark is set after commitGeometry and before the window opens, so OK meets exactly
        // the value of the case.
        platform::globals()["Save_project"] = Value(before);
        open("set_array_single");
        press("array_ok");
        EXPECT_EQ(platform::globals()["Save_project"], Value(after)) << before;
    }
}

TEST_F(Commit, AFailedComputationStoresNothing) {
    auto breakMainReflector = [this] {
        Value sd = mainGet("surfacedata", "UserData");
        Value surface = sd.cell(1);
        Value tri = surface.cell(2, 7);
        // Overwrites one entry of the triangle table with an index far beyond the mesh points, so
        // the field computation fails when it looks that point up, after OK has already begun.
        tri.set(1, 1, 99999.0);
        surface.setCell(2, 7, tri);
        sd.setCell(1, surface);
        setMain("surfacedata", "UserData", sd);
    };
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"broken main reflector mesh", breakMainReflector, "Index exceeds matrix dimensions."},
        {"no solver", [] { feed::setCurrentSolver(nullptr); }, "The current solver is not available in this version."},
    };
    for (const auto& c : cases) {
        // Geometry is committed afresh for each case; otherwise the mesh broken by the first case
        // would also decide the outcome of the second.
        commitGeometry(2, 3);
        open("set_array");
        press("array_addnew");
        c.spoil();
        // The snapshot comes after the spoiling, so the deliberate damage counts as the starting
        // state and any difference found later was made by OK.
        const std::vector<Value> before = project();
        const Value shown = cell();
        // Error dialogs add up over the cases, so the test asks for one more than before instead
        // of a fixed number.
        const std::size_t errorsBefore = errors().size();
        calls.clear();
        press("array_ok");
        ASSERT_EQ(errors().size(), errorsBefore + 1) << c.what;
        EXPECT_EQ(errors().back(), c.message) << c.what;
        expectProject(before);
        EXPECT_EQ(platform::globals()["Save_project"], Value(0.0));
        EXPECT_NE(window(), 0.0) << "the window stays open for another try";
        EXPECT_EQ(cell(), shown);
        EXPECT_TRUE(gui::openWaitbars().empty()) << c.what;
        EXPECT_TRUE(calls.empty());
        // The refused OK leaves the window open, so it is cancelled before the next case opens its
        // own.
        press("pushbutton_cancel_array");
        // The second case sets the current solver to null outside the fixture's own members, so
        // the solver functions are registered again for whatever runs next.
        solver::registerSolverWindowFunctions();
    }
}

TEST_F(Commit, EditingTheStoredArrayShowsElementOneAndStoresItAgain) {
    commitGeometry(1, 4, 2);
    open("set_array");
    press("array_addnew");
    type("array_feedy", "0.5");
    press("array_addnew");
    type("array_feedx", "0.25");
    choose("array_popfreq", 3);
    type("array_freq", "10000.0");
    choose("array_poppolarization", 2);
    type("array_taperoff", "9");
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const Value stored = mainGet("feeddata", "UserData");
    // The snapshot serves two checks: opening the editor must leave the project as it was, and a
    // second OK must reproduce the surface record, which is the first entry of the snapshot.
    const std::vector<Value> before = project();

    open("set_edit_array");
    EXPECT_EQ(count(), 3.0);
    EXPECT_EQ(text("array_nelements"), "1");
    EXPECT_EQ(value("array_popwaveunit"), 2.0) << "the stored length unit";
    EXPECT_EQ(text("array_freq"), "10000.0") << "the texts as typed";
    EXPECT_EQ(value("array_popfreq"), 3.0);
    EXPECT_EQ(text("array_wavelength"), "3");
    EXPECT_EQ(value("array_poppolarization"), 2.0);
    EXPECT_EQ(text("array_feedy"), "0");
    for (const char* tag : {"array_addnew", "array_delete", "array_nelements"}) EXPECT_EQ(visible(tag), "on");
    expectProject(before);

    // Element 2 keeps its taper and its exact position through the edit.
    type("array_nelements", "2");
    // Cell 28 is the taper pair of element 2 and cell 21 its feed point. Comparing cells rather
    // than texts shows that neither was rebuilt from rounded numbers on the screen.
    EXPECT_EQ(cell().cell(28), stored.cell(11).cell(28));
    EXPECT_EQ(cell().cell(21), stored.cell(11).cell(21));
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const Value again = mainGet("feeddata", "UserData");
    EXPECT_EQ(again.cell(12), Value(3.0));
    // Equality of the whole list covers the derived slots too: angles, exponents and the p field
    // come out identical when OK runs again on unchanged input.
    EXPECT_EQ(again.cell(11), stored.cell(11));
    EXPECT_EQ(again.cell(13), stored.cell(13));
    EXPECT_EQ(mainGet("surfacedata", "UserData"), before[0]);

    // The single form hides the element list.
    open("set_edit_array_single");
    for (const char* tag : {"array_addnew", "array_delete", "array_nelements"}) EXPECT_EQ(visible(tag), "off");
    // The stored array still has three elements when opened in the single form; hiding the
    // controls does not shorten the list.
    EXPECT_EQ(count(), 3.0);
}

TEST_F(Commit, EditingAFeedStoredWithoutItsEntriesUsesTheRecord) {
    commitGeometry(1, 3);
    open("set_array_single");
    choose("array_poppolarization", 4);
    type("array_wavelength", "0.05");
    press("array_ok");
    // Emptying frame_feeds removes the texts as typed, so the editor has to fall back on the feed
    // record. The frequency is then derived again: 3e8 / 0.05 gives 6 GHz.
    setMain("frame_feeds", "UserData", Value());
    open("set_edit_array_single");
    EXPECT_EQ(text("array_wavelength"), "0.05");
    EXPECT_EQ(text("array_freq"), "6");
    EXPECT_EQ(value("array_poppolarization"), 4.0);
    EXPECT_TRUE(errors().empty());
}

} // namespace
