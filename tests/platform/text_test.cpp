#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using platform::cdouble;
using platform::num2str;
using platform::str2double;
using platform::str2num;
using platform::Value;

TEST(Num2str, DefaultFormTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {-1.0, "-1"},
        {1e10, "10000000000"},
        {123456789.0, "123456789"},
        {inf, "Inf"},
        {-inf, "-Inf"},
        {std::nan(""), "NaN"},
        {std::numbers::pi, "3.141592654"},
        {123.45678, "123.45678"},
        {1.0 / 3.0, "0.3333333333"},
        {6.1e-17, "6.1e-17"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1.00004, "1.00004"},
        {1e-5, "1e-05"},
    };
    for (const auto& c : cases) EXPECT_EQ(num2str(c.x), c.text) << c.x;
}

TEST(Num2str, TypedValuesSurviveTheRoundTrip) {
    // What a user types (up to 10 significant digits) reads back exactly.
    for (const char* typed : {"0.12345", "1.00005", "-37.5", "299792458.1", "0.000123456789", "1e-9"}) {
        const double x = str2double(typed);
        EXPECT_EQ(str2double(num2str(x)), x) << typed;
    }
}

TEST(Num2str, ComplexRowsAndPrecision) {
    EXPECT_EQ(num2str(cdouble(1, 2)), "1+2i");
    EXPECT_EQ(num2str(cdouble(0.5, -1.5)), "0.5-1.5i");
    EXPECT_EQ(num2str(Value::row({1, 2.5, -3})), "1  2.5  -3");
    EXPECT_EQ(num2str(Value::matrix({{1, 2}, {3, 4}})), "1  2\n3  4");
    EXPECT_EQ(num2str(Value()), "");
    EXPECT_EQ(num2str(std::numbers::pi, 4), "3.142");
    EXPECT_EQ(num2str(2.0, std::string("%6.2f")), "  2.00");
}

// Texts that are only shown: max(floor(log10|x|) + 5, 5) significant digits,
// whole numbers plain.
TEST(ShownNumber, ShortFormTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {38.92964904, "38.9296"},      // 1 + 5 = 6 digits
        {-496.7080471, "-496.708"},    // 2 + 5 = 7 digits
        {std::numbers::pi, "3.1416"},  // 0 + 5
        {0.001234567, "0.0012346"},    // -3 + 5 < 5: five digits
        {123456.789, "123456.789"},    // 5 + 5 = 10 digits
        {1.5e-7, "1.5e-07"},
        {-2.5, "-2.5"},
        {1e10, "10000000000"},
        {-37.0, "-37"},
        {-0.0, "0"},
        {inf, "Inf"},
        {-inf, "-Inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::shownNumber(c.x), c.text) << c.x;
    EXPECT_EQ(platform::shownNumber(cdouble(1.23456789, -2)), "1.2346-2i");
    EXPECT_EQ(platform::shownNumber(Value::row({1, 2.5, std::numbers::pi})), "1  2.5  3.1416");
    EXPECT_EQ(platform::shownNumber(Value()), "");
}

TEST(ShortestText, ReadsBackExactly) {
    for (double x : {0.1, 1.0 / 3.0, std::numbers::pi, 1e300, -2.5e-300, 12345678901234567.0}) {
        EXPECT_EQ(std::strtod(platform::shortestText(x).c_str(), nullptr), x);
    }
    EXPECT_EQ(platform::shortestText(0.1), "0.1");
    EXPECT_EQ(platform::exactText(10), "10");
    EXPECT_EQ(platform::exactText(-30), "-30");
    EXPECT_EQ(platform::exactText(0.1), "0.1");
    EXPECT_EQ(platform::exactText(1e300), "1e+300");
    EXPECT_EQ(platform::shortestText(std::numbers::pi), "3.141592653589793");
}

TEST(Str2double, WholeTextOrNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double x; // NaN means "not a number"
    } cases[] = {
        {"1", 1}, {"  -2.5  ", -2.5}, {"1e3", 1000}, {".5", 0.5}, {"5.", 5}, {"+3", 3},
        {"Inf", inf}, {"-Inf", -inf}, {"1E-2", 0.01},
        {"", NAN}, {"abc", NAN}, {"1 2", NAN}, {"1,2", NAN}, {"2x", NAN}, {"1e", NAN},
        {"1+2i", NAN}, {"3;", NAN}, {"exit", NAN}, {"--", NAN},
    };
    for (const auto& c : cases) {
        const double got = str2double(c.text);
        if (std::isnan(c.x)) EXPECT_TRUE(std::isnan(got)) << "'" << c.text << "' gave " << got;
        else EXPECT_EQ(got, c.x) << "'" << c.text << "'";
    }
    EXPECT_TRUE(std::isnan(str2double("NaN")));
}

TEST(Str2num, NumbersRowsMatrices) {
    EXPECT_EQ(str2num("3"), Value(3.0));
    EXPECT_EQ(str2num(" -0.25 "), Value(-0.25));
    EXPECT_EQ(str2num("[1 2 3]"), Value::row({1, 2, 3}));
    EXPECT_EQ(str2num("1,2;3,4"), Value::matrix({{1, 2}, {3, 4}}));
    EXPECT_EQ(str2num("1 2\n3 4"), Value::matrix({{1, 2}, {3, 4}}));
    EXPECT_EQ(str2num("1 -2"), Value::row({1, -2}));
    EXPECT_EQ(str2num("1,-2, +3"), Value::row({1, -2, 3}));
    EXPECT_EQ(str2num("Inf"), Value(std::numeric_limits<double>::infinity()));
    const Value nan = str2num("NaN");
    ASSERT_EQ(nan.numel(), 1u);
    EXPECT_TRUE(std::isnan(nan(1)));
}

TEST(Str2num, ComplexNumbers) {
    const struct {
        const char* text;
        cdouble z;
    } cases[] = {{"1+2i", {1, 2}}, {"3j", {0, 3}}, {"-1-0.5i", {-1, -0.5}}, {"i", {0, 1}},
                 {"2.5e1i", {0, 25}}, {"1 + 2j", {1, 2}}, {"1 - 2i", {1, -2}}, {"-Inf+1i", {-INFINITY, 1}}};
    for (const auto& c : cases) {
        const Value v = str2num(c.text);
        ASSERT_EQ(v.numel(), 1u) << c.text;
        EXPECT_FALSE(v.isReal()) << c.text;
        EXPECT_EQ(v.complexAt(1), c.z) << c.text;
    }
}

TEST(Str2num, AnythingElseIsEmptyAndNothingIsEvaluated) {
    for (const char* hostile : {"", "abc", "exit", "quit", "system('rm -rf /')", "delete(gcf)", "1+", "2*3",
                                "[1 2", "1 2]", "1;2 3", "x=1", "1e", "2pix", "..", "'1'", "{1}", "1,,2",
                                "eval('1')", "ones(3)", "--1a", "1 2; 3"}) {
        const Value v = str2num(hostile);
        EXPECT_TRUE(v.isEmpty()) << "'" << hostile << "' gave " << platform::describe(v);
    }
}

// Names, arithmetic and numbers written against each other are not numbers,
// in a field or in a row of a file.
TEST(Str2num, NamesArithmeticAndRunTogetherNumbersAreNotNumbers) {
    for (const char* text : {"pi", "-pi", "2*pi", "1+2", "1 + 2", "1-2", "1 - 2", "-3.500-0.200", "--1", "+-3",
                             "- 3", "2i+1", "1+2i+3", "0 10 -3.500-0.200 -30 0 0", "1e5+1e5", "e", "Inf+1"}) {
        EXPECT_TRUE(str2num(text).isEmpty()) << "'" << text << "' gave " << platform::describe(str2num(text));
        EXPECT_TRUE(std::isnan(str2double(text))) << "'" << text << "' gave " << str2double(text);
    }
}

// A decimal is judged by the value it writes, not by the look of its
// exponent: 401 digits overflow, 0.(400 zeros)1e5 is about 1e-396.
TEST(Str2num, OverflowAndUnderflowJudgedByValue) {
    const std::string huge = "1" + std::string(400, '0');
    const std::string tiny = "0." + std::string(400, '0') + "1e5";
    const struct {
        std::string text;
        double x;
    } cases[] = {
        {huge, INFINITY},
        {"-" + huge, -INFINITY},
        {huge + ".5e-50", INFINITY},       // 1e350
        {huge + "e-100", 1e300},           // back in range: read exactly
        {tiny, 0.0},
        {"-" + tiny, -0.0},
        {"1e-400", 0.0},
        {"0.0001e-320", 0.0},              // 1e-324 rounds to zero
        {"4.9406564584124654e-324", 4.9406564584124654e-324}, // the smallest subnormal
        {"1e999999999999999999999", INFINITY},
        {"1e-999999999999999999999", 0.0},
        {"0e999999", 0.0},
        {"2.5d2", 250.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str2double(c.text), c.x) << c.text.substr(0, 40);
        EXPECT_EQ(std::signbit(str2double(c.text)), std::signbit(c.x)) << c.text.substr(0, 40);
        ASSERT_EQ(platform::decimalNumber(c.text), std::optional<double>(c.x)) << c.text.substr(0, 40);
    }
}

TEST(DecimalNumbers, ListsOfDecimalsOnly) {
    using platform::decimalNumbers;
    EXPECT_EQ(decimalNumbers("0 10\t-3.5,-0.2 ,  1e3"), (std::vector<double>{0, 10, -3.5, -0.2, 1000}));
    EXPECT_EQ(decimalNumbers(""), std::vector<double>{});
    for (const char* line : {"1 2 pi", "1 2 Inf", "1 2 NaN", "0 10 -3.500-0.200", "1 1+2", "[1 2]", "1;2", "1 2i", "1 - 2"})
        EXPECT_TRUE(decimalNumbers(line).empty()) << line;
    EXPECT_FALSE(platform::decimalNumber(" 1").has_value());
    EXPECT_EQ(platform::decimalNumber("1."), std::optional<double>(1.0));
    EXPECT_FALSE(platform::decimalNumber(".").has_value());
}

// The first numbers of a line that a reader needs are kept, the rest read
// by the same rule and counted: a line of more is the count, and text that
// is no number anywhere on it, after the needed ones too, makes it none.
TEST(DecimalNumbers, TheNumbersARowNeedsAndTheCountOfTheRest) {
    const struct {
        const char* line;
        std::optional<std::size_t> count;
        std::array<double, 3> first;
    } cases[] = {
        {"1 2 3", 3, {1, 2, 3}},
        {"1,-2.5\t3e2 4 5 6", 6, {1, -2.5, 300}},
        {"7 8", 2, {7, 8, 0}},
        {"", 0, {0, 0, 0}},
        {"  ,  ", 0, {0, 0, 0}},
        {"1 2 3 x", std::nullopt, {}},
        {"1 2 3 4 5 pi", std::nullopt, {}},
        {"1 2 3 4 1+2", std::nullopt, {}},
        {"x 1 2 3", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::array<double, 3> first{};
        const auto count = platform::leadingNumbers(c.line, first);
        EXPECT_EQ(count, c.count);
        if (count) {
            EXPECT_EQ(first, c.first);
        }
        // The same numbers as the list of all of them.
        const std::vector<double> all = platform::decimalNumbers(c.line);
        EXPECT_EQ(all.size(), count.value_or(0));
    }
    // A line of 200 000 numbers keeps the first three.
    std::string longLine = "0 1 2";
    longLine.resize(2 * 200000, ' ');
    for (std::size_t i = 6; i < longLine.size(); i += 2) longLine[i] = '7';
    std::array<double, 3> first{};
    EXPECT_EQ(platform::leadingNumbers(longLine, first), std::optional<std::size_t>(200000));
    EXPECT_EQ(first, (std::array<double, 3>{0, 1, 2}));
}

TEST(Sprintf, FixedFormats) {
    using platform::sprintf;
    EXPECT_EQ(sprintf("%s\n", {Value("Efar=")}), "Efar=\n");
    EXPECT_EQ(sprintf("%s %s %s %s\n", {Value("1"), Value("2"), Value("3"), Value("4")}), "1 2 3 4\n");
    EXPECT_EQ(sprintf("%d", {Value(42.0)}), "42");
    EXPECT_EQ(sprintf("%5.2f|", {Value::row({1, 2})}), " 1.00| 2.00|");
    EXPECT_EQ(sprintf("%g", {Value(0.5)}), "0.5");
    EXPECT_EQ(sprintf("a%%b", {}), "a%b");
}

namespace {

// The lines a walker gives, each with its number.
template <class Lines>
std::vector<std::string> linesOf(Lines& lines) {
    std::vector<std::string> out;
    while (auto line = lines.next()) out.push_back(std::to_string(lines.number()) + ":" + std::string(*line));
    return out;
}

} // namespace

// A text handed over in pieces, each but the last ending with a line end,
// gives the lines of the text they join to, numbered on; the next piece is
// asked for only once the lines of the one held are given, and nothing
// once the source has said the text ended.
TEST(TextLines, PiecesWalkAsTheTextTheyJoinTo) {
    const std::vector<std::vector<std::string>> cases{
        {"a\nb\r\n", "c\n", "\n", "d"},
        {"", "x\n", "", "", "y\r\nz\n"},
        {"only\n"},
        {"", ""},
        {},
    };
    for (const auto& pieces : cases) {
        std::string joined;
        for (const std::string& p : pieces) joined += p;
        SCOPED_TRACE(joined);
        platform::TextLines whole(joined);
        const std::vector<std::string> expected = linesOf(whole);
        std::size_t asked = 0;
        platform::TextLines walk([&](std::string& piece) {
            if (asked++ == pieces.size()) return false;
            piece = pieces[asked - 1];
            return true;
        });
        std::vector<std::string> got;
        std::size_t piecesGiven = 0;
        while (auto line = walk.next()) {
            got.push_back(std::to_string(walk.number()) + ":" + std::string(*line));
            // The line lies in the piece last asked for.
            piecesGiven = asked;
            EXPECT_NE(pieces[piecesGiven - 1].find(std::string(*line)), std::string::npos);
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(asked, pieces.size() + 1);
        EXPECT_FALSE(walk.next());
        EXPECT_EQ(asked, pieces.size() + 1);
    }
}

// The head of a file: its whole lines as TextLines gives them, then the
// start of the line its end cuts, marked as cut, a CR at the cut left off
// (it may be the line end's); a head that is the whole file cuts nothing.
TEST(HeadLines, WholeLinesThenTheStartOfTheCutOne) {
    const struct {
        const char* head;
        bool whole;
        std::vector<std::string> lines; // "n:text", a cut line "n:text (cut)"
    } cases[] = {
        {"a\nb\r\nc", true, {"1:a", "2:b", "3:c"}},
        {"a\nb\r\nc", false, {"1:a", "2:b", "3:c (cut)"}},
        {"a\nbc\r", false, {"1:a", "2:bc (cut)"}},
        {"a\n", false, {"1:a", "2: (cut)"}},
        {"a\n", true, {"1:a"}},
        {"no line end", false, {"1:no line end (cut)"}},
        {"", false, {"1: (cut)"}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.head) + (c.whole ? " (whole)" : ""));
        platform::HeadLines lines(c.head, c.whole);
        std::vector<std::string> got;
        while (auto line = lines.next())
            got.push_back(std::to_string(lines.number()) + ":" + std::string(*line) + (lines.cut() ? " (cut)" : ""));
        EXPECT_EQ(got, c.lines);
        EXPECT_FALSE(lines.next());
    }
    EXPECT_TRUE(platform::mayBegin("no", "node="));
    EXPECT_TRUE(platform::mayBegin("", "//"));
    EXPECT_FALSE(platform::mayBegin("node=", "node="));
    EXPECT_FALSE(platform::mayBegin("nx", "node="));
}
