// The field text file: the reader's rules, a result exported by the program
// loaded back into the window, and the window's own save.
#include "fixture.hpp"

#include "../support/comma_locale.hpp"
#include "../support/file_text.hpp"
#include "../support/in_child.hpp"
#include "../support/sparse_file.hpp"
#include "../support/text_pieces.hpp"

#include <filesystem>
#include <fstream>

#include <malloc.h>
#include <unistd.h>

using namespace lobetest;
namespace fs = std::filesystem;

namespace {

struct ReadCase {
    const char* what;
    const char* text;
    std::size_t rows; // 0: malformed
};

TEST(FieldText, ReaderRules) {
    const std::vector<ReadCase> cases{
        {"plain", "Efar=\n1 2 3 4\n-5 6 -7 8\nendEfar;", 2},
        {"comments before the header", "// one\n//two\nEfar=\n1 2 3 4\nendEfar;", 1},
        {"a blank before // is the header", " // not a comment\n1 2 3 4\nendEfar;", 1},
        {"a row of numbers as header", "9 9 9 9\n1 2 3 4\nendEfar;", 1},
        {"commas and exponents", "Efar=\n1e-3,-2.5E+1, .5 ,4.\nendEfar;", 1},
        {"a row of five ends the rows", "Efar=\n1 2 3 4\n1 2 3 4 5\n1 2 3 4\nendEfar;", 1},
        {"a row of three ends the rows", "Efar=\n1 2 3 4\n1 2 3\nendEfar;", 1},
        {"an empty line ends the rows", "Efar=\n1 2 3 4\n\n1 2 3 4\nendEfar;", 1},
        {"windows line ends", "Efar=\r\n1 2 3 4\r\nendEfar;", 1},
        {"no line after the rows", "Efar=\n1 2 3 4\n", 0},
        {"header only", "Efar=", 0},
        {"no row", "Efar=\nendEfar;", 0},
        {"empty file", "", 0},
        {"comments only", "// a\n// b\n", 0},
        {"words instead of numbers", "Efar=\none two three four\nendEfar;", 0},
        {"inf is no decimal number", "Efar=\nInf 1 2 3\nendEfar;", 0},
        {"a number beyond the double range is no number", "Efar=\n1 2 3 -2e400\nendEfar;", 0},
        {"a number beyond the double range ends the rows", "Efar=\n1 2 3 4\n1e999 2 3 4\nendEfar;", 1},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto rows = lobe_analysis::readFieldText(c.text, &why);
        if (c.rows == 0) {
            EXPECT_FALSE(rows.has_value()) << c.what;
            EXPECT_FALSE(why.empty()) << c.what;
        } else {
            ASSERT_TRUE(rows.has_value()) << c.what << ": " << why;
            EXPECT_EQ(rows->co.size(), c.rows) << c.what;
            EXPECT_EQ(rows->cross.size(), c.rows) << c.what;
        }
    }
    const auto r = lobe_analysis::readFieldText("Efar=\n1e-3,-2.5E+1, .5 ,4.\nendEfar;");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->co, std::vector<double>{1e-3});
    EXPECT_EQ(r->cross, std::vector<double>{0.5});
}

// A range edit, the text typed into it and the text it shows afterwards.
struct RangeEntry {
    const char* tag;
    const char* typed;
    const char* shows;
};

class FieldFileTest : public LobeWindowTest {
public:
    void SetUp() override {
        LobeWindowTest::SetUp();
        dir = fs::temp_directory_path() / ("lobe_field_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // What the lobe plots would draw: the curve record at the time.
        platform::functions().add({"plotw_lobe", 0, 0, [this](int, const platform::Args&) {
                                       drawn.push_back(get("a_lobe", "UserData"));
                                       return platform::Results{};
                                   }});
    }
    void TearDown() override {
        fs::remove_all(dir);
        LobeWindowTest::TearDown();
    }
    fs::path dir;
    std::vector<Value> drawn;
};

TEST_F(FieldFileTest, AResultExportedByTheProgramLoadsBackAsTheSameCurves) {
    // Levels and phases with more digits than the file keeps, negatives among them.
    const Value t = Value::matrix({{30.123456789012, -3.14159265358979, -12.5, 0.001},
                                   {-59.99999999999, 1.0 / 3.0, -60, -2.0 / 3.0},
                                   {0, 1e-7, 25.5, 3}});
    graphics::writeFieldFile((dir / "cut.txt").string(), t);
    open();
    ASSERT_TRUE(type("e_l_anle_min", "-90"));
    ASSERT_TRUE(type("e_l_anle_max", "90"));
    frontend->answerFile(dir / "cut.txt");
    ASSERT_TRUE(press("p_load_file"));
    ASSERT_EQ(drawn.size(), 1u);
    const Value curves = drawn[0];
    for (std::size_t k = 1; k <= 3; ++k) {
        EXPECT_NEAR(curves.cell(1)(k), t(k, 1), 1e-9 * std::max(1.0, std::abs(t(k, 1)))) << k;
        EXPECT_NEAR(curves.cell(2)(k), t(k, 3), 1e-9 * std::max(1.0, std::abs(t(k, 3)))) << k;
    }
    EXPECT_EQ(curves.cell(3), Value(-90.0));
    EXPECT_EQ(curves.cell(4), Value(90.0));
    EXPECT_EQ(str("e_load_file"), "cut.txt");
    for (const char* tag : {"p_load_file", "e_l_anle_min", "e_l_anle_max"}) EXPECT_EQ(str(tag, "Enable"), "off");
    EXPECT_TRUE(errors().empty());
}

TEST_F(FieldFileTest, AMalformedFileIsReportedAndChangesNothing) {
    std::ofstream(dir / "bad.txt") << "Efar=\n1 2 3 4\n";
    open();
    const Value before = get("a_lobe", "UserData");
    frontend->answerFile(dir / "bad.txt");
    ASSERT_TRUE(press("p_load_file"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].info.message.find("ends without"), std::string::npos);
    EXPECT_EQ(get("a_lobe", "UserData"), before);
    EXPECT_EQ(str("p_load_file", "Enable"), "on");
    EXPECT_TRUE(drawn.empty());
    // A file that cannot be opened, and a cancelled dialog.
    frontend->answerFile(dir / "missing.txt");
    ASSERT_TRUE(press("p_load_file"));
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1].info.message,
              "The field text file '" + (dir / "missing.txt").string() + "' cannot be read: No such file or directory.");
    frontend->answerFile(std::nullopt);
    ASSERT_TRUE(press("p_load_file"));
    EXPECT_EQ(errors().size(), 2u);
}

// A file picked by mistake (a disk image) is refused by its size before a
// byte of it is read, naming the file, its size and the bound.
TEST_F(FieldFileTest, AFileLargerThanAnyAnalysisIsRefusedAtOnce) {
    const fs::path huge = dir / "huge.txt";
    ASSERT_TRUE(testsupport::makeSparseFile(huge, testsupport::kTwoGiB));
    open();
    const Value before = get("a_lobe", "UserData");
    const std::uint64_t read = testsupport::bytesReadSoFar();
    frontend->answerFile(huge);
    ASSERT_TRUE(press("p_load_file"));
    EXPECT_LT(testsupport::bytesReadSoFar() - read, testsupport::kReadBeforeRefusal);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].info.message,
              "The field text file '" + huge.string() +
                  "' cannot be read: it holds 2048 MB (2147483648 bytes), more than the 1024 MB (1073741824 bytes) a "
                  "field text file may hold.");
    EXPECT_EQ(get("a_lobe", "UserData"), before);
    EXPECT_TRUE(drawn.empty());
}

// A file within the bound but of another kind (a disk image of 512 MB, a
// file whose first row is no row) is refused by its head, having read a
// few KB, not the file: its header, passed over whatever it holds, is a
// line, and one that does not end within the head is none.
TEST_F(FieldFileTest, AFileOfAnotherKindIsRefusedByItsHead) {
    open();
    const Value before = get("a_lobe", "UserData");
    const fs::path big = dir / "big.txt";
    const struct {
        std::string head;
        const char* reason;
    } cases[] = {
        {"", "its header line does not end within its first 65536 bytes."},
        {"// comment\nEfar=" + std::string(70000, ' '), "its header line does not end within its first 65536 bytes."},
        {"Efar=\n1 2 3\n", "it holds no row of four numbers."},
        {"//\nnode=\n1 2 3\n", "it holds no row of four numbers."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.substr(0, 20));
        ASSERT_TRUE(testsupport::makeSparseFile(big, 512 * platform::kMiB, c.head));
        const std::size_t messages = errors().size();
        const std::uint64_t read = testsupport::bytesReadSoFar();
        frontend->answerFile(big);
        ASSERT_TRUE(press("p_load_file"));
        EXPECT_LT(testsupport::bytesReadSoFar() - read, testsupport::kReadBeforeRefusal);
        ASSERT_EQ(errors().size(), messages + 1);
        EXPECT_EQ(errors().back().info.message, "The field text file '" + big.string() + "' cannot be read: " + c.reason);
    }
    EXPECT_EQ(get("a_lobe", "UserData"), before);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(FieldFileTest, RangeEditsKeepOneNumber) {
    open();
    for (const auto& c : std::vector<RangeEntry>{{"e_l_anle_min", "abc", "0"},
                                           {"e_l_anle_min", "1 2", "0"},
                                           {"e_l_anle_min", "-5", "-5"},
                                           {"e_l_anle_max", "", "1"},
                                           {"e_l_anle_max", "45.0", "45.0"},
                                           {"e_l_anle_min", "pi", "0"}}) {
        ASSERT_TRUE(type(c.tag, c.typed));
        EXPECT_EQ(str(c.tag), c.shows) << c.typed;
    }
    EXPECT_TRUE(errors().empty());
}

// A limit that is not finite would reach the plot as an axis limit of the
// loaded curves: refused at entry with a message, and at the load when the
// edit holds one all the same.
TEST_F(FieldFileTest, RangeEditsRefuseNumbersThatAreNotFinite) {
    open();
    std::size_t messages = 0;
    for (const auto& c : std::vector<RangeEntry>{{"e_l_anle_min", "Inf", "0"},
                                           {"e_l_anle_min", "-Inf", "0"},
                                           {"e_l_anle_max", "NaN", "1"},
                                           {"e_l_anle_max", "1e999", "1"}}) {
        ASSERT_TRUE(type(c.tag, c.typed));
        EXPECT_EQ(str(c.tag), c.shows) << c.typed;
        ASSERT_EQ(errors().size(), ++messages) << c.typed;
        EXPECT_NE(errors().back().info.message.find("must be a finite number"), std::string::npos);
    }
    const Value t = Value::matrix({{1, 0, -10, 0}, {2, 0, -11, 0}});
    graphics::writeFieldFile((dir / "cut.txt").string(), t);
    set("e_l_anle_max", "String", Value("Inf"));
    const Value before = get("a_lobe", "UserData");
    frontend->answerFile(dir / "cut.txt");
    ASSERT_TRUE(press("p_load_file"));
    EXPECT_EQ(errors().size(), messages + 1);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(get("a_lobe", "UserData"), before);
    EXPECT_EQ(str("p_load_file", "Enable"), "on");
}

TEST_F(FieldFileTest, SaveWritesTheCurrentTableAsTheFieldExportDoes) {
    const Value t = Value::matrix({{30.25, -1.5, -10, 2}, {-60, 0, -60, 0}});
    setMain("pushanalysis", "UserData", farRecord(1, {0, 0, 1, -1, 1, 2}, t));
    open();
    frontend->answerFile(dir / "saved.txt");
    ASSERT_TRUE(press("l_saveEfield"));
    EXPECT_EQ(testsupport::readAll(dir / "saved.txt"), graphics::fieldFileText(t));
    EXPECT_EQ(testsupport::readAll(dir / "saved.txt"), "Efar=\n30.25 -1.5 -10 2\n-60 0 -60 0\nendEfar;");
    // Typed without extension: the text filter's is added.
    frontend->answerFile(dir / "typed");
    ASSERT_TRUE(press("l_saveEfield"));
    EXPECT_EQ(testsupport::readAll(dir / "typed.txt"), graphics::fieldFileText(t));
    EXPECT_FALSE(std::filesystem::exists(dir / "typed"));
    // A folder that does not exist: said, not silently lost.
    frontend->answerFile(dir / "no" / "such.txt");
    ASSERT_TRUE(press("l_saveEfield"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].info.message.find("not saved"), std::string::npos);
    // No result: nothing to save.
    setMain("pushanalysis", "UserData", Value::cellRow({Value::row({-1, 1, -1, 1})}));
    ASSERT_TRUE(press("l_saveEfield"));
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_TRUE(frontend->fileRequests.size() == 3u) << "the save dialog does not open without a table";
}

// A user whose locale writes decimal commas: the field export, and the
// window's own save, write files its load reads back as the same curves,
// over a range that is not whole.
TEST_F(FieldFileTest, UnderACommaLocaleExportedFilesLoadBackAsTheSameCurves) {
    testsupport::CommaLocale comma;
    const Value t = Value::matrix({{30.25, -1.5, -10.125, 2}, {-59.5, 0.75, -60, -0.5}});
    graphics::writeFieldFile((dir / "cut.txt").string(), t);
    EXPECT_EQ(testsupport::readAll(dir / "cut.txt"), "Efar=\n30.25 -1.5 -10.125 2\n-59.5 0.75 -60 -0.5\nendEfar;");
    setMain("pushanalysis", "UserData", farRecord(1, {0, 0, 1, -1, 1, 2}, t));
    open();
    frontend->answerFile(dir / "saved.txt");
    ASSERT_TRUE(press("l_saveEfield"));
    EXPECT_EQ(testsupport::readAll(dir / "saved.txt"), testsupport::readAll(dir / "cut.txt"));
    for (const char* file : {"cut.txt", "saved.txt"}) {
        SCOPED_TRACE(file);
        g::close(window());
        open();
        ASSERT_TRUE(type("e_l_anle_min", "-2.5"));
        ASSERT_TRUE(type("e_l_anle_max", "2.5"));
        EXPECT_EQ(str("e_l_anle_min"), "-2.5");
        EXPECT_EQ(str("e_l_anle_max"), "2.5");
        frontend->answerFile(dir / file);
        drawn.clear();
        ASSERT_TRUE(press("p_load_file"));
        ASSERT_TRUE(errors().empty()) << errors().front().info.message;
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].cell(1), Value::column({30.25, -59.5}));
        EXPECT_EQ(drawn[0].cell(2), Value::column({-10.125, -60}));
        EXPECT_EQ(drawn[0].cell(3), Value(-2.5));
        EXPECT_EQ(drawn[0].cell(4), Value(2.5));
    }
}

} // namespace

// Comments that run past a piece of text before the header are walked over
// like any other: the rows are those of the file, however long the
// comments (with pieces of 4 KB, they pass several).
TEST(FieldText, CommentsLongerThanAPieceOfTextAreWalkedOver) {
    const auto dir = fs::temp_directory_path() / ("lobe_field_comments_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const testsupport::SmallTextPieces small(4096);
    const std::string text = testsupport::commentLines(5 * 4096 + 100) + "Efar=\n1 2 3 4\n-5 6 -7 8\nendEfar;\n";
    std::ofstream(dir / "field.txt", std::ios::binary) << text;
    std::string why;
    const auto rows = lobe_analysis::readFieldTextFile(dir / "field.txt", &why);
    ASSERT_TRUE(rows) << why;
    EXPECT_EQ(rows->co, (std::vector<double>{1, -5}));
    EXPECT_EQ(rows->cross, (std::vector<double>{3, -7}));
    fs::remove_all(dir);
}

// Comments that end just before the edge of the head (the file's first
// 64 KB) leave the header line "Efar=" cut by it, its line end a few bytes
// past the edge: it is a header like any other, and the file is read.
TEST(FieldText, AHeaderTheHeadsEdgeCutsAfterTheCommentsIsRead) {
    const auto dir = fs::temp_directory_path() / ("lobe_field_edge_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const std::size_t before : {std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
        SCOPED_TRACE(before);
        // Comments of 64 KB less `before` bytes, the last padded to fit.
        std::string comments = testsupport::commentLines(platform::kTextHeadBytes - before - 200);
        comments += "//" + std::string(platform::kTextHeadBytes - before - comments.size() - 3, 'x') + "\n";
        ASSERT_EQ(comments.size(), platform::kTextHeadBytes - before);
        std::ofstream(dir / "field.txt", std::ios::binary) << comments << "Efar=\n1 2 3 4\n-5 6 -7 8\nendEfar;\n";
        std::string why;
        const auto rows = lobe_analysis::readFieldTextFile(dir / "field.txt", &why);
        ASSERT_TRUE(rows) << why;
        EXPECT_EQ(rows->co, (std::vector<double>{1, -5}));
    }
    fs::remove_all(dir);
}

// A field text written over in place or cut while it is read (here between
// two pieces of the walk that parses its rows) is refused as changed,
// whatever it keeps: written over, its size and its row count; cut, not
// read as the rows before the cut. A new version put at its name is not
// the open file: what was opened is read whole.
TEST(FieldText, AFileChangedWhileItIsReadIsRefused) {
    const auto dir = fs::temp_directory_path() / ("lobe_field_changed_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto path = dir / "field.txt";
    const std::string text = testsupport::rowsBetween("Efar=\n", "1 0 2 0\n", 4096, "endEfar;\n");
    const std::string newText = testsupport::rowsBetween("Efar=\n", "1 1 2 0\n", 4096, "endEfar;\n");
    const std::string changed = "it changed while it was read; read it again once it is written.";
    for (const auto& c : testsupport::kFileChanges) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const testsupport::ChangeBetweenPieces change(path, c.change, newText, 2, text.size() / 2);
        std::string why;
        const auto read = lobe_analysis::readFieldTextFile(path, &why);
        EXPECT_TRUE(change.made());
        if (!c.refused) {
            ASSERT_TRUE(read) << why;
            EXPECT_EQ(read->co, std::vector<double>(4096, 1));
            EXPECT_EQ(read->cross, std::vector<double>(4096, 2));
        } else {
            EXPECT_FALSE(read) << "read " << read->co.size() << " rows";
            EXPECT_EQ(why, changed);
        }
    }
    fs::remove_all(dir);
}

// The rows are reserved for the lines that may be rows, not for what
// follows the line that ends them: a file of two rows, its end line and
// 4 MB of empty lines, or of long text lines, keeps room for a few curve
// points, where it kept room for half a million (one for every 8 bytes of
// the file) as long as the curves were loaded.
TEST(FieldText, WhatFollowsTheRowsReservesNoRoomForThem) {
    const auto dir = fs::temp_directory_path() / ("lobe_field_tail_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string rows = "Efar=\n1 2 3 4\n-5 6 -7 8\nendEfar;\n";
    const struct {
        const char* what;
        std::string tail;
    } cases[] = {{"empty lines", std::string(std::size_t{4} << 20, '\n')},
                 {"text lines", testsupport::commentLines(std::size_t{4} << 20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "field.txt", std::ios::binary | std::ios::trunc) << rows << c.tail;
        std::string why;
        const auto read = lobe_analysis::readFieldTextFile(dir / "field.txt", &why);
        ASSERT_TRUE(read) << why;
        EXPECT_EQ(read->co, (std::vector<double>{1, -5}));
        EXPECT_LE(read->co.capacity(), 2u);
        EXPECT_LE(read->cross.capacity(), 2u);
    }
    fs::remove_all(dir);
}

// The rows of a field text are read holding one piece of text beside them,
// the count's walk ended and its piece given back before the rows are read:
// 8 MB of "1 2 3 4" rows (16 bytes of curves for every 8 of the file), in
// pieces of 8 MB, read in an address space of twice the file, a piece and
// 4 MB, where the count's piece held on would take another 8 MB. The
// sanitizers reserve terabytes of address space, so only the plain build
// can set such a limit.
TEST(FieldText, TheRowsOfAFileFitInTwiceItsSizeAndAPiece) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    constexpr std::size_t kPiece = 8 * platform::kMiB, kRows = kPiece / 8;
    const testsupport::SmallTextPieces pieces(kPiece);
    const auto dir = fs::temp_directory_path() / ("lobe_field_peak_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto path = dir / "field.txt";
    std::ofstream(path, std::ios::binary) << testsupport::rowsBetween("Efar=\n", "1 2 3 4\n", static_cast<int>(kRows), "endEfar;\n");
    const std::uint64_t size = fs::file_size(path);
    const std::string got = testsupport::inChild([&] {
        // The heap the test freed (the text it wrote) is given back, so that
        // the read cannot take it within the limit.
        ::malloc_trim(0);
        if (!testsupport::limitAddressSpace(2 * size + kPiece + 4 * platform::kMiB)) return std::string("(no limit)");
        try {
            std::string why;
            const auto rows = lobe_analysis::readFieldTextFile(path, &why);
            if (!rows) return why;
            return rows->co.size() == kRows && rows->cross.back() == 3 ? std::string("read") : std::string("wrong rows");
        } catch (const std::bad_alloc&) {
            return std::string("out of memory");
        }
    });
    EXPECT_EQ(got, "read");
    fs::remove_all(dir);
#endif
}
