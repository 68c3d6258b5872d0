// The typed-parameter record `Prop` (the UserData of the main window's
// `text_properties`): the geometry window's entries as they stood at the
// last commit, from which a stored design is reopened for editing.
//
//   Prop = {properties_MainReflector}             single paraboloid
//   Prop = {properties_MainReflector, properties_SubReflector}   dual system
//
// Texts are the fields' Strings as shown; a list choice is a 1 x 1 cell
// holding the chosen entry's text; entry 15 of the subreflector list is the
// type code as a number.
#pragma once

#include "platform/value.hpp"

#include <array>
#include <cstddef>

namespace geometry {

namespace typed_main {
inline constexpr std::size_t kFocal = 1, kOffset = 2, kAngleoff = 3, kSizex = 4, kSizey = 5,
                             kSizedish = 6, kAnglesub = 7, kAnglesubt = 8, kNrings = 9,
                             kNpatches = 10, kCount = 10;
// Source fields of the text entries 1 to 8, in entry order.
inline constexpr std::array<const char*, 8> kTextTags = {"focal",  "offset",   "angleoff", "sizex",
                                                         "sizey",  "sizedish", "anglesub", "anglesubt"};
} // namespace typed_main

namespace typed_sub {
inline constexpr std::size_t kType = 1, kEccen = 2, kNringssub = 13, kNpatchessub = 14, kTypeCode = 15,
                             kCount = 15;
// Source fields of the text entries 2 to 12, in entry order.
inline constexpr std::array<const char*, 11> kTextTags = {
    "eccen",         "magnification", "interfocal", "raypath",  "tiltfocal",  "editmizugutch",
    "subanglesub",   "subanglesubt",  "sizexsub",   "sizeysub", "sizedishsub"};
} // namespace typed_sub

struct TypedEntries {
    std::array<platform::Value, 8> mainTexts;
    platform::Value nrings, npatches; // texts of the chosen entries
    bool dual = false;
    platform::Value typeText;         // the chosen type's list text
    std::array<platform::Value, 11> subTexts;
    platform::Value nringssub, npatchessub;
    double type = 1;
};

// The record, built afresh: no entry of an earlier commit survives.
platform::Value typedRecord(const TypedEntries& entries);

// What the refill writes into the window, in its order.
struct Refill {
    double focal = 0, offset = 0, sizex = 0, sizey = 0;
    double angleoff = 0, anglesub = 0, anglesubt = 0, sizedish = 0, target = 0; // recomputed
    double nrings = 1; // Value of `nrings` and `npatches`: the stored ring count - 1
    bool dual = false;
    double type = 1;                 // Value of `popsubreflector`
    std::array<double, 11> subFields{}; // eccen ... sizedishsub, in entry order
    double nringssub = 1;            // Value of `nringssub` and `npatchessub`
    int kind = 2;                    // geometry kind of the stored type
};

// The refill from a stored record; `surfaceCount` is element 2 of
// `surfacedata` (a dual system when greater than 1). Refuses (RuntimeError)
// a record it cannot read back: a missing list, a text that is not one
// number, a ring entry that is no whole count of at least 2, a type code
// outside 2 to 7, or a main reflector with no design.
Refill refillFromTypedRecord(const platform::Value& prop, double surfaceCount);

} // namespace geometry
