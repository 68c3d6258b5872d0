// The OK of the cos-q feed window: the feed becomes the project's feed and
// the currents of every surface are computed. Everything is built into
// temporaries first (every element's field on the first surface with the
// final wavelength and polarisation, the feed record, the solver's fields on
// the other surfaces, the power matrix); only when all of it has succeeded
// are the main window's records written, together.
#include "feed/acoplo.hpp"
#include "feed/array_access.hpp"
#include "feed/array_callbacks.hpp"
#include "feed/array_window.hpp"
#include "feed/records.hpp"

#include "geometry/surface_record.hpp"

#include "platform/gui/access.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <string>

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;
using platform::Value;

namespace {

CurrentSolver& solverSlot() {
    static CurrentSolver solver;
    return solver;
}

// The chosen entry of a popup's list, and the same entry as a one-element
// list (the list subscripted with parentheses).
Value popupList(const char* tag) { return aw::get(tag, "String"); }
std::size_t popupIndex(const char* tag) {
    const auto k = aw::elementNumber(aw::get(tag, "Value"), 1 << 30);
    return k ? static_cast<std::size_t>(*k) : 0;
}
Value popupEntry(const char* tag) {
    const Value list = popupList(tag);
    const std::size_t k = popupIndex(tag);
    if (!list.isCell() || k == 0 || k > list.numel()) return Value::emptyText();
    return list.cell(k);
}
Value popupEntryList(const char* tag) {
    const Value list = popupList(tag);
    const std::size_t k = popupIndex(tag);
    if (!list.isCell() || k == 0 || k > list.numel()) return Value::cellArray(1, 1);
    return list.cellParen(k);
}

// Every element's incident field on surface row 1 with the final wavelength
// and polarisation; the directions go into each element's cell 10i+9.
struct FirstSurface {
    Value elements;
    Value incident;
};

FirstSurface firstSurface(const Value& elements, int n, const Value& surfacedata, double lambda, int pol) {
    const Nodes P = surface_nodes(surfacedata, 1);
    const Triangles T = surface_triangles(surfacedata, 1);
    const TriangleTerms tt = triangle_terms(P, T);
    FirstSurface out{elements, Value::cellArray(0, 0)};
    for (int e = 1; e <= n; ++e) {
        const auto i = static_cast<std::size_t>(e);
        const Eigen::Vector3d feed = element_point(elements, i, element::kFeed);
        const Eigen::Matrix3d frame = element_frame(elements, i);
        const Eigen::Vector2d q = element_pair(elements, i, element::kExponents);
        if (!feed.allFinite() || !frame.allFinite() || !q.allFinite())
            TOVRA_RAISE("Element " + std::to_string(e) + " is not placed: its position, frame or exponents are not finite.");
        const Value& b = record_at(elements, element::cell(i, element::kBlockage));
        if (!b.isCell() || b.numel() < 1 || !aw::oneNumber(b.cell(1)))
            TOVRA_RAISE("Element " + std::to_string(e) + " has no blockage flag.");
        const IncidentField inc =
            incident_cosq_field(feed, tt.centroids, tt.normals, CosqElement{frame, q(0), q(1), pol}, lambda);
        const Value p = platform::fromMatrix(inc.p);
        out.elements.setCell(element::cell(i, element::kDirections), p);
        out.incident.setCell(platform::Dims{1, i, 1}, platform::fromMatrix(inc.H));
        out.incident.setCell(platform::Dims{1, i, 2}, p);
    }
    return out;
}

} // namespace

void setCurrentSolver(CurrentSolver solver) { solverSlot() = std::move(solver); }

Value solve_currents(const Value& surfacedata, const Value& feeddata) {
    const CurrentSolver& solve = solverSlot();
    if (!solve) TOVRA_RAISE("The current solver is not available in this version.");
    return solve(surfacedata, feeddata);
}

void set_feed_menu(double kind) {
    gui::mainSet("tag_text_feed", "Value", Value(kind));
    const Value menu = Value::cellRow({
        Value(platform::num2str(static_cast<double>(aw::count()))),
        aw::get("array_wavelength", "String"),
        aw::get("array_freq", "String"),
        Value(aw::blocks(aw::elementCell(), aw::selected()) ? "Yes" : "No"),
        popupEntry("array_poppolarization"),
        popupEntry("array_popfreq"),
        popupEntry("array_popwaveunit"),
    });
    gui::mainSet("text_feed_g", "UserData", menu);
}

namespace aw {

void array_ok_Callback(const Args&) {
    const CurrentSolver& solve = solverSlot();
    if (!solve) TOVRA_RAISE("The current solver is not available in this version.");

    // The feed as the window defines it.
    const double u = lengthUnit();
    if (u != 1 && u != 2 && u != 3 && u != 4 && u != 5) TOVRA_RAISE("Choose the length unit of the project.");
    const double lambda = wavelength();
    const int pol = polarisation();
    const int n = count();
    // An element whose position was refused has no half-angles yet. A
    // blocking element kept from a geometry of two surfaces acts on nothing
    // on one, and is not stored as if it did.
    const Value placed = blockingActs() ? elementCell() : withoutBlocking(elementCell(), n);
    for (int e = 1; e <= n; ++e) {
        const Value& th = record_at(placed, element::cell(static_cast<std::size_t>(e), element::kThetaOff));
        if (!th.isNumeric() || th.numel() != 1)
            TOVRA_RAISE("Element " + std::to_string(e) +
                        " is not placed on the first surface: move its feed point or its aim point.");
    }
    const Value geometry = geometryRecord();
    const FirstSurface first =
        firstSurface(resizedCell(placed, element::cell(static_cast<std::size_t>(n), element::kBlockage)), n,
                     geometry, lambda, pol);

    Value feed = Value::cellArray(1, 12);
    feed.setCell(feeddata::kLengthUnit, Value(u));
    feed.setCell(feeddata::kWavelength, Value(lambda));
    feed.setCell(feeddata::kPolarisation, Value(static_cast<double>(pol)));
    feed.setCell(8, Value(1.0));
    feed.setCell(feeddata::kElements, first.elements);
    feed.setCell(feeddata::kSources, Value(static_cast<double>(n)));

    Value surfaces = geometry;
    surfaces.setCell(geometry::surfacedata::kIncident, first.incident);

    // The currents, then the power matrix and normalisation.
    const Value currents = solve(surfaces, feed);
    feed = acoplo_core(feed).feeddata;

    // The editor memory, read from the window before it closes.
    const double kind = n == 1 ? 2.0 : 4.0;
    Value props = Value::cellArray(1, 9);
    props.setCell(1, Value(kind == 2 ? "Cos-Q" : "Cos-Q Array"));
    props.setCell(2, popupEntryList("array_poppolarization"));
    props.setCell(3, Value(gui::fieldText(aw::control("array_wavelength"))));
    props.setCell(4, Value(gui::fieldText(aw::control("array_freq"))));
    props.setCell(5, popupEntryList("array_popfreq"));
    const Value& elements = feed.cell(feeddata::kElements);
    Value data = Value::cellArray(1, static_cast<std::size_t>(5 * n));
    for (int e = 1; e <= n; ++e) {
        const auto i = static_cast<std::size_t>(e);
        const std::size_t at = 5 * (i - 1);
        const Eigen::Vector2d q = element_pair(elements, i, element::kExponents);
        data.setCell(at + 1, elements.cell(element::cell(i, element::kFeed)));
        data.setCell(at + 2, elements.cell(element::cell(i, element::kTarget)));
        data.setCell(at + 3, Value(q(0)));
        data.setCell(at + 4, Value(q(1)));
        data.setCell(at + 5, elements.cell(element::cell(i, element::kGain)));
    }
    props.setCell(7, data);
    props.setCell(8, Value(value("array_poppolarization")));
    props.setCell(9, Value(value("array_popfreq")));

    // Publish: feed, fields and workflow state together.
    gui::mainSet("feeddata", "UserData", feed);
    gui::mainSet("surfacedata", "UserData", currents);
    Value workflow = gui::mainGet("edit_feed", "UserData");
    if (!workflow.isCell()) workflow = Value::cellArray(1, 4);
    workflow.setCell(1, Value(kind));
    workflow.setCell(2, Value(static_cast<double>(n)));
    workflow.setCell(4, elements);
    gui::mainSet("edit_feed", "UserData", workflow);
    gui::mainSet("pushanalysis", "Enable", Value("on"));
    set_feed_menu(kind);
    Value& saved = platform::globals()["Save_project"];
    if (saved.isNumeric() && saved.numel() == 1 && saved.scalar() == 0) saved = Value(-1.0);
    const Value menu = gui::mainGet("text_feed_g", "UserData");
    props.setCell(6, menu.isCell() && menu.numel() >= 1 ? menu.cell(1)
                                                          : Value(platform::num2str(static_cast<double>(n))));
    gui::mainSet("frame_feeds", "UserData", props);

    g::close(requireWindow());
    gui::callIfDefined("enable_all");
    gui::callIfDefined("flag_feed");
    gui::callIfDefined("feedconfupdate");
}

} // namespace aw

} // namespace feed
