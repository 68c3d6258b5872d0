// Dishes far too small or too large for double precision, entered where a
// user enters them: the geometry window refuses such a length with a
// message naming the field and its range, and what the feed windows' OK
// computes on a surface it cannot represent (a file-defined one keeps any
// finite coordinates) is refused with its reason. Either way every number the
// project holds stays finite, so a saved project reads back as it was held.
#include "window_walk.hpp"

#include "app/project_file.hpp"
#include "app/project_io.hpp"
#include "app/register_all.hpp"

#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"
#include "platform/text.hpp"

#include "dish_files.hpp"
#include "tovra_paths.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace apptest {
namespace {

// Where a value first holds a number that is not finite ("" when nowhere),
// down through cells and structs.
std::string firstNonFinite(const Value& v, const std::string& at) {
    if (v.isCell()) {
        for (std::size_t i = 1; i <= v.numel(); ++i) {
            const std::string d = firstNonFinite(v.cell(i), at + "{" + std::to_string(i) + "}");
            if (!d.empty()) return d;
        }
        return {};
    }
    if (v.isStruct()) {
        for (const std::string& f : v.fieldNames()) {
            const std::string d = firstNonFinite(v.field(f), at + "." + f);
            if (!d.empty()) return d;
        }
        return {};
    }
    if (!v.isDouble()) return {};
    const std::vector<double>& re = v.real();
    const std::vector<double>& im = v.imag();
    for (std::size_t i = 0; i < re.size(); ++i)
        if (!std::isfinite(re[i]) || (!im.empty() && !std::isfinite(im[i])))
            return at + "(" + std::to_string(i + 1) + ") of a " + std::to_string(v.rows()) + " x " +
                   std::to_string(v.cols()) + " array is " + platform::num2str(re[i]);
    return {};
}

// As typed, and as numbers.
struct Size {
    const char* text;
    double value;
};
constexpr Size kExtremeSizes[] = {{"1e-300", 1e-300}, {"1e-30", 1e-30}, {"1e30", 1e30}, {"1e300", 1e300}};

// The geometry kinds of the main window's popup with a designed dish.
struct Design {
    double kind;
    const char* name;
};
constexpr Design kDesigns[] = {{2, "single offset paraboloid"}, {3, "Cassegrain"}, {4, "Gregorian"}};

// The feed kinds of the main window's feed popup.
struct FeedKind {
    double kind;
    const char* name;
};
constexpr FeedKind kFeeds[] = {{2, "cos-q feed"}, {3, "feed pattern file"}, {4, "cos-q array"}, {5, "aperture feed"}};

class ExtremeSizes : public WindowWalk {
protected:
    ExtremeSizes() : WindowWalk("tovra_extreme") {}

    // Every number of project_data is finite.
    static void expectAllFinite(const std::string& when) {
        EXPECT_EQ(firstNonFinite(app::gatherProject(), "project_data"), "") << when;
    }

    // A new designed geometry of a kind, on the coarsest mesh the window
    // offers (2 rings, 24 triangles a surface).
    void openDesign(double kind) {
        press("radiobutton_newgeometry");
        choose("popreflector", kind);
        ASSERT_NE(window("parabolic"), 0);
        chooseIn("parabolic", "nrings", 1);
        if (kind != 2) chooseIn("parabolic", "nringssub", 1);
    }

    // Each feed kind's OK on the geometry held: a refusal says why and
    // stores nothing; what is stored is finite either way.
    void everyFeedKind(const std::string& where) {
        for (const FeedKind& f : kFeeds) {
            SCOPED_TRACE(where + ", " + f.name);
            const Value held = app::gatherProject();
            const std::size_t shown = errorDialogs();
            if (!feedOk(f.kind)) {
                EXPECT_GT(errorDialogs(), shown) << "a refusal says why";
                EXPECT_EQ(app::gatherProject(), held) << "a refused OK stores nothing";
                leaveFeedWindow();
            }
            expectAllFinite("after the feed's OK");
        }
    }

    // A new feed of a kind with the window's presets, and its OK: true when
    // the OK closed the window.
    bool feedOk(double kind) {
        // The new-feed button is a toggle, left set by a feed window that
        // refused to open.
        if (value("radiobutton_setfeed") != 1) press("radiobutton_setfeed");
        choose("popupmenu_choosefeed", kind);
        // A window may refuse the surface as it opens, saying why.
        if (!window(kind == 3 ? "feedfile" : kind == 5 ? "aperture" : "array")) return false;
        if (kind == 2 || kind == 4) {
            if (kind == 4) {
                pressIn("array", "array_addnew");
                typeIn("array", "array_feedx", "0.02");
            }
            pressIn("array", "array_ok");
            return window("array") == 0;
        }
        if (kind == 3) {
            frontend->answerFile(std::filesystem::path(TOVRA_FIXTURES_DIR) / "feed_pattern_cos6.txt");
            pressIn("feedfile", "b_openfeedfile");
            pressIn("feedfile", "e_feedcomputegain");
            pressIn("feedfile", "b_feedok");
            return window("feedfile") == 0;
        }
        pressIn("aperture", "ap_ok");
        return window("aperture") == 0;
    }

    // The feed window left without storing anything.
    void leaveFeedWindow() {
        for (const char* w : {"array", "feedfile", "aperture"})
            if (const Handle f = window(w)) g::close(f);
    }

    // The file-defined dish of dish_files.hpp with every coordinate times
    // `scale`, its feed at the focus: true when the window's OK stored it.
    bool fileDish(double scale) {
        writeDish(dir_, false, scale);
        press("radiobutton_newgeometry");
        choose("popreflector", 5);
        EXPECT_NE(window("open_surface"), 0);
        frontend->answerFile(dir_ / "dish_nodes.txt");
        frontend->answerFile(dir_ / "dish_triangles.txt");
        pressIn("open_surface", "b_openode_1");
        pressIn("open_surface", "b_opentriangle_1");
        typeIn("open_surface", "e_openfeedz", platform::shortestText(2 * scale));
        if (window("open_surface")) pressIn("open_surface", "b_ok_open");
        if (const Handle f = window("open_surface")) {
            g::close(f);
            return false;
        }
        leaveFeedWindow();
        return true;
    }

};

// The walk that found the fault: a Gregorian whose x size is 1e-300, then
// the sampled cos^6 pattern of the fixtures. The window took the size as a
// positive number and the feed's OK stored -NaN in the field that the main
// reflector sends back onto the subreflector, without a word.
TEST_F(ExtremeSizes, AGregorianOf1e300IsRefusedAtItsSizeAndTheFeedStoresOnlyFiniteNumbers) {
    press("radiobutton_newgeometry");
    choose("popreflector", 4);
    ASSERT_NE(window("parabolic"), 0);
    const std::string shown = textIn("parabolic", "sizex");
    typeIn("parabolic", "sizex", "1e-300");
    ASSERT_EQ(errorDialogs(), 1u) << "the size is refused";
    EXPECT_NE(lastError().find("Aperture size along x"), std::string::npos) << lastError();
    EXPECT_EQ(textIn("parabolic", "sizex"), shown) << "the field shows the size in force";
    pressIn("parabolic", "pushokparabolic");
    ASSERT_EQ(window("parabolic"), 0);
    ASSERT_TRUE(feedOk(3));
    EXPECT_EQ(errorDialogs(), 1u);
    expectAllFinite("after the feed's OK");
    // The project saved reads back as the program holds it.
    const std::filesystem::path file = dir_ / "walk.mat";
    app::save_projectm(file.string());
    EXPECT_TRUE(app::readProjectFile(file) == app::gatherProject());
}

// Each length of each design at each extreme size: refused with a message
// naming the field and the range, the field back at the value in force and
// the design unchanged. A tiny offset is a dish like any other and is kept.
TEST_F(ExtremeSizes, EveryLengthOfEveryDesignOutsideItsRangeIsRefusedNamingTheFieldAndTheRange) {
    struct Field {
        const char* tag;
        const char* label;
        bool dualOnly;
        bool tinyAccepted;
    };
    const Field fields[] = {{"focal", "Focal length", false, false},
                            {"offset", "Offset height", false, true},
                            {"sizex", "Aperture size along x", false, false},
                            {"sizey", "Aperture size along y", false, false},
                            {"interfocal", "Interfocal distance", true, false}};
    for (const Design& d : kDesigns) {
        openDesign(d.kind);
        for (const Field& f : fields) {
            if (f.dualOnly && d.kind == 2) continue;
            for (const Size& size : kExtremeSizes)
                for (double sign : {1.0, -1.0}) {
                    // A negative length is replaced, as the window always did;
                    // only the offset takes a sign.
                    if (sign < 0 && std::string(f.tag) != "offset") continue;
                    std::string typed = size.text;
                    if (sign < 0) typed.insert(0, 1, '-');
                    SCOPED_TRACE(std::string(d.name) + ", " + f.tag + " = " + typed);
                    const std::string shown = textIn("parabolic", f.tag);
                    const Value record = g::get(in("parabolic", "parabolic_surfacedata"), "UserData");
                    const std::size_t before = errorDialogs();
                    typeIn("parabolic", f.tag, typed);
                    if (f.tinyAccepted && size.value < 1) {
                        EXPECT_EQ(errorDialogs(), before) << lastError();
                        EXPECT_EQ(platform::str2double(textIn("parabolic", f.tag)), sign * size.value);
                        typeIn("parabolic", f.tag, shown);
                        continue;
                    }
                    ASSERT_EQ(errorDialogs(), before + 1) << "refused";
                    const std::string m = lastError();
                    EXPECT_NE(m.find(f.label), std::string::npos) << m;
                    EXPECT_NE(m.find(f.tinyAccepted ? "from -1e+06 to 1e+06" : "from 1e-06 to 1e+06"), std::string::npos)
                        << m;
                    EXPECT_EQ(textIn("parabolic", f.tag), shown);
                    EXPECT_EQ(g::get(in("parabolic", "parabolic_surfacedata"), "UserData"), record)
                        << "the design is as it was";
                }
        }
        pressIn("parabolic", "close_parabolic");
        ASSERT_EQ(window("parabolic"), 0);
    }
}

// The ends of the range stay designable and computable: each design's
// presets (f = dx = dy = 1, fs = 0.9) scaled by fours until the smallest
// length is 1e-6 or the largest 1e6, the lengths the design derives (the
// chords, the subreflector's sizes) counted with the typed ones, are
// committed, and the feed's OK either stores finite numbers or refuses with
// its reason.
TEST_F(ExtremeSizes, DesignsAtTheEndsOfTheRangeAreCommittedAndTheirCurrentsFiniteOrRefused) {
    struct Step {
        std::string main; // focal length and both sizes
        std::string interfocal;
    };
    // Quartering (or quadrupling) the lengths, the interfocal distance first
    // on the way down and last on the way up, keeps every step a design: it
    // stays between 0.225 f and 0.9 f, where the Cassegrain's hyperboloid
    // meets every ray. The design scales with its lengths, so the scale that
    // takes the preset's smallest (largest) length to the end is known
    // before the walk; a ten-thousandth inside the end keeps the derived
    // lengths, which round as they are computed, inside it too.
    auto steps = [](bool smaller, double last) {
        std::vector<Step> out;
        for (double s = 1;;) {
            s = smaller ? std::max(s * 0.25, last) : std::min(s / 0.25, last);
            out.push_back({platform::shortestText(s), platform::shortestText(0.9 * s)});
            if (s == last) return out;
        }
    };
    auto presetLengths = [this](double kind) {
        std::vector<const char*> tags = {"focal", "sizex", "sizey", "sizedish"};
        if (kind != 2) tags.insert(tags.end(), {"interfocal", "sizexsub", "sizeysub", "sizedishsub"});
        std::vector<double> out;
        for (const char* tag : tags) out.push_back(platform::str2double(textIn("parabolic", tag)));
        return out;
    };
    for (const Design& d : kDesigns)
        for (const bool smaller : {true, false}) {
            openDesign(d.kind);
            const std::vector<double> preset = presetLengths(d.kind);
            const double last = smaller ? 1.0001e-6 / *std::min_element(preset.begin(), preset.end())
                                        : 0.9999e6 / *std::max_element(preset.begin(), preset.end());
            const std::vector<Step> walk = steps(smaller, last);
            SCOPED_TRACE(std::string(d.name) + " at " + walk.back().main);
            const std::size_t before = errorDialogs();
            for (const Step& step : walk) {
                if (d.kind != 2 && smaller) typeIn("parabolic", "interfocal", step.interfocal);
                for (const char* tag : {"focal", "sizex", "sizey"}) typeIn("parabolic", tag, step.main);
                if (d.kind != 2 && !smaller) typeIn("parabolic", "interfocal", step.interfocal);
            }
            const std::vector<double> shown = presetLengths(d.kind);
            EXPECT_NEAR(smaller ? *std::min_element(shown.begin(), shown.end()) / 1e-6
                                : *std::max_element(shown.begin(), shown.end()) / 1e6,
                        1, 2e-4)
                << "the walk ends at the end of the range";
            const double s = platform::str2double(walk.back().main);
            EXPECT_EQ(errorDialogs(), before) << lastError();
            EXPECT_NEAR(platform::str2double(textIn("parabolic", "sizex")) / s, 1, 1e-4) << "shown to 5 digits";
            pressIn("parabolic", "pushokparabolic");
            if (const Handle f = window("parabolic")) {
                ADD_FAILURE() << "not committed: " << lastError();
                g::close(f);
                continue;
            }
            leaveFeedWindow();
            expectAllFinite("after the geometry's OK");
            const Value held = app::gatherProject();
            const std::size_t shownBefore = errorDialogs();
            if (!feedOk(3)) {
                EXPECT_GT(errorDialogs(), shownBefore) << "a refusal says why";
                EXPECT_EQ(app::gatherProject(), held) << "a refused OK stores nothing";
                leaveFeedWindow();
            }
            expectAllFinite("after the feed's OK");
        }
}

// Every design at every extreme size typed into its lengths, committed, then
// every feed kind's OK: every number held is finite, and every length the
// window did not take was refused with a message. One test a design.
class ExtremeSizesOfADesign : public ExtremeSizes, public ::testing::WithParamInterface<Design> {};

TEST_P(ExtremeSizesOfADesign, ThroughEveryFeedKindHoldOnlyFiniteNumbers) {
    const Design& d = GetParam();
    for (const Size& size : kExtremeSizes) {
        openDesign(d.kind);
        const std::size_t before = errorDialogs();
        std::size_t refused = 0;
        std::vector<const char*> lengths = {"focal", "sizex", "sizey"};
        if (d.kind != 2) lengths.push_back("interfocal");
        for (const char* tag : lengths) {
            const std::string shown = textIn("parabolic", tag);
            typeIn("parabolic", tag, size.text);
            if (textIn("parabolic", tag) == shown) ++refused;
        }
        EXPECT_EQ(errorDialogs() - before, refused) << d.name << " at " << size.text << ": each refusal says why";
        pressIn("parabolic", "pushokparabolic");
        ASSERT_EQ(window("parabolic"), 0) << d.name << " at " << size.text << ": " << lastError();
        // The new geometry brings back the window of the feed whose
        // currents it cleared.
        leaveFeedWindow();
        everyFeedKind(std::string(d.name) + " at " + size.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, ExtremeSizesOfADesign, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design>& i) {
                             return std::string(i.param.kind == 2 ? "Single" : i.param.kind == 3 ? "Cassegrain"
                                                                                                  : "Gregorian");
                         });

// A file-defined surface keeps any finite coordinates, so the feed's OK is
// the step that meets a dish it cannot compute: it says why and stores
// nothing, or it stores finite numbers.
TEST_F(ExtremeSizes, AFileDefinedDishOfExtremeCoordinatesThroughEveryFeedKindIsRefusedOrFinite) {
    for (const Size& size : kExtremeSizes) {
        const double scale = size.value;
        const std::size_t beforeDish = errorDialogs();
        const Value beforeGeometry = app::gatherProject();
        if (!fileDish(scale)) {
            EXPECT_GT(errorDialogs(), beforeDish) << "scale " << size.text << ": a refusal says why";
            EXPECT_EQ(app::gatherProject(), beforeGeometry) << "scale " << size.text << ": nothing stored";
            expectAllFinite("after the surface window");
            continue;
        }
        expectAllFinite(std::string("after the surface window, scale ") + size.text);
        everyFeedKind(std::string("scale ") + size.text);
    }
}

} // namespace
} // namespace apptest
