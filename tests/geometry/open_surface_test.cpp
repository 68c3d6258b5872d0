// The file-surface window driven as a user drives it: files read through the
// file dialog, points typed, surfaces accepted one after another, committed
// with OK or left with Cancel, against a stand-in main window.
#include "file_surface_fixture.hpp"

#include "geometry/surface_record.hpp"
#include "geometry/trianedge.hpp"

#include "platform/eigen.hpp"

#include <cmath>
#include <numbers>

using namespace fsw_test;

namespace {

// Turns a stored Value into a matrix, so that it can be compared entry by entry with an Eigen
// vector or matrix.
Eigen::MatrixXd m(const Value& v) { return platform::toMatrix(v); }

} // namespace

// Follows one surface from the empty window to the committed records. row(r, k) reads column k of
// surface r in the working copy: 1 is the feed point, 2 the frame, 3 the aim point, 4 the
// subtended half angle and 6 the nodes. The committed table uses the same columns, with the
// triangles in 7 and the rim edges in 9.
TEST_F(SurfaceWindows, OneSurfaceReadTypedAndCommitted) {
    const std::vector<Value> before = holders();
    openNew();
    EXPECT_EQ(text("b_opennsurfice"), "Surface 1");
    EXPECT_EQ(m(row(1, 1)), Eigen::Vector3d::Zero());
    EXPECT_EQ(enable("b_ok_open"), "off");

    load("b_openode_1", file("dish_nodes.txt", plateNodes()));
    EXPECT_EQ(text("e_openode_1"), "dish_nodes.txt");
    // The strip across x holds (0, -1, 1), (0, 0, 1), (0, 1, 1): aim at their
    // y midpoint; from the origin every extreme node is 45 degrees off axis.
    EXPECT_EQ(m(row(1, 3)), Eigen::Vector3d(0, 0, 1));
    EXPECT_EQ(text("e_opentargetz"), "1");
    EXPECT_EQ(enable("e_opentargetx"), "on");
    EXPECT_NEAR(row(1, 4).scalar(), std::numbers::pi / 4, 1e-15);
    // The field shows the angle in radians, rounded to four decimals, while the row keeps full
    // precision; that is why the row is held to 1e-15 and the field only to its text.
    EXPECT_EQ(text("b_opensubtended_x"), "0.7854");
    // The feed looks straight along z here, so the frame needs no turning.
    EXPECT_EQ(m(row(1, 2)), Eigen::Matrix3d::Identity());
    EXPECT_EQ(flag("open_noder"), 1);
    EXPECT_EQ(enable("b_ok_open"), "off") << "the triangles are still missing";

    load("b_opentriangle_1", file("dish_triangles.txt", plateTriangles()));
    EXPECT_EQ(enable("b_ok_open"), "on");
    EXPECT_EQ(enable("checkbox3"), "on");
    EXPECT_EQ(g::get(control("os_axes"), "Visible").str(), "on");
    EXPECT_FALSE(g::findobj({Value(control("os_axes")), Value("Type"), Value("patch")}).isEmpty());

    // A feed below the plate: the frame follows at once.
    type("e_openfeedz", "-1");
    EXPECT_EQ(m(row(1, 1)), Eigen::Vector3d(0, 0, -1));
    // The feed is now 2 below the aim point (0, 0, 1) and the extreme nodes are still 1 off the
    // axis, so the half angle drops from atan(1/1) to atan(1/2), about 0.4636.
    EXPECT_NEAR(row(1, 4).scalar(), std::atan(0.5), 1e-15);
    EXPECT_EQ(holders(), before) << "nothing reaches the project before OK";

    press("b_ok_open");
    EXPECT_EQ(window(), 0);
    const Value record = stand.get("surfacedata", "UserData");
    // Cell 2 of the record counts the surfaces: 1 here, and 2 in the working copy once a second
    // surface is begun.
    EXPECT_EQ(record.cell(2).scalar(), 1);
    const Value surface = record.cell(1);
    const geometry::Nodes P = geometry::nodesFromValue(surface.cell(1, 6));
    // The rim is worked out again from the committed nodes and triangles, so column 9 has to
    // belong to the very mesh stored beside it. The 9 passed in is the plate's node count.
    const geometry::RimEdges rim = geometry::trianedge(P, geometry::trianglesFromValue(surface.cell(1, 7), 9));
    EXPECT_EQ(surface.cell(1, 9), geometry::rimValue(rim));
    EXPECT_EQ(rim.ind_Te.size(), 8) << "every triangle of the plate has a rim edge";
    EXPECT_EQ(record.cell(3), Value::cellRow({Value(), Value()})) << "incident fields as the project held them";
    EXPECT_EQ(record.cell(4), Value::cellRow({surface.cell(1, 1), surface.cell(1, 2), surface.cell(1, 3)}));
    const Value feed = stand.get("feeddata", "UserData");
    EXPECT_EQ(feed.cell(1).scalar(), 4) << "a new geometry starts in metres";
    EXPECT_EQ(feed.cell(2).scalar(), 0.03) << "the wavelength stays";
    EXPECT_EQ(feed.cell(8).scalar(), 1);
    EXPECT_EQ(feed.cell(12).scalar(), 1);
    // The feed element repeats the feed point, frame and aim point of the surface in cells 11 to
    // 13. Cells 14 to 19 must exist but be empty, and cell 20 holds a cell with a single 0.
    const Value elements = feed.cell(11);
    EXPECT_EQ(elements.numel(), 20u);
    EXPECT_EQ(elements.cell(11), surface.cell(1, 1));
    EXPECT_EQ(elements.cell(12), surface.cell(1, 2));
    EXPECT_EQ(elements.cell(13), surface.cell(1, 3));
    EXPECT_EQ(elements.cell(20), Value::cellRow({Value(0.0)}));
    for (std::size_t k = 14; k <= 19; ++k) EXPECT_TRUE(elements.cell(k).isEmpty()) << k;
    // The aperture box reads x from, x to, y from, y to. The test with two surfaces, whose second
    // plate is shifted along x, shows which pair is which.
    EXPECT_EQ(stand.get("pushanalysis", "UserData"), Value::cellRow({Value::row({-1, 1, -1, 1})}));
    EXPECT_EQ(stand.get("g_configure", "Value").scalar(), 6);
    EXPECT_EQ(stand.get("tag_text_feed", "Value").scalar(), 1);
    // The same number as in g_configure: both holders have to agree on the kind of geometry that
    // was committed.
    EXPECT_EQ(stand.get("edit_surface", "UserData").cell(1).scalar(), 6);
    EXPECT_EQ(platform::globals()["Save_project"].scalar(), -1) << "a clean project is marked modified";
    // The whole list is compared, so a missing, extra or swapped call fails the test. enable_all
    // has to be the last one.
    EXPECT_EQ(calls(), (std::vector<std::string>{"centerw", "flag_surface", "gconfupdate", "enable_all"}));
}

TEST_F(SurfaceWindows, TwoSurfacesOneAfterTheOther) {
    openNew();
    // Millimetres, chosen before the first file: the unit stays for the
    // second surface, which is measured in it too.
    g::events::choose(control("b_openlength"), 1);
    loadPlate("first");
    type("e_openfeedx", "0.25");
    // Accepting a surface locks it: the accept box and OK go off, and the only way on checked here
    // is the button for the next surface.
    press("checkbox3");
    EXPECT_EQ(enable("pushbutton6"), "on");
    EXPECT_EQ(enable("checkbox3"), "off");
    EXPECT_EQ(enable("b_ok_open"), "off");
    press("pushbutton6");
    EXPECT_EQ(text("b_opennsurfice"), "Surface 2");
    EXPECT_EQ(text("e_openode_1"), "");
    EXPECT_EQ(text("e_openfeedx"), "0") << "the fields show the new row's feed point";
    EXPECT_EQ(enable("e_opentargetx"), "off");
    EXPECT_EQ(working().cell(2).scalar(), 2);
    // Row 1 keeps its 0.25 although the field already shows the 0 of row 2, so starting a new
    // surface must not write the cleared fields back into the old row.
    EXPECT_EQ(m(row(1, 1)), Eigen::Vector3d(0.25, 0, 0));

    // Triangles first, nodes second: the accept box still comes on.
    load("b_opentriangle_1", file("second_triangles.txt", plateTriangles()));
    // The argument shifts the plate by 10 along x, so its x range becomes 9 to 11; the aperture
    // box below depends on it.
    load("b_openode_1", file("second_nodes.txt", plateNodes(10)));
    EXPECT_EQ(enable("checkbox3"), "on");
    EXPECT_EQ(enable("b_ok_open"), "on");
    // OK is pressed without accepting row 2 first. The committed table still has two rows, so OK
    // takes in the surface being worked on.
    press("b_ok_open");

    const Value surface = stand.get("surfacedata", "UserData").cell(1);
    EXPECT_EQ(surface.rows(), 2u);
    const Value feed = stand.get("feeddata", "UserData");
    // The chosen unit, 1 for millimetres, is committed in place of the 4 that a new geometry
    // otherwise starts with.
    EXPECT_EQ(feed.cell(1).scalar(), 1);
    EXPECT_EQ(feed.cell(8).scalar(), 2);
    EXPECT_EQ(m(feed.cell(11).cell(11)), Eigen::Vector3d(0.25, 0, 0)) << "the feed element is row 1's";
    EXPECT_EQ(stand.get("pushanalysis", "UserData"), Value::cellRow({Value::row({9, 11, -1, 1})}))
        << "the aperture box is the last row's";
    for (std::size_t r = 1; r <= 2; ++r) EXPECT_FALSE(surface.cell(r, 9).isEmpty()) << r;
    // The frame of row 1 was rebuilt from its stored feed point.
    const Eigen::Matrix3d f1 = m(surface.cell(1, 2));
    // The third column of a frame is the unit vector from the feed point to the aim point: (0, 0,
    // 1) - (0.25, 0, 0) = (-0.25, 0, 1), divided by its length 1.0308.
    EXPECT_LT((f1.col(2) - Eigen::Vector3d(-0.25, 0, 1).normalized()).norm(), 1e-15);
}

TEST_F(SurfaceWindows, DamagedFilesAreRefusedAndChangeNothing) {
    openNew();
    loadPlate();
    // A value other than the default, so that a refused file which resets the row or its fields
    // would show up in the comparisons below.
    type("e_openfeedz", "-2");
    const Value kept = working();
    struct Case {
        const char* name;
        const char* button;
        std::string text;
        std::string message; // empty: the file-error window
    };
    const Case cases[] = {
        {"empty", "b_openode_1", "", "The node file ends before its \"node=\" line."},
        {"no end marker", "b_openode_1", "node=\n0 0 0\n", "The node file ends before its \"endnode;\" line."},
        {"no data line", "b_opentriangle_1", "triangle=\nendtriangle;", "The triangle file holds no data line."},
        {"two numbers", "b_openode_1", "node=\n0 0 0\n1 2\nendnode;",
         "Line 3 of the node file: holds 2 numbers; 3 are needed."},
        {"letters", "b_openode_1", "node=\n0 0 x\nendnode;", "Line 2 of the node file: not a list of numbers."},
        {"fractional node number", "b_opentriangle_1", "triangle=\n1 2 2.5\nendtriangle;",
         "Line 2 of the triangle file: node numbers must be whole numbers from 1 up."},
        {"triangles naming node 10 of 9", "b_opentriangle_1", "triangle=\n1 2 10\nendtriangle;",
         "Triangle 1 names node 10, but the surface has 9 nodes."},
        {"nodes fewer than the triangles name", "b_openode_1", "node=\n0 0 0\n1 0 0\n0 1 0\nendnode;",
         "Triangle 1 names node 5, but the surface has 3 nodes."},
        {"a triangle file as nodes", "b_openode_1", plateTriangles(), ""},
        {"a node file as triangles", "b_opentriangle_1", plateNodes(), ""},
    };
    for (const Case& c : cases) {
        const std::size_t dialogs = errorDialogs();
        // Cleared for each case, so that the log holds this file's calls alone. The dialogs are
        // not cleared, which is why their number is compared with the count taken just before.
        calls().clear();
        load(c.button, file("damaged.txt", c.text));
        // A file of the wrong kind opens the file-error window and raises no error dialog; the
        // other cases raise exactly one dialog and name the reason.
        if (c.message.empty()) {
            EXPECT_EQ(calls(), std::vector<std::string>{"error_file"}) << c.name;
            EXPECT_EQ(errorDialogs(), dialogs) << c.name;
        } else {
            EXPECT_EQ(lastError(), c.message) << c.name;
            EXPECT_EQ(errorDialogs(), dialogs + 1) << c.name;
        }
        EXPECT_EQ(working(), kept) << c.name;
        EXPECT_EQ(text("e_openode_1"), "plate_nodes.txt") << c.name;
        EXPECT_EQ(text("e_opentriangle_1"), "plate_triangles.txt") << c.name;
        EXPECT_EQ(text("e_openfeedz"), "-2") << c.name;
    }
    // Both flags still stand from the good files read at the start; a refused file does not take
    // them back.
    EXPECT_EQ(flag("open_noder"), 1);
    EXPECT_EQ(flag("open_triangler"), 1);

    // A cancelled dialog does nothing at all.
    script.answerFile(std::nullopt);
    press("b_openode_1");
    EXPECT_EQ(working(), kept);
}

// The first and third data lines carry a fourth number. It is dropped, each such line counts as
// one warning (hence 2), and the four nodes are stored with their first three numbers.
TEST_F(SurfaceWindows, AFourNumberLineWarnsAndKeepsTheData) {
    openNew();
    load("b_openode_1", file("n.txt", "node=\n-1 0 1 9\n1 0 1\n0 -1 1 8\n0 1 1\nendnode;"));
    EXPECT_EQ(m(row(1, 6)), (Eigen::MatrixXd(4, 3) << -1, 0, 1, 1, 0, 1, 0, -1, 1, 0, 1, 1).finished());
    // Asserted, because the lines below look inside the warning window and make no sense without
    // it.
    ASSERT_EQ(calls().back(), "warning_file");
    const g::Handle w = gui::findInFigure(g::findobj("Tag", Value("warning_file")).scalar(), "saveopenwarning");
    EXPECT_EQ(g::get(w, "String").str(), "2 warning(s) found.It is possible that wrong value have been load.");
    EXPECT_EQ(flag("open_noder"), 1);
}

TEST_F(SurfaceWindows, TypedPointsFollowTheFrameRule) {
    openNew();
    type("e_openfeedy", "2.5");
    EXPECT_EQ(m(row(1, 1)), Eigen::Vector3d(0, 2.5, 0)) << "a feed point may be typed before the files";
    EXPECT_EQ(errorDialogs(), 0u);
    type("e_openfeedy", "0");
    loadPlate();
    type("e_opentargetx", "3");
    type("e_opentargetz", "4");
    // Feed (0, 0, 0), aim (3, 0, 4).
    Eigen::Matrix3d want;
    // Filled row by row, while the axes of the frame are its columns. The third is (3, 0, 4) / 5 =
    // (0.6, 0, 0.8), the first (0.8, 0, -0.6) is at right angles to it in the x-z plane, and y
    // stays as it was.
    want << 0.8, 0, 0.6, 0, 1, 0, -0.6, 0, 0.8;
    EXPECT_LT((m(row(1, 2)) - want).norm(), 1e-15);

    // Not one number: the stored coordinate comes back.
    for (const char* t : {"abc", "", "1 2", "1+1"}) {
        // "1+1" is turned down as well: the field takes a number and does not work out a sum.
        type("e_opentargetx", t);
        EXPECT_EQ(text("e_opentargetx"), "3") << t;
        EXPECT_EQ(m(row(1, 3)), Eigen::Vector3d(3, 0, 4)) << t;
    }
    // More digits than the field shows: the row keeps them all.
    type("e_openfeedx", "0.123456789");
    EXPECT_EQ(text("e_openfeedx"), "0.12346");
    // Typing y must not read x back from its field, or the row would end up with the rounded
    // 0.12346. Accepting the row below is held to the same rule.
    type("e_openfeedy", "0.5");
    EXPECT_EQ(m(row(1, 1)), Eigen::Vector3d(0.123456789, 0.5, 0));
    press("checkbox3");
    EXPECT_EQ(m(row(1, 1)), Eigen::Vector3d(0.123456789, 0.5, 0)) << "accepting keeps what the field stands for";

    // An aim point on the feed point is refused; nothing changes.
    press("pushbutton6");
    loadPlate("second");
    const Value kept = working();
    // The new row has its feed at (0, 0, 0) and its aim at (0, 0, 1), so a z of 1 puts the two on
    // the same point. The refusal comes before anything is stored, and the field goes back to 0.
    type("e_openfeedz", "1");
    EXPECT_EQ(lastError(), "The aim point equals the feed point: the feed has no direction.");
    EXPECT_EQ(working(), kept);
    EXPECT_EQ(text("e_openfeedz"), "0");
}

TEST_F(SurfaceWindows, EditingThenCancelLeavesTheProjectAsItWas) {
    openNew();
    loadPlate();
    type("e_openfeedz", "-3");
    press("b_ok_open");
    // Replaces the committed feed record by a sparse one, with its feed elements in cell 11 empty.
    // It is set before the snapshot, so Cancel has to bring back exactly this record and not a
    // completed one.
    stand.set("feeddata", "UserData", Value::cellRow({Value(4.0), Value(0.03), Value(), Value(), Value(), Value(),
                                                      Value(), Value(1.0), Value(), Value(), Value(), Value(1.0)}));
    platform::globals()["Save_project"] = Value(0.0);
    const std::vector<Value> committed = holders();

    openEdit();
    // The window shows the row it would store.
    EXPECT_EQ(text("e_openfeedz"), "-3");
    EXPECT_EQ(text("e_opentargetz"), "1");
    // The flag tells whether a node file was read since the window opened, not whether the row has
    // nodes: the edited row has them and the flag is still 0.
    EXPECT_EQ(flag("open_noder"), 0);
    type("e_openfeedz", "-5");
    loadPlate("other", 3);
    // Accepting the row and starting another makes the working copy larger than the project's
    // record, so Cancel has more to drop than a changed number.
    press("checkbox3");
    press("pushbutton6");
    calls().clear();
    press("b_cancel_open");
    EXPECT_EQ(window(), 0);
    EXPECT_EQ(holders(), committed);
    // Leaving without a commit only unlocks the main window; flag_surface and gconfupdate belong
    // to OK.
    EXPECT_EQ(calls(), std::vector<std::string>{"enable_all"});

    // The close box does the same.
    openEdit();
    loadPlate("again", 1);
    g::events::closeBox(window());
    EXPECT_EQ(window(), 0);
    EXPECT_EQ(holders(), committed);
}

TEST_F(SurfaceWindows, EditWithoutAGeometryRecord) {
    stand.set("surfacedata", "UserData", Value());
    platform::globals()["open_noder"] = Value(1.0);
    openEdit();
    EXPECT_EQ(lastError(), "No surface defined");
    // An edit that goes ahead sets this flag to 0, as the test above shows. That it is still 1
    // means the window gave up before touching it.
    EXPECT_EQ(flag("open_noder"), 1);
}

TEST_F(SurfaceWindows, DispatchRefusesWhatIsNoCallback) {
    openNew();
    const Value kept = working();
    auto& t = platform::functions();
    const Value h(control("checkbox3"));
    t.call("open_surface", 0, {Value("no_such_callback"), h, Value(), Value()});
    EXPECT_EQ(lastError(), "The window 'open_surface' has no callback named 'no_such_callback'.");
    // One argument too many. Only a part of the message is searched for, so the rest of its
    // wording is left open.
    t.call("open_surface", 0, {Value("checkbox3_Callback"), h, Value(), Value(), Value(1.0)});
    EXPECT_NE(lastError().find("open_surface/checkbox3_Callback Line: 799"), std::string::npos) << lastError();
    EXPECT_TRUE(t.call("open_surface", 0, {Value(3.0)}).empty());
    // A name that is known but belongs to a plain label: the call is accepted and must leave the
    // working copy alone.
    t.call("open_surface", 0, {Value("b_opennsurfice_Callback"), h, Value(), Value()});
    EXPECT_EQ(working(), kept);
    // Accepting a row without its files says what is missing.
    t.call("open_surface", 0, {Value("checkbox3_Callback"), h, Value(), Value()});
    EXPECT_EQ(lastError(), "Surface 1 has no nodes: read its node file.");
}

TEST_F(SurfaceWindows, TheStoredFeedFollowsTheUnitBeforeTheFeedRecordIsWritten) {
    // The feed library converts a stored feed's lengths; here a stand-in
    // notes the unit it is handed and marks the record it converted.
    std::vector<Value> units;
    platform::functions().add({"feed_length_unit", 1, 0, [&](int, const Args& a) {
                                   units.push_back(a.at(0));
                                   // Works on the stored record and writes it back whole, so the
                                   // change is in the project's holder before OK goes on to write
                                   // its own version.
                                   Value f = stand.get("feeddata", "UserData");
                                   f.setCell(2, Value(30.0));
                                   stand.set("feeddata", "UserData", f);
                                   return Results{};
                               }});
    stand.set("feeddata", "UserData", Value::cellRow({Value(4.0), Value(0.03)}));
    openNew();
    g::events::choose(control("b_openlength"), 1);
    loadPlate();
    press("b_ok_open");
    // Exactly one call, with the newly chosen unit 1 and not the stored 4.
    ASSERT_EQ(units, std::vector<Value>{Value(1.0)});
    const Value feed = stand.get("feeddata", "UserData");
    EXPECT_EQ(feed.cell(1), Value(1.0));
    // 0.03 m is 30 mm. If OK filled the record from a copy read before the conversion, this cell
    // would be back at 0.03.
    EXPECT_EQ(feed.cell(2), Value(30.0)) << "the converted wavelength stays";
}
