// The file-defined feed window driven as a user would: pick a pattern file,
// compute its gain, OK. The pattern files are written by the project's own
// writer from known patterns.
#include "array_fixture.hpp"
#include "../support/sparse_file.hpp"

#include "feed/feedfile_window.hpp"
#include "feed/sampled_feed.hpp"
#include "solver/set_farfield_array.hpp"

#include "platform/eigen.hpp"

#include <fstream>
#include <numbers>
#include <unistd.h>

namespace arraytest {
namespace {

constexpr double kPi = std::numbers::pi;

// The rows of a cos-q element of exponents (qx, qy), linear along x_f, in
// its own frame: Ludwig's third components, cuts every 5 degrees, theta
// every 2 degrees over the front hemisphere.
Eigen::MatrixXd cosqRows(double qx, double qy) {
    const int nph = 72, nth = 46;
    const feed::CosqElement e{Eigen::Matrix3d::Identity(), qx, qy, 1};
    Eigen::MatrixXd rows(nph * nth, 6);
    for (int k = 0; k < nph; ++k)
        for (int i = 0; i < nth; ++i) {
            const double ph = 5.0 * k * kPi / 180, th = 2.0 * i * kPi / 180;
            const Eigen::Vector3d u(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th));
            const Eigen::Vector3cd E = feed::cosq_field(e, u);
            const Eigen::Vector3d uth(std::cos(th) * std::cos(ph), std::cos(th) * std::sin(ph), -std::sin(th));
            const Eigen::Vector3d uph(-std::sin(ph), std::cos(ph), 0);
            const feed::cdouble Eth = E(0) * uth(0) + E(1) * uth(1) + E(2) * uth(2);
            const feed::cdouble Eph = E(0) * uph(0) + E(1) * uph(1);
            const feed::cdouble co = std::cos(ph) * Eth - std::sin(ph) * Eph;
            const feed::cdouble cross = std::sin(ph) * Eth + std::cos(ph) * Eph;
            rows.row(k * nth + i) << 5.0 * k, 2.0 * i, 20 * std::log10(std::max(std::abs(co), 1e-15)), std::arg(co),
                20 * std::log10(std::max(std::abs(cross), 1e-15)), std::arg(cross);
        }
    return rows;
}

class FeedfileWindow : public ArrayWindow {
protected:
    void SetUp() override {
        ArrayWindow::SetUp();
        dir = std::filesystem::temp_directory_path() / ("feedfile_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        platform::functions().add({"error_file", platform::kVarargs, platform::kVarargs, [this](int, const Args&) {
                                       calls.push_back("error_file");
                                       return Results{};
                                   }});
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ArrayWindow::TearDown();
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto p = dir / name;
        std::ofstream(p) << text;
        return p;
    }
    g::Handle openFeedfile() {
        platform::functions().call("feedfile", 0, {});
        platform::functions().call("set_feedfile", 0, {});
        return gui::openWindow("feedfile");
    }
    g::Handle fcontrol(const char* tag) const { return gui::findInFigure(gui::openWindow("feedfile"), tag); }
    std::string ftext(const char* tag) const { return g::get(fcontrol(tag), "String").str(); }
    bool fenabled(const char* tag) const { return g::get(fcontrol(tag), "Enable").str() == "on"; }
    void fpress(const char* tag) { g::events::press(fcontrol(tag)); }
    void load(const std::filesystem::path& p) {
        script.answerFile(p);
        fpress("b_openfeedfile");
    }
    // A millimetre project with a pattern read and its gain computed.
    void computedPatternInMillimetres() {
        commitGeometry(1, 4, 1);
        openFeedfile();
        load(write("good.txt", feed::feed_pattern_text(cosqRows(6, 6))));
        fpress("e_feedcomputegain");
    }
    std::filesystem::path dir;
};

TEST_F(FeedfileWindow, LoadComputeAndOkMakeTheFeedTheProjectsFeed) {
    commitGeometry(2);
    openFeedfile();
    EXPECT_FALSE(fenabled("e_feedcomputegain"));
    EXPECT_FALSE(fenabled("b_feedok"));
    EXPECT_EQ(ftext("e_feedwavelength"), "0.03"); // 10 GHz in metres, the project's unit
    const std::vector<Value> before = project();

    load(write("horn.txt", feed::feed_pattern_text(cosqRows(8, 8), "a cos-q horn")));
    EXPECT_EQ(ftext("e_nameopenfeedfile"), "horn.txt");
    EXPECT_EQ(ftext("e_numberopenfeedfile"), "3312");
    EXPECT_EQ(ftext("e_feednph"), "72");
    EXPECT_EQ(ftext("e_feednth"), "46");
    EXPECT_EQ(ftext("e_feeddth"), "2");
    EXPECT_EQ(ftext("e_feedthmax"), "90");
    EXPECT_EQ(ftext("e_feeddph"), "5");
    EXPECT_TRUE(fenabled("e_feedcomputegain"));

    fpress("e_feedcomputegain");
    // cos^8 on the hemisphere: directivity 2 (2 q + 1) = 34, 15.315 dBi.
    EXPECT_NEAR(platform::str2double(ftext("e_feedgain")), 10 * std::log10(34.0), 0.01);
    EXPECT_TRUE(fenabled("b_feedok"));
    expectProject(before); // Compute leaves the project alone

    fpress("b_feedok");
    EXPECT_FALSE(gui::openWindow("feedfile"));
    const Value fd = mainGet("feeddata", "UserData");
    EXPECT_EQ(fd.cell(5).rows(), 145u);
    EXPECT_EQ(fd.cell(12).scalar(), 1.0);
    EXPECT_NEAR(fd.cell(2).scalar(), 0.03, 1e-15);
    EXPECT_EQ(mainGet("tag_text_feed", "Value").scalar(), 3.0);
    EXPECT_EQ(mainGet("edit_feed", "UserData").cell(1).scalar(), 3.0);
    EXPECT_EQ(mainGet("edit_feed", "UserData").cell(3).scalar(), 1.0);
    EXPECT_EQ(mainGet("frame_feeds", "UserData").cell(8).str(), "horn.txt");
    // The solver ran: the main reflector (row 2) has its incident field.
    const Value inc = mainGet("surfacedata", "UserData").cell(3);
    EXPECT_GE(inc.dims()[0], 2u);
    EXPECT_FALSE(inc.cell(Dims{2, 1, 1}).isEmpty());
    EXPECT_NE(platform::globals()["Save_project"].scalar(), 0.0);
}

// The cos-q element sampled into a file lights the reflector as the cos-q
// feed of the same exponents does, and the far field of the two agrees.
TEST_F(FeedfileWindow, SampledCosQFeedGivesTheCosQFeedsPattern) {
    commitGeometry(1, 6);
    // The cos-q feed first, placed by the window as a new feed.
    open("set_array_single");
    press("array_ok");
    const Value cosqSurfaces = mainGet("surfacedata", "UserData");
    const Value cosqFeed = mainGet("feeddata", "UserData");
    const Value& cell = cosqFeed.cell(11);
    const Eigen::Vector2d q(cell.cell(17)(1), cell.cell(17)(2));

    openFeedfile();
    load(write("cosq.txt", feed::feed_pattern_text(cosqRows(q(0), q(1)))));
    fpress("e_feedcomputegain");
    fpress("b_feedok");
    const Value fileSurfaces = mainGet("surfacedata", "UserData");
    const Value fileFeed = mainGet("feeddata", "UserData");

    // The incident field on the reflector, relative to its peak.
    const Eigen::MatrixXcd Hc = platform::toComplexMatrix(cosqSurfaces.cell(3).cell(Dims{1, 1, 1}));
    const Eigen::MatrixXcd Hf = platform::toComplexMatrix(fileSurfaces.cell(3).cell(Dims{1, 1, 1}));
    ASSERT_EQ(Hc.rows(), Hf.rows());
    double peak = 0;
    for (Eigen::Index r = 0; r < Hc.rows(); ++r) peak = std::max(peak, Hc.row(r).norm());
    // The two normalise the same pattern differently: compare the shapes.
    const feed::cdouble scale = Hf(0, 0) / Hc(0, 0);
    double worst = 0;
    for (Eigen::Index r = 0; r < Hc.rows(); ++r) worst = std::max(worst, (Hf.row(r) - scale * Hc.row(r)).norm() / peak / std::abs(scale));
    EXPECT_LT(worst, 1e-3); // measured 1.5e-4

    // The maximum gain of a cut through the beam.
    auto gain = [](const Value& s, const Value& f) {
        solver::FarFieldInput in;
        in.cut = 1;
        in.ranges = {0, 0, 1, -5, 5, 41};
        in.analysis = Value::cellRow({Value::row({-1, 1, -1, 1}), Value::eye(3)});
        in.surfacedata = s;
        in.feeddata = f;
        in.feedKind = solver::kFeedCosq;
        return solver::set_farfield_array_core(in).gaindbi;
    };
    // Measured: 0.047 dB. The incident fields agree in shape to 1.5e-4 and
    // the file's power integral matches the pattern's closed form to 2e-5
    // (SampledPower tests), so what remains is the cos-q feed's own
    // normalisation from its fixed sphere quadrature.
    EXPECT_NEAR(gain(fileSurfaces, fileFeed), gain(cosqSurfaces, cosqFeed), 0.06);
}

TEST_F(FeedfileWindow, DamagedFilesAndCancelChangeNothing) {
    commitGeometry(1);
    openFeedfile();
    load(write("good.txt", feed::feed_pattern_text(cosqRows(6, 6))));
    const std::string rows = ftext("e_numberopenfeedfile");
    // One window for each refusal: the file-error window, whose text is
    // general, for a file that does not begin as a pattern; for a damaged
    // pattern the error box alone, naming the line and what is wrong there.
    const struct {
        const char* text;
        const char* says; // nullptr: the file-error window
    } cases[] = {
        {"not a pattern\n", nullptr},
        {"feedfile=\n0 0 0 0 -40 0\n0 10 0 0 -40 0\n\n0 20 0 0 -40 0\nendfeedfile;\n",
         "The feed pattern file is damaged at line 4: an empty or one-character line among the data."},
        {"feedfile=\n0 0 abc 0 -40 0\n0 10 0 0 -40 0\nendfeedfile;\n",
         "The feed pattern file is damaged at line 2: not a list of numbers."},
        {"feedfile=\n0 0 0 0 -40 0\n0 10 0 0 -40\nendfeedfile;\n",
         "The feed pattern file is damaged at line 3: it holds 5 numbers; 6 are needed (phi, theta, co-polar dB "
         "and phase, cross-polar dB and phase)."},
        {"feedfile=\n0 0 0 0 0 0\n", "The feed pattern file is damaged: its end line \"endfeedfile;\" is missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        calls.clear();
        const std::size_t shown = script.shown.size(), boxes = errorDialogs();
        load(write("bad.txt", c.text));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "error_file"), c.says ? 0 : 1);
        EXPECT_EQ(errorDialogs(), boxes + (c.says ? 1 : 0));
        EXPECT_EQ(script.shown.size(), shown + (c.says ? 1 : 0)) << "no other dialog";
        if (c.says) {
            EXPECT_EQ(lastError(), c.says);
        }
        EXPECT_EQ(ftext("e_nameopenfeedfile"), "good.txt");
        EXPECT_EQ(ftext("e_numberopenfeedfile"), rows);
    }
    // A grid that does not fill the file: refused at Compute with a message.
    Eigen::MatrixXd uneven = cosqRows(6, 6);
    uneven(100, 1) += 0.5;
    load(write("uneven.txt", feed::feed_pattern_text(uneven)));
    fpress("e_feedcomputegain");
    EXPECT_FALSE(fenabled("b_feedok"));
    ASSERT_FALSE(errors().empty());

    const std::vector<Value> before = project();
    load(write("good.txt", feed::feed_pattern_text(cosqRows(6, 6))));
    fpress("e_feedcomputegain");
    fpress("b_feedcancel");
    EXPECT_FALSE(gui::openWindow("feedfile"));
    expectProject(before);
}

// Lines that are not numbers as written (a name, arithmetic, columns run
// together, theta outside 0 to 180, a folder) are refused with a message
// naming the line, and no file-error window: the file is a pattern, damaged.
// The window keeps the file it had.
TEST_F(FeedfileWindow, LinesThatAreNotNumbersAsWrittenAreRefusedNamingTheLine) {
    commitGeometry(1);
    openFeedfile();
    load(write("good.txt", feed::feed_pattern_text(cosqRows(6, 6))));
    const std::string rows = ftext("e_numberopenfeedfile");
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"feedfile=\n0 0 0 pi 0 0\n0 10 0 0 0 0\nendfeedfile;\n", "line 2"},
        {"feedfile=\n0 0 0 0 -30 0\n0 10 1+2 0 -30 0\nendfeedfile;\n", "line 3"},
        {"//\nfeedfile=\n0 0 0 0 -30 0\n0 10 -3.500-0.200 -30 0 0\nendfeedfile;\n", "line 4"},
        {"feedfile=\n0 -10 0 0 -30 0\n0 0 0 0 -30 0\nendfeedfile;\n", "line 2: theta -10"},
        {"feedfile=\n0 0 0 0 -30 0\n0 10 0 0 -30 0\n45 0 0 0 -30 0\n45 10 0 0 -30 0\nendfeedfile;\n", "line 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        calls.clear();
        const std::size_t before = errors().size();
        load(write("bad.txt", c.text));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "error_file"), 0);
        ASSERT_EQ(errors().size(), before + 1);
        EXPECT_NE(errors().back().find(c.says), std::string::npos) << errors().back();
        EXPECT_EQ(ftext("e_nameopenfeedfile"), "good.txt");
        EXPECT_EQ(ftext("e_numberopenfeedfile"), rows);
    }
    const std::size_t before = errors().size();
    load(dir);
    ASSERT_EQ(errors().size(), before + 1);
    EXPECT_NE(errors().back().find("is a folder, not a feed pattern file"), std::string::npos);
    // A file that cannot be read says why, in the system's words.
    load(dir / "missing.txt");
    ASSERT_EQ(errors().size(), before + 2);
    EXPECT_NE(errors().back().find('\'' + (dir / "missing.txt").string() + "' cannot be read: No such file or directory."),
              std::string::npos)
        << errors().back();
}

// A field that holds no number as written goes back to its previous value
// with a message; so does a frequency whose wavelength overflows.
// A file picked by mistake (a disk image) is refused by its size before a
// byte of it is read, by an error box naming the file, its size and the
// bound (its head unread, nothing says it is of another kind); the window
// keeps the pattern it had.
TEST_F(FeedfileWindow, AFileLargerThanAnyPatternIsRefusedAtOnce) {
    commitGeometry(1);
    openFeedfile();
    load(write("good.txt", feed::feed_pattern_text(cosqRows(6, 6))));
    const auto huge = dir / "huge.txt";
    ASSERT_TRUE(testsupport::makeSparseFile(huge, testsupport::kTwoGiB));
    calls.clear();
    const std::size_t messages = errors().size();
    const std::uint64_t before = testsupport::bytesReadSoFar();
    load(huge);
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "error_file"), 0);
    ASSERT_EQ(errors().size(), messages + 1);
    EXPECT_EQ(errors().back(), "The file '" + huge.string() +
                                   "' cannot be read: it holds 2048 MB (2147483648 bytes), more than the 1024 MB "
                                   "(1073741824 bytes) a feed pattern file may hold.");
    EXPECT_EQ(ftext("e_nameopenfeedfile"), "good.txt");
}

// A file within the bound but of another kind (a disk image of 512 MB, a
// file of empty lines) is refused by its first line, read from its head:
// the file-error window alone, having read a few KB, not the file; the
// window keeps the pattern it had.
TEST_F(FeedfileWindow, AFileOfAnotherKindIsRefusedByItsHead) {
    commitGeometry(1);
    openFeedfile();
    load(write("good.txt", feed::feed_pattern_text(cosqRows(6, 6))));
    for (const std::string& head : {std::string(), std::string(100000, '\n'), std::string("// a comment\nfeedfile\n")}) {
        SCOPED_TRACE(head.substr(0, 20));
        const auto big = dir / "big.txt";
        ASSERT_TRUE(testsupport::makeSparseFile(big, 512 * platform::kMiB, head));
        calls.clear();
        const std::size_t messages = errors().size();
        const std::uint64_t before = testsupport::bytesReadSoFar();
        load(big);
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "error_file"), 1);
        EXPECT_EQ(errors().size(), messages);
        EXPECT_EQ(ftext("e_nameopenfeedfile"), "good.txt");
    }
}

TEST_F(FeedfileWindow, FieldsTakeNumbersAsWrittenOnly) {
    computedPatternInMillimetres();
    ASSERT_EQ(ftext("e_feedfrequency"), "10");
    ASSERT_EQ(ftext("e_feedwavelength"), "30");
    std::size_t messages = errors().size();
    for (const auto& [tag, typed] : std::vector<std::pair<const char*, const char*>>{
             {"e_feedfrequency", "pi"}, {"e_feedfrequency", "5+5"}, {"e_feedwavelength", "2*15"},
             {"e_feedwavelength", "1e-320"}, {"e_feedfrequency", "1e-320"}}) {
        SCOPED_TRACE(std::string(tag) + " " + typed);
        g::events::type(fcontrol(tag), typed);
        EXPECT_EQ(ftext("e_feedfrequency"), "10");
        EXPECT_EQ(ftext("e_feedwavelength"), "30");
        EXPECT_EQ(errors().size(), ++messages);
    }
    EXPECT_NE(errors().back().find("beyond the range of numbers"), std::string::npos);
}

TEST_F(FeedfileWindow, FrequencyAndWavelengthStayAValidPair) {
    computedPatternInMillimetres();
    EXPECT_EQ(ftext("e_feedwavelength"), "30");
    g::events::type(fcontrol("e_feedfrequency"), "15");
    EXPECT_EQ(ftext("e_feedwavelength"), "20");
    g::events::type(fcontrol("e_feedwavelength"), "-1");
    EXPECT_EQ(ftext("e_feedwavelength"), "20");
    EXPECT_EQ(ftext("e_feedfrequency"), "15");
    g::events::type(fcontrol("e_feedfrequency"), "abc");
    EXPECT_EQ(ftext("e_feedfrequency"), "15");
    EXPECT_EQ(errors().size(), 2u);
}

} // namespace
} // namespace arraytest
