/*
 * Checks the geometry functions when they are called by name through a function table, with
 * arguments and results passed as Value. One test provokes the argument-count errors and compares
 * the full message text; the other compares results with direct C++ calls or hand-worked numbers.
 * Both start from a table filled by the registration call, so neither relies on functions
 * registered elsewhere.
 */
#include "geometry/functions.hpp"

#include "geometry/trian_parabolic.hpp"
#include "geometry/trianedge.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

using platform::Args;
using platform::FunctionTable;
using platform::Value;

namespace {

FunctionTable table() {
    FunctionTable t;
    geometry::registerGeometryFunctions(t);
    return t;
}

// Returns an empty string when the call succeeds, so a comparison with an expected message then
// fails. Exceptions other than RuntimeError pass through to the test.
std::string errorOf(const FunctionTable& t, const char* name, int nargout, const Args& args) {
    try {
        t.call(name, nargout, args);
    } catch (const platform::RuntimeError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(GeometryByName, DeclaredCounts) {
    const FunctionTable t = table();
    struct Case {
        const char* name;
        int nargin, nargout;
        const char* where;
    };
    const Case cases[] = {
        {"vdot", 2, 1, "Line: 3 Column: 1"},           {"repla", 4, 1, "Line: 5 Column: 1"},
        {"get_subreflector1", 7, 3, "Line: 5 Column: 1"}, {"get_subreflector2", 7, 3, "Line: 2 Column: 1"},
        {"get_subreflector3", 10, 3, "Line: 1 Column: 1"}, {"get_subreflector4", 7, 3, "Line: 1 Column: 1"},
        {"trian_parabolic", 5, 2, "Line: 2 Column: 1"}, {"trianedge", 2, 2, "Line: 1 Column: 2"},
        {"rectangulotsb", 4, 2, "Line: 1 Column: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = std::string("Run-time Error: File: ") + c.name + " " + c.where +
                                 " The function \"" + c.name +
                                 "\" was called with more than the declared number of ";
        // One argument too many and no outputs requested, so only the input count is exceeded:
        // vdot gets three values and must report "inputs (2).".
        EXPECT_EQ(errorOf(t, c.name, 0, Args(static_cast<std::size_t>(c.nargin + 1), Value(1.0))),
                  head + "inputs (" + std::to_string(c.nargin) + ").");
        // With no arguments given, the surplus output must be reported ahead of the missing
        // inputs.
        EXPECT_EQ(errorOf(t, c.name, c.nargout + 1, {}), head + "outputs (" + std::to_string(c.nargout) + ").");
    }
}

TEST(GeometryByName, CallsGiveTheDirectResults) {
    const FunctionTable t = table();
    const auto mesh = t.call("trian_parabolic", 2, {Value(1.0), Value(0.5), Value(1.0), Value(0.2), Value(3.0)});
    const geometry::Mesh direct = geometry::trian_parabolic(1, 0.5, 1, 0.2, 3);
    // Exact equality: passing through Value may not change a bit. The indices are cast because
    // Eigen does not compare matrices of different scalar types.
    EXPECT_EQ(platform::toMatrix(mesh[0]), direct.P);
    EXPECT_EQ(platform::toMatrix(mesh[1]), direct.T.cast<double>());
    const auto rim = t.call("trianedge", 2, {mesh[0], mesh[1]});
    const geometry::RimEdges r = geometry::trianedge(direct.P, direct.T);
    EXPECT_EQ(platform::toMatrix(rim[0]), r.ind_Te.cast<double>());
    EXPECT_EQ(platform::toMatrix(rim[1]), r.Aristas.cast<double>());

    const auto s = t.call("get_subreflector1", 3,
                          {Value(0.0), Value(0.0), Value(-1.0), Value(0.0), Value(0.0), Value(-0.9), Value(2.45)});
    // By hand: 1 down to z = -1, 0.775 up to -0.225 and 0.675 back to -0.9 add up to the path
    // 2.45.
    EXPECT_NEAR(s[2].scalar(), -0.225, 1e-15);
    EXPECT_EQ(t.call("vdot", 1, {Value::column({1, 2, 3}), Value::column({4, 5, 6})})[0], Value(32.0));
    // The first elements are both i, and i * i = -1 shows that neither factor is conjugated; a
    // conjugating product would give 1.
    const auto c = t.call("vdot", 1, {Value::fromColumnMajor(3, 1, {0, 0, 0}, {1, 0, 0}),
                                      Value::fromColumnMajor(3, 1, {0, 0, 0}, {1, 0, 0})});
    EXPECT_EQ(c[0], Value(-1.0));
    // Seven inputs and three outputs are within the declared counts, so the two-element first
    // argument is what must be refused.
    EXPECT_THROW(t.call("get_subreflector4", 3,
                        {Value::row({0, 0}), Value(0.0), Value(1.0), Value(0.0), Value(0.0), Value(-0.9), Value(0.45)}),
                 platform::RuntimeError);
    EXPECT_EQ(errorOf(t, "vmag", 1, {}), "Not enough input arguments.");
}
