// The file-surface window: opening, the row steps (new row, default aim
// point, half-angles, aperture box, plot), the file readers, the point
// edits, acceptance, next surface, OK and Cancel.
#include "geometry/file_surface.hpp"
#include "geometry/file_surface_detail.hpp"
#include "geometry/file_surface_window.hpp"
#include "geometry/parabolic_access.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/surface_files.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/trianedge.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <array>
#include <cmath>

namespace geometry {

using platform::Args;
using platform::Results;
using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;

namespace {

constexpr const char* kModule = "open_surface";
// Tag of the control whose UserData holds the working copy of the geometry record. The row steps
// read and write this copy, and b_ok_open_Callback carries it to the main window.
constexpr const char* kWorking = "open_surface_surfacedata";
const fsw::Window win(kModule, "file-defined surfaces window");

constexpr std::array<const char*, 3> kFeedTags = {"e_openfeedx", "e_openfeedy", "e_openfeedz"};
constexpr std::array<const char*, 3> kTargetTags = {"e_opentargetx", "e_opentargety", "e_opentargetz"};

// Numbers the window shows: the short form. A field that still shows what
// the window wrote stands for the stored value, so no digit is lost between
// the row and its fields.
std::string shown(double x) { return platform::shownNumber(x); }

void setFlag(const char* name, double v) { platform::globals()[name] = Value(v); }
// Anything but a single double equal to 1 reads as not set, so a global that holds something else
// does not count as a file already read.
bool flag(const char* name) {
    const Value& v = platform::globals()[name];
    return v.isDouble() && v.numel() == 1 && v.scalar() == 1;
}

// --- the window's copy of the geometry record ------------------------------------

Value working() { return g::get(win.control(kWorking), "UserData"); }
void setWorking(const Value& record) { g::set(win.control(kWorking), "UserData", record); }

// The current row of the copy: the last one, element 2 of the record.
struct Row {
    Value record;
    // The table taken out of `record`. set() changes this member only, so `record` lags behind
    // until store() puts the table back.
    Value surface;
    // Row number counted from 1, equal to the count kept in the record.
    std::size_t n = 0;

    const Value& at(std::size_t col) const { return surface.cell(n, col); }
    void set(std::size_t col, Value v) { surface.setCell(n, col, std::move(v)); }
    // The column count is tested first, so a table narrower than `col` answers false instead of
    // being read outside its columns.
    bool has(std::size_t col) const { return surface.cols() >= col && !at(col).isEmpty(); }
    Eigen::Vector3d point(std::size_t col) const { return platform::toVector3(at(col)); }
    Nodes nodes() const { return nodesFromValue(at(surface_col::kNode)); }
    // Puts the edited table into the record and the record into the window. Callers run it after
    // the steps that can raise, so a refused step leaves the stored row as it was.
    void store() {
        record.setCell(surfacedata::kSurface, surface);
        setWorking(record);
    }
};

// Gives 0 for a record that is no cell, is too short, or has a count that is not a whole number of
// at least 0 (NaN fails the `>=` test). A broken record and one without rows therefore look alike:
// current() raises on both, and set_surface() starts at row 1.
std::size_t rowCount(const Value& record) {
    if (!record.isCell() || record.numel() < surfacedata::kCount) return 0;
    const Value& n = record.cell(surfacedata::kCount);
    if (!n.isDouble() || n.numel() != 1 || !(n.scalar() >= 0) || n.scalar() != std::floor(n.scalar())) return 0;
    return static_cast<std::size_t>(n.scalar());
}

// Loads the last row for editing and raises when there is none, so the steps that begin here can
// rely on `n` being at least 1 and on the table having that row.
Row current() {
    Row r;
    r.record = working();
    r.n = rowCount(r.record);
    if (r.n == 0) TOVRA_RAISE("No surface row has been started in this window.");
    r.surface = r.record.cell(surfacedata::kSurface);
    if (!r.surface.isCell() || r.surface.rows() < r.n) TOVRA_RAISE("The surface rows of this geometry are damaged.");
    // Widens a narrower table to the full set of columns, keeping its rows, so that at() can read
    // any column even if the record was stored with fewer.
    r.surface.growTo({r.surface.rows(), surface_col::kColumns});
    return r;
}

void showPoint(const std::array<const char*, 3>& tags, const Eigen::Vector3d& p) {
    for (int i = 0; i < 3; ++i) win.setText(tags[static_cast<std::size_t>(i)], shown(p(i)));
}

// What the three fields of a point stand for; a field that holds no single
// number is refused with its name.
Eigen::Vector3d fieldPoint(const std::array<const char*, 3>& tags, const Row& row, std::size_t col,
                           const char* what) {
    // Without a stored point of three numbers the zeros are only filler: no field is skipped
    // below, and each one must then hold a number.
    const bool stored = row.has(col) && row.at(col).numel() == 3;
    Eigen::Vector3d p = stored ? row.point(col) : Eigen::Vector3d::Zero();
    static const char* const axes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const std::string t = win.text(tags[static_cast<std::size_t>(i)]);
        // An untouched field keeps the stored coordinate. If 1/3 were shown as 0.3333, reading the
        // text back would replace the stored value by the shorter one.
        if (stored && t == shown(p(i))) continue;
        const auto v = fsw::oneNumber(t);
        if (!v) TOVRA_RAISE(std::string("The ") + what + " " + axes[i] + " field must hold one number.");
        p(i) = *v;
    }
    return p;
}

// --- the row steps ------------------------------------------------------------------

void subtend(Row& row) {
    // The half-angles need the frame, which aim() stores first. A row that has only its triangle
    // file stops here.
    if (!row.has(surface_col::kFsystem)) TOVRA_RAISE("The surface has no feed frame yet: read its node file.");
    const Eigen::Matrix3d frame = platform::toMatrix(row.at(surface_col::kFsystem));
    // Only the third column of the frame goes in. The aim point itself is not passed, so moving it
    // changes the half-angles only after aim() has rebuilt the frame.
    const Subtend s = subtendedHalfAngles(row.nodes(), row.point(surface_col::kFeed), frame.col(2));
    row.set(surface_col::kHalfAngleOffset, Value(s.x));
    row.set(surface_col::kHalfAngleTransverse, Value(s.y));
    // While the blockage box is ticked, the ellipse already in the row is kept.
    if (win.value("c_blockage") == 0) row.set(surface_col::kEllipse, ellipseValue(s.ellipse));
    win.setText("b_opensubtended_x", shown(s.x));
    win.setText("b_opensubtended_y", shown(s.y));
}

// Frame from the stored points, then the half-angles from that frame, so
// the three always agree.
void aim(Row& row) {
    row.set(surface_col::kFsystem,
            platform::fromMatrix(aimFrame(row.point(surface_col::kFeed), row.point(surface_col::kTarget))));
    subtend(row);
}

// True when a row has both nodes and triangles, which is what drawing it takes. The column test
// comes first because a narrow table has no triangle cell to read.
bool complete(const Value& surface, std::size_t r) {
    return surface.cols() >= surface_col::kTriangle && !surface.cell(r, surface_col::kNode).isEmpty() &&
           !surface.cell(r, surface_col::kTriangle).isEmpty();
}

void drawRow(g::Handle ax, const Value& surface, std::size_t r) {
    const Mesh m = fsw::rowMesh(surface, r);
    fsw::drawMesh(ax, m,
                  {Value("FaceVertexCData"), Value::row({0, 0, 1}), Value("FaceColor"), Value("flat"),
                   Value("EdgeColor"), Value("black")});
    plt::hold(ax, "on");
    const Eigen::Vector3d f = platform::toVector3(surface.cell(r, surface_col::kFeed));
    // Model y, z and x go to the plot's first, second and third axes, so a feed point (1, 2, 3) is
    // drawn at (2, 3, 1). The line to the aim point below uses the same order.
    plt::plot3(ax, {Value(f(1)), Value(f(2)), Value(f(0)), Value("ro")});
    const Value& target = surface.cell(r, surface_col::kTarget);
    // The aim point may still be empty; then only the mesh and the feed marker are drawn.
    if (target.numel() == 3) {
        const Eigen::Vector3d t = platform::toVector3(target);
        plt::plot3(ax, {Value::row({f(1), t(1)}), Value::row({f(2), t(2)}), Value::row({f(0), t(0)}), Value("g")});
    }
}

// The switches of a row whose two files are in.
void rowComplete() {
    win.enable("b_ok_open", true);
    // pointEdit() redraws only while the axes are visible, so this also switches on the redraw
    // after later point edits.
    g::set(win.axes(), "Visible", Value("on"));
    win.enable("allsurfaces", true);
    // Must come before the plot, which reads this box to decide whether the earlier rows are drawn
    // too.
    win.setValue("allsurfaces", 1);
    win.enable("checkbox3", true);
    plot_surfacefile();
}

void showRowNumber(std::size_t n) { win.setText("b_opennsurfice", "Surface " + std::to_string(n)); }

// --- opening ------------------------------------------------------------------------

Results openingFcn(int, const Args&) {
    gui::callIfDefined("centerw", {Value(kModule)});
    // The window works on the project's record from here on, through its own control, so Cancel
    // has nothing to undo in the stored record.
    setWorking(gui::mainGet("surfacedata", "UserData"));
    const Value feed = gui::mainGet("feeddata", "UserData");
    double unit = 4;
    if (feed.isCell() && feed.numel() >= 1) {
        const auto u = oneNumber(feed.cell(1));
        // The stored unit is taken only if it is a whole number from 1 to 5; 2.5, 7 or a missing
        // feed record leaves the default of 4.
        if (u && *u >= 1 && *u <= 5 && *u == std::floor(*u)) unit = *u;
    }
    win.setValue("b_openlength", unit);
    return {};
}

Results outputFcn(int nargout, const Args& a) {
    if (nargout < 1) return {};
    return {a[0]};
}

// --- file readers -------------------------------------------------------------------

std::optional<gui::FileChoice> pickFile() {
    return gui::uigetfile({{"*.txt", "Text files"}}, "Pick a file");
}

void warnAbout(int warnings) {
    if (warnings == 0) return;
    // `warning_file` is optional. If it exists and returns the handle of a figure, the message
    // goes into that figure's `saveopenwarning` control. In the other cases, including a figure
    // without that control, the plain dialog below shows it.
    const Results r = platform::functions().has("warning_file")
                          ? platform::functions().call("warning_file", 1, {})
                          : Results{};
    const std::string message =
        std::to_string(warnings) + " warning(s) found.It is possible that wrong value have been load.";
    if (!r.empty() && r[0].isDouble() && r[0].numel() == 1 && g::isHandle(r[0].scalar())) {
        const g::Handle h = gui::findInFigure(r[0].scalar(), "saveopenwarning");
        if (h) {
            g::set(h, "String", Value(message));
            return;
        }
    }
    gui::errordlg(message, "Warning");
}

// Reads the node file into the current row. The two files may come in either order; whichever
// comes second is checked against the first. Reading, checking and aiming all come before store(),
// so a refused file leaves the row and its fields unchanged.
Results b_openode_1_Callback(int, const Args&) {
    const auto choice = pickFile();
    if (!choice) return {};
    const SurfaceBlock block = readSurfaceFile(choice->path(), SurfaceFileKind::Node);
    Row row = current();
    // With triangles already in the row, the new node table has to cover the node numbers they
    // use. A replacement file with fewer nodes could otherwise leave triangles pointing past its
    // end.
    if (row.has(surface_col::kTriangle))
        requireTrianglesWithin(platform::toMatrix(row.at(surface_col::kTriangle)), block.rows.rows());
    row.set(surface_col::kNode, nodesToValue(block.rows));
    // A new node file replaces the aim point by the default one for its nodes, even if another had
    // been typed. The feed point stays.
    row.set(surface_col::kTarget, platform::fromMatrix(Eigen::Vector3d(defaultAimPoint(block.rows))));
    // Has to follow the new nodes and the new aim point, since it reads both from the row to
    // rebuild the frame and the half-angles.
    aim(row);
    row.store();
    win.setText("e_openode_1", choice->name);
    showPoint(kTargetTags, row.point(surface_col::kTarget));
    for (const char* t : kTargetTags) win.enable(t, true);
    setFlag("open_noder", 1);
    // The flag of the other file decides: the row is opened for acceptance and plotted only once
    // both have been read.
    if (flag("open_triangler")) rowComplete();
    warnAbout(block.warnings);
    return {};
}

// The counterpart for triangles. Frame and half-angles depend on the nodes and the two points, not
// on the triangles, so aim() is not needed here.
Results b_opentriangle_1_Callback(int, const Args&) {
    const auto choice = pickFile();
    if (!choice) return {};
    const SurfaceBlock block = readSurfaceFile(choice->path(), SurfaceFileKind::Triangle);
    Row row = current();
    if (row.has(surface_col::kNode)) requireTrianglesWithin(block.rows, row.nodes().rows());
    row.set(surface_col::kTriangle, platform::fromMatrix(block.rows));
    row.store();
    win.setText("e_opentriangle_1", choice->name);
    setFlag("open_triangler", 1);
    if (flag("open_noder")) rowComplete();
    warnAbout(block.warnings);
    return {};
}

// --- point edits -------------------------------------------------------------------------

// A typed coordinate of the feed point (column 1) or the aim point (column
// 3). A text that is not one number gives the stored coordinate back.
void pointEdit(std::size_t col, int i, const Args& a) {
    const std::array<const char*, 3>& tags = col == surface_col::kFeed ? kFeedTags : kTargetTags;
    const char* tag = tags[static_cast<std::size_t>(i)];
    Row row = current();
    // set_surface() gives each new row a feed point at the origin, so that point can be edited at
    // once. The aim point stays empty until a node file is read, and an edit of it is refused
    // until then.
    if (!row.has(col) || row.at(col).numel() != 3) TOVRA_RAISE("Read the node file first: it gives the aim point.");
    Eigen::Vector3d p = row.point(col);
    // The handle passed to the callback is used if it is still valid; otherwise the field is found
    // by its tag, so a call without arguments works too.
    const g::Handle h = !a.empty() && a[0].isDouble() && a[0].numel() == 1 && g::isHandle(a[0].scalar())
                            ? a[0].scalar()
                            : win.control(tag);
    const Value s = g::get(h, "String");
    const double old = p(i);
    if (const auto v = fsw::oneNumber(s.isChar() ? s.str() : std::string())) p(i) = *v;
    row.set(col, platform::fromMatrix(p));
    // Only exactly equal coordinates are refused. With the feed at (0, 0, 0) and the aim point at
    // (0, 0, 5), typing 0 for the aim z ends here. The new value is in the local row only, so
    // returning before store() drops it.
    if (row.has(surface_col::kNode) && row.has(surface_col::kTarget) &&
        row.point(surface_col::kFeed) == row.point(surface_col::kTarget)) {
        // Refused: the field goes back to the point in force.
        win.setText(tag, shown(old));
        gui::errordlg("The aim point equals the feed point: the feed has no direction.", "Surface Error");
        return;
    }
    // Before the node file is read, a feed edit is stored without a frame; b_openode_1_Callback
    // builds the frame from it later.
    if (row.has(surface_col::kNode) && row.has(surface_col::kTarget)) aim(row);
    row.store();
    win.setText(tag, shown(p(i)));
    const Value& surface = row.surface;
    // The plot reads the row again from the window's copy, so it has to come after store().
    if (g::get(win.axes(), "Visible").str() == "on" && complete(surface, row.n)) plot_surfacefile();
}

// --- acceptance, next surface, OK, Cancel ---------------------------------------------------

// The row's feed and aim points from the six fields, its frame and
// half-angles rebuilt from what is stored.
Row takeFields() {
    Row row = current();
    // The mesh is not used. The call comes first so that a row rowMesh() raises on is refused
    // before its fields are read.
    fsw::rowMesh(row.surface, row.n);
    // Both points are read before either is set, because fieldPoint() compares each field with the
    // point still stored in the row.
    const Eigen::Vector3d feed = fieldPoint(kFeedTags, row, surface_col::kFeed, "feed point");
    const Eigen::Vector3d target = fieldPoint(kTargetTags, row, surface_col::kTarget, "aim point");
    row.set(surface_col::kTarget, platform::fromMatrix(target));
    row.set(surface_col::kFeed, platform::fromMatrix(feed));
    aim(row);
    return row;
}

// Accepts the current row as its fields stand and opens the way to the next one. OK is switched
// off here and comes back through rowComplete().
Results checkbox3_Callback(int, const Args&) {
    Row row = takeFields();
    row.store();
    win.enable("pushbutton6", true);
    win.enable("checkbox3", false);
    win.enable("b_ok_open", false);
    return {};
}

// set_surface() does not touch the two file names, so they are cleared here for the new row.
Results pushbutton6_Callback(int, const Args&) {
    win.setText("e_opentriangle_1", "");
    win.setText("e_openode_1", "");
    set_surface();
    win.enable("pushbutton6", false);
    win.enable("checkbox3", false);
    return {};
}

// The working copy lives in a control of the window, so deleting the figure discards the rows that
// were not committed.
void closeWindow() {
    gui::callIfDefined("enable_all");
    if (const g::Handle fig = win.figure()) g::deleteObject(fig);
}

Results b_ok_open_Callback(int, const Args&) {
    // Everything that can fail comes before the first write into the main
    // window, so a refused commit leaves the project and the window as
    // they were.
    Row row = takeFields();
    // Goes through all the rows, not just the current one: each is meshed again and its rim
    // recomputed from that mesh. An earlier row without feed point, frame or aim point stops the
    // commit.
    for (std::size_t i = 1; i <= row.n; ++i) {
        const Mesh m = fsw::rowMesh(row.surface, i);
        for (std::size_t col : {surface_col::kFeed, surface_col::kFsystem, surface_col::kTarget})
            if (row.surface.cell(i, col).isEmpty())
                TOVRA_RAISE("Surface " + std::to_string(i) + " has no feed or aim point: accept it first.");
        row.surface.setCell(i, surface_col::kRim, rimValue(trianedge(m.P, m.T)));
    }
    const Eigen::RowVector4d box = apertureBox(row.nodes());
    // The project's single feed element takes its point, frame and aim point from surface 1,
    // whichever row was edited last.
    const Value feedPoint = row.surface.cell(1, surface_col::kFeed);
    const Value frame = row.surface.cell(1, surface_col::kFsystem);
    const Value target = row.surface.cell(1, surface_col::kTarget);
    Value record = row.record;
    record.setCell(surfacedata::kSurface, row.surface);
    record.setCell(surfacedata::kBackData, Value::cellRow({feedPoint, frame, target}));

    // The stored feed's lengths follow the project's unit.
    gui::callIfDefined("feed_length_unit", {Value(win.value("b_openlength"))});
    // Read after the unit call above, so that the changes made below go on top of whatever that
    // call left in the feed record.
    Value feed = gui::mainGet("feeddata", "UserData");
    if (!feed.isCell()) feed = Value::cellArray(0, 0);
    Value elements = Value::cellArray(1, 20);
    elements.setCell(11, feedPoint);
    elements.setCell(12, frame);
    elements.setCell(13, target);
    elements.setCell(20, Value::cellRow({Value(0.0)}));
    feed.setCell(1, Value(win.value("b_openlength")));
    feed.setCell(8, Value(static_cast<double>(row.n)));
    feed.setCell(11, elements);
    feed.setCell(12, Value(1.0));

    Value workflow = gui::mainGet("edit_surface", "UserData");
    if (!workflow.isCell()) workflow = Value::cellArray(0, 0);
    workflow.setCell(1, Value(6.0));

    // The main window is written from here on, with values that are already complete.
    gui::mainSet("surfacedata", "UserData", record);
    gui::mainSet("feeddata", "UserData", feed);
    gui::mainSet("pushanalysis", "UserData", Value::cellRow({platform::fromMatrix(box)}));
    // The feed element is rebuilt on the designed frame, so no turn of the
    // tolerance editor is left for its memory to record.
    gui::mainSet("pushtolerance", "UserData", Value::cellRow({Value(0.0)}));
    // 6 is the configuration code of file-defined surfaces; configurationCode() of the parabolic
    // window keeps its own types off it.
    gui::mainSet("g_configure", "Value", Value(6.0));
    gui::mainSet("tag_text_feed", "Value", Value(1.0));
    gui::mainSet("edit_surface", "UserData", workflow);
    Value& saved = platform::globals()["Save_project"];
    // Only a value of exactly 0 becomes -1; any other state of this global is left alone.
    if (saved.isDouble() && saved.numel() == 1 && saved.scalar() == 0) saved = Value(-1.0);
    // The popup with the unit goes with the window, which is why its value was read earlier.
    g::deleteObject(win.require());
    gui::callIfDefined("flag_surface");
    gui::callIfDefined("gconfupdate");
    gui::callIfDefined("enable_all");
    return {};
}

Results c_blockage_Callback(int, const Args&) {
    if (win.value("c_blockage") == 1) {
        // No blocking ellipse can be defined for a file surface in this build.
        win.setValue("c_blockage", 0);
        TOVRA_RAISE("Blocking ellipses cannot be defined for file-defined surfaces in this build.");
    }
    Row row = current();
    // Unticking the box writes 0 into the first cell of the row's ellipse and leaves its other
    // cells alone. A row without an ellipse gets a one-cell one.
    Value ellipse = row.at(surface_col::kEllipse);
    if (!ellipse.isCell()) ellipse = Value::cellArray(1, 1);
    ellipse.setCell(1, Value(0.0));
    row.set(surface_col::kEllipse, ellipse);
    row.store();
    return {};
}

Results nothing(int, const Args&) { return {}; }

} // namespace

// --- the named functions ----------------------------------------------------------------

void set_surface() {
    // Appends a blank row to the working copy and resets the fields and flags to match it. A
    // record that is missing or too short is replaced by an empty table with a count of 0, so the
    // first call yields row 1.
    Value record = working();
    if (!record.isCell() || record.numel() < surfacedata::kCount)
        record = Value::cellRow({Value::cellArray(0, surface_col::kColumns), Value(0.0)});
    Value surface = record.cell(surfacedata::kSurface);
    if (!surface.isCell()) surface = Value::cellArray(0, surface_col::kColumns);
    const std::size_t n = rowCount(record) + 1;
    // The table may have more rows than the count says, and it is not cut down. With a count of 1
    // and three rows, the new row is 2 and the table keeps three.
    surface.growTo({std::max(surface.rows(), n), surface_col::kColumns});
    // Clears the whole row, since a row already there beyond the count could still hold old cells.
    for (std::size_t c = 1; c <= surface_col::kColumns; ++c) surface.setCell(n, c, Value());
    surface.setCell(n, surface_col::kFeed, Value::zeros(3, 1));
    record.setCell(surfacedata::kSurface, surface);
    record.setCell(surfacedata::kCount, Value(static_cast<double>(n)));
    // A new geometry starts in metres; later rows keep the unit of the
    // rows before them, which the surfaces already loaded are measured in.
    if (n == 1) win.setValue("b_openlength", 4);
    win.setValue("allsurfaces", 1);
    setWorking(record);
    showRowNumber(n);
    showPoint(kFeedTags, Eigen::Vector3d::Zero());
    // The aim fields stay locked until a node file supplies a point for them to show.
    for (const char* t : kTargetTags) {
        win.setText(t, "");
        win.enable(t, false);
    }
    win.setText("b_opensubtended_x", "");
    win.setText("b_opensubtended_y", "");
    // Both files have to be read again for the new row before rowComplete() runs.
    setFlag("open_noder", 0);
    setFlag("open_triangler", 0);
}

void edit_open_surface() {
    const Value record = gui::mainGet("surfacedata", "UserData");
    // A plain number in place of the record means that the project has no surface to edit.
    if (record.isDouble()) {
        gui::errordlg("No surface defined", "Surface Error");
        return;
    }
    setFlag("open_noder", 0);
    setFlag("open_triangler", 0);
    if (!win.figure() || rowCount(working()) == 0) return;
    // The window shows the row it will store, so OK never takes the
    // layout's texts for the committed points.
    const Row row = current();
    showRowNumber(row.n);
    if (row.has(surface_col::kFeed) && row.at(surface_col::kFeed).numel() == 3)
        showPoint(kFeedTags, row.point(surface_col::kFeed));
    if (row.has(surface_col::kTarget) && row.at(surface_col::kTarget).numel() == 3) {
        showPoint(kTargetTags, row.point(surface_col::kTarget));
        for (const char* t : kTargetTags) win.enable(t, true);
    }
    // Shows the stored half-angles instead of working them out again; a cell that is empty or not
    // a single value leaves its field as it is.
    for (const auto& [col, tag] : {std::pair{surface_col::kHalfAngleOffset, "b_opensubtended_x"},
                                   std::pair{surface_col::kHalfAngleTransverse, "b_opensubtended_y"}})
        if (row.has(col) && row.at(col).numel() == 1) win.setText(tag, shown(row.at(col).scalar()));
    if (complete(row.surface, row.n)) {
        g::set(win.axes(), "Visible", Value("on"));
        win.enable("allsurfaces", true);
        plot_surfacefile();
    }
}

// Works out the half-angles from the stored frame without rebuilding that frame.
void set_subtend() {
    Row row = current();
    subtend(row);
    row.store();
}

// Replaces the aim point alone; the frame and the half-angles stay as stored until aim() next
// runs.
double set_target_one() {
    Row row = current();
    const Eigen::Vector3d t = defaultAimPoint(row.nodes());
    row.set(surface_col::kTarget, platform::fromMatrix(t));
    row.store();
    showPoint(kTargetTags, t);
    return 0;
}

// Writes the box straight to the main window, without waiting for OK.
void trian_surface_file() {
    const Row row = current();
    gui::mainSet("pushanalysis", "UserData", Value::cellRow({platform::fromMatrix(apertureBox(row.nodes()))}));
}

void plot_surfacefile() {
    const Row row = current();
    const g::Handle ax = win.axes();
    const bool all = win.value("allsurfaces") == 1;
    bool first = true;
    // The first mesh is drawn with hold off and so replaces the old picture; the following ones
    // are added to it. `first` is captured by reference, so this works for whichever row happens
    // to be drawn first.
    auto draw = [&](std::size_t r) {
        plt::hold(ax, first ? "off" : "on");
        drawRow(ax, row.surface, r);
        fsw::finishView(ax, first);
        plt::hold(ax, "off");
        first = false;
    };
    // A row still waiting for a file is left out, so the box can show the
    // surfaces before it.
    if (complete(row.surface, row.n)) draw(row.n);
    // The current row is drawn above, so the loop stops before it.
    if (all)
        for (std::size_t r = 1; r < row.n; ++r)
            if (complete(row.surface, r)) draw(r);
}

Results open_surface(int nargout, const Args& args) {
    // Without arguments the window is opened; with a text first, that text names the callback to
    // run on the remaining arguments. A first argument of another type does nothing.
    if (args.empty()) {
        // One window at a time: its copy of the geometry is the only one.
        if (const g::Handle open = win.figure()) g::deleteObject(open);
        return gui::gui_mainfcn({kModule, false, openingFcn, outputFcn}, nargout, args);
    }
    if (!args[0].isChar()) return {};
    return fsw::dispatch(win, nargout, args[0].str(), Args(args.begin() + 1, args.end()), "Surface Error");
}

void registerOpenSurface(platform::FunctionTable& table) {
    using platform::kVarargs;
    table.add({"open_surface", kVarargs, kVarargs, open_surface, 1, 1});
    // Adapts a plain function without arguments or result to the signature of the table.
    auto none = [](void (*f)()) {
        return [f](int, const Args&) -> Results {
            f();
            return {};
        };
    };
    table.add({"edit_open_surface", 0, 0, none(edit_open_surface), 1, 1});
    table.add({"set_surface", 0, 0, none(set_surface), 1, 1});
    table.add({"set_subtend", 0, 0, none(set_subtend), 1, 1});
    table.add({"set_target_one", 0, 1, [](int, const Args&) { return Results{Value(set_target_one())}; }, 1, 1});
    table.add({"trian_surface_file", 0, 0, none(trian_surface_file), 1, 1});
    table.add({"plot_surfacefile", 0, 0, none(plot_surfacefile), 1, 1});

    auto add = [&](const std::string& name, platform::Body body, int nargin = kVarargs, int nargout = kVarargs) {
        fsw::local(table, kModule, name, std::move(body), nargin, nargout);
    };
    // `i` is captured by value, so each of the six fields keeps its own coordinate index after the
    // loop has ended.
    for (int i = 0; i < 3; ++i) {
        add(std::string(kFeedTags[static_cast<std::size_t>(i)]) + "_Callback", [i](int, const Args& a) {
            pointEdit(surface_col::kFeed, i, a);
            return Results{};
        });
        add(std::string(kTargetTags[static_cast<std::size_t>(i)]) + "_Callback", [i](int, const Args& a) {
            pointEdit(surface_col::kTarget, i, a);
            return Results{};
        });
    }
    add("b_openode_1_Callback", b_openode_1_Callback);
    add("b_opentriangle_1_Callback", b_opentriangle_1_Callback);
    add("b_opennsurfice_Callback", nothing);
    // The popup is the window's length unit; OK stores it.
    add("b_openlength_Callback", nothing);
    add("c_blockage_Callback", c_blockage_Callback);
    add("b_ok_open_Callback", b_ok_open_Callback);
    // Cancel and the window's close button do the same thing, so neither commits.
    add("b_cancel_open_Callback", [](int, const Args&) {
        closeWindow();
        return Results{};
    });
    add("open_surface_CloseRequestFcn", [](int, const Args&) {
        closeWindow();
        return Results{};
    });
    table.add({"open_surface/allsurfaces_Callback", 3, 0, [](int, const Args&) {
                   plot_surfacefile();
                   return Results{};
               }, 791, 1});
    table.add({"open_surface/checkbox3_Callback", 3, 0, checkbox3_Callback, 799, 1});
    table.add({"open_surface/pushbutton6_Callback", 3, 0, pushbutton6_Callback, 840, 1});
}

} // namespace geometry

namespace geometry {

void registerFileSurfaceFunctions(platform::FunctionTable& table) {
    registerOpenSurface(table);
    registerSaveSurfaces(table);
}

} // namespace geometry
