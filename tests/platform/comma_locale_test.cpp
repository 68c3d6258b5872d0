// The program's number texts under a locale whose decimal separator is a
// comma: every writer writes a point and every reader reads one, whatever
// LC_NUMERIC says. The expected texts are the C forms of the numbers,
// written out by hand.
#include "platform/graphics/callback.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/render/ticks.hpp"
#include "platform/text.hpp"
#include "platform/value.hpp"

#include "../support/comma_locale.hpp"
#include "../support/print_value.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using platform::Value;
namespace g = platform::graphics;

TEST(CommaLocale, TheHelperMakesARealCommaLocaleAndGivesBackC) {
    {
        testsupport::CommaLocale comma;
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        EXPECT_STREQ(buf, "2,5"); // what the C library now writes
    }
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(CommaLocale, EveryWriterWritesAPoint) {
    testsupport::CommaLocale comma;
    const struct {
        std::string got;
        const char* want;
    } cases[] = {
        {platform::num2str(2.5), "2.5"},
        {platform::num2str(-1.25e-7), "-1.25e-07"},
        {platform::num2str(std::numbers::pi, 4), "3.142"},
        {platform::num2str(2.5, std::string("%6.2f")), "  2.50"},
        {platform::num2str(platform::cdouble(0.5, -1.5)), "0.5-1.5i"},
        {platform::num2str(Value::row({0.5, 1})), "0.5  1"},
        {platform::shortestText(0.1), "0.1"},
        {platform::shortestText(2.125), "2.125"},
        {platform::shortestText(1.0 / 3.0), "0.3333333333333333"},
        {platform::exactText(-1.25), "-1.25"},
        {platform::exactText(1e300), "1e+300"},
        {platform::shownNumber(std::numbers::pi), "3.1416"},
        {platform::shownNumber(38.92964904), "38.9296"},
        {platform::shownNumber(Value::row({0.5, -2.25})), "0.5  -2.25"},
        {platform::sprintf("%g %e %f %d", {Value::row({0.5, 1.5, 0.25, 2.5})}), "0.5 1.500000e+00 0.250000 2.500000e+00"},
        {platform::sprintf("%+.2E|%-6.1f|%06.2f", {Value::row({1234.5, 0.5, -1.5})}), "+1.23E+03|0.5   |-01.50"},
        // Rounded to six digits this is 1.00000e+06, so %g's exponent rule
        // takes the e style and '#' keeps the zeros (the C library of this
        // system writes "1.e+06" here, dropping them).
        {platform::sprintf("%#g", {Value(999999.5)}), "1.00000e+06"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The C library's printf in the "C" locale is the reference: every
// conversion the formatter takes, with flags, widths and precisions,
// written under the comma locale must give what printf gives under "C".
TEST(CommaLocale, EveryFormatWritesWhatPrintfWritesInTheCLocale) {
    const char* formats[] = {"%g",    "%.0g",   "%.1g",    "%.17g",  "%#g",     "%#.3g", "%#.1g",  "%e",
                             "%.0e",  "%#.0e",  "%E",      "%f",     "%.0f",    "%#.0f", "%.3f",   "%12.4f",
                             "%-12.4f|", "%012.4f", "%+g", "% g",    "%+012.3e", "%G",   "%10.3G", "%F",
                             "%.20f", "%5.1e",  "%-+8.2g|", "%08g"};
    const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -0.125, 1e-5, 123456.789, 999998.5, 1e21, 1e300,
                             5e-324, std::numbers::pi, -std::numbers::pi, 9.9999999, 100, 0.0001, 1e-300};
    struct Case {
        std::string format;
        double x;
        std::string want;
    };
    std::vector<Case> cases;
    for (const char* f : formats)
        for (const double x : values) {
            char buf[512];
            std::snprintf(buf, sizeof buf, f, x);
            cases.push_back({f, x, buf});
        }
    testsupport::CommaLocale comma;
    for (const auto& c : cases) EXPECT_EQ(platform::sprintf(c.format, {Value(c.x)}), c.want) << c.format << " of " << c.x;
}

TEST(CommaLocale, EveryReaderReadsAPointAndNotAComma) {
    testsupport::CommaLocale comma;
    EXPECT_EQ(platform::str2double("2.5"), 2.5);
    EXPECT_TRUE(std::isnan(platform::str2double("2,5")));
    EXPECT_EQ(platform::str2num("0.5 -1.25"), Value::row({0.5, -1.25}));
    EXPECT_EQ(platform::decimalNumbers("0.5 -1.25 2.125"), (std::vector<double>{0.5, -1.25, 2.125}));
    // A comma separates numbers, as in every file the program reads.
    EXPECT_EQ(platform::decimalNumbers("0,5"), (std::vector<double>{0, 5}));
}

TEST(CommaLocale, ANumberFieldShowsAndKeepsPoints) {
    testsupport::CommaLocale comma;
    g::resetAll();
    const g::Handle fig = g::figure({Value("Tag"), Value("w")});
    const g::Handle edit = g::create("uicontrol", fig, {Value("Style"), Value("edit")});
    platform::gui::setNumberField(edit, 0.0299792458);
    EXPECT_EQ(g::get(edit, "String").str(), "0.029979");
    EXPECT_EQ(platform::gui::fieldText(edit), "0.0299792458");
    g::set(edit, "String", Value("2.5"));
    EXPECT_EQ(platform::gui::fieldNumber(edit), 2.5);
    g::resetAll();
}

TEST(CommaLocale, ACallbackNumberArgumentStaysOneNumber) {
    testsupport::CommaLocale comma;
    const std::string text = g::windowCallbackText("win", "step", {Value(0.5)});
    EXPECT_EQ(text, "win('step',gcbo,[],guidata(gcbo),0.5)");
    const auto parsed = g::parseCallback(text);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->args.size(), 5u);
    EXPECT_EQ(parsed->args[4].literal, Value(0.5));
}

TEST(CommaLocale, TickLabelsWriteAPoint) {
    testsupport::CommaLocale comma;
    const auto t = platform::render::tickLabels({0, 0.25, 0.5, 0.75, 1});
    EXPECT_EQ(t.labels, (std::vector<std::string>{"0", "0.25", "0.5", "0.75", "1"}));
}

} // namespace
