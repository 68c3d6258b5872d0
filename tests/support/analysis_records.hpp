// Analysis records as the field drivers leave them, built from small known
// tables for the plotting and record windows' tests.
#pragma once

#include "platform/value.hpp"

#include <vector>

namespace testsupport {

// The seven-element record of a far-field result (`far` 1) or of a near
// one (2): box, frame, kind pair [far cut], ranges, field table, no
// per-source fields, one source.
inline platform::Value farRecord(int cut, const std::vector<double>& ranges, const platform::Value& table,
                                 double far = 1) {
    using platform::Value;
    Value r = Value::cellArray(1, 7);
    r.setCell(1, Value::row({-1, 1, -1, 1}));
    r.setCell(2, Value::eye(3));
    r.setCell(3, Value::row({far, double(cut)}));
    r.setCell(4, Value::row(ranges));
    r.setCell(5, table);
    r.setCell(6, Value::zeros(0, 0));
    r.setCell(7, Value(1.0));
    return r;
}

} // namespace testsupport
