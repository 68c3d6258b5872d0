// The main window's analysis commands with the real analysis windows: the
// window opens prepared for the chosen cut kind, its OK keeps the result in
// the main window and gives the workflow back.
#include "main_window_fixture.hpp"

#include "../solver/antenna_fixture.hpp"

#include "analysis/analysis_windows.hpp"
#include "app/workflow.hpp"
#include "analysis/window_access.hpp"
#include "graphics/plot_all.hpp"
#include "lobe_analysis/lobe_analysis.hpp"

#include "platform/gui/layout.hpp"
#include "platform/text.hpp"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace apptest {
namespace {

class AnalysisWindows : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        analysis::registerAnalysisFunctions();
        // The field computations: what they read and the record they write.
        for (const char* name : {"set_farfield_array", "set_nearfield_array"}) {
            const bool far = name[4] == 'f';
            platform::functions().add({name, 0, 1, [this, far](int, const Args&) {
                                           const Value kind =
                                               g::get(g::findobj("Tag", Value(far ? "farcuts" : "nearcuts")), "Value");
                                           kinds.push_back(kind.scalar());
                                           Value record = get("pushanalysis", "UserData");
                                           record.setCell(3, Value::row({far ? 1.0 : 2.0, kind.scalar()}));
                                           set("pushanalysis", "UserData", record);
                                           return Results{record};
                                       }});
        }
        platform::functions().add({"plot_all", 0, 1, [this](int, const Args&) {
                                       plotted.push_back(get("tag_plot", "Value").scalar());
                                       return Results{Value(0.0)};
                                   }});
        startProject();
        defineGeometry(1, 2, {4});
        defineFeed(2, true);
        set("pushanalysis", "UserData", Value::cellRow({Value::row({-1, 1, -0.5, 0.5})}));
        app::enable_all(); // as the feed window's OK leaves it
    }

    std::vector<double> kinds, plotted;
};

TEST_F(AnalysisWindows, TheFarFieldCommandOpensThePreparedWindowAndItsOkKeepsTheResult) {
    choose("popupmenu_select_farfield", 3);
    press("push_far_field");
    const Handle w = gui::openWindow("analysis_far");
    ASSERT_NE(w, 0);
    EXPECT_EQ(g::get(gui::findInFigure(w, "farcuts"), "Value").scalar(), 2);
    EXPECT_EQ(g::get(gui::findInFigure(w, "faru2"), "String").str(), "360");
    EXPECT_EQ(g::get(gui::findInFigure(w, "farv1"), "Visible").str(), "off");
    // One surface: neither spill-over nor blockage.
    EXPECT_EQ(g::get(gui::findInFigure(w, "checkblockage"), "Enable").str(), "off");
    EXPECT_EQ(enable("push_far_field"), "off");
    EXPECT_EQ(g::get(control("Menu_nearfield"), "Enable").str(), "off");

    g::events::press(gui::findInFigure(w, "farok"));
    EXPECT_EQ(gui::openWindow("analysis_far"), 0);
    EXPECT_EQ(kinds, std::vector<double>{2});
    EXPECT_EQ(plotted, std::vector<double>{4});
    EXPECT_EQ(get("tag_plot", "Value").scalar(), 4);
    EXPECT_EQ(get("tag_text_analysis", "UserData").cell(2, 1), get("pushanalysis", "UserData"));
    EXPECT_EQ(get("tag_text_analysis", "Value")(4), 1);
    EXPECT_EQ(enable("push_far_field"), "on");
    EXPECT_EQ(g::get(control("Menu_nearfield"), "Enable").str(), "on");
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The frame dialog stands over the far-field window whose item opened it,
// wherever the user moved that window, not over the main window.
TEST_F(AnalysisWindows, TheFrameDialogOpensCentredOnTheWindowThatOpenedIt) {
    press("push_far_field");
    const Handle far = gui::openWindow("analysis_far");
    ASSERT_NE(far, 0);
    const Value at = g::positionIn(far, "pixels");
    g::setPositionIn(far, "pixels", Value::row({37, 55, at(3), at(4)}));
    ASSERT_TRUE(g::events::press(gui::findInFigure(far, "set_analysis_axis")));
    const Handle d = gui::openWindow("axisanalysis");
    ASSERT_NE(d, 0);
    const Value p = g::positionIn(d, "pixels");
    EXPECT_DOUBLE_EQ(p(1) + p(3) / 2, 37 + at(3) / 2);
    EXPECT_DOUBLE_EQ(p(2) + p(4) / 2, 55 + at(4) / 2);
    const Value size = g::get(d, "Position");
    EXPECT_EQ(size(3), 860) << "as its layout has it";
}

TEST_F(AnalysisWindows, TheNearFieldMenuOpensTheNearWindowOnTheApertureBox) {
    choose("popupmenu_selectnearfield", 5); // XY plane
    g::events::press(control("Menu_nearfield"));
    const Handle w = gui::openWindow("analysis_near");
    ASSERT_NE(w, 0);
    EXPECT_EQ(g::get(gui::findInFigure(w, "nearu1"), "String").str(), "-1");
    EXPECT_EQ(g::get(gui::findInFigure(w, "nearv2"), "String").str(), "0.5");
    EXPECT_EQ(g::get(gui::findInFigure(w, "farcuts"), "Visible").str(), "off");
    // The menus cannot open a second analysis window meanwhile.
    EXPECT_FALSE(g::events::press(control("Menu_farfield")));

    g::events::press(gui::findInFigure(w, "nearok"));
    EXPECT_EQ(gui::openWindow("analysis_near"), 0);
    EXPECT_EQ(kinds, std::vector<double>{4});
    EXPECT_EQ(get("tag_plot", "Value").scalar(), 10);
    EXPECT_EQ(get("tag_text_analysis", "UserData").cell(4, 2), get("pushanalysis", "UserData"));
    EXPECT_EQ(enable("push_near_field"), "on");
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(AnalysisWindows, ClosingTheWindowGivesTheWorkflowBackWithTheProjectUnchanged) {
    choose("popupmenu_select_farfield", 2);
    press("push_far_field");
    const Value record = get("pushanalysis", "UserData");
    g::events::closeBox(gui::openWindow("analysis_far"));
    EXPECT_EQ(gui::openWindow("analysis_far"), 0);
    EXPECT_EQ(get("pushanalysis", "UserData"), record);
    EXPECT_EQ(enable("push_far_field"), "on");
    EXPECT_EQ(g::get(control("Menu_farfield"), "Enable").str(), "on");
    EXPECT_TRUE(kinds.empty());
}

// The real field drivers and graphics window on a small two-surface antenna
// with a two-element cos-q array, every cut kind from the main window's
// popups.
class EveryCutKind : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        analysis::registerAnalysisFunctions();
        graphics::registerGraphicsFunctions();
        // The graphics window itself, noting the display kind it opens on.
        const platform::Body graphicsWindow = platform::functions().find("plot_all")->body;
        platform::functions().add({"plot_all", platform::kVarargs, platform::kVarargs,
                                   [this, graphicsWindow](int n, const Args& a) {
                                       if (a.empty()) plotted.push_back(get("tag_plot", "Value").scalar());
                                       return graphicsWindow(n, a);
                                   }});
        startProject();
        defineGeometry(1, 2, {4, 4});
        defineFeed(4, true);
        set("surfacedata", "UserData", antenna.surfacedata);
        set("feeddata", "UserData", antenna.feeddata);
        set("pushanalysis", "UserData", antenna.analysis);
        app::enable_all(); // as the feed window's OK leaves it
    }
    // A phi-constant far cut asked for from the main window and computed.
    void computePhiCut() {
        choose("popupmenu_select_farfield", 2);
        press("push_far_field");
        const Handle w = gui::openWindow("analysis_far");
        ASSERT_NE(w, 0);
        g::events::press(gui::findInFigure(w, "farok"));
    }

    solver_test::Antenna antenna{2, 2};
    std::vector<double> plotted;
};

TEST_F(EveryCutKind, EachFarAndNearCutKindIsComputedFromTheMainWindow) {
    std::vector<double> expected;
    for (double kind = 1; kind <= 4; ++kind) {
        choose("popupmenu_select_farfield", kind + 1);
        press("push_far_field");
        const Handle w = gui::openWindow("analysis_far");
        ASSERT_NE(w, 0) << "far cut kind " << kind;
        g::events::press(gui::findInFigure(w, "checkspillover"));
        g::events::press(gui::findInFigure(w, "farok"));
        expected.push_back(kind + 2);
        EXPECT_EQ(analysis::element(get("pushanalysis", "UserData"), 3), Value::row({1, kind}));
    }
    for (double kind = 1; kind <= 6; ++kind) {
        choose("popupmenu_selectnearfield", kind + 1);
        press("push_near_field");
        const Handle w = gui::openWindow("analysis_near");
        ASSERT_NE(w, 0) << "near cut kind " << kind;
        g::events::press(gui::findInFigure(w, "nearok"));
        expected.push_back(kind + 6);
        EXPECT_EQ(analysis::element(get("pushanalysis", "UserData"), 3), Value::row({2, kind}));
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(plotted, expected);
    EXPECT_NE(gui::openWindow("plot_all"), 0);
    const Value kept = get("tag_text_analysis", "UserData");
    EXPECT_EQ(kept.dims(), (platform::Dims{6, 2}));
    for (std::size_t k = 1; k <= 4; ++k) EXPECT_FALSE(kept.cell(k, 1).isEmpty());
    for (std::size_t k = 1; k <= 6; ++k) EXPECT_FALSE(kept.cell(k, 2).isEmpty());
    EXPECT_EQ(enable("push_far_field"), "on");
}

// The graphics window hands the computed result to the lobe-analysis
// window, whose excitation rows then re-weight the drivers' own record.
TEST_F(EveryCutKind, TheGraphicsWindowHandsTheResultToTheLobeWindow) {
    lobe_analysis::registerLobeAnalysisFunctions();
    ASSERT_NO_FATAL_FAILURE(computePhiCut());
    const Handle graphicsWindow = gui::openWindow("plot_all");
    ASSERT_NE(graphicsWindow, 0);
    const Value result = get("pushanalysis", "UserData");
    // This project's summary flags do not reach the summary step's count, so
    // the button is switched on as that step does.
    g::set(gui::findInFigure(graphicsWindow, "push_lobe_analysis1"), "Enable", Value("on"));
    ASSERT_TRUE(g::events::press(gui::findInFigure(graphicsWindow, "push_lobe_analysis1")));
    EXPECT_EQ(gui::openWindow("plot_all"), 0);
    const Handle lobe = gui::openWindow("lobe_analysis");
    ASSERT_NE(lobe, 0);
    EXPECT_EQ(g::get(gui::findInFigure(lobe, "text_lobe_analysis"), "String").str(), "Far Field: Phi constant cuts");
    EXPECT_EQ(g::get(gui::findInFigure(lobe, "text_nsources"), "String").str(), "2");
    EXPECT_EQ(get("pushanalysis", "UserData"), result);
    ASSERT_TRUE(g::events::type(gui::findInFigure(lobe, "re_2"), "0"));
    EXPECT_EQ(analysis::element(get("pushanalysis", "UserData"), 7), Value::row({1, 0}));
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A field file written by Save E-field loads back into the lobe window
// opened from the main window's Results menu with no record chosen: its
// curves are the file's level columns, drawn over the typed range.
TEST_F(EveryCutKind, AFieldFileSavedByTheMainWindowLoadsInTheLobeWindow) {
    lobe_analysis::registerLobeAnalysisFunctions();
    ASSERT_NO_FATAL_FAILURE(computePhiCut());
    const Value table = analysis::element(get("pushanalysis", "UserData"), 5);
    ASSERT_GT(table.rows(), 2u);
    if (const Handle graphicsWindow = gui::openWindow("plot_all")) g::close(graphicsWindow);

    const auto dir = std::filesystem::temp_directory_path() / ("tovra_lobe_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "efield1.txt";
    g::set(control("pushsaveEfield"), "Enable", Value("on"));
    ASSERT_TRUE(g::events::press(control("pushsaveEfield")));
    const Handle saver = gui::openWindow("save_efield");
    ASSERT_NE(saver, 0);
    // Typed without extension: the text filter's is added.
    frontend->answerFile(dir / "efield1");
    ASSERT_TRUE(g::events::press(gui::findInFigure(saver, "b_save_electric_field")));
    ASSERT_TRUE(std::filesystem::exists(file));
    g::events::press(gui::findInFigure(saver, "b_save_electric_ok"));

    // The heading, not a record: nothing to prepare, the load stays in view.
    choose("get_analysis", 1);
    ASSERT_TRUE(g::events::press(control("Menu_postprocessing")));
    const Handle lobe = gui::openWindow("lobe_analysis");
    ASSERT_NE(lobe, 0);
    for (const char* tag : {"p_load_file", "e_load_file", "e_l_anle_min", "e_l_anle_max", "lobe_c"})
        EXPECT_EQ(g::get(gui::findInFigure(lobe, tag), "Visible").str(), "on") << tag;
    ASSERT_TRUE(g::events::type(gui::findInFigure(lobe, "e_l_anle_min"), "-10"));
    ASSERT_TRUE(g::events::type(gui::findInFigure(lobe, "e_l_anle_max"), "10"));
    // A file it refuses first: one error box naming the reason, and no
    // file-error window, which only the feed pattern and surface windows
    // open (its text would speak of another window's format).
    const auto cut = dir / "cut.txt";
    std::ofstream(cut) << "Efar=\n1 2 3 4\n";
    frontend->answerFile(cut);
    ASSERT_TRUE(g::events::press(gui::findInFigure(lobe, "p_load_file")));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("ends without"), std::string::npos) << errors()[0];
    EXPECT_EQ(g::findobj("Tag", Value("error_file")).numel(), 0u) << "no file-error window";
    EXPECT_EQ(g::get(gui::findInFigure(lobe, "p_load_file"), "Enable").str(), "on");
    frontend->shown.clear();
    frontend->answerFile(file);
    ASSERT_TRUE(g::events::press(gui::findInFigure(lobe, "p_load_file")));
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(g::get(gui::findInFigure(lobe, "e_load_file"), "String").str(), "efield1.txt");
    EXPECT_EQ(g::get(gui::findInFigure(lobe, "p_load_file"), "Enable").str(), "off");

    // The drawn curves: the file's co- and cross-polar levels, to the
    // precision the file holds, from -10 to 10.
    const Value curves = g::get(gui::findInFigure(lobe, "a_lobe"), "UserData");
    ASSERT_TRUE(curves.isCell());
    const std::size_t n = table.rows();
    std::vector<Handle> lines;
    for (Handle ax : g::allchild(lobe))
        if (g::type(ax) == "axes")
            for (Handle k : g::allchild(ax))
                if (g::type(k) == "line" && g::get(k, "YData").numel() == n) lines.push_back(k);
    ASSERT_GE(lines.size(), 2u) << "both curves drawn";
    for (std::size_t c : {1u, 3u}) {
        const Value curve = curves.cell(c == 1 ? 1 : 2);
        ASSERT_EQ(curve.numel(), n);
        bool drawn = false;
        for (Handle l : lines) {
            const Value y = g::get(l, "YData");
            bool same = true;
            for (std::size_t i = 1; i <= n; ++i)
                same = same && std::abs(y(i) - table(i, c)) <= 1e-4 * std::max(1.0, std::abs(table(i, c)));
            drawn = drawn || same;
            if (same) {
                const Value x = g::get(l, "XData");
                EXPECT_DOUBLE_EQ(x(1), -10);
                EXPECT_DOUBLE_EQ(x(n), 10);
            }
        }
        EXPECT_TRUE(drawn) << "column " << c;
        for (std::size_t i = 1; i <= n; ++i)
            EXPECT_NEAR(curve(i), table(i, c), 1e-4 * std::max(1.0, std::abs(table(i, c)))) << c << " " << i;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace apptest
