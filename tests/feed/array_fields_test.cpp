// Frequency, wavelength and polarisation of the cos-q feed window.
#include "array_fixture.hpp"

#include "platform/eigen.hpp"

namespace {

using namespace arraytest;

// Drives the frequency and wavelength fields through a window that openWith fills from a freshly
// committed geometry in the wanted length unit.
class Fields : public ArrayWindow {
protected:
    void openWith(double unit) {
        // The geometry has to be committed before the window is filled: set_array takes the length
        // unit and the feed point from the main window's holders.
        commitGeometry(1, 3, unit);
        open("set_array");
    }
};

TEST_F(Fields, InvalidFrequencyIsReplacedFromTheWavelength) {
    openWith(4);
    // The fields start at 10 and 0.03 and return there after each bad text, so every text meets
    // the same valid pair.
    for (const char* typed : {"0", "-1", "", "abc", "1 2", "Inf", "NaN", "1+2i"}) {
        type("array_freq", typed);
        EXPECT_EQ(text("array_freq"), "10") << typed;
        EXPECT_EQ(text("array_wavelength"), "0.03") << typed;
    }
    EXPECT_TRUE(errors().empty());
}

// Expressions are no numbers: replaced from the wavelength without a word,
// as any other text. A frequency whose wavelength overflows (1e-310 GHz)
// and a wavelength whose frequency overflows are refused with a message.
TEST_F(Fields, ExpressionsAndOverflowingPairsAreRefused) {
    openWith(4);
    for (const char* typed : {"pi", "5+5", "2*5"}) {
        type("array_freq", typed);
        EXPECT_EQ(text("array_freq"), "10") << typed;
        EXPECT_EQ(text("array_wavelength"), "0.03") << typed;
    }
    EXPECT_TRUE(errors().empty());
    // With unit 4 the wavelength is 0.3 / frequency: 0.3 / 10 gives 0.03, but 0.3 / 1e-310 would
    // be 3e309, above the largest double of about 1.8e308.
    type("array_freq", "1e-310");
    EXPECT_EQ(text("array_freq"), "10");
    EXPECT_EQ(text("array_wavelength"), "0.03");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0],
              "A frequency of 1e-310 gives a wavelength beyond the range of numbers; the fields keep their previous "
              "values.");
    // The same limit from the other side: 0.3 / 1e-320 would be 3e319. The message list keeps the
    // earlier entry, so the count goes to two.
    type("array_wavelength", "1e-320");
    EXPECT_EQ(text("array_freq"), "10");
    EXPECT_EQ(text("array_wavelength"), "0.03");
    ASSERT_EQ(errors().size(), 2u);
}

TEST_F(Fields, FrequencyGivesTheWavelengthInTheProjectUnit) {
    // One frequency of 10 in four length units; each unit code makes the number ten times smaller
    // than the one before.
    const std::pair<double, const char*> cases[] = {{1, "30"}, {2, "3"}, {3, "0.3"}, {4, "0.03"}};
    for (const auto& [unit, wave] : cases) {
        openWith(unit);
        type("array_freq", "10.0");
        EXPECT_EQ(text("array_freq"), "10.0") << "a valid frequency stays as typed";
        EXPECT_EQ(text("array_wavelength"), wave) << unit;
        type("array_freq", "20");
        // Compared as numbers, because only the value is fixed here and not its spelling: with
        // unit 4, 0.03 / 2 is 0.015.
        EXPECT_EQ(platform::str2double(text("array_wavelength")), platform::str2double(wave) / 2) << unit;
    }
}

TEST_F(Fields, FrequencyUnitShowsTheSameFrequencyAgain) {
    openWith(4);
    // Entry 3 shows the frequency 1000 times larger than entry 4. Only the display changes, so the
    // wavelength must stay.
    choose("array_popfreq", 3);
    EXPECT_EQ(text("array_freq"), "10000");
    EXPECT_EQ(text("array_wavelength"), "0.03");
    choose("array_popfreq", 4);
    EXPECT_EQ(text("array_freq"), "10");
}

TEST_F(Fields, WavelengthIsShownAsReadAndGivesTheFrequency) {
    openWith(4);
    // Unlike a valid frequency, which stays as typed, a wavelength is written back in the window's
    // own format.
    type("array_wavelength", "3e-2");
    EXPECT_EQ(text("array_wavelength"), "0.03");
    EXPECT_EQ(text("array_freq"), "10");
    for (const char* typed : {"0", "", "x", "-0.5"}) {
        type("array_wavelength", typed);
        EXPECT_EQ(text("array_wavelength"), "0.03") << typed;
    }
    type("array_wavelength", "0.06");
    EXPECT_EQ(text("array_freq"), "5");
    EXPECT_TRUE(errors().empty());
}

TEST_F(Fields, InWavelengthsTheWavelengthIsOne) {
    openWith(5);
    for (const char* typed : {"0", "", "0.5", "2"}) {
        type("array_wavelength", typed);
        EXPECT_EQ(text("array_wavelength"), "1") << typed;
    }
    // Read from the window rather than written out, since the test only asks that the choice
    // leaves the text alone.
    const std::string freq = text("array_freq");
    choose("array_popfreq", 3);
    EXPECT_EQ(text("array_freq"), freq) << "no frequency applies";
    EXPECT_TRUE(errors().empty());
}

TEST_F(Fields, PolarisationRecomputesTheShownElementInTheWorkingRecord) {
    openWith(4);
    const Value before = cell();
    // Taken before the choice, because the redraw gives the preview other levels.
    const Value levels = g::get(g::findobj({Value(previewAxes()), Value("Type"), Value("patch")})(1), "FaceVertexCData");
    choose("array_poppolarization", 2);
    EXPECT_EQ(working().cell(3), Value(2.0));
    EXPECT_EQ(text("array_wavelength"), "0.03");
    EXPECT_EQ(text("array_freq"), "10");
    // The position, tapers and exponents stay; the preview shows the new pattern.
    EXPECT_EQ(cell().cell(11), before.cell(11));
    EXPECT_EQ(cell().cell(17), before.cell(17));
    // The patch is looked up again, as a new drawing replaces the old objects and an earlier
    // handle could be dead.
    const Value now = g::get(g::findobj({Value(previewAxes()), Value("Type"), Value("patch")})(1), "FaceVertexCData");
    EXPECT_NE(now, levels);
    // The main window's feed record is not followed while the window is open.
    EXPECT_TRUE(mainGet("feeddata", "UserData").cell(3).isEmpty());
}

} // namespace
