// The feed coordinate-system dialog `axisaperture`.
#include "analysis/frame_dialog_fields.hpp"
#include "analysis/frame_dialogs.hpp"
#include "analysis/frame_rules.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/mesh.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;
namespace ff = analysis::frame_fields;
namespace fr = analysis::frames;

namespace {

constexpr const char* kModule = "axisaperture";
constexpr const char* kFigure = "axis_aperture";
// Tag of the window that owns the geometry record. This dialog edits one row of that record and
// stores nothing elsewhere.
constexpr const char* kApertureWindow = "aperture";

// Finds the dialog anew on each call, so no step relies on a handle from an earlier callback.
Handle dlg() { return ff::dialog(kFigure, "The feed coordinate-system dialog"); }

// The aperture feed window's holder of its working geometry record.
Handle surfaceHolder() {
    const Value figs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(kApertureWindow)});
    // A missing window and a window without its `surface` object raise different messages. Past
    // both tests, the first match is used.
    if (figs.numel() == 0) TOVRA_RAISE("The aperture feed window is not open.");
    const Value hs = gui::objectsIn(figs(1), "surface");
    if (hs.numel() == 0) TOVRA_RAISE("The aperture feed window holds no geometry record.");
    return hs(1);
}

// Gives the surface matrix only when it is a cell with at least one row and with columns up to
// kTarget. The mesh columns are not covered by this test, so plot_axisaperture checks for
// kTriangle itself before reading them.
Value surfaceMatrix(const Value& record) {
    const Value s = element(record, geometry::surfacedata::kSurface);
    if (!s.isCell() || s.rows() < 1 || s.cols() < geometry::surface_col::kTarget)
        TOVRA_RAISE("The aperture feed window's geometry record has no first surface.");
    return s;
}

// Reads a cell of the first row through a linear index that counts from 1 down the columns. With 3
// rows, column 4 is at 1 + 3 * 3 = 10; the matrix must have that column.
Value rowCell(const Value& surface, std::size_t col) { return surface.cell(1 + (col - 1) * surface.rows()); }

// Draws a segment with the coordinates in the order y, z, x, so the point (1, 2, 3) appears at (2,
// 3, 1). Whatever else goes into the sketch has to use the same order to line up.
void plotDisplay(Handle ax, const Eigen::Vector3d& a, const Eigen::Vector3d& b, const char* lineStyle) {
    plt::plot3(ax, {Value::row({a(1), b(1)}), Value::row({a(2), b(2)}), Value::row({a(0), b(0)}), Value(lineStyle)});
}

// --- window function, opening, output, Cancel, OK -----------------------------------

// Over the aperture feed window, whose button callback opens it.
Results AxisAperture_OpeningFcn(int, const Args& a) { return ff::openingStep(kFigure, a); }

// Applies to every figure with the aperture tag; when there is none, nothing happens and nothing
// is raised.
void showApertureWindow(const char* visible) {
    const Value figs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(kApertureWindow)});
    for (std::size_t i = 1; i <= figs.numel(); ++i) g::set(figs(i), "Visible", Value(visible));
}

// Leaves the geometry record untouched. The dialog is searched for by tag instead of through
// dlg(), so finding none simply closes nothing.
void axisap_cancel_Callback(const Args&) {
    showApertureWindow("on");
    const Value hs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(kFigure)});
    for (std::size_t i = 1; i <= hs.numel(); ++i) g::close(hs(i));
}

// Writes the feed point, frame and target into the first surface row, then brings the aperture
// window up to date. The order is check, store, refresh the shown numbers, close, notify.
void storeFeedFrame() {
    const Handle d = dlg();
    const Eigen::Vector3d feed = ff::readVector(d, "axisap_feed");
    const Eigen::Vector3d target = ff::readVector(d, "axisap_target");
    // Everything is checked before the record is touched: a refused frame
    // leaves the record and the dialog as they were.
    const Eigen::Matrix3d frame = fr::frameToStore(ff::readVector(d, "axisap_xf"), ff::readVector(d, "axisap_yf"),
                                                   ff::readVector(d, "axisap_zf"), ff::readNumber(d, "axisap_norm"));
    // One NaN or infinite component in either point is enough to refuse the whole entry.
    if (!feed.allFinite() || !target.allFinite())
        TOVRA_RAISE("The feed point and the target must be finite numbers. Nothing was stored.");
    const Handle holder = surfaceHolder();
    Value record = g::get(holder, "UserData");
    Value surface = surfaceMatrix(record);
    const std::size_t rows = surface.rows();
    // Same linear index as in rowCell: column c of row 1 is at 1 + (c - 1) * rows. With 2 rows,
    // column 5 is element 9. Other surface rows keep their cells.
    surface.setCell(1 + (geometry::surface_col::kFeed - 1) * rows, platform::fromMatrix(feed));
    surface.setCell(1 + (geometry::surface_col::kFsystem - 1) * rows, platform::fromMatrix(frame));
    surface.setCell(1 + (geometry::surface_col::kTarget - 1) * rows, platform::fromMatrix(target));
    record.setCell(geometry::surfacedata::kSurface, surface);
    showApertureWindow("on");
    // Until this line the holder has not been given the new record; aperture_field_new, called at
    // the end, comes after it.
    g::set(holder, "UserData", record);
    // The order must match the loop below: k from 0 to 2 takes the feed, k from 3 to 5 the target.
    // For example, k = 4 writes target(1) to `ap_targety`.
    const char* shown[] = {"ap_feedx", "ap_feedy", "ap_feedz", "ap_targetx", "ap_targety", "ap_targetz"};
    // Taking the first figure needs no test of its own, since surfaceHolder has already raised if
    // the window was missing.
    const Value figs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(kApertureWindow)});
    for (int k = 0; k < 6; ++k)
        gui::setNumberField(gui::controlIn(figs(1), shown[k]), k < 3 ? feed(k) : target(k - 3));
    g::close(d);
    // Runs after the record is stored and the dialog closed, and only where such a function is
    // defined.
    gui::callIfDefined("aperture_field_new");
}

// storeFeedFrame reports a refusal by raising, so it is run through ff::storeOrTell and not called
// directly.
void axisap_ok_Callback(const Args&) { ff::storeOrTell(storeFeedFrame); }

// --- field callbacks ----------------------------------------------------------------

void pointCallback(const Args& a) {
    // Shared by the six feed and target edits. Moving either point changes the line between them,
    // so the whole frame is derived again from both.
    ff::entry(a, [] {
        set_from_feedtarget();
        return true;
    }, plot_axisaperture);
}
void axisCallback(const Args& a) {
    // The z axis is read as a whole vector, so one callback serves its three edits. The rule also
    // moves the target, which the redraw then shows.
    ff::entry(a, [] {
        set_from_zf();
        return true;
    }, plot_axisaperture);
}
void anglesCallback(const Args& a) {
    // Theta and phi share this callback because the rule reads both. Its status 1, for angles that
    // were not written, becomes false.
    ff::entry(a, [] { return set_from_theta_phi() != 1; }, plot_axisaperture);
}
void rotationCallback(const Args& a) {
    ff::entry(a, [] {
        set_from_phi_rot();
        return true;
    }, plot_axisaperture);
}
// Gives the `texto_` callbacks an entry in the function table without any effect.
void nothing(const Args&) {}

void local(platform::FunctionTable& table, const std::string& name, void (*f)(const Args&)) {
    platform::addCallback(table, kModule, name, f);
}

} // namespace

// --- by-name forms ----------------------------------------------------------------

Results axisaperture(int nargout, const Args& args) {
    // Opening does not fill the fields; that is the work of setaxisaperture, a command of its own.
    return gui::gui_mainfcn({kModule, true, AxisAperture_OpeningFcn, ff::outputStep}, nargout, args);
}

// Fills the dialog from the first surface row. Both the dialog and the aperture feed window must
// be open, and the fields are written before the sketch, which reads them back.
void setaxisaperture() {
    const Handle d = dlg();
    const Value surface = surfaceMatrix(g::get(surfaceHolder(), "UserData"));
    const Eigen::Vector3d feed = platform::toVector3(rowCell(surface, geometry::surface_col::kFeed));
    const Eigen::Vector3d target = platform::toVector3(rowCell(surface, geometry::surface_col::kTarget));
    const Value stored = rowCell(surface, geometry::surface_col::kFsystem);
    // Stays all NaN unless the row holds a 3 by 3 double, so an empty or misshapen cell is not
    // taken for a frame.
    Eigen::Matrix3d frame = Eigen::Matrix3d::Constant(std::nan(""));
    if (stored.isDouble() && stored.rows() == 3 && stored.cols() == 3) frame = platform::toMatrix(stored);
    // A row without a usable frame shows the frame of its two points.
    const Eigen::Vector3d line = target - feed;
    // Coinciding points have a line of length 0 and give no direction. A feed at (0, 0, 0) with a
    // target at (0, 0, 5) has length 5 and does.
    const bool pointsGiveAxis = line.allFinite() && line.norm() > 0.0;
    // The condition groups as (orthonormal or no usable line). A stored frame that passes the test
    // takes precedence over the points; the points are used only when the frame fails and they
    // define a direction. If neither is usable, storedFrame still receives the matrix.
    const fr::FrameFields f = geometry::isOrthonormalFrame(frame, fr::kOrthonormalTolerance) || !pointsGiveAxis
                                  ? fr::storedFrame(frame, fr::axisNoise(feed, target))
                                  : fr::set_from_feedtarget(feed, target);
    ff::writeVector(d, "axisap_feed", feed);
    ff::writeVector(d, "axisap_target", target);
    ff::writeFrame(d, "axisap", f, true);
    ff::writeAngles(d, "axisap", f.angles, " ");
    ff::writeNumber(d, "axisap_phi_rotation", f.rotation);
    plot_axisaperture();
}

// Derives the frame and angles from the two points and sets the rotation to 0, since a new axis
// starts unrotated. It does not redraw; pointCallback passes the plot as its next step.
void set_from_feedtarget() {
    const Handle d = dlg();
    const fr::FrameFields f =
        fr::set_from_feedtarget(ff::readVector(d, "axisap_feed"), ff::readVector(d, "axisap_target"));
    ff::writeFrame(d, "axisap", f, true);
    ff::writeAngles(d, "axisap", f.angles, " ");
    ff::writeNumber(d, "axisap_phi_rotation", 0.0);
}

// Keeps the feed and lets the target follow the new axis. The rule returns frame and target
// together, and both are written so that the points and the z axis shown stay in agreement.
void set_from_zf() {
    const Handle d = dlg();
    const fr::FeedFrameFields f = fr::set_from_zf(ff::readVector(d, "axisap_feed"), ff::readVector(d, "axisap_zf"));
    ff::writeFrame(d, "axisap", f.frame, false);
    ff::writeAngles(d, "axisap", f.frame.angles, " ");
    ff::writeNumber(d, "axisap_phi_rotation", 0.0);
    ff::writeVector(d, "axisap_target", f.target);
}

// Turns the frame by the entered rotation. Feed, target, theta and phi are left as they are; only
// the rotation and the frame are written.
void set_from_phi_rot() {
    const Handle d = dlg();
    const fr::FrameFields f =
        fr::set_from_phi_rot(ff::readVector(d, "axisap_feed"), ff::readVector(d, "axisap_target"),
                             ff::readVector(d, "axisap_zf"), ff::readNumber(d, "axisap_norm"),
                             ff::readNumber(d, "axisap_phi_rotation"));
    ff::writeNumber(d, "axisap_phi_rotation", f.rotation);
    ff::writeFrame(d, "axisap", f, true);
}

// Derives axis and target from the angles with the feed kept. Gives 0 on success and 1 when the
// angles were not written.
double set_from_theta_phi() {
    const Handle d = dlg();
    const fr::FeedThetaPhi r = fr::set_from_theta_phi(ff::readVector(d, "axisap_feed"),
                                                      ff::readNumber(d, "axisap_theta_axis"),
                                                      ff::readOptional(d, "axisap_phi_axis"));
    // Returning here keeps the old target in the fields and avoids reading r.target, which is
    // dereferenced below on the condition that the angles were accepted.
    if (!ff::writeThetaPhi(d, "axisap", r.angles, " ")) return 1;
    ff::writeVector(d, "axisap_target", *r.target);
    return 0;
}

// Combines two sources: the feed, target and frame come from the dialog's fields, the mesh from
// the stored record. Entries not yet stored are thus shown against the stored surface, and the
// aperture window has to be open.
void plot_axisaperture() {
    const Handle d = dlg();
    const Value hs = gui::objectsIn(d, "axisap_axes");
    if (hs.numel() == 0) TOVRA_RAISE("The feed coordinate-system dialog has no sketch axes.");
    const Handle ax = hs(1);
    const Value surface = surfaceMatrix(g::get(surfaceHolder(), "UserData"));
    const Eigen::Vector3d feed = ff::readVector(d, "axisap_feed");
    const Eigen::Vector3d target = ff::readVector(d, "axisap_target");
    const Eigen::Matrix3d frame = ff::readFrame(d, "axisap");

    // A row without a mesh still shows the feed, the target and the frame.
    geometry::Nodes P;
    geometry::Triangles T;
    if (surface.cols() >= geometry::surface_col::kTriangle) {
        const Value nodes = rowCell(surface, geometry::surface_col::kNode);
        const Value tris = rowCell(surface, geometry::surface_col::kTriangle);
        // Both parts are needed: nodes without triangles, or the reverse, leave P and T empty and
        // the sketch has no mesh.
        if (!nodes.isEmpty() && !tris.isEmpty()) {
            P = geometry::nodesFromValue(nodes);
            // The nodes are converted first because the triangle conversion takes their count.
            T = geometry::trianglesFromValue(tris, P.rows());
        }
    }
    // The axes are a quarter of the mesh's larger extent across x and y;
    // with no mesh or no extent, the feed-target distance (else 1).
    double reduc = 0.0;
    // With x from -2 to 2 and y from -1 to 1, the extents are 4 and 2, so the axes are 4 / 4 = 1
    // long. The z extent plays no part.
    if (P.rows() > 0)
        reduc = std::max(P.col(0).maxCoeff() - P.col(0).minCoeff(), P.col(1).maxCoeff() - P.col(1).minCoeff()) / 4.0;
    // Written as a negation so that NaN also takes the fallback; a plain `reduc <= 0.0` would let
    // it through.
    if (!(reduc > 0.0)) {
        const double dist = (target - feed).norm();
        // A zero, infinite or NaN distance gives length 1, so the axes can still be drawn when the
        // points coincide.
        reduc = dist > 0.0 && std::isfinite(dist) ? dist : 1.0;
    }

    plt::hold(ax, "off");
    // Drawn with hold off to start a new sketch; the mesh has to follow it, not precede it.
    plt::plot3(ax, {Value(0.0), Value(0.0), Value(0.0)});
    if (P.rows() > 0 && T.rows() > 0) {
        // Columns are reordered to y, z, x as in plotDisplay. The rows keep their order, so the
        // triangles' node numbers still fit.
        Eigen::MatrixXd vertices(P.rows(), 3);
        vertices.col(0) = P.col(1);
        vertices.col(1) = P.col(2);
        vertices.col(2) = P.col(0);
        // Only the first three columns of T go in as faces; further columns would be taken as more
        // corners.
        plt::patch(ax, {Value("Vertices"), platform::fromMatrix(vertices), Value("Faces"),
                        platform::fromMatrix(T.leftCols(3).cast<double>()), Value("FaceVertexCData"),
                        Value::row({0.0, 0.0, 1.0}), Value("FaceColor"), Value("flat"), Value("EdgeColor"),
                        Value("cyan")});
    }
    plt::hold(ax, "on");
    plt::plot3(ax, {Value(target(1)), Value(target(2)), Value(target(0)), Value("r*")});
    plotDisplay(ax, feed, target, "r--");
    const char* styles[] = {"b", "g", "r"};
    const char* labels[] = {"Xf", "Yf", "Zf"};
    for (int k = 0; k < 3; ++k) {
        // The axes start at the feed, not at the origin. With the feed at (0, 0, 10), a length of
        // 0.5 and Zf = (0, 0, -1), the tip is (0, 0, 9.5).
        const Eigen::Vector3d tip = feed + reduc * frame.col(k);
        plotDisplay(ax, feed, tip, styles[k]);
        plt::text(ax, {Value(tip(1)), Value(tip(2)), Value(tip(0)), Value(labels[k])});
    }
    // Equal scaling keeps the axes visibly perpendicular. No fixed limits are set, as the mesh and
    // the feed distance can have any size.
    plt::axis(ax, {Value("equal")});
    ff::finishSketch(ax);
}

// Enters the dialog function, its local callbacks and the commands. The callback names are the
// ones looked up as text, so a renamed control needs its entry changed too.
void registerFeedFrameDialog(platform::FunctionTable& table) {
    using platform::kVarargs;
    table.add({kModule, kVarargs, kVarargs, axisaperture, 1, 1});
    table.add({std::string(kModule) + "/AxisAperture_OpeningFcn", -4, 0, AxisAperture_OpeningFcn, 1, 1});
    table.add({std::string(kModule) + "/AxisAperture_OutputFcn", 3, kVarargs, ff::outputStep, 1, 1});
    local(table, "axisap_cancel_Callback", axisap_cancel_Callback);
    local(table, "axisap_ok_Callback", axisap_ok_Callback);
    // Builds six names, from `axisap_feed_x_Callback` to `axisap_target_z_Callback`, all leading
    // to pointCallback.
    for (const char* p : {"feed", "target"})
        for (const char* c : {"x", "y", "z"})
            local(table, std::string("axisap_") + p + "_" + c + "_Callback", pointCallback);
    for (const char* c : {"x", "y", "z"}) {
        local(table, std::string("axisap_zf_") + c + "_Callback", axisCallback);
        local(table, std::string("texto_") + c + "_Callback", nothing);
    }
    local(table, "axisap_theta_axis_Callback", anglesCallback);
    local(table, "axisap_phi_axis_Callback", anglesCallback);
    local(table, "axisap_phi_rotation_Callback", rotationCallback);
    const auto command = [&table](const char* name, void (*f)()) { ff::addCommand(table, name, f); };
    command("setaxisaperture", setaxisaperture);
    command("plot_axisaperture", plot_axisaperture);
    command("set_from_feedtarget", set_from_feedtarget);
    command("set_from_zf", set_from_zf);
    command("set_from_phi_rot", set_from_phi_rot);
    // Entered apart from the other commands because it has one result, the 0 or 1 status.
    table.add({"set_from_theta_phi", 0, 1, [](int, const Args&) { return Results{Value(set_from_theta_phi())}; }, 1, 1});
}

} // namespace analysis
