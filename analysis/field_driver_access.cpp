#include "analysis/field_driver_access.hpp"

#include "analysis/window_access.hpp"

#include "feed/records.hpp"
#include "feed/sampled_feed.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/number_field.hpp"

namespace analysis {

namespace {

// The window that answers for a tag: the active analysis window when it
// carries one, else the main window.
Handle owner(const std::string& tag) {
    const Handle w = activeWindow();
    return gui::objectsIn(w, tag).numel() > 0 ? w : mainWindow();
}

} // namespace

solver::ControlAccess fieldDriverAccess() {
    solver::ControlAccess ui;
    ui.get = [](const std::string& tag, const std::string& property) {
        const Handle w = owner(tag);
        // A field showing a number the window wrote stands for all its digits.
        if (property == "String")
            if (const Handle h = gui::controlIn(w, tag); gui::showsWrittenNumber(h)) return Value(gui::fieldText(h));
        return gui::getIn(w, tag, property);
    };
    ui.set = [](const std::string& tag, const std::string& property, const Value& v) {
        gui::setIn(owner(tag), tag, property, v);
    };
    // The file-defined feed's pattern as the feed record stores it, in the
    // frame of the surface it lights.
    ui.sampledPattern = [](const Eigen::MatrixXd& directions) {
        const Value feedRecord = platform::gui::mainGet("feeddata", "UserData");
        const Value geometryRecord = platform::gui::mainGet("surfacedata", "UserData");
        const Value& surface = feed::record_at(geometryRecord, geometry::surfacedata::kSurface);
        if (!surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 ||
            surface.cols() < geometry::surface_col::kFsystem)
            TOVRA_RAISE("The file-defined feed has no frame: commit a geometry first.");
        const Value& sampled = feed::record_at(feedRecord, feed::feeddata::kKindData);
        if (!sampled.isDouble() || sampled.isEmpty()) TOVRA_RAISE("The file-defined feed holds no pattern.");
        return Eigen::MatrixXcd(feed::efield_sampled(
            directions, platform::toComplexMatrix(sampled),
            platform::toMatrix(surface.cell(1, geometry::surface_col::kFsystem)),
            feed::polarisation_code(feed::record_at(feedRecord, feed::feeddata::kPolarisation))));
    };
    return ui;
}

} // namespace analysis
