// The tolerance editor: window function, start fill, steps, sketch, commit.
#include "geometry/tolerance.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/tolerance_steps.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <iostream>
#include <optional>
#include <string>

namespace geometry {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;
using platform::Args;
using platform::Results;
using platform::Value;
using Handle = g::Handle;

namespace {

// Runs the window in which surfaces, the feed point and the target are shifted or turned by small
// steps and redrawn after each one. A callback name reaches the dispatcher, whose callback reads
// the working copy and the entry fields, asks a step function for a changed surface matrix,
// updates the fields, stores the matrix and replots. State lives in the window's controls, not in
// variables, so the window must be open and filled by the set-up function before a step can run.
// The project's own records are written only when OK is pressed.
constexpr const char* kModule = "tolerance";
constexpr const char* kFigure = "tolerances";
constexpr const char* kCopyHolder = "pushbutton_OK";

// Every control lookup passes through here, so a callback run without the window stops with this
// message before it touches anything.
Handle window() {
    const Value hs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(kFigure)});
    if (hs.numel() == 0) TOVRA_RAISE("The tolerance window is not open.");
    return hs(1);
}

// The search starts from the window's handle, so an equal tag in another figure is not picked up.
Handle control(const char* tag) {
    const Value hs = g::findall({Value(window()), Value("Tag"), Value(tag)});
    if (hs.numel() == 0) TOVRA_RAISE(std::string("The tolerance window has no control '") + tag + "'.");
    return hs(1);
}

// A String that is not text reads as empty, which the callers then treat like an entry without a
// number.
std::string text(const char* tag) {
    const Value s = g::get(control(tag), "String");
    return s.isChar() ? s.str() : std::string();
}
void setText(const char* tag, const std::string& s) { g::set(control(tag), "String", Value(s)); }
void setNumber(const char* tag, double x) { gui::setNumberField(control(tag), x); }

// Raises on a bad entry, unlike checkStep, which resets the field to "0" when it is edited. A step
// button therefore does nothing rather than move by a guessed amount.
double stepOf(const char* tag) {
    const auto x = oneNumberInText(text(tag));
    if (!x) TOVRA_RAISE("The step must be one finite number.");
    return *x;
}

// Checks the shape once for all callers: a cell reaching at least to the count entry, with a cell
// matrix of surfaces in it. The callers index both without testing again.
Value workingCopy() {
    const Value w = g::get(control(kCopyHolder), "UserData");
    if (!w.isCell() || w.numel() < surfacedata::kCount || !w.cell(surfacedata::kSurface).isCell())
        TOVRA_RAISE("The tolerance window holds no geometry.");
    return w;
}
Value surfaceOf(const Value& w) { return w.cell(surfacedata::kSurface); }
// The record is taken by value and edited locally; the window sees the new surface only through
// the final set, which replaces the whole UserData.
void storeSurface(Value w, const Value& surface) {
    w.setCell(surfacedata::kSurface, surface);
    g::set(control(kCopyHolder), "UserData", w);
}

// A missing, non-scalar, NaN or below-1 count reads as 0, which makes chosenRow refuse every row.
// A fractional count is cut down, so 2.7 gives 2.
std::size_t surfaceCount(const Value& w) {
    const Value n = w.cell(surfacedata::kCount);
    return n.isDouble() && n.numel() == 1 && n.scalar() >= 1 ? static_cast<std::size_t>(n.scalar()) : 0;
}

// The chosen surface row: a whole number from 1 to the number of surfaces.
std::size_t chosenRow(const Value& w) {
    // With 3 surfaces, "2.5" fails the floor test and "4" the upper bound, while "3" passes. The
    // range is proved before the cast to an unsigned type.
    const auto n = oneNumberInText(text("active_tolerance"));
    if (!n || *n != std::floor(*n) || *n < 1 || *n > static_cast<double>(surfaceCount(w)))
        TOVRA_RAISE("The surface number must be a whole number from 1 to the number of surfaces.");
    return static_cast<std::size_t>(*n);
}

// The button's direction: one 3-element column, or (as layout callbacks
// pass numbers one by one) three numbers.
Eigen::Vector3d direction(const Args& a) {
    // The first three arguments are skipped, so the direction starts at index 3. The size is
    // tested before each index is used.
    if (a.size() >= 4 && a[3].isDouble() && a[3].numel() == 3) return platform::toVector3(a[3]);
    if (a.size() >= 6 && a[3].isDouble() && a[4].isDouble() && a[5].isDouble() && a[3].numel() == 1 &&
        a[4].numel() == 1 && a[5].numel() == 1)
        return {a[3].scalar(), a[4].scalar(), a[5].scalar()};
    TOVRA_RAISE("The button passes no direction of three components.");
}

void showPoints(const Value& surface) {
    // The point fields describe row 1 whichever surface is chosen, so callers refresh them only
    // when row 1 changed.
    const Eigen::Vector3d f = platform::toVector3(surface.cell(1, surface_col::kFeed));
    const Eigen::Vector3d t = platform::toVector3(surface.cell(1, surface_col::kTarget));
    const char* feedTags[] = {"dxfeed", "dyfeed", "dzfeed"};
    const char* targetTags[] = {"dxtarget", "dytarget", "dztarget"};
    for (int k = 0; k < 3; ++k) {
        setNumber(feedTags[k], f(k));
        setNumber(targetTags[k], t(k));
    }
}

// A running sum field plus `x`; a field that shows no number stays empty.
void addToSum(const char* tag, double x) {
    const auto s = oneNumber(gui::fieldNumbers(control(tag)));
    if (s)
        setNumber(tag, *s + x);
    else
        setText(tag, std::string());
}

// The entry of a step field: one real number, else "0".
void checkStep(const char* tag) {
    if (!oneNumberInText(text(tag))) setText(tag, "0");
}

// --- callbacks ----------------------------------------------------------------------

void rsubstep_Callback(const Args&) { checkStep("rsubstep"); }
void tolerancestep_Callback(const Args&) { checkStep("tolerancestep"); }

void dsub_Callback(const Args& a) {
    const Value w = workingCopy();
    const std::size_t n = chosenRow(w);
    // The direction scales the step: an entry of 0.5 with direction (0, 0, -1) gives (0, 0, -0.5),
    // and the same vector feeds the sums below.
    const Eigen::Vector3d step = stepOf("tolerancestep") * direction(a);
    const Value moved = translateSurfaceRow(surfaceOf(w), n, step);
    // The sums cover an unbroken run of shifts of one kind. A shift clears the turn sums here, and
    // rsub_Callback clears the shift sums in the same way.
    for (const char* tag : {"rxsub", "rysub", "rzsub"}) setText(tag, "0");
    addToSum("dxsub", step(0));
    addToSum("dysub", step(1));
    addToSum("dzsub", step(2));
    if (n == 1) showPoints(moved);
    storeSurface(w, moved);
    // Plotting reads the copy back from the window, so it must follow storeSurface or it would
    // draw the surface before the step.
    plot_tolerance();
}

void rsub_Callback(const Args& a) {
    const Value w = workingCopy();
    const std::size_t n = chosenRow(w);
    if (a.size() < 5 || !a[3].isDouble() || a[3].numel() != 1 || !a[4].isChar())
        TOVRA_RAISE("The button passes no sign and axis.");
    const std::string axis = a[4].str();
    // Comparing the whole string means that axis[0] below is the complete, valid axis name; "xy"
    // is refused rather than read as x.
    if (axis != "x" && axis != "y" && axis != "z") TOVRA_RAISE("There is no axis '" + axis + "' to turn about.");
    // The button supplies the sign: a step of 2.5 with -1 turns by -2.5 degrees, and that signed
    // value is also added to the sum.
    const double degrees = stepOf("rsubstep") * a[3].scalar();
    const Value turned = rotateSurfaceRow(surfaceOf(w), n, axis[0], degrees);
    for (const char* tag : {"dxsub", "dysub", "dzsub"}) setText(tag, "0");
    addToSum(axis == "x" ? "rxsub" : axis == "y" ? "rysub" : "rzsub", degrees);
    if (n == 1) showPoints(turned);
    storeSurface(w, turned);
    plot_tolerance();
}

// Shared by the feed and target buttons, which differ only in the step function passed in. Both
// act on row 1, so the chosen surface number plays no part in the move.
void movePoint(const Args& a, Value (*move)(const Value&, const Eigen::Vector3d&)) {
    const Value w = workingCopy();
    const Value moved = move(surfaceOf(w), stepOf("tolerancestep") * direction(a));
    showPoints(moved);
    // Moving either point rebuilds the frame and drops an earlier turn of the feed, so the field
    // must go back to 0 to match.
    setText("feedrotation", "0");
    storeSurface(w, moved);
    plot_tolerance();
}
void dfeed_Callback(const Args& a) { movePoint(a, moveFeedPoint); }
void dtarget_Callback(const Args& a) { movePoint(a, moveTarget); }

// The entry is an increment on the frame held now, not an absolute angle: entering 10 and then 5
// leaves the feed turned by 15 degrees.
void feedrotation_Callback(const Args&) {
    const Value w = workingCopy();
    const auto angle = oneNumberInText(text("feedrotation"));
    if (!angle) setText("feedrotation", "0");
    storeSurface(w, turnFeed(surfaceOf(w), angle.value_or(0.0)));
    plot_tolerance();
}

void active_tolerance_Callback(const Args&) {
    const Value w = workingCopy();
    const auto n = oneNumberInText(text("active_tolerance"));
    // Resets to 1 instead of raising, because plot_tolerance reads this field again through
    // chosenRow and would refuse the bad number.
    if (!n || *n != std::floor(*n) || *n < 1 || *n > static_cast<double>(surfaceCount(w))) setText("active_tolerance", "1");
    plot_tolerance();
}

// The working copy belongs to the window, so closing drops the steps made since it was filled and
// leaves the project's records as they were.
void close_tolerance_Callback(const Args&) { g::close(window()); }

// The element cell of a feed record with element 1's feed point, frame and
// aim point taken from row 1, and without its blocking element: the ellipse
// is kept in global axes where the feed stood, so after a step it would
// block the wrong rays. Everything else as it was.
Value withRowOne(Value cell, const Value& surface) {
    if (!cell.isCell()) return cell;
    cell.setCell(11, surface.cell(1, surface_col::kFeed));
    cell.setCell(12, surface.cell(1, surface_col::kFsystem));
    cell.setCell(13, surface.cell(1, surface_col::kTarget));
    // A blocking cell whose first entry is 0 is what anyBlocking counts as no blockage.
    cell.setCell(20, Value::cellRow({Value(0.0)}));
    return cell;
}

// Whether an element of an element cell still holds a blocking ellipse (a
// blockage flag other than 0 in its cell 10 i + 10).
bool anyBlocking(const Value& cell) {
    if (!cell.isCell()) return false;
    // Element 1 is looked up at 20, element 2 at 30, and so on; a cell of 35 entries is checked at
    // 20 and 30 only.
    for (std::size_t at = 20; at <= cell.numel(); at += 10) {
        const Value& b = cell.cell(at);
        if (b.isCell() && b.numel() >= 1 && b.cell(1).isNumeric() && b.cell(1).numel() == 1 && b.cell(1).scalar() != 0)
            return true;
    }
    return false;
}

// Whether the feed of row 1 is turned about its axis: its frame is not the
// one the x-reference rule gives for its two points.
bool feedTurned(const Value& surface) {
    const Eigen::Matrix3d f = platform::toMatrix(surface.cell(1, surface_col::kFsystem));
    const Eigen::Matrix3d rule = aimFrame(platform::toVector3(surface.cell(1, surface_col::kFeed)),
                                          platform::toVector3(surface.cell(1, surface_col::kTarget)));
    // The margin absorbs rounding, while a turn of 0.001 degrees changes frame entries by about
    // 1e-5 and is still noticed. A full turn of 360 degrees counts as not turned.
    return (f - rule).cwiseAbs().maxCoeff() > 1e-12;
}

// Works in two phases: everything is read, checked and built in local values first, then written
// to the main window. A refusal in the first phase leaves the project unchanged and the editor
// open.
void pushbutton_OK_Callback(const Args&) {
    const Value w = workingCopy();
    const Value surface = surfaceOf(w);
    Value feed = gui::mainGet("feeddata", "UserData");
    if (!feed.isCell() || feed.numel() < 11) TOVRA_RAISE("The project holds no feed record to update.");
    feed.setCell(11, withRowOne(feed.cell(11), surface));
    // The cos-q windows put this copy back when the currents are reset: it
    // must hold the same feed.
    Value edit = gui::mainGet("edit_feed", "UserData");
    if (edit.isCell() && edit.numel() >= 4 && edit.cell(4).isCell()) edit.setCell(4, withRowOne(edit.cell(4), surface));
    const bool turned = feedTurned(surface);
    // The feed summary says whether an element blocks; once no element does,
    // it must not say so.
    Value summary = gui::mainGet("text_feed_g", "UserData");
    // Looks at the updated feed record, so withRowOne must have run before. If element 2 still
    // blocks, the summary keeps its text.
    if (summary.isCell() && summary.numel() >= 4 && !anyBlocking(feed.cell(11))) summary.setCell(4, Value("No"));

    // The whole working record goes back, not just its surface matrix.
    gui::mainSet("surfacedata", "UserData", w);
    gui::mainSet("feeddata", "UserData", feed);
    if (edit.isCell()) gui::mainSet("edit_feed", "UserData", edit);
    if (summary.isCell()) gui::mainSet("text_feed_g", "UserData", summary);
    gui::mainSet("pushtolerance", "UserData", Value::cellRow({Value(turned ? 1.0 : 0.0)}));
    Value& saved = platform::globals()["Save_project"];
    // Only a value of exactly 0 becomes -1; any other value is left alone.
    if (saved.isDouble() && saved.numel() == 1 && saved.scalar() == 0) saved = Value(-1.0);
    // The window closes once its copy is stored, and the two update functions run last so that
    // they find the new records in place.
    g::close(window());
    gui::callIfDefined("flag_surface");
    gui::callIfDefined("gconfupdate");
}

Results openingStep() {
    const Handle fig = gui::openfig(kModule, gui::OpenPolicy::Reuse);
    g::guidata(fig, g::guihandles(fig));
    gui::callIfDefined("centerw", {Value(kFigure)});
    return {Value(fig)};
}

// Registers under "tolerance/" plus the name, the same spelling the dispatcher builds for its
// lookup. The wrapper gives a callback without a result the empty result list the table expects.
void local(platform::FunctionTable& table, const std::string& name, void (*f)(const Args&), int nargin = -4) {
    table.add({std::string(kModule) + "/" + name, nargin, 0,
               [f](int, const Args& a) {
                   f(a);
                   return Results{};
               },
               1, 1});
}

} // namespace

// Without arguments it opens the window; otherwise the first argument names the function to run.
// Opening happens outside the try block, so a failure there reaches the caller instead of a
// dialog.
Results tolerance(int nargout, const Args& args) {
    if (args.empty()) {
        Results r = openingStep();
        if (nargout < 1) return {};
        return r;
    }
    if (!args[0].isChar()) return {};
    const std::string name = args[0].str();
    const std::string local = std::string(kModule) + "/" + name;
    try {
        const platform::FunctionEntry* e = platform::functions().find(local);
        // A callback of this window wins over a global function of the same name; a name without a
        // local entry is called globally. The name itself is dropped, so a callback's argument 0
        // is the dispatcher's argument 1.
        return platform::functions().call(e && e->body ? local : name, nargout, Args(args.begin() + 1, args.end()));
    } catch (const std::exception& e) {
        // A refused step leaves the window usable and says why.
        std::cerr << e.what() << std::endl;
        gui::errordlg(e.what(), "Error");
        return {};
    }
}

void set_tolerance() {
    const Value record = gui::mainGet("surfacedata", "UserData");
    const Value surface = record.isCell() && record.numel() >= 1 ? record.cell(1) : Value();
    // The tests run from left to right: cell, then size, then contents, so no entry is read before
    // it is known to exist.
    if (!surface.isCell() || surface.rows() < 1 || surface.cols() < surface_col::kTriangle ||
        surface.cell(1, surface_col::kFeed).numel() != 3 || surface.cell(1, surface_col::kTarget).numel() != 3)
        TOVRA_RAISE("No geometry is defined: define one before studying its tolerances.");
    showPoints(surface);
    // The full record is stored, since OK later writes all of it back. It must be in place before
    // the plot, which reads it from here.
    g::set(control(kCopyHolder), "UserData", record);
    plot_tolerance();
}

void plot_tolerance() {
    const Value w = workingCopy();
    const Value surface = surfaceOf(w);
    const std::size_t chosen = chosenRow(w);
    const Handle ax = control("tolerance_axes");
    // Axes are permuted for display: a node (1, 2, 3) is drawn at (2, 3, 1). The points and frame
    // lines below use the same order and must change together with this.
    auto display = [](const Nodes& P) {
        Eigen::MatrixXd v(P.rows(), 3);
        v.col(0) = P.col(1);
        v.col(1) = P.col(2);
        v.col(2) = P.col(0);
        return platform::fromMatrix(v);
    };
    auto drawSurface = [&](std::size_t row, bool isChosen) {
        const Nodes P = nodesFromValue(surface.cell(row, surface_col::kNode));
        const Triangles T = trianglesFromValue(surface.cell(row, surface_col::kTriangle), P.rows());
        // One colour row serves the whole patch, red for the chosen surface and blue for the
        // others. Only the first three triangle columns are vertex numbers, so the rest are cut
        // off.
        std::vector<Value> pairs{Value("Vertices"), display(P), Value("Faces"),
                                 platform::fromMatrix(T.leftCols(3).cast<double>()), Value("FaceVertexCData"),
                                 isChosen ? Value::row({1.0, 0.0, 0.0}) : Value::row({0.0, 0.0, 1.0}),
                                 Value("FaceColor"), Value("flat"), Value("EdgeColor"), Value("black")};
        if (!isChosen) {
            for (const Value& v : {Value("FaceAlpha"), Value(0.5), Value("FaceLighting"), Value("gouraud")})
                pairs.push_back(v);
        }
        plt::patch(ax, pairs);
    };
    plt::hold(ax, "off");
    // Drawn with hold off, this single point clears the previous picture; hold goes on afterwards
    // so that the later lines add to the new one.
    plt::plot3(ax, {Value(0.0), Value(0.0), Value(0.0)});
    drawSurface(chosen, true);
    plt::hold(ax, "on");
    const Eigen::Vector3d feed = platform::toVector3(surface.cell(1, surface_col::kFeed));
    const Eigen::Vector3d target = platform::toVector3(surface.cell(1, surface_col::kTarget));
    plt::plot3(ax, {Value(target(1)), Value(target(2)), Value(target(0)), Value("ro")});
    const EllipseFit rim = find_ellipse(nodesFromValue(surface.cell(1, surface_col::kNode)));
    // The frame lines take the larger rim half-length of surface 1, so they scale with the
    // geometry: halves of 2 and 1.5 give lines of length 2.
    const double length = std::max(rim.a, rim.b);
    const Eigen::Matrix3d frame = platform::toMatrix(surface.cell(1, surface_col::kFsystem));
    const char* specs[] = {"r", "g", "b"};
    // Each column of the feed frame becomes a line from the feed point: the first red, the second
    // green, the third blue.
    for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3d tip = feed + length * frame.col(k);
        plt::plot3(ax, {Value::row({feed(1), tip(1)}), Value::row({feed(2), tip(2)}), Value::row({feed(0), tip(0)}),
                        Value(specs[k])});
    }
    // Bounded by both the recorded count and the actual rows, so a count larger than the matrix
    // reads no missing row. The chosen surface is skipped because it is already drawn.
    for (std::size_t i = 1; i <= surfaceCount(w) && i <= surface.rows(); ++i)
        if (i != chosen) drawSurface(i, false);
    plt::axis(ax, {Value("equal")});
    plt::grid(ax, "on");
    plt::view(ax, {Value::row({1.0, 1.0, 1.0})});
    plt::hold(ax, "off");
}

// The dispatcher and the helpers get global names, while the callbacks go in through local() and
// are reached by way of the dispatcher.
void registerToleranceFunctions(platform::FunctionTable& table) {
    using platform::kVarargs;
    table.add({kModule, kVarargs, kVarargs, tolerance, 1, 1});
    table.add({"set_tolerance", 0, 0,
               [](int, const Args&) {
                   set_tolerance();
                   return Results{};
               },
               1, 1});
    table.add({"plot_tolerance", 0, 0,
               [](int, const Args&) {
                   plot_tolerance();
                   return Results{};
               },
               1, 1});
    // The results come in a fixed order: the two half-lengths, then the vector from centre to rim,
    // then the centre.
    table.add({"find_ellipse", 1, 4,
               [](int, const Args& a) {
                   const EllipseFit f = find_ellipse(nodesFromValue(a.at(0)));
                   return Results{Value(f.a), Value(f.b), platform::fromMatrix(f.A), platform::fromMatrix(f.Pc)};
               },
               1, 1});
    local(table, "rsubstep_Callback", rsubstep_Callback);
    local(table, "tolerancestep_Callback", tolerancestep_Callback);
    local(table, "rsub_Callback", rsub_Callback);
    local(table, "dsub_Callback", dsub_Callback);
    local(table, "dfeed_Callback", dfeed_Callback);
    local(table, "dtarget_Callback", dtarget_Callback);
    local(table, "feedrotation_Callback", feedrotation_Callback);
    local(table, "active_tolerance_Callback", active_tolerance_Callback, 3);
    local(table, "close_tolerance_Callback", close_tolerance_Callback);
    local(table, "pushbutton_OK_Callback", pushbutton_OK_Callback, 3);
}

} // namespace geometry
