/*
 * Pins down the behaviour of `platform::Value`, a column-major array indexed from 1 that holds
 * numbers, text, cells or named fields. Each test builds its own values, so none depends on
 * another having run. Writes past the end enlarge a value, while reads outside it raise
 * `platform::RuntimeError`. The last tests also cover exchange with Eigen matrices.
 */
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/value.hpp"

#include <gtest/gtest.h>

#include <cmath>

using platform::Dims;
using platform::Value;

TEST(Value, EmptyIsZeroByZeroRealAndFalse) {
    Value v;
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(v.isDouble());
    EXPECT_EQ(v.dims(), (Dims{0, 0}));
    EXPECT_FALSE(v.isTrue());
}

TEST(Value, TruthRule) {
    EXPECT_TRUE(Value(1.0).isTrue());
    EXPECT_FALSE(Value(0.0).isTrue());
    // An array is true only when all its elements are nonzero, so the single 0 decides here.
    EXPECT_FALSE(Value::row({1, 0, 1}).isTrue());
    EXPECT_TRUE(Value::row({1, 2, 3}).isTrue());
    // A text such as "OFF" is true: every character is nonzero.
    EXPECT_TRUE(Value("OFF").isTrue());
    EXPECT_FALSE(Value("").isTrue());
    EXPECT_TRUE(Value(platform::cdouble(0, 1)).isTrue());
    EXPECT_THROW((void)Value::cellArray(1, 1).isTrue(), platform::RuntimeError);
}

TEST(Value, GrowthOnAssignmentPastTheEndPadsWithZeros) {
    Value flags;
    flags.set(1, 14, 0.0);
    EXPECT_EQ(flags.dims(), (Dims{1, 14}));
    // A single index inside the existing 1x14 row writes in place and leaves the shape alone.
    flags.set(3, 1.0);
    EXPECT_EQ(flags(3), 1.0);
    EXPECT_EQ(flags(14), 0.0);

    Value m = Value::matrix({{1, 2}, {3, 4}});
    // Growing from 2x2 to 3x3 must move elements, not just append: (1, 2) goes from linear
    // position 3 to 4.
    m.set(3, 3, 9.0);
    EXPECT_EQ(m.dims(), (Dims{3, 3}));
    EXPECT_EQ(m(1, 2), 2.0);
    EXPECT_EQ(m(2, 1), 3.0);
    EXPECT_EQ(m(3, 3), 9.0);
    EXPECT_EQ(m(3, 1), 0.0);
}

TEST(Value, CellGrowthNdAndOnEmpty) {
    Value incident;
    incident.setCell(Dims{2, 3, 2}, Value(5.0));
    EXPECT_EQ(incident.dims(), (Dims{2, 3, 2}));
    EXPECT_TRUE(incident.cell(Dims{1, 1, 1}).isEmpty());
    EXPECT_EQ(incident.cell(Dims{2, 3, 2}).scalar(), 5.0);
    incident.setCell(Dims{1, 1, 1}, Value("a"));
    EXPECT_EQ(incident.cell(Dims{2, 3, 2}).scalar(), 5.0);
    // Only the first dimension grows, yet (2, 3, 2) moves from linear position 12 to 17, so its
    // content must be carried over by subscript.
    incident.setCell(Dims{3, 1, 1}, Value(7.0));
    EXPECT_EQ(incident.dims(), (Dims{3, 3, 2}));
    EXPECT_EQ(incident.cell(Dims{2, 3, 2}).scalar(), 5.0);
    EXPECT_EQ(incident.cell(Dims{1, 1, 1}).str(), "a");

    Value data;
    data.setCell(4, 2, Value(1.0));
    EXPECT_EQ(data.dims(), (Dims{4, 2}));

    Value rowCell;
    // On an empty value a single index grows a row, not a column.
    rowCell.setCell(30, Value(1.0));
    EXPECT_EQ(rowCell.dims(), (Dims{1, 30}));
}

TEST(Value, CopiesDoNotAlias) {
    Value a = Value::cellRow({Value(1.0), Value::row({1, 2})});
    Value b = a;
    b.setCell(1, Value(2.0));
    EXPECT_EQ(a.cell(1).scalar(), 1.0);
    EXPECT_EQ(b.cell(1).scalar(), 2.0);
    Value c = a.cell(2);
    c.set(1, 9.0);
    EXPECT_EQ(a.cell(2)(1), 1.0);
}

TEST(Value, TextKeepsSixteenBitUnits) {
    Value t("ERROR: \u00a1no surfaces configurated! 30\u00ba");
    EXPECT_TRUE(t.isChar());
    // `u16()` counts from 0, unlike `Value` itself: "ERROR: " fills units 0 to 6.
    EXPECT_EQ(t.u16()[7], u'\u00a1');
    EXPECT_EQ(t.str(), "ERROR: \u00a1no surfaces configurated! 30\u00ba");
    EXPECT_EQ(t.cols(), t.u16().size());
}

TEST(Value, DeleteRowAndReshapeAreColumnMajor) {
    Value m = Value::matrix({{1, 2}, {3, 4}, {5, 6}});
    m.deleteRow(2);
    EXPECT_EQ(m, Value::matrix({{1, 2}, {5, 6}}));
    // Columns fill first, giving {1, 2}, {3, 4}, {5, 6}, so (1, 2) is the third element.
    Value r = Value::row({1, 2, 3, 4, 5, 6}).reshaped({2, 3});
    EXPECT_EQ(r(1, 2), 3.0);
    EXPECT_EQ(r(2, 1), 2.0);
}

TEST(Value, StrictEqualityAndIsequal) {
    // `==` tells a logical from a double, while `isequal` compares the numbers alone, so "a"
    // matches 97.
    EXPECT_NE(Value(1.0), Value::logical(true));
    EXPECT_TRUE(platform::isequal(Value(1.0), Value::logical(true)));
    EXPECT_TRUE(platform::isequal(Value("a"), Value(97.0)));
    EXPECT_NE(Value(std::nan("")), Value(std::nan("")));
    EXPECT_EQ(Value(platform::cdouble(1, 0)), Value(1.0));
}

TEST(Value, StructFields) {
    Value s;
    s.setField("a", Value(1.0));
    s.setField("b", Value("x"));
    EXPECT_EQ(s.fieldNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.field("a").scalar(), 1.0);
    EXPECT_EQ(s.field("b").str(), "x");
    EXPECT_THROW((void)s.field("c"), platform::RuntimeError);
}

TEST(Value, EigenRoundTrip) {
    Eigen::MatrixXcd m(2, 3);
    // Eigen's comma initializer fills row by row, so 2i lands at row 1, column 2.
    m << 1.0, std::complex<double>(0, 2), 3.0, 4.0, 5.0, std::complex<double>(-1, -1);
    Value v = platform::fromMatrix(m);
    EXPECT_FALSE(v.isReal());
    EXPECT_EQ(v.complexAt(1, 2), std::complex<double>(0, 2));
    EXPECT_EQ(platform::toComplexMatrix(v), m);
    Eigen::MatrixXd r = Eigen::MatrixXd::Random(4, 2);
    // Exact comparison holds for random values because the round trip should only copy doubles.
    EXPECT_EQ(platform::toMatrix(platform::fromMatrix(r)), r);
}

TEST(Value, OutOfRangeReadsRaise) {
    Value v = Value::row({1, 2});
    EXPECT_THROW((void)v(3), platform::RuntimeError);
    EXPECT_THROW((void)v(0), platform::RuntimeError);
    EXPECT_THROW((void)Value().scalar(), platform::RuntimeError);
}
