// The feed model's functions in the form the system calls them by name:
// each fills its core's input from the window and the holders, runs the
// core, then writes what the core returned.
#include "feed/acoplo.hpp"
#include "feed/array_access.hpp"
#include "feed/array_window.hpp"
#include "feed/change_excitation.hpp"
#include "feed/records.hpp"

#include "geometry/surface_record.hpp"

#include "platform/gui/access.hpp"
#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/text.hpp"

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

void set_position() {
    const Value cell = aw::elementCell();
    const int k = aw::selected();
    const auto i = static_cast<std::size_t>(k);
    aw::placeAndSetup(cell, k, element_point(cell, i, element::kFeed), element_point(cell, i, element::kTarget));
}

void set_new_position() {
    const Value cell = record_at(aw::workingFeed(), feeddata::kElements);
    aw::placeAndSetup(cell, 1, element_point(cell, 1, element::kFeed), element_point(cell, 1, element::kTarget),
                      true);
}

void set_cosq_feed(double thoff, double thtra, double qoff, double qtra) {
    aw::setupAndWrite(aw::elementCell(), aw::selected(), thoff, thtra, qoff, qtra);
}

Fields efield_cosq_feed(const Directions& p_i) {
    const auto n = aw::elementNumber(platform::str2num(aw::text("array_nelements")), 1 << 30);
    if (!n) TOVRA_RAISE("The selected element does not exist.");
    return efield_cosq_feed_core(p_i, aw::workingFeed(), *n);
}

void acoplo() {
    const AcoploOutput out = acoplo_core(gui::mainGet("feeddata", "UserData"));
    gui::mainSet("feeddata", "UserData", out.feeddata);
}

void change_excitation(const Value& unitField, const Value& excitation, const Value& coupledMatrix,
                       const Value& option) {
    ExcitationInput in;
    in.unitField = unitField;
    in.excitation = excitation;
    in.coupledMatrix = coupledMatrix;
    const auto opt = aw::oneNumber(option);
    if (!opt) TOVRA_RAISE("The display option must be one number.");
    in.option = *opt;
    in.analysis = gui::mainGet("pushanalysis", "UserData");
    // The graphics window keeps its cut-plot record under the same tag: only
    // the lobe-analysis window's holder takes the recombined curves.
    double lobeHolder = 0.0;
    for (const g::Handle f : g::figures())
        if (g::get(f, "Tag").str() == "lobe_analysis") {
            const Value lobe = g::findall({Value(f), Value("Tag"), Value("a_lobe")});
            if (!lobe.isEmpty()) lobeHolder = lobe(1);
        }
    in.lobeCurve = lobeHolder ? g::get(lobeHolder, "UserData") : Value();
    // The feed's polarisation and the surface count matter only for a
    // record that does not say which component is co-polar.
    const Value& stored = record_at(in.analysis, analysis::kCopolar);
    const bool hasCopolar = aw::oneNumber(stored) == 1.0 || aw::oneNumber(stored) == 2.0;
    if (!hasCopolar) {
        in.polarisation = polarisation_code(record_at(gui::mainGet("feeddata", "UserData"), feeddata::kPolarisation));
        in.nSurfaces = record_integer(
            record_at(gui::mainGet("surfacedata", "UserData"), geometry::surfacedata::kCount), "number of surfaces");
    }
    const ExcitationOutput out = change_excitation_core(in);
    gui::mainSet("pushanalysis", "UserData", out.analysis);
    if (lobeHolder) g::set(lobeHolder, "UserData", out.lobeCurve);
}

} // namespace feed
