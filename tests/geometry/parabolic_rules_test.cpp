/*
 * Checks the rules that turn typed entries into reflector design values, by plain function calls
 * without a window. An entry is an optional number, empty when the text did not give one finite
 * real number, and each rule says what replaces it. Tables of cases drive the larger tests, with a
 * trace that names the case at fault. Entries that no rule can repair are expected to throw
 * platform::RuntimeError. The tests share only constants, so they can run in any order.
 */
#include "geometry/parabolic_rules.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace geometry;

namespace {
// Radians in one degree. The tables give tilts in degrees, while the type change takes and returns
// radians.
constexpr double kDeg = 0.017453292519943295;
// Stands for a field without a usable number; as an expected tilt it means that the rule leaves
// the tilt as it is.
const std::optional<double> none;
} // namespace

TEST(ParabolicRules, OnlyOneFiniteRealNumberCounts) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // Blanks around the number and a bracketed single number still count. Two numbers, a complex
    // one, infinity, NaN and a quotient without a finite value do not.
    const Case cases[] = {{"2.5", 2.5}, {" -0.3 ", -0.3}, {"[4]", 4.0}, {"1e-3", 1e-3},   {"", none},
                          {"abc", none}, {"1 2", none},   {"1+2i", none}, {"Inf", none},   {"NaN", none},
                          {"-Inf", none}, {"2;3", none},  {"exit", none}, {"1/0", none}};
    for (const Case& c : cases) EXPECT_EQ(oneNumberInText(c.text), c.want) << c.text;
}

// Lengths from 1e-6 to 1e6, the ends included; the offset within 1e6 of
// the axis, 0 and either sign included. A refusal names the field by its
// label and the range; what is no finite number is left to the design.
TEST(ParabolicRules, TheRangeOfALength) {
    struct Case {
        double value;
        bool offset; // checked as the offset height
        bool refused;
    };
    const double nan = std::nan("");
    // Pairs on both sides of each limit: 1e6 passes and 1.000001e6 does not. 1e-300 is refused as
    // a length, being under 1e-6, but passes as an offset, whose range runs through 0.
    const Case cases[] = {{1e-6, false, false},     {1e6, false, false},      {1, false, false},
                          {0.999999e-6, false, true}, {1.000001e6, false, true}, {1e-300, false, true},
                          {1e300, false, true},     {nan, false, false},      {0, true, false},
                          {-1e6, true, false},      {1e-300, true, false},    {1e6, true, false},
                          {-1.000001e6, true, true}, {1e30, true, true},       {nan, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.offset ? " as the offset" : " as a length"));
        try {
            if (c.offset) requireOffsetInRange(c.value, "Offset height");
            else requireLengthInRange(c.value, "Interfocal distance");
            // Reached only when nothing was thrown; the handler below covers the opposite outcome,
            // so each case is checked either way.
            EXPECT_FALSE(c.refused) << "not refused";
        } catch (const platform::RuntimeError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            const std::string m = e.what();
            // rfind with start position 0 can match only at the very beginning, so this asks
            // whether the message starts with the field's label.
            EXPECT_EQ(m.rfind(c.offset ? "Offset height: " : "Interfocal distance: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.offset ? "from -1e+06 to 1e+06" : "from 1e-06 to 1e+06"), std::string::npos) << m;
        }
    }
    // Each main-reflector length by its own label, in the order of the fields.
    EXPECT_NO_THROW(requireMainReflectorLengths(1, 0, 1, 1));
    // Returns the label in front of the colon, or "none" when the lengths are accepted.
    auto refusal = [](double f, double hoff, double dx, double dy) {
        try {
            requireMainReflectorLengths(f, hoff, dx, dy);
        } catch (const platform::RuntimeError& e) {
            const std::string m = e.what();
            return m.substr(0, m.find(':'));
        }
        return std::string("none");
    };
    // All four values are out of range, and the first field is the one reported. Each following
    // call repairs one more field, which moves the report on to the next and so pins the order of
    // the checks.
    EXPECT_EQ(refusal(1e-7, 2e6, 1e-7, 1e7), "Focal length f");
    EXPECT_EQ(refusal(1, 2e6, 1e-7, 1e7), "Offset height");
    EXPECT_EQ(refusal(1, 0, 1e-7, 1e7), "Aperture size along x");
    EXPECT_EQ(refusal(1, 0, 1, 1e7), "Aperture size along y");
    EXPECT_EQ(refusal(1, 0, 1, nan), "none") << "a NaN is the design's to refuse";
}

TEST(ParabolicRules, MainReflectorReplacements) {
    // fdoff: focal length and x width positive, else 1; offset any number,
    // else 0; the y width passes as read.
    const MainReflector a = focalOffsetWidthEdit(none, -0.3, 0.0, 0.8);
    EXPECT_EQ(a.f, 1);
    EXPECT_EQ(a.hoff, -0.3);
    EXPECT_EQ(a.dx, 1);
    EXPECT_EQ(a.dy, 0.8);
    const MainReflector b = focalOffsetWidthEdit(-2.0, none, -1.0, none);
    EXPECT_EQ(b.f, 1);
    EXPECT_EQ(b.hoff, 0);
    EXPECT_EQ(b.dx, 1);
    // The unread y width is passed on as NaN, which equals nothing, itself included, so a
    // comparison for equality could not be used.
    EXPECT_TRUE(std::isnan(b.dy));
    EXPECT_EQ(focalOffsetWidthEdit(2.5, 0.0, 1.0, 1.0).f, 2.5);
    // sizey: a y width that is not positive takes the x width as read.
    EXPECT_EQ(heightEdit(1.0, 0.0, 1.2, none).dy, 1.2);
    EXPECT_EQ(heightEdit(1.0, 0.0, 1.2, -1.0).dy, 1.2);
    EXPECT_EQ(heightEdit(1.0, 0.0, 1.2, 0.8).dy, 0.8);
}

TEST(ParabolicRules, TypeChangeCarriesTheParameters) {
    // New types are numbered 1 single, 2 cass, 3 greg, 4 cass_inv, 5 greg_inv, 6 cass_conf, 7
    // greg_conf. Kinds are coarser: 2 is single, 3 covers the three cass types and 4 the three
    // greg types. A slider minimum of 130 instead of -50 marks the previous type as greg_inv.
    struct Case {
        const char* what;
        int to;
        double previousKind, sliderMin;
        std::optional<double> e, fs, tiltDeg;
        double wantFs, wantE, wantTiltDeg;
        int wantKind;
        bool magnificationThree;
    };
    // Crossing between cass and greg takes the reciprocal of e: 0.4 becomes 2.5 and 4 becomes
    // 0.25. The two conf types have e = 1, which gives no usable reciprocal, so leaving them
    // starts from 2 or 0.5. Entering greg_inv adds 180 degrees to the tilt and leaving it takes
    // them off: 10 to 190 and back. An e of 0 is treated as 1e-5, which gives 1e5.
    const Case cases[] = {
        {"single to cass", 2, 2, -50, none, none, none, 0.9, 2, 0, 3, false},
        {"single to greg", 3, 2, -50, none, none, none, 0.9, 0.5, 0, 4, false},
        {"single to greg_inv", 5, 2, -50, none, none, none, 0.9, 0.5, 180, 4, false},
        {"single to cass_conf", 6, 2, -50, none, none, none, 0.9, 1, 0, 3, true},
        {"single to greg_conf", 7, 2, -50, none, none, none, 0.9, 1, 0, 4, true},
        {"cass to greg", 3, 3, -50, 2.0, 0.7, 10.0, 0.7, 0.5, 10, 4, false},
        {"greg to cass", 2, 4, -50, 0.4, 0.9, 10.0, 0.9, 2.5, 10, 3, false},
        {"greg to cass_inv", 4, 4, -50, 0.4, 0.9, 10.0, 0.9, 2.5, 10, 3, false},
        {"greg to greg_inv", 5, 4, -50, 0.5, 0.9, 10.0, 0.9, 0.5, 190, 4, false},
        {"cass to greg_inv", 5, 3, -50, 4.0, 0.9, 10.0, 0.9, 0.25, 190, 4, false},
        {"greg_inv to greg", 3, 4, 130, 0.5, 0.9, 190.0, 0.9, 0.5, 10, 4, false},
        {"greg_inv to cass", 2, 4, 130, 0.5, 0.9, 190.0, 0.9, 2, 10, 3, false},
        {"greg_inv to itself", 5, 4, 130, 0.5, 0.9, 190.0, 0.9, 0.5, 190, 4, false},
        {"cass_conf to greg", 3, 3, -50, 1.0, 0.9, 0.0, 0.9, 0.5, 0, 4, false},
        {"cass_conf to greg_inv", 5, 3, -50, 1.0, 0.9, 0.0, 0.9, 0.5, 180, 4, false},
        {"cass_conf to cass", 2, 3, -50, 1.0, 0.9, 0.0, 0.9, 2, 0, 3, false},
        {"greg_conf to cass_inv", 4, 4, -50, 1.0, 0.9, 0.0, 0.9, 2, 0, 3, false},
        {"greg_conf to greg", 3, 4, -50, 1.0, 0.9, 0.0, 0.9, 0.5, 0, 4, false},
        {"cass to cass_conf", 6, 3, -50, 2.0, 0.9, 5.0, 0.9, 1, 5, 3, false},
        {"greg_inv to greg_conf", 7, 4, 130, 0.5, 0.9, 190.0, 0.9, 1, 10, 4, false},
        {"greg with e 0 to cass: floored", 2, 4, -50, 0.0, 0.9, 0.0, 0.9, 1e5, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeChangeInput in;
        in.newType = c.to;
        in.previousKind = c.previousKind;
        in.previousSliderMin = c.sliderMin;
        in.e = c.e;
        in.fs = c.fs;
        // Without a tilt in the table the input keeps its default value, as for a change from a
        // single paraboloid.
        if (c.tiltDeg) in.tilt = *c.tiltDeg * kDeg;
        const TypeChangeResult r = typeChange(in);
        // Asserted, because the design is dereferenced below.
        ASSERT_TRUE(r.design);
        EXPECT_TRUE(r.subreflectorOn);
        EXPECT_EQ(r.kind, c.wantKind);
        EXPECT_EQ(r.magnificationThree, c.magnificationThree);
        EXPECT_DOUBLE_EQ(r.design->fs, c.wantFs);
        // The tolerance grows with the expected value, since e runs from 0.25 to 1e5 in the table.
        EXPECT_NEAR(r.design->e, c.wantE, 1e-9 * c.wantE);
        EXPECT_NEAR(r.design->tilt / kDeg, c.wantTiltDeg, 1e-9);
    }
    // To a single paraboloid: no design, kind 2, controls off.
    TypeChangeInput in;
    in.newType = 1;
    in.previousKind = 3;
    const TypeChangeResult r = typeChange(in);
    EXPECT_FALSE(r.design);
    EXPECT_FALSE(r.subreflectorOn);
    EXPECT_EQ(r.kind, 2);
    in.newType = 0;
    // Types count from 1, so 0 is refused and not taken for a single paraboloid.
    EXPECT_THROW(typeChange(in), platform::RuntimeError);
}

TEST(ParabolicRules, EccentricityChoosesTheType) {
    struct Case {
        std::optional<double> e;
        int type;
        double tilt, kind;
        double wantE;
        int wantType;
        std::optional<double> wantTilt;
    };
    // An entry that is missing, zero or negative becomes 2 with type 2. Above 1 a greg type turns
    // into its cass partner and below 1 the reverse, with the inverted types 4 and 5 paired: 0.5
    // at type 4 and tilt 10 gives type 5 and tilt 190. Exactly 1 leads to type 6 or 7, depending
    // on the previous kind. Type 1 stays as it is.
    const Case cases[] = {
        {none, 3, 10, 4, 2, 2, none},   {0.0, 4, 10, 3, 2, 2, none},    {-3.0, 2, 0, 3, 2, 2, none},
        {none, 5, 180, 4, 2, 2, 0.0},   {1.5, 3, 7, 4, 1.5, 2, none},   {0.5, 2, 7, 3, 0.5, 3, none},
        {0.5, 4, 10, 3, 0.5, 5, 190.0}, {2.0, 5, 190, 4, 2, 4, 10.0},   {0.6, 5, 190, 4, 0.6, 5, none},
        {3.0, 4, 10, 3, 3, 4, none},    {1.0, 2, 0, 3, 1, 6, none},     {1.0, 4, 0, 3, 1, 6, none},
        {1.0, 6, 0, 3, 1, 6, none},     {1.0, 3, 0, 4, 1, 7, none},     {1.0, 7, 0, 4, 1, 7, none},
        {1.0, 5, 180, 4, 1, 7, 0.0},    {1.000001, 3, 0, 4, 1.000001, 2, none},
        {1.2, 6, 0, 3, 1.2, 2, none},   {0.7, 7, 0, 4, 0.7, 3, none},   {1.2, 1, 0, 2, 1.2, 1, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "e " << (c.e ? *c.e : -99) << " type " << c.type);
        const ConicEdit r = eccentricityEdit(c.e, c.type, c.tilt, c.kind);
        ASSERT_TRUE(r.e);
        EXPECT_EQ(*r.e, c.wantE);
        EXPECT_EQ(r.type, c.wantType);
        EXPECT_EQ(r.tiltfocal, c.wantTilt);
    }
    // A value the field would show as 1 leaves no conic for these types.
    EXPECT_THROW(eccentricityEdit(0.99999999999, 3, 0, 4), platform::RuntimeError);
    EXPECT_THROW(eccentricityEdit(1.00000000001, 2, 0, 3), platform::RuntimeError);
}

TEST(ParabolicRules, MagnificationChoosesTheArrangement) {
    struct Case {
        std::optional<double> m;
        int type;
        double tilt;
        double wantE;
        int wantType;
        std::optional<double> wantTilt;
    };
    // For the cass types e = (M + 1) / |M - 1|: M = 3 gives 4 / 2 = 2, and M = 0.5 gives 1.5 / 0.5
    // = 3. The greg types use the reciprocal, so 0.5 gives 1/3. An M below 1 selects the inverted
    // type. Limits keep e away from 1 and from infinity: M = 1e6 stops at 1.00001 or 0.99999, and
    // M = 1 at 10000. Types 6 and 7 keep e = 1 whatever M is.
    const Case cases[] = {
        {3.0, 2, 0, 2, 2, none},           {0.5, 2, 0, 3, 4, none},          {1.0, 4, 0, 10000, 2, none},
        {1e6, 2, 0, 1.00001, 2, none},     {1e6, 3, 0, 0.99999, 3, none},    {3.0, 3, 0, 0.5, 3, none},
        {0.5, 3, 0, 1.0 / 3, 5, 180.0},    {2.0, 5, 180, 1.0 / 3, 3, 0.0},   {0.5, 5, 190, 1.0 / 3, 5, none},
        {none, 2, 0, 2, 2, none},          {7.0, 6, 0, 1, 6, none},          {0.2, 7, 0, 1, 7, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M " << (c.m ? *c.m : -99) << " type " << c.type);
        const ConicEdit r = magnificationEdit(c.m, 2.0, c.type, c.tilt);
        ASSERT_TRUE(r.e);
        EXPECT_NEAR(*r.e, c.wantE, 1e-12 * c.wantE);
        EXPECT_EQ(r.type, c.wantType);
        EXPECT_EQ(r.tiltfocal, c.wantTilt);
        // An unreadable magnification is replaced by 3, and the flag reports exactly that case.
        EXPECT_EQ(r.magnificationThree, !c.m);
    }
    // A Gregorian magnification of 1 would need an eccentricity of 0.
    EXPECT_THROW(magnificationEdit(1.0, 0.5, 3, 0), platform::RuntimeError);
    EXPECT_THROW(magnificationEdit(1.0, 0.5, 5, 180), platform::RuntimeError);
    // Without a subreflector the eccentricity stays as read.
    EXPECT_EQ(magnificationEdit(3.0, 0.4, 1, 0).e, 0.4);
}

TEST(ParabolicRules, InterfocalAndTiltEntries) {
    for (const std::optional<double> fs : {none, std::optional<double>(0.0), std::optional<double>(-0.5)})
        EXPECT_EQ(interfocalEdit(fs), 0.9);
    // A positive distance passes unchanged; the 0.9 above is the same value a type change gives
    // when it has no distance to carry over.
    EXPECT_EQ(interfocalEdit(1.5), 1.5);

    struct Case {
        std::optional<double> tilt;
        double min, max;
        std::optional<double> want; // none: the typed text stays
    };
    // An unreadable tilt goes to the middle of the slider's range, 0 or 180, and one outside it to
    // the nearer end. The ends themselves are inside, so 50 and -50 leave the text alone. Angles
    // are not wrapped: 0 in the range 130 to 230 becomes 130.
    const Case cases[] = {{none, -50, 50, 0.0},   {-70.0, -50, 50, -50.0}, {75.0, -50, 50, 50.0},
                          {50.0, -50, 50, none},  {-50.0, -50, 50, none},  {-10.0, -50, 50, none},
                          {none, 130, 230, 180.0}, {100.0, 130, 230, 130.0}, {300.0, 130, 230, 230.0},
                          {0.0, 130, 230, 130.0}};
    for (const Case& c : cases) EXPECT_EQ(tiltEdit(c.tilt, c.min, c.max), c.want);
}

TEST(ParabolicRules, SketchWindowEntries) {
    // The window is set by hand only if the first entry is positive and the other two are
    // readable. Those two may be negative, as they are here.
    EXPECT_TRUE(manualSketchWindow(3.0, -1.0, -2.0));
    EXPECT_FALSE(manualSketchWindow(none, -1.0, -2.0));
    EXPECT_FALSE(manualSketchWindow(0.0, -1.0, -2.0));
    EXPECT_FALSE(manualSketchWindow(-1.0, -1.0, -2.0));
    EXPECT_FALSE(manualSketchWindow(3.0, none, -2.0));
    EXPECT_FALSE(manualSketchWindow(3.0, -1.0, none));
}
