// Subreflector types of a dual system: the Value of the geometry window's
// `popsubreflector` and the type names the design equations take.
#pragma once

#include <optional>
#include <string_view>

namespace geometry {

enum class SubreflectorType : int {
    None = 1,     // single paraboloid
    Cass = 2,     // hyperboloid, branch nearer the main focus
    Greg = 3,     // ellipsoid
    CassInv = 4,  // hyperboloid, branch nearer the secondary focus
    GregInv = 5,  // ellipsoid, inverse arrangement
    CassConf = 6, // paraboloid, Cassegrain family
    GregConf = 7, // paraboloid, Gregorian family
};

// "cass", "greg", "cass_inv", "greg_inv", "cass_conf", "greg_conf"; "" for None.
std::string_view subreflectorTypeName(SubreflectorType t);
// The exact (case-sensitive) name; nothing for any other text.
std::optional<SubreflectorType> subreflectorTypeFromName(std::string_view name);
// The popup Value 1 to 7; nothing for any other value.
std::optional<SubreflectorType> subreflectorTypeFromCode(double code);

inline bool isParaboloidal(SubreflectorType t) {
    return t == SubreflectorType::CassConf || t == SubreflectorType::GregConf;
}
inline bool isCassegrainFamily(SubreflectorType t) {
    return t == SubreflectorType::Cass || t == SubreflectorType::CassInv ||
           t == SubreflectorType::CassConf;
}

} // namespace geometry
