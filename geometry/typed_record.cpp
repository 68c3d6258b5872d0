/*
 * Packs the window's typed entries into a nested cell record and reads such a record back into the
 * values that refill the window. Both directions share the entry positions of the header, so a
 * change to one needs the same change in the other. Reading takes the typed numbers from the
 * record but computes the main reflector's angles and dish size again, and whatever cannot be read
 * ends in one common error message.
 */
#include "geometry/typed_record.hpp"

#include "geometry/design_frame.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/set_parabolic.hpp"
#include "geometry/subreflector_type.hpp"

#include "platform/error.hpp"

#include <cmath>

namespace geometry {

using platform::Value;

namespace {

const char* const kDamaged =
    "The stored geometry cannot be reopened: its typed entries are missing or damaged.";

[[noreturn]] void damaged() { TOVRA_RAISE(kDamaged); }

// Wraps a list choice in a 1 x 1 cell, the form that ringValue unwraps again.
Value choice(const Value& text) { return Value::cellRow({text}); }

// Positions count from 1. The list is checked before the access, so a short or missing list gives
// the common message.
const Value& entry(const Value& list, std::size_t k) {
    if (!list.isCell() || list.numel() < k) damaged();
    return list.cell(k);
}

double number(const Value& list, std::size_t k) {
    const Value& v = entry(list, k);
    if (!v.isChar()) damaged();
    const auto x = oneNumberInText(v.str());
    if (!x) damaged();
    return *x;
}

// The ring count in a stored list choice; the refill selects its entry by
// position (count - 1), so it must be a whole count of at least 2.
double ringValue(const Value& list, std::size_t k) {
    const Value& c = entry(list, k);
    // A bare text is accepted as well as the 1 x 1 cell.
    const Value text = c.isCell() && c.numel() == 1 ? c.cell(1) : c;
    if (!text.isChar()) damaged();
    const auto n = oneNumberInText(text.str());
    // The text "10" returns 9, and "2" returns 1, the first position. The test for an empty result
    // must come first, as the others read the number.
    if (!n || *n != std::floor(*n) || *n < 2) damaged();
    return *n - 1;
}

} // namespace

Value typedRecord(const TypedEntries& t) {
    Value main = Value::cellArray(1, typed_main::kCount);
    for (std::size_t k = 0; k < t.mainTexts.size(); ++k) main.setCell(k + 1, t.mainTexts[k]);
    main.setCell(typed_main::kNrings, choice(t.nrings));
    main.setCell(typed_main::kNpatches, choice(t.npatches));
    if (!t.dual) return Value::cellRow({main});

    Value sub = Value::cellArray(1, typed_sub::kCount);
    sub.setCell(typed_sub::kType, choice(t.typeText));
    // The texts fill entries 2 to 12, ending just before kNringssub at 13; the refill reads them
    // back with the same offset.
    for (std::size_t k = 0; k < t.subTexts.size(); ++k) sub.setCell(typed_sub::kEccen + k, t.subTexts[k]);
    sub.setCell(typed_sub::kNringssub, choice(t.nringssub));
    sub.setCell(typed_sub::kNpatchessub, choice(t.npatchessub));
    sub.setCell(typed_sub::kTypeCode, Value(t.type));
    return Value::cellRow({main, sub});
}

Refill refillFromTypedRecord(const Value& prop, double surfaceCount) {
    Refill r;
    const Value& main = entry(prop, 1);
    r.focal = number(main, typed_main::kFocal);
    r.offset = number(main, typed_main::kOffset);
    r.sizex = number(main, typed_main::kSizex);
    r.sizey = number(main, typed_main::kSizey);
    // The derived read-outs are recomputed, whatever the record holds.
    ParabolicDesign d;
    // A main reflector that the design rules refuse counts as a damaged record, so their own
    // message is replaced by the common one.
    try {
        d = parabolic_design(r.focal, r.offset, r.sizex, r.sizey);
    } catch (const platform::RuntimeError&) {
        damaged();
    }
    r.angleoff = d.thoff / kDeg;
    r.anglesub = d.thsub / kDeg;
    r.anglesubt = d.thsubt / kDeg;
    r.sizedish = d.dishsize;
    r.target = d.target;
    r.nrings = ringValue(main, typed_main::kNrings);

    r.dual = surfaceCount > 1;
    // A single paraboloid stops here, so its record needs no second list and the subreflector
    // fields keep their defaults.
    if (!r.dual) return r;
    const Value& sub = entry(prop, 2);
    const Value& code = entry(sub, typed_sub::kTypeCode);
    // The code must be one double before scalar() is read; anything else becomes an empty type and
    // is refused below.
    const auto type = code.isDouble() && code.numel() == 1 ? subreflectorTypeFromCode(code.scalar()) : std::nullopt;
    if (!type || *type == SubreflectorType::None) damaged();
    r.type = code.scalar();
    r.kind = geometryKind(*type);
    for (std::size_t k = 0; k < r.subFields.size(); ++k) r.subFields[k] = number(sub, typed_sub::kEccen + k);
    r.nringssub = ringValue(sub, typed_sub::kNringssub);
    return r;
}

} // namespace geometry
