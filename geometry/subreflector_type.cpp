/*
 * Translates subreflector types to and from their names through one shared table, and turns popup
 * codes into types by comparing them with the enum's numbers.
 */
#include "geometry/subreflector_type.hpp"

#include <array>
#include <utility>

namespace geometry {

namespace {
// None has no entry, so no name leads to it.
constexpr std::array<std::pair<SubreflectorType, std::string_view>, 6> kNames{{
    {SubreflectorType::Cass, "cass"},
    {SubreflectorType::Greg, "greg"},
    {SubreflectorType::CassInv, "cass_inv"},
    {SubreflectorType::GregInv, "greg_inv"},
    {SubreflectorType::CassConf, "cass_conf"},
    {SubreflectorType::GregConf, "greg_conf"},
}};
} // namespace

std::string_view subreflectorTypeName(SubreflectorType t) {
    for (const auto& [type, name] : kNames)
        if (type == t) return name;
    return {};
}

std::optional<SubreflectorType> subreflectorTypeFromName(std::string_view name) {
    for (const auto& [type, n] : kNames)
        if (n == name) return type;
    return std::nullopt;
}

std::optional<SubreflectorType> subreflectorTypeFromCode(double code) {
    // Exact comparison: 3 gives Greg, while 2.5 and NaN match nothing.
    for (int k = 1; k <= 7; ++k)
        if (code == k) return static_cast<SubreflectorType>(k);
    return std::nullopt;
}

} // namespace geometry
