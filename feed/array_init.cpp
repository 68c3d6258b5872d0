// Filling the cos-q feed window: for a new feed on the stored geometry, or
// with the stored feed to edit it. Both fill the window's own holders only;
// the main window's records stay as they are until OK.
#include "feed/array_access.hpp"
#include "feed/array_callbacks.hpp"
#include "feed/array_window.hpp"
#include "feed/length_unit.hpp"
#include "feed/records.hpp"

#include "geometry/surface_record.hpp"

#include "platform/gui/access.hpp"
#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <string>

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

namespace {

double lengthUnitOf(const Value& feedRecord) {
    const auto u = aw::oneNumber(record_at(feedRecord, feeddata::kLengthUnit));
    if (!u || (*u != 1 && *u != 2 && *u != 3 && *u != 4 && *u != 5))
        TOVRA_RAISE("The project has no length unit: commit a geometry first.");
    return *u;
}

Eigen::Vector3d surfacePoint(const Value& surfacedata, std::size_t column, const char* what) {
    const Value& surface = record_at(surfacedata, geometry::surfacedata::kSurface);
    if (!surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 || surface.cols() < column)
        TOVRA_RAISE("No surface is defined for the feed to illuminate.");
    const Value& p = surface.cell(1, column);
    if (!p.isNumeric() || p.numel() != 3 || !p.isReal())
        TOVRA_RAISE(std::string("The first surface has no ") + what + ".");
    return {p(1), p(2), p(3)};
}

void showPoints(const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    const char* tags[6] = {"array_feedx", "array_feedy", "array_feedz", "array_targetx", "array_targety",
                           "array_targetz"};
    for (int c = 0; c < 3; ++c) aw::setNumber(tags[c], feed(c));
    for (int c = 0; c < 3; ++c) aw::setNumber(tags[3 + c], target(c));
}

// The wavelength of a new feed: 1 when lengths are in wavelengths, else the
// one the frequency field gives in the project's unit (10 GHz when that field
// holds no frequency).
void newWavelength(double u) {
    if (u == 5) {
        aw::setText("array_wavelength", "1");
        return;
    }
    auto F = aw::fieldNumber("array_freq");
    if (!aw::positive(F) || !aw::elementNumber(aw::get("array_popfreq", "Value"), 4)) {
        F = 10.0;
        aw::setText("array_freq", "10");
        aw::setValue("array_popfreq", 4);
    }
    aw::setNumber("array_wavelength", aw::wavelengthOf(*F, aw::value("array_popfreq"), u));
}

// An initialiser that cannot fill the window leaves no half-filled window:
// it goes the way Cancel goes, and the error is reported.
template <typename F>
void filling(F&& fill) {
    try {
        fill();
        aw::acceptEntries();
    } catch (...) {
        if (const aw::Handle fig = aw::window()) g::close(fig);
        throw;
    }
}

// One window edits both feed kinds: its element list and its title say
// which one.
void elementControls(bool shown) {
    aw::setVisible({"array_addnew", "array_delete", "array_nelements"}, shown);
    if (const aw::Handle fig = aw::window()) g::set(fig, "Name", Value(shown ? "Cos-Q Array" : "Cos-Q Feed"));
}

} // namespace

void set_array() {
    filling([] {
        const Value geometry = aw::geometryRecord();
        const Eigen::Vector3d feed = surfacePoint(geometry, geometry::surface_col::kFeed, "feed point");
        const Eigen::Vector3d target = surfacePoint(geometry, geometry::surface_col::kTarget, "aim point");
        Value record = gui::mainGet("feeddata", "UserData");
        if (!record.isCell()) record = Value::cellArray(1, 12);
        const double u = lengthUnitOf(record);

        // Element 1 at the feed point and aim point of surface row 1, not
        // blocking; whatever else the stored cell holds stays in the copy.
        Value cell = record_at(record, feeddata::kElements);
        if (!cell.isCell()) cell = Value::cellArray(1, 20);
        cell.setCell(element::cell(1, element::kFeed), Value::column({feed(0), feed(1), feed(2)}));
        cell.setCell(element::cell(1, element::kTarget), Value::column({target(0), target(1), target(2)}));
        cell.setCell(element::cell(1, element::kBlockage), Value::cellRow({Value(0.0)}));
        // The tapers of a new element, kept even while it cannot be placed.
        cell.setCell(element::cell(1, element::kTapers), Value::row({12.0, 12.0}));
        record.setCell(feeddata::kSources, Value(1.0));
        record.setCell(feeddata::kElements, cell);

        aw::setWorkingFeed(record);
        aw::setCount(1);
        aw::setElementCell(cell);
        aw::setValue("array_popwaveunit", u);
        aw::showFrequencyControls(u);
        elementControls(true);
        newWavelength(u);
        showPoints(feed, target);
        aw::setText("array_nelements", "1");
        aw::setValue("c_subreflectorblockage", 0.0);
        aw::offerBlocking();
        try {
            set_new_position();
        } catch (const platform::RuntimeError& e) {
            // The designed feed point may see the rim beyond 90 degrees (a
            // deep dish): the window stays, with the position fields open,
            // so that the user can move the feed or the aim point as the
            // message says. The OK refuses until the element is placed.
            gui::errordlg(e.what(), "Feed Position");
        }
    });
}

void set_array_single() {
    set_array();
    elementControls(false);
}

void set_edit_array() {
    filling([] {
        const Value record = gui::mainGet("feeddata", "UserData");
        const Value& cell = record_at(record, feeddata::kElements);
        if (!cell.isCell()) TOVRA_RAISE("No cos-q feed is stored to edit.");
        const int n = record_integer(record_at(record, feeddata::kSources), "number of feed elements");
        if (n < 1) TOVRA_RAISE("The stored feed has no elements.");
        const double u = lengthUnitOf(record);
        if (const auto why = stored_unit_refusal(record, gui::mainGet("text_feed_g", "UserData"))) TOVRA_RAISE(*why);

        // Ellipses kept from a geometry of two surfaces act on nothing here.
        aw::setElementCell(aw::blockingActs() ? cell : aw::withoutBlocking(cell, n));
        aw::setWorkingFeed(record);
        aw::setCount(n);
        // The entries as typed at the last OK; a feed stored without them
        // shows its own wavelength and polarisation.
        const Value props = gui::mainGet("frame_feeds", "UserData");
        if (props.isCell() && props.numel() >= 9 && props.cell(3).isChar() && props.cell(4).isChar()) {
            aw::setValue("array_poppolarization", polarisation_code(props.cell(8)));
            gui::setNumberText(aw::control("array_wavelength"), props.cell(3));
            gui::setNumberText(aw::control("array_freq"), props.cell(4));
            if (const auto h = aw::elementNumber(props.cell(9), 4)) aw::setValue("array_popfreq", *h);
        } else {
            aw::setValue("array_poppolarization", polarisation_code(record_at(record, feeddata::kPolarisation)));
            const double lambda = record_scalar(record_at(record, feeddata::kWavelength), "wavelength");
            aw::setNumber("array_wavelength", lambda);
            aw::setNumber("array_freq", aw::frequencyOf(lambda, aw::value("array_popfreq"), u));
        }
        if (u == 5) aw::setText("array_wavelength", "1");
        aw::setValue("array_popwaveunit", u);
        aw::showFrequencyControls(u);
        elementControls(true);
        aw::setText("array_nelements", "1");
        aw::offerBlocking();
        aw::showElement(cell, 1);
        const Eigen::Vector2d q = element_pair(cell, 1, element::kExponents);
        aw::setNumber("array_qoff", q(0));
        aw::setNumber("array_qtra", q(1));
        set_position();
    });
}

void set_edit_array_single() {
    set_edit_array();
    elementControls(false);
}

} // namespace feed
