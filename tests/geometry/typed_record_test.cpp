/*
 * Checks the round trip of typed texts: typedRecord packs TypedEntries into a cell row with one
 * list per surface, and refillFromTypedRecord turns such a row back into numbers. The main list
 * has 10 entries and the subreflector list 15, and position alone tells them apart. A refill
 * parses the texts, computes angles and sizes afresh, and throws platform::RuntimeError when an
 * entry cannot be used.
 */
#include "geometry/typed_record.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>

using geometry::Refill;
using geometry::refillFromTypedRecord;
using geometry::TypedEntries;
using geometry::typedRecord;
using platform::Value;

namespace {

constexpr double kDeg = 0.017453292519943295;

TypedEntries entries(const char* f, const char* hoff, const char* dx, const char* dy, const char* rings) {
    TypedEntries t;
    // The 99 texts agree with none of the results expected below, so a refill that copied one of
    // them into a result would fail its check.
    t.mainTexts = {Value(f), Value(hoff), Value("99"), Value(dx), Value(dy), Value("99"), Value("99"), Value("99")};
    t.nrings = Value(rings);
    t.npatches = Value("24");
    return t;
}

TypedEntries dualEntries() {
    TypedEntries t = entries("1", "0", "1", "1", "10");
    t.dual = true;
    t.typeText = Value("Cassegrain (hyperboloid)");
    const char* sub[] = {"2", "3", "0.9", "2.45", "0", "+0.0", "10", "11", "0.25", "0.3", "0.26"};
    for (std::size_t k = 0; k < 11; ++k) t.subTexts[k] = Value(sub[k]);
    t.nringssub = Value("6");
    t.npatchessub = Value("216");
    t.type = 2;
    return t;
}

} // namespace

TEST(TypedRecord, Layout) {
    const Value single = typedRecord(entries("1", "0", "1", "1", "10"));
    ASSERT_EQ(single.numel(), 1u);
    const Value& main = single.cell(1);
    EXPECT_EQ(main.dims(), (platform::Dims{1, 10}));
    EXPECT_EQ(main.cell(1), Value("1"));
    EXPECT_EQ(main.cell(9), Value::cellRow({Value("10")})) << "a list choice is a cell";

    const Value two = typedRecord(dualEntries());
    ASSERT_EQ(two.numel(), 2u);
    const Value& sub = two.cell(2);
    EXPECT_EQ(sub.dims(), (platform::Dims{1, 15}));
    // The type text comes first, so the sub texts start at entry 2: entry 7 is sub[5], and the
    // rings choice follows the eleven texts as entry 13.
    EXPECT_EQ(sub.cell(1), Value::cellRow({Value("Cassegrain (hyperboloid)")}));
    EXPECT_EQ(sub.cell(7), Value("+0.0")) << "texts are kept as shown";
    EXPECT_EQ(sub.cell(13), Value::cellRow({Value("6")}));
    EXPECT_EQ(sub.cell(15), Value(2.0));
}

TEST(TypedRecord, RefillRecomputesTheReadOuts) {
    // A centred dish: f 1, offset 0, both sizes 2.
    Refill r = refillFromTypedRecord(typedRecord(entries("1", "0", "2", "2", "4")), 1);
    EXPECT_EQ(r.angleoff, 0.0);
    // A centred dish subtends 4 atan(D / (4 f)), here 4 atan(2 / 4), about 106.26 degrees.
    EXPECT_NEAR(r.anglesub, 4 * std::atan(0.5) / kDeg, 1e-12);
    EXPECT_NEAR(r.anglesubt, r.anglesub, 1e-12);
    EXPECT_NEAR(r.sizedish, 2, 1e-12);
    EXPECT_NEAR(r.target, 0, 1e-15);
    EXPECT_EQ(r.nrings, 3.0) << "ring entry 4 is list position 3";
    EXPECT_FALSE(r.dual);
    EXPECT_EQ(r.kind, 2);

    // An offset dish, with texts that carry superfluous digits.
    r = refillFromTypedRecord(typedRecord(entries("1.000", "+1", "1", "0.50", "2")), 1);
    EXPECT_EQ(r.focal, 1.0);
    EXPECT_EQ(r.offset, 1.0);
    EXPECT_EQ(r.sizey, 0.5);
    // The dish spans 0.5 to 1.5 from the axis. The rays to its two edges stand at 2 atan(0.25) =
    // 28.07 and 2 atan(0.75) = 73.74 degrees: their mean is the offset angle, their difference the
    // subtended one.
    EXPECT_NEAR(r.angleoff, 50.906, 1e-3);
    EXPECT_NEAR(r.anglesub, 45.667, 1e-3);
    EXPECT_NEAR(r.anglesubt, 22.899, 1e-3);
    EXPECT_NEAR(r.sizedish, std::sqrt(1.25), 1e-12);
    EXPECT_NEAR(r.target, 0.95194, 1e-5);
}

TEST(TypedRecord, RefillOfADualSystem) {
    const Value prop = typedRecord(dualEntries());
    const Refill r = refillFromTypedRecord(prop, 2);
    ASSERT_TRUE(r.dual);
    EXPECT_EQ(r.type, 2.0);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.subFields[0], 2.0);
    EXPECT_EQ(r.subFields[2], 0.9);
    EXPECT_EQ(r.subFields[5], 0.0);
    EXPECT_EQ(r.nringssub, 5.0);
    // With one surface the subreflector list is not read.
    EXPECT_FALSE(refillFromTypedRecord(prop, 1).dual);
}

TEST(TypedRecord, RefillRefusesWhatItCannotReadBack) {
    const Value good = typedRecord(dualEntries());
    // Each call damages a fresh copy of the good record. The count is 2 where the damage concerns
    // the subreflector list, since a count of 1 leaves that list unread.
    auto damaged = [&](auto change, double count) {
        Value p = good;
        change(p);
        EXPECT_THROW(refillFromTypedRecord(p, count), platform::RuntimeError);
    };
    damaged([](Value& p) { p = Value(); }, 1);
    damaged([](Value& p) { p.cellMut(1).setCell(1, Value("abc")); }, 1);
    damaged([](Value& p) { p.cellMut(1).setCell(1, Value("0")); }, 1); // no paraboloid
    // Ring entry n is list position n - 1, so 1 would give position 0; the 2.5 below gives no
    // whole position.
    damaged([](Value& p) { p.cellMut(1).setCell(9, Value::cellRow({Value("1")})); }, 1);
    damaged([](Value& p) { p.cellMut(1).setCell(9, Value::cellRow({Value("2.5")})); }, 1);
    damaged([](Value& p) { p = Value::cellRow({p.cell(1)}); }, 2); // dual without its list
    damaged([](Value& p) { p.cellMut(2).setCell(15, Value(9.0)); }, 2);
    damaged([](Value& p) { p.cellMut(2).setCell(15, Value(1.0)); }, 2);
    damaged([](Value& p) { p.cellMut(2).setCell(4, Value("1 2")); }, 2);
}
