// The geometry window driven as a user drives it: opened by the main
// window's commands, typed into, switched between types, committed and
// cancelled, against a stand-in main window.
#include "main_window_fixture.hpp"

#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/trian_surfaces.hpp"

#include "platform/error.hpp"

#include <cmath>

using namespace geowin_test;

TEST_F(GeometryWindow, OpensOnceWithTheTypeListTrimmed) {
    const g::Handle fig = platform::functions().call("parabolic", 1, {})[0].scalar();
    EXPECT_EQ(g::get(fig, "Tag").str(), "parabolic");
    EXPECT_EQ(g::get(control("popsubreflector"), "String").numel(), 5u);
    EXPECT_EQ(g::get(control("c_blockage_main"), "Visible").str(), "off");
    EXPECT_EQ(g::get(control("c_blockage_sub"), "Visible").str(), "off");
    EXPECT_EQ(calls().names, std::vector<std::string>{"centerw"});

    g::set(control("popsubreflector"), "Value", Value(5.0));
    EXPECT_TRUE(platform::functions().call("parabolic", 0, {}).empty()) << "no result asked, none given";
    EXPECT_EQ(g::findobj("Tag", Value("parabolic")).numel(), 1u);
    EXPECT_EQ(g::get(control("popsubreflector"), "String").numel(), 5u);
    EXPECT_EQ(value("popsubreflector"), 5.0) << "trimming keeps the Value";
    EXPECT_TRUE(platform::functions().call("parabolic", 0, {Value(3.0)}).empty());
}

TEST_F(GeometryWindow, NewCassegrainShowsThePresetAndLeavesTheProjectAlone) {
    setMain("popreflector", "Value", Value(3.0));
    const std::vector<Value> before = holders();
    openNew(3);
    EXPECT_EQ(text("focal"), "1");
    EXPECT_EQ(text("interfocal"), "0.9");
    EXPECT_EQ(text("eccen"), "2");
    EXPECT_EQ(text("magnification"), "3");
    EXPECT_EQ(text("raypath"), "2.45");
    EXPECT_EQ(value("popsubreflector"), 2.0);
    EXPECT_EQ(enable("eccen"), "on");
    EXPECT_EQ(enable("popsubreflector"), "on");

    // The working record holds both designed rows, as the cores make them.
    geometry::SetParabolicInput pin;
    pin.surfacedata = Value::cellRow({Value(), Value(0.0), Value::cellArray(1, 2)});
    pin.popreflector = 3;
    geometry::SetSubreflectorInput sin;
    sin.surfacedata = geometry::set_parabolic_core(pin).surfacedata;
    EXPECT_EQ(working(), geometry::set_subreflector_core(sin).surfacedata);
    expectHolders(before);
    EXPECT_FALSE(g::findobj({Value(window()), Value("Type"), Value("line")}).isEmpty());
}
