/*
 * Checks that a project survives being written and read back, and that damaged or foreign files
 * are refused on reading. The starting point is a small project built in memory or the project in
 * the fixtures folder. A refusal case spoils one part of it, or puts something else in its place,
 * saves that to a real MAT-file and expects readProjectFile to throw platform::RuntimeError. The
 * fixture creates the folder for these files before a test and removes it afterwards. Cases within
 * a test reuse one file name, so they have to run one after the other.
 */
#include "app/project_file.hpp"
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "tovra_paths.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "../platform/mat_bytes.hpp"
#include "../support/sparse_file.hpp"
#include "../support/test_folder.hpp"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::Dims;
using platform::Value;

namespace {

// A project as New leaves it, with a few records filled in.
Value sampleProject() {
    // The report needs five cells, and the fifth, {1, 0}, holds the PO flag: emptying that cell is
    // enough to have the project refused.
    Value report = Value::cellRow({Value::cellRow({Value("2"), Value("1.5")}), Value(), Value::cellRow({Value(2.0), Value(1.0), Value(1.0), Value()}),
                                   Value::cellRow({Value(1.0), Value(1.0)}), Value::cellRow({Value(1.0), Value(0.0)})});
    Value incident;
    // Setting the cell at (2, 1, 2) gives a three-dimensional cell array with cells that are never
    // filled, and the numbers are complex: 1+0.5i, 2-0.5i and 3. The round trip has to keep the
    // shape, the gaps and the imaginary parts.
    incident.setCell(Dims{2, 1, 2}, Value::fromColumnMajor(1, 3, {1, 2, 3}, {0.5, -0.5, 0}));
    Value surfacedata = Value::cellRow({Value::cellArray(1, 9), Value(1.0), incident, Value()});
    Value p = Value::cellArray(1, 11);
    p.setCell(app::project::kSurfacedata, surfacedata);
    p.setCell(app::project::kGConfigureValue, Value(1.0));
    p.setCell(app::project::kTagTextFeedValue, Value(2.0));
    // An empty record store is a 0 x 0 cell array, the form in which a project saved right after
    // New carries it.
    p.setCell(app::project::kHoldPlotData, Value::cellArray(0, 0));
    p.setCell(app::project::kReportData, report);
    return p;
}

class ProjectFileTest : public ::testing::Test {
protected:
    fs::path dir = testsupport::folderForThisTest("tovra_project");
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

} // namespace

TEST_F(ProjectFileTest, RoundTrip) {
    const Value p = sampleProject();
    app::writeProjectFile(dir / "a.mat", p);
    // Whole values are compared, so a changed shape anywhere inside the project fails as well as a
    // changed number.
    EXPECT_EQ(app::readProjectFile(dir / "a.mat"), p);
    EXPECT_EQ(app::projectPoFlag(p), Value(1.0));
}

TEST_F(ProjectFileTest, InvalidProjectsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        Value data;
    };
    // One cell short of the eleven a project has.
    Value shortCell = Value::cellArray(1, 10);
    Value notCell = Value(1.0);
    Value shortReport = sampleProject();
    // Cell 11 is the report. With four cells it lacks the one that holds the PO flag.
    shortReport.setCell(11, Value::cellArray(1, 4));
    Value textCode = sampleProject();
    // Text that spells a number does not count as a number.
    textCode.setCell(3, Value("1"));
    Value vectorCode = sampleProject();
    // A code has to be a single number, so a row of two is refused.
    vectorCode.setCell(4, Value::row({1, 2}));
    Value noFlag = sampleProject();
    // The report keeps its five cells here, so counting them is not enough to find the fault.
    noFlag.cellMut(11).setCell(5, Value());
    const Case cases[] = {{"short", shortCell}, {"not a cell", notCell}, {"short report", shortReport},
                          {"text code", textCode}, {"vector code", vectorCode}, {"no PO flag", noFlag}};
    for (const auto& c : cases) {
        // The check is called directly first, where an empty text means no problem, and then
        // through a file.
        EXPECT_FALSE(app::projectDataProblem(c.data).empty()) << c.what;
        // The variable has the right name, so the refusal can come only from what it holds.
        platform::saveMat(dir / "bad.mat", {{"project_data", c.data}});
        EXPECT_THROW((void)app::readProjectFile(dir / "bad.mat"), platform::RuntimeError) << c.what;
    }
    // The reverse case: a sound project under a name the reader does not look for.
    platform::saveMat(dir / "other.mat", {{"something_else", sampleProject()}});
    EXPECT_THROW((void)app::readProjectFile(dir / "other.mat"), platform::RuntimeError);
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the read.
    std::ofstream(dir / "text.mat") << "not a project";
    EXPECT_THROW((void)app::readProjectFile(dir / "text.mat"), platform::RuntimeError);
}

// A user's data file picked at Open Project, 512 MB of numbers under a
// sound head (holes on disk): without project_data, or with numbers under
// that name, it is refused with the message a small file of its kind
// gives, by the heads of its arrays, before it is read.
TEST_F(ProjectFileTest, ALargeDataFileIsRefusedByItsHeads) {
    using namespace matbytes;
    struct Case {
        const char* what;
        const char* name;
    };
    const Case cases[] = {{"numbers named x", "x"}, {"numbers named project_data", "project_data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir / "data.mat";
        // The small file uses the same path as the large one, so the two messages can be compared
        // whole even where they name the file.
        platform::saveMat(p, {{c.name, Value::row({1, 2, 3})}});
        std::string small;
        try {
            (void)app::readProjectFile(p);
        } catch (const platform::RuntimeError& e) {
            small = e.what();
        }
        // Without a refusal of the small file there would be no message to compare with.
        ASSERT_FALSE(small.empty());
        // 64u << 20 is 67108864 elements; at 8 bytes each that makes 536870912 bytes, the 512 MB.
        ASSERT_TRUE(writeLargeArray(p, kDouble, miDOUBLE, 8, 64u << 20, c.name));
        // The counter runs on from earlier reads, so only its growth across the second call is
        // judged.
        const std::uint64_t before = testsupport::bytesReadSoFar();
        try {
            (void)app::readProjectFile(p);
            ADD_FAILURE() << "opened";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), small);
        }
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    }
}

TEST_F(ProjectFileTest, DamagedRecordsAreRefusedNamingThePart) {
    const fs::path fixture = fs::path(TOVRA_FIXTURES_DIR) / "project_dual.mat";
    const Value good = platform::loadMatVariable(fixture, "project_data");
    // The unspoiled project has to pass, or a refusal below could come from something other than
    // the spoiled part.
    EXPECT_EQ(app::projectRecordsProblem(good), "");
    struct Case {
        const char* what;
        const char* named;
        void (*spoil)(Value&);
    };
    // Positions: project_data{1} geometry {surfaces, count, ...}, {6} feed
    // record with the element cell at 11, {8} the record store rows
    // {name, kind, record}, {9} the current analysis.
    const Case cases[] = {
        {"node table as text", "geometry", [](Value& p) { p.cellMut(1).cellMut(1).setCell(1, 6, Value("x")); }},
        {"triangle past the nodes", "geometry",
         [](Value& p) { p.cellMut(1).cellMut(1).setCell(1, 7, Value::matrix({{1, 2, 2147483648.0}})); }},
        {"more surfaces counted than held", "geometry", [](Value& p) { p.cellMut(1).setCell(2, Value(5.0)); }},
        {"geometry a row of numbers", "geometry", [](Value& p) { p.setCell(1, Value::row({1, -1e308})); }},
        {"polarisation 7", "feed", [](Value& p) { p.cellMut(6).setCell(3, Value(7.0)); }},
        {"more sources counted than elements", "feed", [](Value& p) { p.cellMut(6).setCell(12, Value(1e9)); }},
        {"sources counted negative", "feed", [](Value& p) { p.cellMut(6).setCell(12, Value(-1.0)); }},
        {"sources counted not whole", "feed", [](Value& p) { p.cellMut(6).setCell(12, Value(0.5)); }},
        {"element frame 2 x 2", "feed", [](Value& p) { p.cellMut(6).cellMut(11).setCell(12, Value::eye(2)); }},
        {"record name a number", "Recorded result 2", [](Value& p) { p.cellMut(8).setCell(2, 1, Value(3.0)); }},
        {"record kind a text", "Recorded result 1", [](Value& p) { p.cellMut(8).setCell(1, 2, Value("far")); }},
        {"record of one column", "recorded results", [](Value& p) { p.setCell(8, Value::cellColumn({Value("a")})); }},
        {"field table of two columns", "current analysis",
         [](Value& p) { p.cellMut(9).setCell(5, Value::zeros(2, 2)); }},
        {"analysis a number", "current analysis", [](Value& p) { p.setCell(9, Value(1.0)); }},
    };
    // Each case spoils a fresh copy of the good project, so damage does not add up. The triangle
    // index 2147483648 is one more than a signed 32-bit integer holds, so it has to be compared
    // with the node count before any narrowing.
    for (const auto& c : cases) {
        Value p = good;
        c.spoil(p);
        platform::saveMat(dir / "bad.mat", {{"project_data", p}});
        try {
            (void)app::readProjectFile(dir / "bad.mat");
            ADD_FAILURE() << c.what << ": opened";
        } catch (const platform::RuntimeError& e) {
            // Only the name of the part is looked for, and for the record store that includes the
            // row, counted from 1.
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// The current analysis record grows in steps: the geometry OK leaves the
// aperture box alone, the far-field command adds the frame, and only a
// computation writes the kind and the results. A project saved between any
// two steps must open, and the elements that are there are still checked.
TEST_F(ProjectFileTest, AnAnalysisRecordOfAnyStepTheProgramWritesOpens) {
    const Value box = Value::row({-0.5, 1.5, -1, 1});
    struct Case {
        const char* what;
        Value analysis;
        bool opens;
    };
    // A shorter record is accepted as long as it stops after a whole element: four box numbers,
    // then a 3 x 3 frame, then the kind. The 2 x 2 frame has as many numbers as a box and still
    // fails, and {3, 1} has the right shape but a kind out of range.
    const Case cases[] = {
        {"aperture box alone (geometry OK)", Value::cellRow({box}), true},
        {"box and frame (far-field window opened)", Value::cellRow({box, Value::eye(3)}), true},
        {"box, frame and an empty kind", Value::cellRow({box, Value::eye(3), Value()}), true},
        {"box of three numbers", Value::cellRow({Value::row({1, 2, 3})}), false},
        {"frame of four numbers", Value::cellRow({box, Value::eye(2)}), false},
        {"kind of one number", Value::cellRow({box, Value::eye(3), Value(1.0)}), false},
        {"kind 3", Value::cellRow({box, Value::eye(3), Value::row({3, 1})}), false},
    };
    for (const auto& c : cases) {
        Value p = sampleProject();
        p.setCell(app::project::kPushanalysis, c.analysis);
        // The record store holds copies of current records: the same shapes.
        Value held = sampleProject();
        // Name and kind are valid in this row, so the copied record alone decides whether the
        // project opens.
        Value store = Value::cellArray(1, 3);
        store.setCell(1, 1, Value("held"));
        store.setCell(1, 2, Value::row({1, 1}));
        store.setCell(1, 3, c.analysis);
        held.setCell(app::project::kHoldPlotData, store);
        for (const Value& q : {p, held}) {
            // The writer does not judge the records: the bad cases go through it too, and an
            // exception here would end the test. The refusal belongs to reading.
            app::writeProjectFile(dir / "step.mat", q);
            if (c.opens) {
                EXPECT_NO_THROW(EXPECT_EQ(app::readProjectFile(dir / "step.mat"), q)) << c.what;
            } else {
                EXPECT_THROW((void)app::readProjectFile(dir / "step.mat"), platform::RuntimeError) << c.what;
            }
        }
    }
}
