#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/number_field.hpp"

#include "../support/print_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

class NumberField : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        fig = g::figure({Value("Tag"), Value("w")});
        edit = g::create("uicontrol", fig, {Value("Style"), Value("edit"), Value("Tag"), Value("e")});
    }
    void TearDown() override { g::resetAll(); }
    std::string text() const { return g::get(edit, "String").str(); }
    void type(const std::string& s) { g::set(edit, "String", Value(s)); }
    g::Handle fig = 0, edit = 0;
};

// The shown texts are worked out by hand from the short form: whole numbers
// plain, otherwise max(floor(log10|x|) + 5, 5) significant digits.
TEST_F(NumberField, ShowsTheShortFormAndReadsTheExactNumber) {
    const struct {
        double x;
        const char* shown;
    } cases[] = {
        {std::numbers::pi, "3.1416"},
        {56.14497387123, "56.145"},
        {0.229787234, "0.22979"},
        {-7.035205016e-18, "-7.0352e-18"},
        {-1.23456789e-5, "-1.2346e-05"},
        {12345.678901, "12345.6789"},
        {3, "3"},
        {-0.0, "0"},
        {1e10, "10000000000"},
    };
    for (const auto& c : cases) {
        gui::setNumberField(edit, c.x);
        EXPECT_EQ(text(), c.shown) << c.x;
        // Bit for bit, so nothing is lost between writing and reading.
        EXPECT_EQ(gui::fieldNumber(edit), c.x) << c.shown;
        EXPECT_TRUE(gui::showsWrittenNumber(edit));
    }
}

TEST_F(NumberField, TypedTextIsTheValueOnceEdited) {
    gui::setNumberField(edit, std::numbers::pi);
    type("2.5");
    EXPECT_EQ(gui::fieldNumber(edit), 2.5);
    EXPECT_FALSE(gui::showsWrittenNumber(edit));
    type("3.14");
    EXPECT_EQ(gui::fieldNumber(edit), 3.14);
    type("abc");
    EXPECT_TRUE(std::isnan(gui::fieldNumber(edit)));
    type("");
    EXPECT_TRUE(std::isnan(gui::fieldNumber(edit)));
}

// A refused entry puts the written text back: the field then stands for the
// exact number again.
TEST_F(NumberField, RefusedEntryGivesTheExactNumberBack) {
    gui::setNumberField(edit, std::numbers::pi);
    gui::accept(edit);
    type("abc");
    gui::restoreAccepted(edit);
    EXPECT_EQ(text(), "3.1416");
    EXPECT_EQ(gui::fieldNumber(edit), std::numbers::pi);
}

// A number written later over the kept one replaces it; a text written
// plainly is read as it stands.
TEST_F(NumberField, LaterWritesWin) {
    gui::setNumberField(edit, std::numbers::pi);
    gui::setNumberField(edit, std::numbers::e);
    EXPECT_EQ(text(), "2.7183");
    EXPECT_EQ(gui::fieldNumber(edit), std::numbers::e);
    g::set(edit, "String", Value("7"));
    EXPECT_EQ(gui::fieldNumber(edit), 7.0);
}

TEST_F(NumberField, RowsKeepEveryElement) {
    const double a = 1.0 / 3, b = 2.0 / 3;
    gui::setNumberField(edit, Value::row({a, b}));
    EXPECT_EQ(text(), "0.33333  0.66667");
    const Value v = gui::fieldNumbers(edit);
    ASSERT_EQ(v.numel(), 2u);
    EXPECT_EQ(v(1), a);
    EXPECT_EQ(v(2), b);
    type("0.5 0.25");
    EXPECT_EQ(gui::fieldNumbers(edit), Value::row({0.5, 0.25}));
}

// What a record keeps of a field goes back into it without a digit lost,
// and a typed text is kept as typed.
TEST_F(NumberField, RecordTextsRoundTrip) {
    const double lambda = 299792458.0 / 10e9 * 1000 / 3; // a wavelength in mm, not short
    gui::setNumberField(edit, lambda);
    const std::string kept = gui::fieldText(edit);
    EXPECT_EQ(std::strtod(kept.c_str(), nullptr), lambda);
    type("");
    gui::setNumberText(edit, Value(kept));
    EXPECT_EQ(text(), "9.9931");
    EXPECT_EQ(gui::fieldNumber(edit), lambda);

    type("0.0299792458");
    EXPECT_EQ(gui::fieldText(edit), "0.0299792458");
    gui::setNumberText(edit, Value("0.0299792458"));
    EXPECT_EQ(text(), "0.029979");
    EXPECT_EQ(gui::fieldNumber(edit), 0.0299792458);
    // A text with no more digits than the short form stays as typed.
    for (const char* typed : {"10000.0", "-30", "1e-3", "0.00012"}) {
        gui::setNumberText(edit, Value(typed));
        EXPECT_EQ(text(), typed);
    }
    type("a note");
    EXPECT_EQ(gui::fieldText(edit), "a note");
    gui::setNumberText(edit, Value("a note"));
    EXPECT_EQ(text(), "a note");
}

TEST_F(NumberField, NoFieldReadsAsNoNumber) {
    EXPECT_TRUE(std::isnan(gui::fieldNumber(0)));
    EXPECT_TRUE(gui::fieldNumbers(0).isEmpty());
    gui::setNumberField(0, 1.0); // nothing to write into, nothing raised
}

} // namespace
