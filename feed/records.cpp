/*
 * Reads single entries out of cell records and turns them into Eigen vectors, matrices or plain
 * numbers, raising an error when the shape or value is wrong. The element readers go through one
 * shared check, which itself fetches the cell with a lookup that never raises for a missing entry.
 */
#include "feed/records.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <string>

namespace feed {

namespace {

std::string slotName(std::size_t slot) {
    switch (slot) {
    case element::kFeed: return "feed point";
    case element::kFrame: return "frame";
    case element::kTarget: return "aim point";
    case element::kExponents: return "cos-q exponents";
    case element::kTapers: return "edge tapers";
    // The number is the slot within the element, not the position in the whole cell: slot 6 of
    // element 2 reads "cell 6" though it sits at 26.
    default: return "cell " + std::to_string(slot);
    }
}

const platform::Value& numericSlot(const platform::Value& elements, std::size_t i, std::size_t slot,
                                   std::size_t count) {
    const platform::Value& v = record_at(elements, element::cell(i, slot));
    // Only a minimum count is checked here, so callers that need an exact shape test it
    // themselves.
    if (!v.isNumeric() || v.numel() < count)
        TOVRA_RAISE("Element " + std::to_string(i) + " has no valid " + slotName(slot) + ".");
    return v;
}

} // namespace

const platform::Value& record_at(const platform::Value& record, std::size_t i) {
    // Static because a reference is returned: the fallback must outlive the call.
    static const platform::Value empty;
    if (!record.isCell() || i < 1 || i > record.numel()) return empty;
    return record.cell(i);
}

Eigen::Vector3d element_point(const platform::Value& elements, std::size_t i, std::size_t slot) {
    const platform::Value& v = numericSlot(elements, i, slot, 3);
    if (v.numel() != 3) TOVRA_RAISE("Element " + std::to_string(i) + " has no valid " + slotName(slot) + ".");
    return {v(1), v(2), v(3)};
}

Eigen::Matrix3d element_frame(const platform::Value& elements, std::size_t i) {
    const platform::Value& v = numericSlot(elements, i, element::kFrame, 9);
    // Nine numbers in a row pass the count check, but not this one.
    if (v.rows() != 3 || v.cols() != 3)
        TOVRA_RAISE("Element " + std::to_string(i) + " has no valid frame.");
    Eigen::Matrix3d m;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m(r, c) = v(static_cast<std::size_t>(r + 1), static_cast<std::size_t>(c + 1));
    return m;
}

Eigen::Vector2d element_pair(const platform::Value& elements, std::size_t i, std::size_t slot) {
    const platform::Value& v = numericSlot(elements, i, slot, 2);
    return {v(1), v(2)};
}

int record_integer(const platform::Value& v, const char* what) {
    if (!v.isNumeric() || v.numel() != 1 || !v.isReal())
        TOVRA_RAISE(std::string("The ") + what + " must be one whole number.");
    const double x = v.scalar();
    // The 1e9 bound keeps the cast below within the range of a 32-bit int.
    if (!std::isfinite(x) || x != std::floor(x) || std::fabs(x) > 1e9)
        TOVRA_RAISE(std::string("The ") + what + " must be one whole number.");
    return static_cast<int>(x);
}

double record_scalar(const platform::Value& v, const char* what) {
    if (!v.isNumeric() || v.numel() != 1 || !v.isReal() || !std::isfinite(v.scalar()))
        TOVRA_RAISE(std::string("The ") + what + " must be one finite number.");
    return v.scalar();
}

int polarisation_code(const platform::Value& v) {
    if (!v.isNumeric() || v.numel() != 1 || !v.isReal())
        TOVRA_RAISE("The polarisation code must be 1, 2, 3 or 4.");
    const double x = v.scalar();
    // Compared before the cast, so 2.5 is refused rather than cut to 2; NaN differs from all four
    // and is refused too.
    if (x != 1.0 && x != 2.0 && x != 3.0 && x != 4.0)
        TOVRA_RAISE("The polarisation code must be 1, 2, 3 or 4.");
    return static_cast<int>(x);
}

} // namespace feed
