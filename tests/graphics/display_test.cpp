#include "fixture.hpp"

#include "platform/error.hpp"

using namespace graphicstest;

namespace {

Value phiCut() { return farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30.2)); }

TEST_F(GraphicsTest, KindListsFollowFlagsAndKeptRecords) {
    computed(3, phiCut());
    Value store = Value::cellArray(1, 3);
    store.setCell(1, 1, Value("first"));
    store.setCell(1, 2, Value::row({1, 1}));
    store.setCell(1, 3, phiCut());
    setMain("hold_plot_data", "UserData", store);
    setMain("tag_plot", "Value", Value(3.0));
    open();
    std::vector<std::string> hidden(14, " ");
    hidden[0] = "Geometry Surface";
    hidden[2] = "Far Field: Phi constant cuts";
    hidden[12] = "Select Recorded Data";
    EXPECT_EQ(cellTexts(get("tag_graphics", "String")), hidden);
    EXPECT_EQ(get("tag_display", "UserData"), Value::row({1, 3, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cellTexts(get("tag_display", "String")),
              (std::vector<std::string>{"Geometry Surface", "Far Field: Phi constant cuts", "Select Recorded Data"}));
    EXPECT_EQ(get("tag_display", "Value").scalar(), 2);
    EXPECT_EQ(str("Title_label"), "Far Field: Phi constant cuts MAGNITUDE");
    EXPECT_EQ(g::get(Handle(g::findobj("Tag", Value("figure1"))(1)), "Name").str(),
              "Graphics: Far Field: Phi constant cuts");
    EXPECT_EQ(cellTexts(get("list_plot", "String")), (std::vector<std::string>{"Select Recorded Data", "first"}));
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:1");
}

TEST_F(GraphicsTest, KindWithoutKeptRecordIsNotOffered) {
    // Flags say far and near results exist, but nothing was kept for them.
    Value flags = Value::zeros(1, 14);
    flags.set(5, 1.0);
    flags.set(8, 1.0);
    flags.set(13, 1.0);
    flags.set(14, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
}

TEST_F(GraphicsTest, FeedSourcesAndSurfaceLists) {
    setMain("tag_text_feed", "Value", Value(1.0));
    Value feed = Value::cellArray(1, 12);
    feed.setCell(12, Value(2.0));
    setMain("feeddata", "UserData", feed);
    Value surfaces = Value::cellArray(1, 2);
    surfaces.setCell(2, Value(3.0));
    setMain("surfacedata", "UserData", surfaces);
    open();
    EXPECT_EQ(str("N_feeds"), "Nº Sources:2");
    EXPECT_EQ(cellTexts(get("i_sour", "String")), (std::vector<std::string>{"All", "1", "2"}));
    EXPECT_EQ(cellTexts(get("i_surf", "String")), (std::vector<std::string>{"All", "1", "2", "3"}));
    // No incident fields stored: no fed surface to show.
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:3");
}

TEST_F(GraphicsTest, FedSurfaceOnlyWhileFieldsMatchTheTriangles) {
    geometry(*this, 2, 1);
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface", "Fed Surface"}));
    geometry(*this, 2, 1, 5);
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
}

struct GroupCase {
    int kind;
    std::vector<std::pair<const char*, const char*>> enable;
    std::vector<std::pair<const char*, const char*>> visible;
};

class ControlStates : public GraphicsTest, public ::testing::WithParamInterface<GroupCase> {};

Value recordFor(int kind) {
    if (kind <= 6) return farRecord(kind - 2, {0, 0, 1, -10, 10, 5}, lobeTable(range(-10, 10, 5), 20));
    // Five samples along each swept axis, a 5 x 5 grid on a plane.
    const bool plane = kind >= 10;
    Value r = farRecord(kind - 6, {-1, 1, 5, -1, 1, 5, 0, 1, plane ? 5.0 : 5.0},
                        lobeTable(range(-10, 10, plane ? 25 : 5), 20));
    r.setCell(3, Value::row({2, double(kind - 6)}));
    return r;
}

TEST_P(ControlStates, GroupOfTheChosenKind) {
    const GroupCase& c = GetParam();
    if (c.kind > 1) computed(c.kind, recordFor(c.kind));
    // The states must not depend on what the layout started with.
    setMain("tag_plot", "Value", Value(double(c.kind)));
    open();
    for (const auto& [tag, state] : c.enable) EXPECT_EQ(str(tag, "Enable"), state) << c.kind << " " << tag;
    for (const auto& [tag, state] : c.visible) EXPECT_EQ(str(tag, "Visible"), state) << c.kind << " " << tag;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlStates,
    ::testing::Values(
        GroupCase{1,
                  {{"tag_show_feed", "on"}, {"tag_view_target", "on"}, {"i_surf", "on"}, {"tag_magnitude", "off"},
                   {"tag_copolar", "off"}, {"tag_3dview", "off"}, {"t_maxgain", "off"}, {"dinamic", "off"},
                   {"Checkbox_rotate", "on"}},
                  {{"eje_x", "off"}, {"t_EL", "on"}, {"tag_textAZ", "on"}}},
        GroupCase{3,
                  {{"tag_show_feed", "off"}, {"i_surf", "off"}, {"tag_magnitude", "on"}, {"tag_crosspolar", "on"},
                   {"tag_3dview", "off"}, {"radiobutton_contour", "off"}, {"i_sour", "off"}, {"dinamic", "on"},
                   {"allsurfaces", "off"}, {"Checkbox_rotate", "off"}},
                  {{"eje_x", "on"}, {"t_EL", "off"}, {"t_AZ", "off"}}},
        GroupCase{5,
                  {{"tag_3dview", "on"}, {"text_3DPolar", "on"}, {"radiobutton_contour", "on"}, {"dinamic", "off"},
                   {"Checkbox_rotate", "on"}, {"t_maxgain", "on"}},
                  {{"t_EL", "on"}, {"tag_textEL", "on"}}},
        GroupCase{8,
                  {{"tag_show_feed", "off"}, {"i_surf", "off"}, {"tag_magnitude", "on"}, {"tag_3dview", "off"},
                   {"dinamic", "on"}, {"Checkbox_rotate", "off"}},
                  {{"eje_y", "on"}, {"t_AZ", "off"}, {"tag_textEL", "off"}}},
        GroupCase{11,
                  {{"tag_view_target", "off"}, {"tag_3dview", "on"}, {"radiobutton_contour", "on"},
                   {"dinamic", "off"}, {"tag_chosen", "off"}},
                  {{"eje_x", "on"}}}));

TEST_F(GraphicsTest, RecordedDataDrawsTheRecordsOwnKind) {
    Value store = Value::cellArray(1, 3);
    store.setCell(1, 1, Value("cut"));
    store.setCell(1, 2, Value::row({1, 1}));
    store.setCell(1, 3, phiCut());
    setMain("hold_plot_data", "UserData", store);
    setMain("tag_plot", "Value", Value(13.0));
    open();
    EXPECT_EQ(getMain("tag_plot", "Value").scalar(), 3);
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 2);
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 13);
    EXPECT_EQ(get("list_plot", "Value").scalar(), 2);
    // Far-cut states although kind 13 is chosen.
    EXPECT_EQ(str("dinamic", "Enable"), "on");
    EXPECT_EQ(str("Title_label"), "Select Recorded Data MAGNITUDE");
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:30.2 dbi");
}

TEST_F(GraphicsTest, RecordedDataWithoutRecordsFallsBackToGeometry) {
    setMain("tag_plot", "Value", Value(13.0));
    Value flags = Value::zeros(1, 14);
    flags.set(1, 1.0);
    flags.set(13, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    geometry(*this, 1, 1);
    open();
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 1);
    EXPECT_EQ(ofType(axes(), "patch").size(), 1u);
    EXPECT_EQ(str("Title_label"), "Geometry Surface");
    EXPECT_EQ(g::get(axes(), "Visible").str(), "on");
}

TEST_F(GraphicsTest, GeometryBeforeAnyIsDefinedHidesTheAxes) {
    // A new project: kind 1 is listed but its flag is 0, and there is no
    // surface to draw.
    setMain("surfacedata", "UserData", Value::zeros(0, 0));
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
    EXPECT_EQ(g::get(axes(), "Visible").str(), "off");
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:0");
}

TEST_F(GraphicsTest, UnavailableKindHidesAndClearsTheAxes) {
    computed(3, phiCut());
    open();
    ASSERT_FALSE(g::children(axes()).empty());
    // Closing through the close request withdraws the field kinds.
    setMain("tag_plot", "Value", Value(3.0));
    Value flags = getMain("tag_text_analysis", "Value");
    flags.set(3, 0.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    EXPECT_EQ(g::get(axes(), "Visible").str(), "off");
    EXPECT_TRUE(ofType(axes(), "line").empty());
}

TEST_F(GraphicsTest, CloseRequestWithdrawsFieldKindsCloseButtonDoesNot) {
    computed(3, phiCut());
    Value flags = getMain("tag_text_analysis", "Value");
    flags.set(1, 1.0);
    flags.set(2, 1.0);
    flags.set(5, 1.0);
    flags.set(7, 1.0);
    flags.set(13, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    click("tag_close_graphics", "tag_close_graphics_Callback");
    EXPECT_EQ(g::findobj("Tag", Value("figure1")).numel(), 0u);
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), flags);
    const Handle f = open();
    g::close(f);
    EXPECT_EQ(g::findobj("Tag", Value("figure1")).numel(), 0u);
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), Value::row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(GraphicsTest, OtherWindowsFigure1IsLeftAlone) {
    const Handle question = g::figure({Value("Tag"), Value("figure1"), Value("Name"), Value("Save?")});
    open();
    EXPECT_EQ(g::get(question, "Name").str(), "Save?");
    const Handle own = platform::functions().call("plot_all", 1, {}).at(0).scalar();
    g::close(own);
    EXPECT_TRUE(g::isHandle(question));
}

TEST_F(GraphicsTest, DisplayPopupSwitchesKind) {
    computed(3, phiCut());
    setMain("tag_plot", "Value", Value(1.0));
    open();
    EXPECT_TRUE(ofType(axes(), "line").empty());
    set("tag_display", "Value", Value(2.0));
    click("tag_display", "tag_display_Callback");
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 3);
    EXPECT_FALSE(ofType(axes(), "line").empty());
}

TEST_F(GraphicsTest, CountChecksOfLocalsAndPublicFunctions) {
    const auto& t = platform::functions();
    auto message = [&](const std::string& name, int nargout, const platform::Args& args) {
        try {
            t.call(name, nargout, args);
        } catch (const platform::RuntimeError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const Value x(1.0);
    EXPECT_EQ(message("plot_all/t_AZ_Callback", 0, {x, x, x, x}),
              "Run-time Error: File: plot_all/t_AZ_Callback Line: 239 Column: 1 The function "
              "\"plot_all/t_AZ_Callback\" was called with more than the declared number of inputs (3).");
    EXPECT_EQ(message("plot_all/currenthandles", 3, {}),
              "Run-time Error: File: plot_all/currenthandles Line: 1764 Column: 1 The function "
              "\"plot_all/currenthandles\" was called with more than the declared number of outputs (2).");
    EXPECT_EQ(message("set_display", 1, {}),
              "Run-time Error: File: set_display Line: 1 Column: 1 The function \"set_display\" was called with "
              "more than the declared number of outputs (0).");
    EXPECT_EQ(message("circular", 0, {x, x, x, x, x, x, x, x}),
              "Run-time Error: File: circular Line: 1 Column: 1 The function \"circular\" was called with more "
              "than the declared number of inputs (7).");
    // An empty callback reached with nothing runs and changes nothing.
    EXPECT_EQ(message("plot_all/pushbutton11_Callback", 0, {}), "");
}

} // namespace
