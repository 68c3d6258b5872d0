// The stored feed expressed in another length unit: the factors, the records
// of each feed kind, and the refusal of a feed whose lengths could not follow.
#include "feed/length_unit.hpp"

#include "array_fixture.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace {

using platform::Value;
using feed::StoredFeed;

TEST(LengthUnit, FactorsBetweenUnits) {
    struct Case {
        double from, to, wavelength;
        std::optional<double> factor;
    };
    // The factor multiplies a length, and the wavelength is given in the unit converted from: 0.03
    // m and 30 mm both lead to unit 5, wavelengths, by 1 over it. Leaving wavelengths for another
    // unit has no factor, because the wavelength is then just 1 and says nothing of its size. A
    // zero wavelength and codes outside 1 to 5 have none either.
    const Case cases[] = {
        {4, 1, 0.03, 1000},      {1, 4, 30, 0.001},   {2, 3, 3, 0.1},  {3, 2, 0.3, 10},
        {4, 4, 0.03, 1},         {5, 5, 1, 1},        {4, 5, 0.03, 1 / 0.03},
        {1, 5, 30, 1 / 30.0},    {5, 4, 1, std::nullopt}, // no frequency to go by
        {4, 5, 0, std::nullopt}, {0, 4, 0.03, std::nullopt}, {4, 6, 0.03, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto f = feed::length_factor(c.from, c.to, c.wavelength);
        ASSERT_EQ(f.has_value(), c.factor.has_value()) << c.from << " -> " << c.to;
        if (f) {
            EXPECT_NEAR(*f, *c.factor, 1e-15 * *c.factor) << c.from << " -> " << c.to;
        }
    }
}

// An aperture feed as its OK stores it, in metres: a 0.06011 x 0.05 patch
// with the cosine law and quadratic phases of 2 and 3 cycles per square metre,
// displaced 0.001 along its axis.
StoredFeed patchInMetres() {
    // A fresh record on each call, so tests can change their copy and still compare with the
    // original numbers. Lengths occur in it both as numbers and as text, and each form has to be
    // converted.
    StoredFeed s;
    Value elements = Value::cellArray(1, 20);
    elements.setCell(11, Value::column({0, 0, 1}));
    elements.setCell(13, Value::column({0, 0, 0}));
    elements.setCell(20, Value::cellRow({Value(0.0)}));
    s.feeddata = Value::cellRow({Value(4.0), Value(0.03), Value(1.0)});
    s.feeddata.setCell(11, elements);
    s.props = Value::cellArray(1, 13);
    s.props.setCell(1, Value("Aperture"));
    s.props.setCell(3, Value("0.03"));
    s.props.setCell(7, Value::cellRow({Value::column({0, 0, 1}), Value::eye(3), Value::column({0, 0, 0})}));
    // This value decides how cell 11 is read: with 3 its phases are per square length and scale,
    // with 2 they are over a normalised radius and stay.
    s.props.setCell(8, Value(3.0));
    s.props.setCell(9, Value::row({6, 0.001, 0.001}));
    s.props.setCell(10, Value(2.0));
    s.props.setCell(11, Value::cellRow({Value("1"), Value("0.5"), Value("2"), Value("3")}));
    s.props.setCell(13, Value::cellRow({Value("0.06011"), Value("0.05")}));
    s.menu = Value::cellRow({Value("1"), Value("0.03"), Value("10"), Value("No"), Value("Linear X"), Value("GHz"),
                             Value("m")});
    s.editFeed = Value::cellRow({Value(5.0), Value(1.0), Value(0.0), Value()});
    return s;
}

TEST(LengthUnit, AnApertureFeedIntoMillimetres) {
    const StoredFeed mm = feed::stored_feed_in_unit(patchInMetres(), 1);
    EXPECT_EQ(mm.feeddata.cell(1), Value(1.0));
    EXPECT_NEAR(mm.feeddata.cell(2).scalar(), 30, 1e-12);
    EXPECT_EQ(mm.feeddata.cell(11).cell(11), Value::column({0, 0, 1000}));
    EXPECT_EQ(mm.props.cell(3), Value("30"));
    EXPECT_EQ(mm.props.cell(7).cell(1), Value::column({0, 0, 1000}));
    EXPECT_EQ(mm.props.cell(7).cell(2), Value::eye(3)) << "a frame has no length";
    EXPECT_EQ(mm.props.cell(13), Value::cellRow({Value("60.11"), Value("50")}));
    // The list position is a count; displacement and slider are lengths.
    EXPECT_EQ(mm.props.cell(9)(1), 6.0);
    EXPECT_NEAR(mm.props.cell(9)(2), 1, 1e-12);
    EXPECT_NEAR(mm.props.cell(9)(3), 1, 1e-12);
    // Pedestals have no unit; 2 cycles per square metre are 2e-6 per square
    // millimetre.
    EXPECT_EQ(mm.props.cell(11), Value::cellRow({Value("1"), Value("0.5"), Value("2e-06"), Value("3e-06")}));
    EXPECT_EQ(mm.menu.cell(2), Value("30"));
    EXPECT_EQ(mm.menu.cell(7), Value("mm"));
    // No refusal, because the unit named in the summary and the one in feeddata were changed
    // together.
    EXPECT_FALSE(feed::stored_unit_refusal(mm.feeddata, mm.menu));

    // Back again: the same numbers.
    const StoredFeed m = feed::stored_feed_in_unit(mm, 4);
    // Compared as text, so the way back must print 0.06011 again without trailing digits from the
    // binary product.
    EXPECT_EQ(m.props.cell(13), patchInMetres().props.cell(13));
    EXPECT_EQ(m.props.cell(11), patchInMetres().props.cell(11));
    EXPECT_EQ(m.menu, patchInMetres().menu);
}

TEST(LengthUnit, RingPhasesAreOverTheNormalisedRadius) {
    StoredFeed rings = patchInMetres();
    rings.props.setCell(8, Value(2.0));
    const StoredFeed mm = feed::stored_feed_in_unit(rings, 1);
    EXPECT_EQ(mm.props.cell(11), rings.props.cell(11));
}

TEST(LengthUnit, ACosqArrayIntoWavelengths) {
    // Two elements 0.3 and 0.33 m from the origin with a blocking ellipse on
    // the second, at 10 GHz: in wavelengths of 0.03 m they lie 10 and 11 out.
    StoredFeed s;
    Eigen::Matrix3d ellipse;
    // Filled row by row: centre (0, 0, 0.36), a = (0.03, 0, 0), b = (0, 0.06, 0). Divided by 0.03
    // their lengths become 12, 1 and 2 wavelengths.
    ellipse << 0, 0.03, 0, 0, 0, 0.06, 0.36, 0, 0;
    // Each element takes ten slots from 11 on, so slots 21, 23 and 30 are for element 2 what 11,
    // 13 and 20 are for element 1.
    Value elements = Value::cellArray(1, 30);
    elements.setCell(11, Value::column({0, 0, 0.3}));
    elements.setCell(13, Value::column({0, 0, 0}));
    elements.setCell(17, Value::row({5, 6}));
    elements.setCell(20, Value::cellRow({Value(0.0)}));
    elements.setCell(21, Value::column({0, 0, 0.33}));
    elements.setCell(23, Value::column({0, 0, 0}));
    elements.setCell(30, Value::cellRow({Value(1.0), Value(), platform::fromMatrix(ellipse)}));
    s.feeddata = Value::cellRow({Value(4.0), Value(0.03), Value(1.0)});
    s.feeddata.setCell(11, elements);
    s.feeddata.setCell(12, Value(2.0));
    // The edit record carries its own copy of the elements. If just feeddata were converted, the
    // two would disagree on the lengths, so the loop below checks both.
    s.editFeed = Value::cellRow({Value(4.0), Value(2.0), Value(1.0), elements});
    s.props = Value::cellArray(1, 9);
    s.props.setCell(1, Value("Cos-Q Array"));
    s.props.setCell(3, Value("0.03"));
    s.props.setCell(4, Value("10"));
    // A flat list of five entries per element, so entry 6 is the second element's position, which
    // scales, and entry 8 one of its exponents, which does not.
    s.props.setCell(7, Value::cellRow({Value::column({0, 0, 0.3}), Value::column({0, 0, 0}), Value(5.0), Value(6.0),
                                       Value(1.0), Value::column({0, 0, 0.33}), Value::column({0, 0, 0}), Value(5.0),
                                       Value(6.0), Value(1.0)}));

    const StoredFeed w = feed::stored_feed_in_unit(s, 5);
    EXPECT_EQ(w.feeddata.cell(1), Value(5.0));
    // A wavelength measured in wavelengths is 1, so its former size can no longer be read from
    // this field.
    EXPECT_EQ(w.feeddata.cell(2), Value(1.0));
    for (const Value& cell : {w.feeddata.cell(11), w.editFeed.cell(4)}) {
        EXPECT_NEAR(cell.cell(11)(3), 10, 1e-12);
        EXPECT_NEAR(cell.cell(21)(3), 11, 1e-12);
        EXPECT_EQ(cell.cell(17), Value::row({5, 6})) << "exponents have no length";
        const Eigen::Matrix3d e = platform::toMatrix(cell.cell(30).cell(3));
        EXPECT_LT((e - ellipse / 0.03).cwiseAbs().maxCoeff(), 1e-12);
        EXPECT_EQ(cell.cell(30).cell(1), Value(1.0));
    }
    EXPECT_EQ(w.props.cell(3), Value("1"));
    EXPECT_EQ(w.props.cell(4), Value("10"));
    EXPECT_NEAR(w.props.cell(7).cell(6)(3), 11, 1e-12);
    EXPECT_EQ(w.props.cell(7).cell(8), Value(5.0));
}

TEST(LengthUnit, OutOfWavelengthsTheFeedIsRefusedRatherThanGuessed) {
    StoredFeed s = patchInMetres();
    s.feeddata.setCell(1, Value(5.0));
    s.feeddata.setCell(2, Value(1.0));
    s.menu.setCell(7, Value("wavelengths"));
    // With no factor only the unit code moves on to 4, while the wavelength, the props and the
    // unit named in the summary stay. That leaves feeddata saying metres and the summary
    // wavelengths, the mismatch that stored_unit_refusal detects.
    const StoredFeed m = feed::stored_feed_in_unit(s, 4);
    EXPECT_EQ(m.feeddata.cell(1), Value(4.0));
    EXPECT_EQ(m.feeddata.cell(2), Value(1.0)) << "no frequency to convert with";
    EXPECT_EQ(m.props, s.props);
    const auto why = feed::stored_unit_refusal(m.feeddata, m.menu);
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "The stored feed was defined with lengths in wavelengths, and the project's lengths are now in m: "
                    "set the feed again.");
    // A summary that names no unit (a feed stored before there was one)
    // is not refused.
    Value unnamed = m.menu;
    unnamed.setCell(7, Value());
    EXPECT_FALSE(feed::stored_unit_refusal(m.feeddata, unnamed));
}

class StoredCosqInAnotherUnit : public arraytest::ArrayWindow {};

TEST_F(StoredCosqInAnotherUnit, EditingItIsRefusedWithTheReason) {
    commitGeometry(1);
    open("set_array_single");
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // As a geometry commit out of wavelengths leaves it.
    Value menu = mainGet("text_feed_g", "UserData");
    // Only the summary is altered; feeddata keeps the project's unit, and the disagreement is
    // enough for the refusal.
    menu.setCell(7, Value("wavelengths"));
    setMain("text_feed_g", "UserData", menu);
    try {
        open("set_edit_array_single");
        ADD_FAILURE() << "the feed was refilled";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("lengths in wavelengths"), std::string::npos) << e.what();
    }
    // The refusal comes as an exception out of open, so any figure made by then must be closed on
    // the way out. A handle of 0 means no window.
    EXPECT_EQ(window(), 0.0) << "no half-filled window stays";
}

} // namespace
