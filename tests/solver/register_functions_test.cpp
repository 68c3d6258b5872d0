/*
 * Calls solver functions by name through a FunctionTable that registerSolverFunctions must fill
 * first. One plain call returns a value, a group of calls breaks the declared input or output
 * counts, and a last evaluation is compared with a known number. Messages are matched as whole
 * strings, so a change of wording, line or column fails here.
 */
#include "solver/register_functions.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

namespace {

using platform::Args;
using platform::Value;

// A call that succeeds gives an empty string, which matches none of the expected messages, so a
// missing error still fails the comparison.
std::string errorOf(const platform::FunctionTable& t, const std::string& name, int nargout, const Args& args) {
    try {
        t.call(name, nargout, args);
    } catch (const platform::RuntimeError& e) {
        return e.what();
    }
    return "";
}

TEST(RegisterSolverFunctions, CallsByNameAndCountErrors) {
    platform::FunctionTable t;
    solver::registerSolverFunctions(t);
    const platform::Results r = t.call("trian_i", 1, {Value(0.0), Value(0.0)});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].scalar(), 0.5);
    // There are no inputs here either, yet the surplus output is what gets reported.
    EXPECT_EQ(errorOf(t, "trian_farpo", 2, {}),
              "Run-time Error: File: trian_farpo Line: 11 Column: 1 The function \"trian_farpo\" was called with "
              "more than the declared number of outputs (1).");
    Args seven(7, Value(1.0));
    EXPECT_EQ(errorOf(t, "trian_farpo", 1, seven),
              "Run-time Error: File: trian_farpo Line: 11 Column: 1 The function \"trian_farpo\" was called with "
              "more than the declared number of inputs (6).");
    EXPECT_EQ(errorOf(t, "set_blocknear", 1, Args(4, Value(1.0))),
              "Run-time Error: File: set_blocknear Line: 13 Column: 1 The function \"set_blocknear\" was called with "
              "more than the declared number of inputs (3).");
    EXPECT_EQ(errorOf(t, "trian_near_he_jm", 3, {}),
              "Run-time Error: File: trian_near_he_jm Line: 1 Column: 1 The function \"trian_near_he_jm\" was called "
              "with more than the declared number of outputs (2).");
    // The worked far field through the table.
    const Value P = Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const platform::Results e = t.call(
        "trian_farpo", 1,
        {Value(1.0), P, Value::row({1, 2, 3}), Value::row({0, 1, 0}), Value::row({0, 0, -1}), Value::row({0, 0, 1})});
    // 60 pi, equal to 120 pi times the triangle's area of 1/2.
    EXPECT_NEAR(e[0].complexAt(1).imag(), 188.49555921538757, 1e-12);
    EXPECT_EQ(errorOf(t, "trian_farpo", 1, {Value(1.0)}), "Not enough input arguments.");
}

} // namespace
