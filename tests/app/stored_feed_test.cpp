// The stored feed across commits of the geometry, on the user's road:
// design, set the feed, commit a change of the geometry, close the feed
// window that reopens, edit the stored feed and OK it again.
//
// A change of the project's length unit, with every length typed again in
// the new unit, describes the same antenna: the feed stored before it must
// give the same gain after it, whichever kind it is. A tolerance step moves
// the feed away from the blocking ellipse it had: the ellipse goes.
#include "main_window_fixture.hpp"

#include "app/register_all.hpp"

#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"
#include "platform/text.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apptest {
namespace {

class StoredFeed : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        app::registerAll();
        previous_ = platform::setProgress(&progress_);
        startProject();
    }
    void TearDown() override {
        platform::setProgress(previous_);
        MainWindowTest::TearDown();
    }

    static Handle window(const char* tag) { return gui::openWindow(tag); }
    static Handle in(const char* win, const char* tag) { return gui::findInFigure(window(win), tag); }
    static void pressIn(const char* win, const char* tag) { g::events::press(in(win, tag)); }
    static void typeIn(const char* win, const char* tag, const std::string& s) { g::events::type(in(win, tag), s); }
    static void chooseIn(const char* win, const char* tag, double v) { g::events::choose(in(win, tag), v); }
    static std::string textIn(const char* win, const char* tag) { return g::get(in(win, tag), "String").str(); }

    void expectNoErrors() const {
        const auto e = errors();
        EXPECT_TRUE(e.empty()) << e.front();
    }

    // A single paraboloid (2) or a Cassegrain (3) with the window's presets,
    // in metres.
    void design(double kind) {
        press("radiobutton_newgeometry");
        choose("popreflector", kind);
        ASSERT_NE(window("parabolic"), 0);
        pressIn("parabolic", "pushokparabolic");
        ASSERT_EQ(window("parabolic"), 0);
        expectNoErrors();
    }

    // The stored geometry again, every length typed in millimetres.
    void intoMillimetres(const std::vector<std::pair<const char*, const char*>>& lengths) {
        press("edit_surface");
        ASSERT_NE(window("parabolic"), 0);
        chooseIn("parabolic", "popunits", 1);
        for (const auto& [tag, typed] : lengths) typeIn("parabolic", tag, typed);
        pressIn("parabolic", "pushokparabolic");
        ASSERT_EQ(window("parabolic"), 0);
        expectNoErrors();
    }

    void chooseFeed(double kind) {
        press("radiobutton_setfeed");
        choose("popupmenu_choosefeed", kind);
    }

    // The maximum gain the graphics window shows for the phi = 0 cut.
    double phiCutGain() {
        choose("popupmenu_select_farfield", 2);
        press("push_far_field");
        EXPECT_NE(window("analysis_far"), 0);
        typeIn("analysis_far", "faru2", "0");
        typeIn("analysis_far", "farv1", "-5");
        typeIn("analysis_far", "farv2", "5");
        typeIn("analysis_far", "farnv", "21");
        pressIn("analysis_far", "farok");
        expectNoErrors();
        EXPECT_NE(window("plot_all"), 0);
        const std::string s = textIn("plot_all", "t_maxgain");
        const std::string head = "Maximun Gain:", tail = " dbi";
        EXPECT_EQ(s.rfind(head, 0), 0u) << s;
        const double gain = platform::str2double(s.substr(head.size(), s.size() - head.size() - tail.size()));
        g::close(window("plot_all"));
        return gain;
    }

    // A single paraboloid in metres with a feed of a kind (an entry of the
    // main window's list) that `define` sets and commits in its window `win`;
    // then the geometry in millimetres, the feed window it reopens closed,
    // and the stored feed edited: `edited` checks and commits it. The same
    // cut gives the same gain before and after.
    template <class Define, class Edited>
    void acrossAUnitChange(double kind, const char* win, Define define, Edited edited) {
        design(2);
        chooseFeed(kind);
        ASSERT_NE(window(win), 0);
        define();
        ASSERT_EQ(window(win), 0) << "OK closes the feed window";
        expectNoErrors();
        const double before = phiCutGain();

        intoMillimetres({{"focal", "1000"}, {"sizex", "1000"}, {"sizey", "1000"}});
        ASSERT_NE(window(win), 0) << "the feed window reopens for the new currents";
        g::close(window(win));
        ASSERT_EQ(window(win), 0);
        press("edit_feed");
        ASSERT_NE(window(win), 0);
        expectNoErrors();
        edited();
        ASSERT_EQ(window(win), 0);
        expectNoErrors();
        EXPECT_NEAR(phiCutGain(), before, 2e-4);
    }

    gui::WaitbarProgress progress_;
    platform::ProgressReporter* previous_ = nullptr;
};

TEST_F(StoredFeed, TheStoredApertureFeedKeepsItsFrequencyAndItsGain) {
    std::string sizeInMetres;
    acrossAUnitChange(
        5, "aperture",
        [&] {
            sizeInMetres = textIn("aperture", "ap_soff");
            pressIn("aperture", "ap_ok");
        },
        [&] {
            // c / 10 GHz = 0.03 m = 30 mm.
            EXPECT_EQ(textIn("aperture", "ap_freq"), "10");
            EXPECT_EQ(textIn("aperture", "ap_wavelength"), "30");
            EXPECT_NEAR(platform::str2double(textIn("aperture", "ap_soff")),
                        1000 * platform::str2double(sizeInMetres), 1e-9);
            pressIn("aperture", "ap_ok");
        });
}

TEST_F(StoredFeed, TheStoredCosqFeedKeepsItsGain) {
    acrossAUnitChange(
        2, "array", [] { pressIn("array", "array_ok"); },
        [] {
            EXPECT_EQ(textIn("array", "array_wavelength"), "30");
            EXPECT_EQ(textIn("array", "array_freq"), "10");
            pressIn("array", "array_ok");
        });
}

TEST_F(StoredFeed, TheStoredArrayKeepsItsElementsAndItsGain) {
    acrossAUnitChange(
        4, "array",
        [] {
            pressIn("array", "array_addnew");
            typeIn("array", "array_feedx", "0.02");
            pressIn("array", "array_ok");
        },
        [] {
            typeIn("array", "array_nelements", "2");
            EXPECT_EQ(textIn("array", "array_feedx"), "20") << "0.02 m is 20 mm";
            pressIn("array", "array_ok");
        });
}

TEST_F(StoredFeed, AFileDefinedFeedGivesTheSameGain) {
    // The file-defined window starts afresh each time, at 10 GHz.
    auto fromFile = [this] {
        frontend->answerFile(std::filesystem::path(TOVRA_FIXTURES_DIR) / "feed_pattern_cos6.txt");
        pressIn("feedfile", "b_openfeedfile");
        pressIn("feedfile", "e_feedcomputegain");
        pressIn("feedfile", "b_feedok");
    };
    acrossAUnitChange(3, "feedfile", fromFile, [&] {
        EXPECT_EQ(textIn("feedfile", "e_feedwavelength"), "30");
        fromFile();
    });
}

TEST_F(StoredFeed, ATolerancePushOfTheFeedDropsItsBlockingElement) {
    design(3);
    chooseFeed(2);
    ASSERT_NE(window("array"), 0);
    frontend->answerWait(gui::ScriptedFrontend::press("hb_ok"));
    pressIn("array", "c_subreflectorblockage");
    ASSERT_EQ(g::get(in("array", "c_subreflectorblockage"), "Value"), Value(1.0));
    pressIn("array", "array_ok");
    expectNoErrors();
    ASSERT_EQ(get("feeddata", "UserData").cell(11).cell(20).cell(1), Value(1.0));
    ASSERT_EQ(get("text_feed_g", "UserData").cell(4), Value("Yes"));

    press("Tag_tolerances");
    ASSERT_NE(window("tolerance"), 0);
    typeIn("tolerance", "tolerancestep", "0.05");
    const Handle plusX = buttonIn(window("tolerance"), "+x", "dfeed_Callback");
    ASSERT_NE(plusX, 0);
    g::events::press(plusX);
    pressIn("tolerance", "pushbutton_OK");
    expectNoErrors();
    ASSERT_NE(window("array"), 0) << "the feed window reopens for the new currents";
    pressIn("array", "pushbutton_cancel_array");

    const Value elements = get("feeddata", "UserData").cell(11);
    EXPECT_NEAR(elements.cell(11)(1), 0.05, 1e-12) << "the feed moved";
    EXPECT_EQ(elements.cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(get("text_feed_g", "UserData").cell(4), Value("No"));
    press("edit_feed");
    ASSERT_NE(window("array"), 0);
    EXPECT_EQ(g::get(in("array", "c_subreflectorblockage"), "Value"), Value(0.0));
}

} // namespace
} // namespace apptest
