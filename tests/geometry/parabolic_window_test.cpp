// The geometry window driven as a user drives it: opened by the main
// window's commands, typed into, switched between types, committed and
// cancelled, against a stand-in main window.
#include "parabolic_window_fixture.hpp"

#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/trian_subreflector.hpp"
#include "geometry/trian_surfaces.hpp"
#include "geometry/typed_record.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cmath>

using namespace geowin_test;

// Opening is idempotent: a second call finds the figure by its tag and reuses it, so one window
// remains. The centering call is recorded once and nothing else of the workflow runs, because
// disabling the main window is left to the commands that open the window.
TEST_F(GeometryWindow, OpensOnceWithTheTypeListTrimmed) {
    const g::Handle fig = platform::functions().call("parabolic", 1, {})[0].scalar();
    EXPECT_EQ(g::get(fig, "Tag").str(), "parabolic");
    EXPECT_EQ(g::get(control("popsubreflector"), "String").numel(), 5u);
    EXPECT_EQ(g::get(control("c_blockage_main"), "Visible").str(), "off");
    EXPECT_EQ(g::get(control("c_blockage_sub"), "Visible").str(), "off");
    EXPECT_EQ(calls().names, std::vector<std::string>{"centerw"});

    // Entry 5 is the last one left after trimming, so it is the value most easily lost. If the
    // reopening call trimmed the list again or reset the popup, the count of 5 or the value of 5
    // below would change.
    g::set(control("popsubreflector"), "Value", Value(5.0));
    EXPECT_TRUE(platform::functions().call("parabolic", 0, {}).empty()) << "no result asked, none given";
    EXPECT_EQ(g::findobj("Tag", Value("parabolic")).numel(), 1u);
    EXPECT_EQ(g::get(control("popsubreflector"), "String").numel(), 5u);
    EXPECT_EQ(value("popsubreflector"), 5.0) << "trimming keeps the Value";
    EXPECT_TRUE(platform::functions().call("parabolic", 0, {Value(3.0)}).empty());
}

TEST_F(GeometryWindow, NewCassegrainShowsThePresetAndLeavesTheProjectAlone) {
    // The kind is set before the snapshot because openNew writes the same holder. Otherwise the
    // test's own write, from the start value 1 to 3, would look like a change made by the window.
    setMain("popreflector", "Value", Value(3.0));
    const std::vector<Value> before = holders();
    openNew(3);
    EXPECT_EQ(text("focal"), "1");
    EXPECT_EQ(text("interfocal"), "0.9");
    EXPECT_EQ(text("eccen"), "2");
    // For eccentricity 2 the magnification is (e + 1) / (e - 1) = 3 / 1 = 3. The ray path on the
    // next line is twice the focal length plus interfocal over eccentricity, 2 x 1 + 0.9 / 2 =
    // 2.45.
    EXPECT_EQ(text("magnification"), "3");
    EXPECT_EQ(text("raypath"), "2.45");
    EXPECT_EQ(value("popsubreflector"), 2.0);
    EXPECT_EQ(enable("eccen"), "on");
    EXPECT_EQ(enable("popsubreflector"), "on");

    // The working record holds both designed rows, as the cores make them.
    geometry::SetParabolicInput pin;
    // The input starts from the same empty record that the fixture gives the project. The lengths
    // are left at the struct's defaults, which therefore have to agree with the preset openNew
    // passes (1, 0, 1, 1).
    pin.surfacedata = Value::cellRow({Value(), Value(0.0), Value::cellArray(1, 2)});
    pin.popreflector = 3;
    geometry::SetSubreflectorInput sin;
    // The main reflector is designed first and its record is the input of the subreflector design,
    // the same order in which openNew calls set_parabolic and set_subreflector. The second core
    // needs the row made by the first.
    sin.surfacedata = geometry::set_parabolic_core(pin).surfacedata;
    EXPECT_EQ(working(), geometry::set_subreflector_core(sin).surfacedata);
    // Designing changes just the window's working record. The project's holders must still equal
    // the snapshot, since nothing may reach them before OK.
    expectHolders(before);
    EXPECT_FALSE(g::findobj({Value(window()), Value("Type"), Value("line")}).isEmpty());
}

namespace {

// The design as the cores make it from the window's current fields, for
// comparing with what the window stored.
Value meshedRecord(const Value& working, double f, double hoff, double dx, double dy, int rings) {
    geometry::TrianSurfacesInput in;
    in.focal = f;
    in.offset = hoff;
    in.sizex = dx;
    in.sizey = dy;
    // This is a ring count and not a list position: a caller that chose entry 3 of the ring list
    // has to pass 4.
    in.nrings = rings;
    // Type 1 is the paraboloid without a subreflector, so the helper suits single designs and
    // would give the wrong record for a dual system.
    in.popsubreflector = 1;
    in.surfacedata = working;
    return geometry::trian_surfaces_core(in).surfacedata;
}

// Controls whose Enable follows the subreflector type, with their frames and labels. The type
// popup itself is left out on purpose: it has to stay enabled with type 1, or the user could not
// switch a subreflector on again.
const char* const kGroup[] = {
    "frame9",     "frame8",        "text21",       "text22",        "text24",         "text25",
    "text38",     "text27",        "text31",       "text28",        "text29",         "text30",
    "text35",     "text36",        "text37",       "radiotilt",     "eccen",          "magnification",
    "interfocal", "raypath",       "tiltfocal",    "slidertiltfocal", "pushmizugutch", "editmizugutch",
    "subanglesub", "subanglesubt", "sizexsub",     "sizeysub",      "sizedishsub",    "nringssub",
    "npatchessub", "pushequalrings", "c_blockage_sub"};

} // namespace

// The cases run in order on one window, so a row can depend on those before it. An invalid sizey
// shows 1.2, the x size typed just above it, and not the preset 1. Reordering the rows changes the
// expected texts.
TEST_F(GeometryWindow, MainReflectorEntriesAreReplacedWhenInvalid) {
    openNew(2);
    struct Case {
        const char* tag;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"focal", "abc", "1"},    {"focal", "", "1"},        {"focal", "0", "1"},        {"focal", "-2", "1"},
        {"focal", "1 2", "1"},    {"focal", "Inf", "1"},     {"focal", "1e999", "1"},    {"focal", "2+3i", "1"},
        {"focal", "exit;", "1"},  {"focal", "'2'", "1"},     {"focal", "2.5", "2.5"},    {"focal", " 1.25 ", "1.25"},
        {"offset", "-0.3", "-0.3"}, {"offset", "0", "0"},    {"offset", "x", "0"},       {"offset", "NaN", "0"},
        {"sizex", "0", "1"},      {"sizex", "-1", "1"},      {"sizex", "1.2", "1.2"},
        {"sizey", "", "1.2"},     {"sizey", "-1", "1.2"},    {"sizey", "0.8", "0.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " <- '" + c.typed + "'");
        EXPECT_TRUE(type(c.tag, c.typed));
        EXPECT_EQ(text(c.tag), c.shown);
    }
    EXPECT_EQ(errorDialogs(), 0u) << "replacements are silent";
    // The stored row is the design of what the fields show.
    geometry::SetParabolicInput in;
    // These are the last accepted entries of the table: focal 1.25, offset 0, sizex 1.2 and sizey
    // 0.8. Equality with a design made in one go shows that the sequence of edits left no trace of
    // earlier values in the record.
    in.f = 1.25;
    in.hoff = 0;
    in.dx = 1.2;
    in.dy = 0.8;
    in.surfacedata = Value::cellRow({Value(), Value(0.0), Value::cellArray(1, 2)});
    EXPECT_EQ(working(), geometry::set_parabolic_core(in).surfacedata);
    // Shown short, and standing for the computed angle to the last bit.
    EXPECT_EQ(text("anglesub"), "53.9829");
    // The rim is 0.6 from the axis, so the half angle is 2 atan(0.6 / (2 x 1.25)) = 26.99 degrees
    // and the full angle 53.98. fieldNumber must return the unrounded value, because reading the
    // five-digit text back would lose the remaining digits.
    EXPECT_EQ(gui::fieldNumber(control("anglesub")), geometry::set_parabolic_core(in).anglesub);
}

TEST_F(GeometryWindow, TheHeightCanFollowTheWidth) {
    openNew(2);
    type("sizex", "1.5");
    type("sizey", "0.8");
    // Drawing replaces the line objects and so gives new handles. Comparing the handles before and
    // after therefore detects a redraw even when the picture would look the same.
    const Value lines = g::findobj({Value(window()), Value("Type"), Value("line")});
    EXPECT_TRUE(press("pushequalsize"));
    EXPECT_EQ(text("sizey"), "1.5");
    EXPECT_EQ(g::findobj({Value(window()), Value("Type"), Value("line")}), lines) << "no redraw for the y size";
    // Only the exact option copies.
    type("sizey", "0.8");
    const Value h = g::guidata(window());
    // One option differs from a valid one in letter case and the other is not text. The x size is
    // still 1.5, so a wrong match would show at once as 1.5 in place of 0.8.
    for (const Value& option : {Value("Equal"), Value(1.0)}) {
        platform::functions().call("parabolic", 0,
                                   {Value("sizey_Callback"), Value(control("sizey")), Value(), h, option});
        EXPECT_EQ(text("sizey"), "0.8");
    }
    // Without its option the callback stops before it changes anything.
    platform::functions().call("parabolic", 0, {Value("sizey_Callback"), Value(control("sizey")), Value(), h});
    EXPECT_EQ(errorDialogs(), 1u);
    EXPECT_EQ(text("sizey"), "0.8");
}

TEST_F(GeometryWindow, AMainReflectorEditRedesignsTheSubreflector) {
    openNew(3);
    EXPECT_TRUE(type("focal", "2"));
    // The interfocal distance 0.9 and eccentricity 2 are kept, so the path becomes 2 x 2 + 0.9 / 2
    // = 4.45. The preset gave 2.45, which would still stand here if the edit stopped at the main
    // reflector.
    EXPECT_EQ(text("raypath"), "4.45") << "2 f + fs / e with the new focal length";
    const Value& surface = working().cell(geometry::surfacedata::kSurface);
    // The redesign must replace both rows in place. A third row would mean a new subreflector had
    // been added beside the old one.
    EXPECT_EQ(surface.rows(), 2u);
}

TEST_F(GeometryWindow, TypeChangesSwitchTheSubreflectorFields) {
    openNew(2);
    for (const char* tag : kGroup) EXPECT_EQ(enable(tag), "off") << tag;
    EXPECT_EQ(enable("popsubreflector"), "on");

    // An incident field in the working copy: every type change drops it.
    Value w = working();
    w.setCell(geometry::surfacedata::kIncident, Value::cellRow({Value(1.0)}));
    // The changed copy has to be written back to the control, because the callbacks read the
    // working record from its UserData and not from the test's local value.
    g::set(control("parabolic_surfacedata"), "UserData", w);

    EXPECT_TRUE(choose("popsubreflector", 2));
    for (const char* tag : kGroup) EXPECT_EQ(enable(tag), "on") << tag;
    EXPECT_EQ(text("eccen"), "2");
    EXPECT_EQ(text("interfocal"), "0.9");
    EXPECT_EQ(text("tiltfocal"), "0");
    // The kind kept by the window is the list position plus one: type 2 gives 3 here, type 3 gives
    // 4 and type 1 gives 2 further down.
    EXPECT_EQ(value("parabolic_kind"), 3.0);
    EXPECT_EQ(working().numel(), 2u) << "incident fields and back data are dropped";
    EXPECT_EQ(working().cell(1).rows(), 2u);

    // Tilt and interfocal distance are typed before the next switch to show what a type change
    // keeps. Both survive it, while the eccentricity moves from 2 to 0.5, because a hyperboloid
    // needs a value above 1 and an ellipsoid one below 1.
    type("tiltfocal", "10");
    type("interfocal", "0.7");
    EXPECT_TRUE(choose("popsubreflector", 3));
    EXPECT_EQ(text("eccen"), "0.5");
    EXPECT_EQ(text("tiltfocal"), "10");
    EXPECT_EQ(text("interfocal"), "0.7");
    EXPECT_EQ(value("parabolic_kind"), 4.0);

    // Type 5 turns the tilt by half a turn, 10 + 180 = 190. The slider's range has to move with
    // it: its lower end becomes 180 - 50 = 130, as 190 would lie outside the usual range of -50 to
    // 50.
    EXPECT_TRUE(choose("popsubreflector", 5));
    EXPECT_EQ(text("tiltfocal"), "190");
    EXPECT_EQ(g::get(control("slidertiltfocal"), "Min").scalar(), 130.0);
    EXPECT_NEAR(value("slidertiltfocal"), 190.0, 1e-12);

    EXPECT_TRUE(choose("popsubreflector", 1));
    for (const char* tag : kGroup) EXPECT_EQ(enable(tag), "off") << tag;
    EXPECT_EQ(text("eccen"), "0.5") << "switched-off fields keep their texts";
    EXPECT_EQ(value("parabolic_kind"), 2.0);
    ASSERT_EQ(working().numel(), 2u);
    EXPECT_EQ(working().cell(1).rows(), 1u) << "the paraboloid alone";
    EXPECT_TRUE(working().cell(2).isEmpty()) << "no surface count until OK";
    EXPECT_EQ(errorDialogs(), 0u);
}

TEST_F(GeometryWindow, EccentricityAndMagnificationMoveTheType) {
    openNew(3);
    // Eccentricity 1 is a paraboloid, type 6, which lies beyond the five entries the user can
    // pick. The formula (e + 1) / (e - 1) would divide by zero here, so the magnification field
    // keeps its typed 3.
    EXPECT_TRUE(type("eccen", "1"));
    EXPECT_EQ(value("popsubreflector"), 6.0);
    EXPECT_EQ(text("magnification"), "3") << "a paraboloidal type reads the magnification as typed";
    // Below 1 the conic is an ellipsoid, so the type goes to 3 and the kind to 4. The
    // magnification is (1 + 0.5) / (1 - 0.5) = 3, which happens to match the text already shown.
    EXPECT_TRUE(type("eccen", "0.5"));
    EXPECT_EQ(value("popsubreflector"), 3.0);
    EXPECT_EQ(value("parabolic_kind"), 4.0);
    EXPECT_EQ(text("magnification"), "3");
    // A magnification below 1 selects type 5 and gives the eccentricity (1 - 0.5) / (1 + 0.5) = 1
    // / 3. The tilt goes from 0 to 180 with the type.
    EXPECT_TRUE(type("magnification", "0.5"));
    EXPECT_EQ(value("popsubreflector"), 5.0);
    EXPECT_EQ(text("tiltfocal"), "180");
    EXPECT_EQ(text("eccen"), "0.33333");
    // The field shows five digits but must stand for the exact quotient. A design built from
    // 0.33333 would differ from the one the magnification asks for.
    EXPECT_EQ(gui::fieldNumber(control("eccen")), 1.0 / 3);
    EXPECT_TRUE(type("magnification", "abc"));
    // The fallback 3 leads to (3 - 1) / (3 + 1) = 0.5, so an invalid entry also leaves type 5 and
    // brings back the ellipsoid. It is treated as a real entry of 3 and not ignored.
    EXPECT_EQ(value("popsubreflector"), 3.0) << "an invalid magnification counts as 3";
    EXPECT_EQ(text("eccen"), "0.5");
    EXPECT_EQ(text("magnification"), "3");
    EXPECT_EQ(errorDialogs(), 0u);
}

TEST_F(GeometryWindow, TheTypeListShowsTheTypeInForceAndTheWindowSaysWhenItChanged) {
    openNew(3);
    auto shownType = [this] {
        const Value list = g::get(control("popsubreflector"), "String");
        const double v = value("popsubreflector");
        // The bounds test matters because a paraboloid has type 6 or 7 while the normal list has
        // five entries. A value past the end would leave the popup blank, and the lambda reports
        // that as text instead of indexing outside the list.
        return v >= 1 && v <= static_cast<double>(list.numel()) ? list.cell(static_cast<std::size_t>(v)).str()
                                                                 : std::string("(blank)");
    };
    // The text counts only while the control is visible, so a note that was hidden but still holds
    // its old wording reads as empty.
    auto note = [this] {
        return g::get(control("text_typechange"), "Visible").str() == "on"
                   ? g::get(control("text_typechange"), "String").str()
                   : std::string();
    };
    struct Step {
        const char* field;
        const char* typed;
        const char* shown;
        bool noted;
    };
    // Each step starts from the type the previous one left. Typing 1 twice, or 0.6 after 0.5,
    // keeps the type and must clear the note; crossing to another conic must raise it.
    const Step steps[] = {{"eccen", "1", "Paraboloid, Cassegrain family", true},
                          {"eccen", "1", "Paraboloid, Cassegrain family", false},
                          {"eccen", "0.5", "Gregorian (ellipsoid)", true},
                          {"eccen", "0.6", "Gregorian (ellipsoid)", false},
                          {"eccen", "2", "Cassegrain (hyperboloid)", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " " + s.typed);
        EXPECT_TRUE(type(s.field, s.typed));
        EXPECT_EQ(shownType(), s.shown);
        if (s.noted) {
            EXPECT_NE(note().find(s.shown), std::string::npos) << note();
            EXPECT_NE(note().find("eccentricity"), std::string::npos) << note();
        } else {
            EXPECT_EQ(note(), "");
        }
    }
    EXPECT_EQ(g::get(control("popsubreflector"), "String").numel(), 5u) << "back to the five the user picks from";
    EXPECT_EQ(errorDialogs(), 0u);
}

TEST_F(GeometryWindow, DegenerateConicsAreRefusedAndTheFieldKeepsItsValue) {
    openNew(4); // Gregorian, e = 0.5
    // The record is copied before the refused entries, so each refusal can be checked for having
    // stored nothing as well as for restoring the text.
    const Value record = working();
    // A magnification of 1 gives the eccentricity (1 - 1) / (1 + 1) = 0, a sphere whose two foci
    // coincide. That contradicts an interfocal distance above zero, so no surface can be designed.
    EXPECT_TRUE(type("magnification", "1"));
    EXPECT_EQ(errorDialogs(), 1u);
    EXPECT_NE(lastError().find("magnification of 1"), std::string::npos);
    EXPECT_EQ(text("magnification"), "3");
    EXPECT_EQ(text("eccen"), "0.5");
    EXPECT_EQ(value("popsubreflector"), 3.0);
    EXPECT_EQ(working(), record) << "nothing stored";

    // This value is 1e-11 away from 1, so the magnification would be about 2e11. Exactly 1 is
    // accepted as a paraboloid, but a value this close to it is refused and not rounded to 1.
    EXPECT_TRUE(type("eccen", "0.99999999999"));
    EXPECT_EQ(errorDialogs(), 2u);
    EXPECT_EQ(text("eccen"), "0.5");
    EXPECT_EQ(working(), record);

    // A design the equations cannot build: the entry goes back, the other
    // fields and the working record stay, and the dialog says why.
    const std::string target = text("target");
    // The entry is a finite number and so passes as one, but its square, 1e400, is beyond the
    // largest double of about 1.8e308. The failure therefore shows up in the design step and the
    // field has to be restored afterwards.
    EXPECT_TRUE(type("offset", "1e200"));
    EXPECT_EQ(errorDialogs(), 3u);
    EXPECT_EQ(text("offset"), "0");
    EXPECT_EQ(text("target"), target);
    EXPECT_EQ(working(), record);
}

TEST_F(GeometryWindow, InterfocalAndTiltEntries) {
    openNew(3);
    for (const char* typed : {"abc", "1 2", "0", "-0.5", ""}) {
        type("interfocal", typed);
        EXPECT_EQ(text("interfocal"), "0.9") << typed;
    }
    type("interfocal", "1.5");
    EXPECT_EQ(text("interfocal"), "1.5");
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Text that is no number becomes 0, while a number outside -50 to 50 is moved to the nearer
    // bound, so -70 shows -50 and 75 shows 50. The bound itself is accepted. The last case leaves
    // -10 for the slider check below.
    for (const Case& c : {Case{"abc", "0"}, Case{"", "0"}, Case{"-70", "-50"}, Case{"75", "50"},
                          Case{"50", "50"}, Case{"-10", "-10"}}) {
        type("tiltfocal", c.typed);
        EXPECT_EQ(text("tiltfocal"), c.shown) << c.typed;
    }
    EXPECT_EQ(value("slidertiltfocal"), -10.0) << "the slider follows the typed tilt";
    EXPECT_TRUE(g::events::slide(control("slidertiltfocal"), 20));
    EXPECT_EQ(text("tiltfocal"), "20");
    // The design uses it: the feed point is tilted.
    const Value feedPoint = working().cell(1).cell(1, 1);
    // The first coordinate of the subreflector's feed point is -1.5 sin(20 degrees), about -0.513,
    // with the interfocal distance 1.5 typed earlier. The long constant is pi / 180. This shows
    // that moving the slider redesigns the surface and does not merely change the text.
    EXPECT_NEAR(feedPoint(1), -1.5 * std::sin(20 * 0.017453292519943295), 1e-12);
    EXPECT_TRUE(press("pushmizugutch"));
    EXPECT_EQ(text("tiltfocal"), "20");
}

TEST_F(GeometryWindow, RingAndPatchListsFollowEachOther) {
    openNew(3);
    // Ring and patch choices matter to the mesh and not to the design. The record is compared
    // again at the end to show that no list change touches it.
    const Value record = working();
    choose("nrings", 4);
    EXPECT_EQ(value("npatches"), 4.0);
    choose("npatches", 2);
    EXPECT_EQ(value("nrings"), 2.0);
    // The subreflector's pair is linked separately: its patches follow its rings, and the main
    // reflector's list stays at 2.
    choose("nringssub", 7);
    EXPECT_EQ(value("npatchessub"), 7.0);
    EXPECT_EQ(value("nrings"), 2.0);
    choose("nrings", 5);
    // The button copies the main reflector's choice, entry 5, to the subreflector, and its patch
    // list has to move along with the ring list.
    press("pushequalrings");
    EXPECT_EQ(value("nringssub"), 5.0);
    EXPECT_EQ(value("npatchessub"), 5.0);
    EXPECT_EQ(working(), record);
}

// Electrically large dishes need fine meshes: each reflector's lists offer
// 2 to 200 rings, entry k the ring count k + 1 beside its 6 (k + 1)^2
// triangles (the meshes lay 6 (2r - 1) triangles in ring r).
TEST_F(GeometryWindow, RingListsOfferUpTo200Rings) {
    openNew(3);
    for (const auto& [rings, patches] : {std::pair{"nrings", "npatches"}, std::pair{"nringssub", "npatchessub"}}) {
        const Value r = g::get(control(rings), "String"), p = g::get(control(patches), "String");
        ASSERT_TRUE(r.isCell() && p.isCell()) << rings;
        ASSERT_EQ(r.numel(), 199u) << rings;
        ASSERT_EQ(p.numel(), 199u) << patches;
        for (std::size_t k = 1; k <= r.numel(); ++k) {
            const double n = double(k + 1);
            double triangles = 0;
            // The triangles are summed ring by ring so that the expected count does not rest on
            // the closed formula. For two rings this is 6 + 18 = 24, which equals 6 x 2 squared.
            for (double ring = 1; ring <= n; ++ring) triangles += 6 * (2 * ring - 1);
            ASSERT_EQ(r.cell(k).str(), std::to_string(k + 1)) << rings << " " << k;
            ASSERT_EQ(p.cell(k).str(), std::to_string(static_cast<long>(triangles))) << patches << " " << k;
        }
    }
    choose("nrings", 199);
    EXPECT_EQ(value("npatches"), 199.0);
    // Entry 199 stands for 200 rings, so the count is 6 x 200 x 200 = 240000. It must be written
    // out in full, as an exponent form would not match.
    EXPECT_EQ(g::get(control("npatches"), "String").cell(199).str(), "240000");
}

TEST_F(GeometryWindow, BlockageTogglesAndTheirHolder) {
    openNew(3);
    // The flag sits three levels deep, so the test changes a copy of each level and puts it back
    // outwards: ellipse into the surface row, surface into the record, record into the control.
    // Leaving out one step would leave the stored flag unchanged.
    Value w = working();
    Value surface = w.cell(1);
    Value ellipse = surface.cell(1, geometry::surface_col::kEllipse);
    ellipse.setCell(1, Value(1.0));
    surface.setCell(1, geometry::surface_col::kEllipse, ellipse);
    w.setCell(1, surface);
    g::set(control("parabolic_surfacedata"), "UserData", w);

    EXPECT_TRUE(press("c_blockage_sub")); // set: the definition starts
    EXPECT_EQ(mainGet("MS_option", "UserData"), Value::cellRow({Value("subr")}));
    EXPECT_TRUE(press("c_blockage_sub")); // cleared: the flag goes off
    const Value after = working().cell(1).cell(1, geometry::surface_col::kEllipse);
    EXPECT_EQ(after.cell(1), Value(0.0));
    // Clearing touches the flag alone. The rest of the ellipse cell must survive, and so must the
    // main reflector in row 2.
    EXPECT_EQ(after.cell(2), ellipse.cell(2));
    EXPECT_EQ(working().cell(1).cell(2, geometry::surface_col::kFeed), surface.cell(2, geometry::surface_col::kFeed));
}

// The fitted square holds every drawn line whatever the design's shape: a
// Cassegrain turned into an ellipsoid (eccentricity 0.5) reaches much further
// along z than the dish is wide.
TEST_F(GeometryWindow, FittedSketchHoldsTheWholeDesign) {
    openNew(3);
    const g::Handle ax = sketchAxes();
    for (const char* e : {"2", "0.5", "0.2", "1.5"}) {
        ASSERT_TRUE(type("eccen", e)) << e;
        // The limits are fitted in automatic mode only. If an edit had switched to manual, the
        // checks below would test an old square and not the fit.
        ASSERT_EQ(value("radioaxisauto"), 1.0);
        // The sketch draws z along the horizontal axis and x along the vertical one, so XLim
        // bounds z and YLim bounds x.
        const Value zl = g::get(ax, "XLim"), xl = g::get(ax, "YLim");
        const Value lines = g::findobj({Value(ax), Value("Type"), Value("line")});
        ASSERT_FALSE(lines.isEmpty());
        // Starting from opposite infinities lets the first point set both bounds, so no drawn
        // value has to be picked as a start.
        double zlo = INFINITY, zhi = -INFINITY, xlo = INFINITY, xhi = -INFINITY;
        for (double h : lines.toVector()) {
            for (double z : g::get(h, "XData").toVector()) zlo = std::min(zlo, z), zhi = std::max(zhi, z);
            for (double x : g::get(h, "YData").toVector()) xlo = std::min(xlo, x), xhi = std::max(xhi, x);
        }
        EXPECT_TRUE(zl(1) <= zlo && zhi <= zl(2))
            << "eccentricity " << e << ": z from " << zlo << " to " << zhi << " in [" << zl(1) << ", " << zl(2) << "]";
        EXPECT_TRUE(xl(1) <= xlo && xhi <= xl(2))
            << "eccentricity " << e << ": x from " << xlo << " to " << xhi << " in [" << xl(1) << ", " << xl(2) << "]";
    }
}

TEST_F(GeometryWindow, SketchAxisModes) {
    openNew(3);
    const g::Handle ax = g::findobj({Value(window()), Value("Type"), Value("axes")}).scalar();
    const std::string side = text("axissize");
    // The comparison is exact, so the fitted side must be a number that its displayed text
    // reproduces without rounding.
    EXPECT_EQ(g::get(ax, "YLim")(2) - g::get(ax, "YLim")(1), platform::str2double(side));

    type("axissize", "4");
    EXPECT_EQ(value("radioaxisman"), 1.0);
    EXPECT_EQ(value("radioaxisauto"), 0.0);
    // The square starts at the shown lower z and extends by the typed side, so its upper z is that
    // value plus 4. Typing a size alone selects the manual mode.
    EXPECT_EQ(g::get(ax, "XLim"), Value::row({platform::str2double(text("axiszmin")),
                                             platform::str2double(text("axiszmin")) + 4}));
    type("focal", "3");
    EXPECT_EQ(text("axissize"), "4") << "manual keeps the typed square";

    // A side that is empty, zero or negative gives no square, so the window returns to automatic
    // mode and replaces the text with a fitted, positive side.
    for (const char* bad : {"", "0", "-2"}) {
        type("axissize", bad);
        EXPECT_EQ(value("radioaxisauto"), 1.0) << bad;
        EXPECT_GT(platform::str2double(text("axissize")), 0) << "the fitted square is written back";
    }
    type("axiszmin", "1 2");
    EXPECT_EQ(value("radioaxisauto"), 1.0);

    const std::string fitted = text("axissize");
    // Choosing manual by the button freezes the square now shown. The focal length then changes
    // from 3 to 1, which in automatic mode would fit the sketch anew.
    press("radioaxisman");
    EXPECT_EQ(value("radioaxisauto"), 0.0);
    type("focal", "1");
    EXPECT_EQ(text("axissize"), fitted) << "manual keeps the square shown when it was chosen";
    press("radioaxisauto");
    EXPECT_EQ(value("radioaxisauto"), 1.0);
    press("radioaxisauto"); // already selected: stays selected
    EXPECT_EQ(value("radioaxisauto"), 1.0);
    EXPECT_EQ(value("radioaxisman"), 0.0);
}

TEST_F(GeometryWindow, OkCommitsASingleParaboloid) {
    // A project with an array feed whose currents are not computed.
    Value feed = Value::cellArray(1, 13);
    // The project starts with unit 2, while the popup of a new design shows entry 4. After OK the
    // stored unit must be 4, which proves that it comes from the window and was not left over.
    feed.setCell(1, Value(2.0));
    feed.setCell(2, Value(0.03));
    feed.setCell(3, Value(1.0));
    // The element record starts with 30 columns and the commit must leave 20, so the check below
    // can tell a rebuilt record from one that was merely patched.
    feed.setCell(11, Value::cellArray(1, 30));
    feed.setCell(12, Value(2.0));
    feed.setCell(13, Value::eye(2));
    setMain("feeddata", "UserData", feed);
    setMain("pushanalysis", "UserData", Value::cellArray(1, 7));

    openNew(2);
    type("focal", "2");
    type("offset", "1.5");
    choose("nrings", 3); // 4 rings
    // The working record is read before OK is pressed, because OK closes the window and the
    // control that holds it disappears.
    const Value working_ = working();
    calls().names.clear();
    EXPECT_TRUE(press("pushokparabolic"));
    EXPECT_EQ(errorDialogs(), 0u) << lastError();
    EXPECT_EQ(window(), 0.0) << "OK closes the window";

    // Meshing the working record with the typed lengths and 4 rings must give what OK stored. The
    // back data is added separately, as the mesher's result does not include it.
    Value want = meshedRecord(working_, 2, 1.5, 1, 1, 4);
    const Value row1 = want.cell(1);
    want.setCell(geometry::surfacedata::kBackData,
                 Value::cellRow({row1.cell(1, 1), row1.cell(1, 2), row1.cell(1, 3)}));
    EXPECT_EQ(mainGet("surfacedata", "UserData"), want);
    EXPECT_EQ(mainGet("surfacedata", "UserData").cell(2), Value(1.0));
    // The aperture box runs half a size either way from its centre: 1.5 - 0.5 = 1 to 1.5 + 0.5 = 2
    // along x and -0.5 to 0.5 along y. The seven old analysis cells are replaced by this single
    // one.
    EXPECT_EQ(mainGet("pushanalysis", "UserData"), Value::cellRow({Value::row({1, 2, -0.5, 0.5})}));

    const Value stored = mainGet("feeddata", "UserData");
    EXPECT_EQ(stored.cell(1), Value(4.0)) << "the unit the popup shows";
    EXPECT_EQ(stored.cell(2), Value(0.03));
    EXPECT_EQ(stored.cell(13), Value::eye(2));
    EXPECT_EQ(stored.cell(12), Value(1.0));
    const Value& elements = stored.cell(11);
    EXPECT_EQ(elements.dims(), (platform::Dims{1, 20}));
    EXPECT_EQ(elements.cell(11), row1.cell(1, 1));
    EXPECT_EQ(elements.cell(12), row1.cell(1, 2));
    EXPECT_EQ(elements.cell(13), row1.cell(1, 3));
    EXPECT_EQ(elements.cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_TRUE(elements.cell(14).isEmpty());

    EXPECT_EQ(mainGet("g_configure", "Value"), Value(1.0));
    EXPECT_EQ(mainGet("tag_text_feed", "Value"), Value(0.0));
    EXPECT_EQ(mainGet("tag_dfeed", "Value"), Value(0.0));
    EXPECT_EQ(mainGet("edit_surface", "UserData").cell(1), Value(2.0));
    EXPECT_EQ(mainGet("popreflector", "Value"), Value(2.0));
    for (const char* tag : {"pushtolerance", "popfeed", "pushsavesurfice", "pushsavesurface1", "edit_surface"})
        EXPECT_EQ(mainGet(tag, "Enable").str(), "on") << tag;
    // With the value at 0 before, a commit sets it to -1. The dual system test starts from 1 and
    // expects 1 to stay, so the commit must not overwrite that value.
    EXPECT_EQ(platform::globals()["Save_project"], Value(-1.0));

    const Value prop = mainGet("text_properties", "UserData");
    ASSERT_EQ(prop.numel(), 1u);
    EXPECT_EQ(prop.cell(1).cell(1), Value("2"));
    EXPECT_EQ(prop.cell(1).cell(9), Value::cellRow({Value("4")}));

    // The order is part of the contract: the main window is enabled, then flagged, then updated.
    // The window must already be closed when flag_surface runs.
    EXPECT_EQ(calls().names, (std::vector<std::string>{"enable_geometry", "flag_surface", "gconfupdate"}));
    EXPECT_FALSE(calls().windowOpenAtFlagSurface);
}

TEST_F(GeometryWindow, OkCommitsADualSystem) {
    platform::globals()["Save_project"] = Value(1.0);
    openNew(3);
    choose("nringssub", 4);
    EXPECT_TRUE(press("pushokparabolic"));
    ASSERT_EQ(errorDialogs(), 0u) << lastError();
    const Value sd = mainGet("surfacedata", "UserData");
    EXPECT_EQ(sd.cell(2), Value(2.0));
    const Value& surface = sd.cell(1);
    // A mesh of n rings has 1 + 3n(n + 1) nodes: 331 for 10 rings and 91 for 5. Row 1 holds the
    // subreflector and row 2 the main reflector, so swapping the rows would swap these counts.
    EXPECT_EQ(surface.cell(2, geometry::surface_col::kNode).rows(), 331u) << "main reflector, 10 rings";
    EXPECT_EQ(surface.cell(1, geometry::surface_col::kNode).rows(), 91u) << "subreflector mapped from 5 rings";
    EXPECT_EQ(mainGet("feeddata", "UserData").cell(11).cell(11), surface.cell(1, 1)) << "the subreflector's feed";
    EXPECT_EQ(mainGet("g_configure", "Value"), Value(2.0));
    EXPECT_EQ(mainGet("edit_surface", "UserData").cell(1), Value(3.0));
    const Value prop = mainGet("text_properties", "UserData");
    ASSERT_EQ(prop.numel(), 2u);
    EXPECT_EQ(prop.cell(2).cell(1), Value::cellRow({Value("Cassegrain (hyperboloid)")}));
    EXPECT_EQ(prop.cell(2).cell(4), Value("0.9"));
    EXPECT_EQ(prop.cell(2).cell(13), Value::cellRow({Value("5")}));
    // The numeric type is stored beside its name, so reopening does not have to work it out from
    // the text.
    EXPECT_EQ(prop.cell(2).cell(15), Value(2.0));
    EXPECT_EQ(platform::globals()["Save_project"], Value(1.0));
}

TEST_F(GeometryWindow, ParaboloidalSubreflectorsKeepTheirFamilyCode) {
    for (const auto& [kind, code] : {std::pair{3, 2.0}, std::pair{4, 3.0}}) {
        openNew(kind);
        type("eccen", "1");
        const double t = value("popsubreflector");
        EXPECT_EQ(t, kind == 3 ? 6.0 : 7.0);
        EXPECT_TRUE(press("pushokparabolic"));
        ASSERT_EQ(errorDialogs(), 0u) << lastError();
        // Types 6 and 7 are stored under the codes of their families, 2 and 3, in the main window.
        // The exact type survives in the typed record, checked below, so the paraboloid is not
        // lost.
        EXPECT_EQ(mainGet("g_configure", "Value"), Value(code)) << "6 stays file-defined";
        const Value sub = mainGet("text_properties", "UserData").cell(2);
        EXPECT_EQ(sub.cell(15), Value(t));
        EXPECT_EQ(sub.cell(1), Value::cellRow({Value(kind == 3 ? "Paraboloid, Cassegrain family"
                                                               : "Paraboloid, Gregorian family")}));
    }
}

TEST_F(GeometryWindow, CancelLeavesTheProjectAsItWas) {
    // A committed Cassegrain, then an edit that changes type and sizes.
    openNew(3);
    press("pushokparabolic");
    for (const char* how : {"button", "close box"}) {
        SCOPED_TRACE(how);
        // The snapshot is taken anew for each way of closing, after the committed design is in
        // place. Both ways must leave the same project behind and enable the main window again.
        const std::vector<Value> before = holders();
        const Value saved = platform::globals()["Save_project"];
        openEdit();
        choose("popsubreflector", 1);
        type("focal", "3");
        type("sizex", "2");
        // Opening for editing records calls of its own, so the list is emptied here. What remains
        // is the work of cancelling alone.
        calls().names.clear();
        if (std::string(how) == "button") press("close_parabolic");
        else g::events::closeBox(window());
        EXPECT_EQ(window(), 0.0);
        expectHolders(before);
        EXPECT_EQ(platform::globals()["Save_project"], saved);
        EXPECT_EQ(calls().names, std::vector<std::string>{"enable_all"});
    }
}

TEST_F(GeometryWindow, AStoredDesignReopensForEditing) {
    openNew(3);
    type("focal", "1.25");
    type("tiltfocal", "12");
    choose("nrings", 7);
    choose("nringssub", 3);
    choose("popunits", 2);
    press("pushokparabolic");
    const Value committed = mainGet("surfacedata", "UserData");
    // The feed window changed the unit since.
    Value feed = mainGet("feeddata", "UserData");
    // The stored unit is changed from 2 to 1 behind the window's back. On reopening the popup must
    // show 1, so it has to be read from the feed record and not from the saved design.
    feed.setCell(1, Value(1.0));
    setMain("feeddata", "UserData", feed);

    calls().names.clear();
    openEdit();
    // The window is opened and centred first, and the workflow is disabled by the step that loads
    // the stored design. Loading can fail, and in this order a failure leaves the main window
    // usable.
    EXPECT_EQ(calls().names, (std::vector<std::string>{"centerw", "disable_all"}));
    EXPECT_EQ(text("focal"), "1.25");
    EXPECT_EQ(text("tiltfocal"), "12");
    EXPECT_EQ(value("popsubreflector"), 2.0);
    EXPECT_EQ(value("nrings"), 7.0);
    EXPECT_EQ(value("npatches"), 7.0);
    EXPECT_EQ(value("nringssub"), 3.0);
    EXPECT_EQ(value("npatchessub"), 3.0);
    EXPECT_EQ(value("popunits"), 1.0) << "the project's unit";
    EXPECT_EQ(value("parabolic_kind"), 3.0);
    for (const char* tag : kGroup) EXPECT_EQ(enable(tag), "on") << tag;

    // OK without a change commits the same geometry again.
    press("pushokparabolic");
    ASSERT_EQ(errorDialogs(), 0u) << lastError();
    // Only the surface cell is compared. Equal meshes show that the full-precision values survive
    // being saved and read back, as small rounding would move the nodes.
    EXPECT_EQ(mainGet("surfacedata", "UserData").cell(1), committed.cell(1));
    EXPECT_EQ(mainGet("feeddata", "UserData").cell(1), Value(1.0));

    // A single paraboloid committed after it drops the subreflector entries,
    // and reopens with the subreflector switched off.
    openEdit();
    choose("popsubreflector", 1);
    press("pushokparabolic");
    EXPECT_EQ(mainGet("text_properties", "UserData").numel(), 1u);
    openEdit();
    EXPECT_EQ(value("popsubreflector"), 1.0);
    for (const char* tag : kGroup) EXPECT_EQ(enable(tag), "off") << tag;
}

// A project saved before lengths had a range opens and its design reopens
// for editing as saved, but its OK refuses a length outside the range, as
// an edit would, naming the field; nothing is stored and the window stays.
TEST_F(GeometryWindow, AStoredLengthOutsideTheRangeIsRefusedAtOk) {
    struct Case {
        std::size_t position; // in the main reflector's typed record
        const char* text;
        const char* label;
    };
    const Case cases[] = {{1, "1e-300", "Focal length f"},
                          {2, "-2e6", "Offset height"},
                          {4, "1e-7", "Aperture size along x"},
                          {5, "1e300", "Aperture size along y"}};
    openNew(2);
    press("pushokparabolic");
    // Each case alters a fresh copy of this good record, so exactly one length is out of range and
    // the dialog can name one field only.
    const Value good = mainGet("text_properties", "UserData");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Value prop = good;
        prop.cellMut(1).setCell(c.position, Value(c.text));
        setMain("text_properties", "UserData", prop);
        const std::vector<Value> before = holders();
        const std::size_t shown = errorDialogs();
        openEdit();
        // Positions in the stored record count from 1 while the tag array counts from 0, hence the
        // subtraction. The comparison is between numbers because the field may write the same
        // length differently.
        EXPECT_EQ(platform::str2double(text(geometry::typed_main::kTextTags[c.position - 1])), platform::str2double(c.text))
            << "reopened as saved";
        press("pushokparabolic");
        ASSERT_EQ(errorDialogs(), shown + 1);
        // A reverse search limited to position 0 succeeds only when the message starts with the
        // label, so a label found later in the text does not count.
        EXPECT_EQ(lastError().rfind(std::string(c.label) + ": ", 0), 0u) << lastError();
        EXPECT_NE(window(), 0.0) << "the window stays for the user to mend the length";
        expectHolders(before);
        // The refused window is still open and has to be closed here, or the next case would load
        // its record into it.
        press("close_parabolic");
    }
}

// A length typed beyond the range is shown with the digits it was typed
// with, not rounded onto the bound it passed, and the reason given is the
// range's own: a margin well inside double precision, not a limit of it.
TEST_F(GeometryWindow, ALengthOutsideTheRangeIsShownAsTypedWithTheRangesReason) {
    openNew(2);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1000001", "1000001"},
                 {"1000000.5", "1000000.5"},
                 {"9.9999999e-07", "9.9999999e-07"},
                 {"2e6", "2e+06"},
                 {"1e-300", "1e-300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t shown = errorDialogs();
        type("sizex", c.typed);
        ASSERT_EQ(errorDialogs(), shown + 1);
        EXPECT_EQ(lastError(), std::string("Aperture size along x: ") + c.shown +
                                   " is outside the range of a length, from 1e-06 to 1e+06 in the project's unit. "
                                   "The range is a margin kept well inside double precision for the mesh and the "
                                   "fields; dishes from millimetres to hundreds of metres lie within it in any unit.");
        // The field goes back to the size in force after each refusal, so every case starts from
        // the same design.
        EXPECT_EQ(text("sizex"), "1") << "the size in force";
    }
}

// A subreflector the design derives from typed lengths that are each in
// range can fall outside it: a focal length of 1e6 over an aperture of 1
// sees the rim at 5e-7 rad from the axis. Foci 0.9 apart are c = 0.45 from
// the centre, so a Cassegrain of eccentricity 2 (a = c / e = 0.225, vertex
// c - a = 0.225 from the focus) or a Gregorian of eccentricity 0.5 (a = 0.9,
// vertex a - c = 0.45 beyond it) has a subreflector of about
// 2 x 0.225 x 5e-7 = 2.25e-7 or 2 x 0.45 x 5e-7 = 4.5e-7 across. The OK
// refuses it by the name of the field that shows it, with the lengths it
// follows from as the fields hold them, and stores nothing.
TEST_F(GeometryWindow, ADerivedSubreflectorOutsideTheRangeIsRefusedAtOkByItsName) {
    const struct {
        int kind;
        double across;
    } cases[] = {{3, 2.25e-7}, {4, 4.5e-7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        openNew(c.kind);
        // The focal length lies exactly on the upper bound, which is allowed. The typed entry
        // raises no dialog, and the refusal comes at OK, from the derived size.
        type("focal", "1e6");
        ASSERT_EQ(errorDialogs(), 0u) << lastError();
        const std::string across = text("sizexsub");
        EXPECT_NEAR(platform::str2double(across), c.across, 1e-3 * c.across) << "to first order in the angle";
        const std::vector<Value> before = holders();
        press("pushokparabolic");
        ASSERT_EQ(errorDialogs(), 1u);
        EXPECT_EQ(lastError().rfind("Subreflector size across the axis: " + across +
                                        " is outside the range of a length, from 1e-06 to 1e+06 in the project's "
                                        "unit. It follows from the typed design: focal length 1000000, aperture sizes 1 "
                                        "and 1, interfocal distance 0.9.",
                                    0),
                  0u)
            << lastError();
        EXPECT_NE(window(), 0.0) << "the window stays for the user to mend the design";
        expectHolders(before);
        press("close_parabolic");
        // The dialogs shown so far are dropped so that the count of 1 holds again for the next
        // kind and for the dish chord below.
        frontend->shown.clear();
    }
    // The main reflector's chord likewise: an aperture of 1e6 offset 1e6
    // from the axis of a focal length of 1 spans x = 0.5e6 .. 1.5e6, and
    // z = x^2 / 4 rises by (1.5e6^2 - 0.5e6^2) / 4 = 5e11 over it.
    openNew(2);
    type("offset", "1e6");
    type("sizex", "1e6");
    ASSERT_EQ(errorDialogs(), 0u) << lastError();
    // The chord also spans 1e6 along x, but that adds only about 1 to a length of 5e11, so the
    // rise alone is a good estimate. The tolerance of 1e-4 has room for the 4.9999e+11 in the
    // message.
    EXPECT_NEAR(platform::str2double(text("sizedish")), 5e11, 1e-4 * 5e11);
    press("pushokparabolic");
    ASSERT_EQ(errorDialogs(), 1u);
    // In five digits, as the window shows small numbers.
    EXPECT_EQ(lastError().rfind("Dish chord: 4.9999e+11 is outside the range of a length, from 1e-06 to 1e+06 in "
                                "the project's unit. It follows from the typed design: focal length 1, offset "
                                "height 1000000, aperture size along x 1000000.",
                                0),
              0u)
        << lastError();
    EXPECT_NE(window(), 0.0);
}

TEST_F(GeometryWindow, ADamagedStoredDesignIsRefusedBeforeAnythingChanges) {
    openNew(2);
    press("pushokparabolic");
    Value prop = mainGet("text_properties", "UserData");
    prop.cellMut(1).setCell(1, Value("garbage"));
    setMain("text_properties", "UserData", prop);
    platform::functions().call("parabolic", 0, {});
    const std::string focal = text("focal");
    // Loading must check the stored texts before it writes to the form or disables the workflow.
    // The focal text and the call count below show that neither step was reached.
    EXPECT_THROW(platform::functions().call("set_edit_parabolic", 0, {}), platform::RuntimeError);
    EXPECT_EQ(text("focal"), focal);
    EXPECT_EQ(std::count(calls().names.begin(), calls().names.end(), "disable_all"), 1)
        << "only the new design disabled the workflow";
}

TEST_F(GeometryWindow, TheDispatcherReportsErrorsAndKeepsTheWindow) {
    const g::Handle fig = openNew(2);
    const Value h = g::guidata(fig);
    auto& t = platform::functions();
    const Value units = Value(control("popunits"));

    testing::internal::CaptureStderr();
    // The callback takes three inputs, the control, the event and the handles, and the extra 1
    // makes four. The dispatcher reports this on the console and in a dialog instead of throwing,
    // so the caller goes on.
    EXPECT_TRUE(t.call("parabolic", 0, {Value("popunits_Callback"), units, Value(), h, Value(1.0)}).empty());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("\"parabolic/popunits_Callback\" was called with more than the declared number of inputs (3)."),
              std::string::npos)
        << console;
    EXPECT_EQ(errorDialogs(), 1u);

    // The caller that wanted a result then has none to take.
    testing::internal::CaptureStderr();
    // One result is asked from a callback that has none. The error is reported in a dialog as
    // before, but the missing result must then throw, and the close request may not run, so the
    // window is still there.
    EXPECT_THROW(t.call("parabolic", 1, {Value("parabolic_CloseRequestFcn"), Value(fig), Value(), h}),
                 platform::RuntimeError);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(lastError().find("outputs (0)."), std::string::npos) << lastError();
    EXPECT_EQ(window(), fig);

    t.call("parabolic", 0, {Value("no_such_function"), Value(fig), Value(), h});
    EXPECT_NE(lastError().find("no_such_function"), std::string::npos);
    EXPECT_EQ(errorDialogs(), 3u);

    // A program function by name runs: the sketch is drawn again.
    const Value before = g::findobj({Value(fig), Value("Type"), Value("line")});
    t.call("parabolic", 0, {Value("plot_parabolic")});
    const Value after = g::findobj({Value(fig), Value("Type"), Value("line")});
    EXPECT_EQ(after.numel(), before.numel());
    // The same number of lines under new handles shows that the sketch was cleared and drawn
    // again. More lines would mean that the old ones had been left behind.
    EXPECT_NE(after, before);
    EXPECT_EQ(errorDialogs(), 3u);

    // The close request itself ends the window.
    EXPECT_TRUE(t.call("parabolic", 0, {Value("parabolic_CloseRequestFcn"), Value(fig), Value(), h}).empty());
    EXPECT_EQ(window(), 0.0);
}

TEST_F(GeometryWindow, ARefusedCommitStoresNothing) {
    openNew(3);
    // A ring list whose chosen entry is no count.
    g::set(control("nrings"), "String", Value::cellColumn({Value("2"), Value("ten")}));
    // Entry 2 now reads "ten", which does not convert to a ring count. OK must find this before
    // its first store, so the holders, the save state and the recorded calls all stay as they
    // were.
    g::set(control("nrings"), "Value", Value(2.0));
    const std::vector<Value> before = holders();
    calls().names.clear();
    EXPECT_TRUE(press("pushokparabolic"));
    EXPECT_EQ(errorDialogs(), 1u);
    EXPECT_NE(lastError().find("rings"), std::string::npos);
    EXPECT_NE(window(), 0.0) << "the window stays open";
    expectHolders(before);
    EXPECT_EQ(platform::globals()["Save_project"], Value(0.0));
    EXPECT_TRUE(calls().names.empty());
}

TEST_F(GeometryWindow, FormStateFunctionsWithoutAWindowDoNothing) {
    auto& t = platform::functions();
    const std::vector<Value> before = holders();
    EXPECT_NO_THROW(t.call("enable_subreflector", 0, {}));
    EXPECT_NO_THROW(t.call("disable_subreflector", 0, {}));
    EXPECT_NO_THROW(t.call("hot_parabolic", 0, {Value("fin")}));
    // The form-state functions may be called with no window open, but drawing needs axes, so it
    // reports the missing window by throwing.
    EXPECT_THROW(t.call("plot_parabolic", 0, {}), platform::RuntimeError) << "nothing to draw into";
    expectHolders(before);
}

TEST_F(GeometryWindow, TheMeshersByName) {
    openNew(3);
    auto& t = platform::functions();
    // The last argument asks for 3 rings, which gives 1 + 3 x 3 x 4 = 37 nodes. The same 37 is
    // passed below when the triangles are converted.
    const platform::Results main = t.call("trian_parabolic", 2, {Value(0.5), Value(0.5), Value(1.0), Value(0.0), Value(3.0)});
    const platform::Results sub = t.call("trian_subreflector", 2, {main[0], main[1]});
    geometry::TrianSubreflectorInput in;
    // The named function takes the design data from the window, where it is stored with the ray
    // path field. The direct call needs that data and type 2 handed to it to give the same mesh.
    in.datart = g::get(control("raypath"), "UserData");
    in.popsubreflector = 2;
    const geometry::Mesh want = geometry::trian_subreflector_core(geometry::nodesFromValue(main[0]),
                                                                   geometry::trianglesFromValue(main[1], 37), in);
    EXPECT_EQ(sub[0], geometry::nodesToValue(want.P));
    EXPECT_EQ(sub[1], geometry::trianglesToValue(want.T));

    // trian_surfaces meshes the working record; the project's analysis
    // record gets the aperture box.
    t.call("trian_surfaces", 0, {});
    // Meshing fills in the surface count, which a design alone leaves empty. The result stays in
    // the working record: the project's surface is still empty and just its analysis record has
    // been written.
    EXPECT_EQ(working().cell(geometry::surfacedata::kCount), Value(2.0));
    EXPECT_EQ(mainGet("pushanalysis", "UserData"), Value::cellRow({Value::row({-0.5, 0.5, -0.5, 0.5})}));
    EXPECT_TRUE(mainGet("surfacedata", "UserData").cell(1).isEmpty());
}
