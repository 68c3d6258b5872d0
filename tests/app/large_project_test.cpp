// A project as large as a user builds in an afternoon: a 64-source cos-q
// array with 500 held results. Each held result keeps the unit fields of
// every source (a 1 x 642 cell, two columns a source) and the power matrix
// it was normalised with, some 650 arrays a result and 330 000 in all, more
// than the bound of 100 000 arrays that small files are held to. It saves
// and opens again as it was held.
#include "main_window_fixture.hpp"
#include "sample_project.hpp"

#include "app/project_io.hpp"

#include <complex>
#include <filesystem>

using namespace apptest;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSources = 64, kHeld = 500;

// The unit fields of a far cut of two points, source by source.
Value unitFields(double seed) {
    Value unit = Value::cellArray(1, 10 * kSources + 2);
    for (std::size_t s = 1; s <= kSources; ++s) {
        const double x = seed + 0.01 * static_cast<double>(s);
        unit.setCell(10 * s + 1, Value::fromColumnMajor(2, 1, {x, -x}, {0.5 * x, 0.25}));
        unit.setCell(10 * s + 2, Value::fromColumnMajor(2, 1, {1e-3 * x, 2e-3 * x}, {0, -1e-3}));
    }
    return unit;
}

// A held result of the array as the far-field computation records it.
Value heldResult(std::size_t r, const Value& powerMatrix) {
    const double seed = static_cast<double>(r);
    Value a = analysisRecord(1, 1, seed);
    a.setCell(6, unitFields(seed));
    std::vector<double> re(kSources, 1.0), im(kSources, 0.0);
    im[r % kSources] = 0.5;
    a.setCell(7, Value::fromColumnMajor(1, kSources, std::move(re), std::move(im)));
    a.setCell(8, Value(1.0));
    a.setCell(9, powerMatrix);
    return a;
}

// The 64 elements of the array, each in its ten slots of the feed record.
Value arrayElements() {
    Value elements = Value::cellArray(1, 10 * (kSources + 1));
    for (std::size_t e = 1; e <= kSources; ++e) {
        const std::size_t b = 10 * e;
        elements.setCell(b + 1, Value::column({0.01 * static_cast<double>(e % 8), 0.01 * static_cast<double>(e / 8), 0}));
        elements.setCell(b + 2, Value::eye(3));
        elements.setCell(b + 3, Value::column({0.5, 0, 0.1}));
        elements.setCell(b + 4, Value(0.61));
        elements.setCell(b + 5, Value(0.52));
        elements.setCell(b + 6, Value(std::complex<double>(1.0, 0.01 * static_cast<double>(e))));
        elements.setCell(b + 7, Value::row({8.1, 7.9}));
        elements.setCell(b + 8, Value::row({-12, -12}));
        elements.setCell(b + 9, Value::matrix({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
        elements.setCell(b + 10, Value::cellRow({Value(0.0)}));
    }
    return elements;
}

} // namespace

class LargeProjectTest : public MainWindowTest {
protected:
    fs::path dir = fs::temp_directory_path() / ("tovra_large_" + std::to_string(::getpid()));
    void SetUp() override {
        MainWindowTest::SetUp();
        fs::create_directories(dir);
        startProject();
    }
    void TearDown() override {
        fs::remove_all(dir);
        MainWindowTest::TearDown();
    }
};

TEST_F(LargeProjectTest, AnArrayOf64SourcesWith500HeldResultsSavesAndOpensAgain) {
    fillDualProject();
    std::vector<double> pr(kSources * kSources), pi(kSources * kSources);
    for (std::size_t i = 0; i < pr.size(); ++i) {
        pr[i] = i % (kSources + 1) == 0 ? 1.0 : 1e-3 * static_cast<double>(i % 97);
        pi[i] = 1e-4 * static_cast<double>(i % 89);
    }
    const Value powerMatrix = Value::fromColumnMajor(kSources, kSources, std::move(pr), std::move(pi));
    Value feeddata = app::mainGet("feeddata", "UserData");
    feeddata.setCell(11, arrayElements());
    feeddata.setCell(12, Value(static_cast<double>(kSources)));
    feeddata.setCell(13, powerMatrix);
    app::mainSet("feeddata", "UserData", feeddata);
    Value summary = app::mainGet("text_feed_g", "UserData");
    summary.setCell(1, Value("64"));
    app::mainSet("text_feed_g", "UserData", summary);
    Value editFeed = app::mainGet("edit_feed", "UserData");
    editFeed.setCell(4, feeddata.cell(11));
    app::mainSet("edit_feed", "UserData", editFeed);
    Value store = Value::cellArray(kHeld, 3);
    for (std::size_t r = 1; r <= kHeld; ++r) {
        store.setCell(r, 1, Value("far cut " + std::to_string(r)));
        store.setCell(r, 2, Value::row({1, 1}));
        store.setCell(r, 3, heldResult(r, powerMatrix));
    }
    app::mainSet("hold_plot_data", "UserData", store);
    app::mainSet("pushanalysis", "UserData", heldResult(kHeld, powerMatrix));
    const Value held = app::gatherProject();

    frontend->answerFile(dir / "large.mat");
    press("Menu_Save_as");
    ASSERT_TRUE(fs::exists(dir / "large.mat"));
    EXPECT_TRUE(frontend->dialogs(gui::DialogInfo::Kind::Message).empty());

    press("pushbutton_New");
    ASSERT_NE(app::gatherProject(), held);
    frontend->answerFile(dir / "large.mat");
    press("pushbutton_Open");
    EXPECT_EQ(app::gatherProject(), held);
    EXPECT_EQ(text("af_nsources"), "64");
    EXPECT_EQ(get("get_analysis", "String").numel(), kHeld + 1);
}
