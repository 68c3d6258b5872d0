#pragma once
// A project's records as the far-field computation leaves them, for the
// loader's tests and benchmarks: the feed's n elements and r held far cuts
// of two points, each with the unit fields of every source and the n x n
// power matrix it was normalised with. The fields and the matrix hold
// computed-looking numbers (a fixed pseudo-random sequence), so that a
// compressing writer packs the file as it would pack a user's, not a
// thousandfold.
#include "platform/value.hpp"

#include <cstddef>
#include <random>
#include <vector>

inline platform::Value projectValue(std::size_t n, std::size_t r) {
    using platform::Value;
    std::mt19937_64 random(61);
    std::uniform_real_distribution<double> number(-1, 1);
    auto numbers = [&](std::size_t count) {
        std::vector<double> v(count);
        for (double& x : v) x = number(random);
        return v;
    };
    const Value power = Value::fromColumnMajor(n, n, numbers(n * n), numbers(n * n));
    Value elements = Value::cellArray(1, 10 * (n + 1));
    for (std::size_t e = 1; e <= n; ++e) {
        elements.setCell(10 * e + 1, Value::column({0.01 * static_cast<double>(e), 0, 0}));
        elements.setCell(10 * e + 2, Value::eye(3));
        elements.setCell(10 * e + 6, Value(1.0));
    }
    Value store = Value::cellArray(r, 3);
    for (std::size_t k = 1; k <= r; ++k) {
        Value unit = Value::cellArray(1, 10 * n + 2);
        for (std::size_t s = 1; s <= n; ++s) {
            unit.setCell(10 * s + 1, Value::fromColumnMajor(2, 1, numbers(2), numbers(2)));
            unit.setCell(10 * s + 2, Value::fromColumnMajor(2, 1, numbers(2), numbers(2)));
        }
        Value a = Value::cellRow({Value::row({-0.5, 1.5, -1, 1}), Value::eye(3), Value::row({1, 1}),
                                  Value::row({0, 90, 2, 0, 0, 1}),
                                  Value::matrix({{30.1, 0.2, -20, 1.1}, {29.5, 0.3, -25, 1.2}}), unit,
                                  Value::ones(1, n), Value(1.0), power});
        store.setCell(k, 1, Value("far cut"));
        store.setCell(k, 2, Value::row({1, 1}));
        store.setCell(k, 3, a);
    }
    Value p = Value::cellArray(1, 11);
    p.setCell(6, Value::cellRow({Value(4.0), Value(0.03), Value(1.0), Value(1.25), Value(), Value(), Value(),
                                 Value(), Value(), Value(), elements, Value(static_cast<double>(n)), power}));
    p.setCell(8, store);
    return p;
}
