// The geometry window `parabolic`: its opening, the dispatch of its
// callbacks, every local callback and the commit.
#include "geometry/parabolic_access.hpp"
#include "geometry/parabolic_detail.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/parabolic_window.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/trian_surfaces.hpp"
#include "geometry/typed_record.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/window.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <iostream>
#include <optional>

namespace geometry {

using platform::Args;
using platform::Results;
using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

constexpr const char* kModule = "parabolic";

// Raises on a missing argument instead of reading past the end. The result refers into `a` and is
// valid only as long as `a` is.
const Value& arg(const Args& a, std::size_t k) {
    if (k >= a.size()) TOVRA_RAISE("Not enough input arguments.");
    return a[k];
}

void redraw() { plot_parabolic(); }

// Needs at least three arguments, because the third is read as the `handles` structure. Its figure
// is preferred; if that is missing or already deleted, the open window is looked up instead.
void closeWindow(const Args& a) {
    gui::callIfDefined("enable_all");
    const Value& handles = arg(a, 2);
    gw::Handle fig = 0;
    if (handles.isStruct() && handles.hasField(kModule)) fig = handles.field(kModule).scalar();
    if (!fig || !g::isHandle(fig)) fig = gw::window();
    // Checked once more, since the lookup may have found no window.
    if (fig && g::isHandle(fig)) g::deleteObject(fig);
}

// --- opening -----------------------------------------------------------------------

Results openingFcn(int, const Args&) {
    gui::callIfDefined("centerw", {Value(kModule)});
    restriction_parabolic();
    // The working copies of the design start from what the project holds.
    gw::setWorkingRecord(gui::mainGet("surfacedata", "UserData"));
    const Value kind = gui::mainGet("popreflector", "Value");
    const auto k = oneNumber(kind);
    // Only 3 and 4 are taken over. Any other value, or none, becomes 2, the kind that
    // popsubreflector_Callback also sets when there is no subreflector.
    gw::setWorkingKind(k && (*k == 3 || *k == 4) ? *k : 2.0);
    return {};
}

Results outputFcn(int nargout, const Args& a) {
    if (nargout < 1) return {};
    return {a[0]};
}

// --- main reflector ------------------------------------------------------------------

Results fdoff_Callback(int, const Args&) {
    // The rule gets all four lengths and returns a full set, and it is that set, not the typed
    // text, that goes on to set_parabolic(). The subreflector follows, and the sketch comes last
    // so that it shows both.
    const MainReflector m =
        focalOffsetWidthEdit(gw::number("focal"), gw::number("offset"), gw::number("sizex"), gw::number("sizey"));
    set_parabolic(m.f, m.hoff, m.dx, m.dy);
    update_subreflector();
    redraw();
    return {};
}

Results sizey_Callback(int, const Args& a) {
    const Value& option = arg(a, 3);
    // With the option "equal", the size along x is first copied into the y field. If x holds no
    // number its text is copied as it stands, so the height rule judges y by the same entry.
    if (option.isChar() && option.str() == "equal") {
        if (const auto dx = gw::number("sizex"))
            gw::setNumber("sizey", *dx);
        else
            gw::setText("sizey", gw::get("sizex", "String"));
    }
    const MainReflector m =
        heightEdit(gw::number("focal"), gw::number("offset"), gw::number("sizex"), gw::number("sizey"));
    set_parabolic(m.f, m.hoff, m.dx, m.dy);
    update_subreflector();
    return {};
}

// --- subreflector ------------------------------------------------------------------------

Results popsubreflector_Callback(int, const Args&) {
    gw::noteTypeChange("");
    // Drops the working record of the former type, leaving two empty cells. The type change below
    // starts from the typed fields, not from that record.
    gw::setWorkingRecord(Value::cellRow({Value(), Value()}));
    TypeChangeInput in;
    in.newType = gw::subreflectorTypeCode();
    // The kind has to be read before it is overwritten below, because the rule works from the type
    // being left.
    in.previousKind = gw::workingKind();
    in.previousSliderMin = gw::get("slidertiltfocal", "Min").scalar();
    // The conic fields are read only when the previous kind was 3 or 4. Otherwise the input keeps
    // its initial values for them.
    if (in.previousKind == 3 || in.previousKind == 4) {
        in.e = gw::number("eccen");
        in.fs = gw::number("interfocal");
        // The field is in degrees and the rule takes radians: the factor is pi/180, so 30 becomes
        // about 0.5236.
        if (const auto t = gw::number("tiltfocal")) in.tilt = *t * 0.017453292519943295;
    }
    const TypeChangeResult r = typeChange(in);
    // `design` is read only in the other branch and without a test, so typeChange() has to fill it
    // whenever it reports a subreflector.
    if (!r.subreflectorOn) {
        gw::setWorkingKind(2);
        disable_subreflector();
    } else {
        enable_subreflector();
        gw::setWorkingKind(r.kind);
        if (r.magnificationThree) gw::setText("magnification", Value("3"));
        set_subreflector(r.design->fs, r.design->e, r.design->tilt, r.design->type);
    }
    // Passes the main reflector's fields on again after the type change; a field without a number
    // goes in as NaN.
    set_parabolic(gw::numberOrNaN("focal"), gw::numberOrNaN("offset"), gw::numberOrNaN("sizex"),
                  gw::numberOrNaN("sizey"));
    redraw();
    return {};
}

// An eccentricity or magnification may take the design into another type
// (an eccentricity of 1 is the paraboloid, one below 1 the ellipsoid): the
// window says so, since the type popup alone is easily missed.
void writeConicEdit(const ConicEdit& r, const char* edited) {
    // Read before showSubreflectorType() moves the popup; afterwards the old type could no longer
    // be compared.
    const int before = gw::subreflectorTypeCode();
    if (r.magnificationThree) gw::setText("magnification", Value("3"));
    // Fields for which the rule returned no value are left as typed.
    if (r.tiltfocal) gw::setNumber("tiltfocal", *r.tiltfocal);
    gw::showSubreflectorType(r.type);
    if (r.type != before) {
        // The popup already shows the new type, so this is the name the note should give. If the
        // entry is no text, the note falls back on the type number.
        const Value name = gw::chosenEntry("popsubreflector");
        gw::noteTypeChange(std::string("The ") + edited + " changed the subreflector to: " +
                           (name.isChar() ? name.str() : std::string("type ") + std::to_string(r.type)) + ".");
    } else {
        // An edit that keeps the type clears the note of an earlier one.
        gw::noteTypeChange("");
    }
    if (r.e) gw::setNumber("eccen", *r.e);
    update_subreflector();
    redraw();
}

// Passes the working kind as well as the type code, which the magnification edit does not need;
// both then write their result through writeConicEdit().
Results eccen_Callback(int, const Args&) {
    writeConicEdit(eccentricityEdit(gw::number("eccen"), gw::subreflectorTypeCode(), gw::numberOrNaN("tiltfocal"),
                                    gw::workingKind()),
                   "eccentricity");
    return {};
}

Results magnification_Callback(int, const Args&) {
    writeConicEdit(magnificationEdit(gw::number("magnification"), gw::number("eccen"), gw::subreflectorTypeCode(),
                                     gw::numberOrNaN("tiltfocal")),
                   "magnification");
    return {};
}

Results interfocal_Callback(int, const Args&) {
    gw::setNumber("interfocal", interfocalEdit(gw::number("interfocal")));
    update_subreflector();
    redraw();
    return {};
}

// The slider's Min and Max are the limits for a typed tilt too, so the field and the slider share
// one range. When the rule gives no value the field is left alone.
Results tiltfocal_Callback(int, const Args&) {
    const double tiltmin = gw::get("slidertiltfocal", "Min").scalar();
    const double tiltmax = gw::get("slidertiltfocal", "Max").scalar();
    if (const auto t = tiltEdit(gw::number("tiltfocal"), tiltmin, tiltmax)) gw::setNumber("tiltfocal", *t);
    update_subreflector();
    redraw();
    return {};
}

// Copies the slider into the field without tiltEdit(), since the slider's range is the one that
// rule checks against.
Results slidertiltfocal_Callback(int, const Args&) {
    gw::setNumber("tiltfocal", gw::value("slidertiltfocal"));
    update_subreflector();
    redraw();
    return {};
}

Results pushmizugutch_Callback(int, const Args&) {
    std::cout << "pushmizugutch Callback not implemented yet." << std::endl;
    return {};
}

// --- sketch axes ------------------------------------------------------------------------------

Results radioaxisauto_Callback(int, const Args&) {
    // The two radio buttons are set by hand as a pair, so that exactly one is on after each of
    // these callbacks.
    gw::setValue("radioaxisman", 0);
    gw::setValue("radioaxisauto", 1);
    redraw();
    return {};
}

// Only switches the buttons. The sketch is redrawn when a limit is edited, through
// axiscontrol_Callback.
Results radioaxisman_Callback(int, const Args&) {
    gw::setValue("radioaxisauto", 0);
    gw::setValue("radioaxisman", 1);
    return {};
}

Results axiscontrol_Callback(int, const Args&) {
    gw::setValue("radioaxisauto", 0);
    gw::setValue("radioaxisman", 1);
    // Typing a limit selects the manual axes, but if the three entries do not give a usable window
    // the choice goes back to automatic before the sketch is redrawn.
    if (!manualSketchWindow(gw::number("axissize"), gw::number("axisxmin"), gw::number("axiszmin"))) {
        gw::setValue("radioaxisauto", 1);
        gw::setValue("radioaxisman", 0);
    }
    redraw();
    return {};
}

// --- mesh density and blockage -------------------------------------------------------------

Results copyValue(const char* from, const char* to) {
    gw::setValue(to, gw::value(from));
    return {};
}

Results pushequalrings_Callback(int, const Args&) {
    // Carries the main reflector's two mesh choices over to the subreflector.
    gw::setValue("nringssub", gw::value("nrings"));
    gw::setValue("npatchessub", gw::value("npatches"));
    return {};
}

// Clearing a blockage toggle switches the surface's blockage flag off in the
// working record; setting it starts the blockage definition.
void blockage(const Args& a, const char* which, std::size_t row) {
    // The first argument is the toggle itself, and its value decides between defining a blockage
    // and clearing it.
    const double value = g::get(arg(a, 0).scalar(), "Value").scalar();
    if (value == 1) {
        gui::callIfDefined("surface_blockage_parabolic");
        // The name of the surface is left in the `MS_option` control before the next call is made,
        // because that call gets no arguments of its own.
        g::set(g::findobj("Tag", Value("MS_option")), "UserData", Value::cellRow({Value(which)}));
        gui::callIfDefined("set_surface_blockage_parabolic");
        return;
    }
    Value record = gw::workingRecord();
    // Each level of the record is checked before the next is opened; if one is missing, clearing
    // the toggle changes nothing.
    if (!record.isCell() || record.numel() < surfacedata::kSurface) return;
    Value surface = record.cell(surfacedata::kSurface);
    // A row that was never designed has no flag to clear.
    if (!surface.isCell() || surface.rows() < row || surface.cols() < surface_col::kEllipse) return;
    Value ellipse = surface.cell(row, surface_col::kEllipse);
    if (!ellipse.isCell() || ellipse.numel() < 1) return;
    // Only the first cell is set to 0, so the rest of the ellipse stays in the record. The change
    // is made on values taken out of the record and then put back level by level: ellipse, surface
    // table, record, window.
    ellipse.setCell(1, Value(0.0));
    surface.setCell(row, surface_col::kEllipse, std::move(ellipse));
    record.setCell(surfacedata::kSurface, std::move(surface));
    gw::setWorkingRecord(record);
}

// --- commit ---------------------------------------------------------------------------------------

// The configuration code of a designed type. The paraboloidal subreflectors
// take their family's dual code: 6 names file-defined surfaces.
double configurationCode(int type) {
    // Type 6 therefore gives 2 and type 7 gives 3, while a type such as 4 is its own code.
    if (type == 6) return 2;
    if (type == 7) return 3;
    return type;
}

// Finds the text for the type in three steps: the entry the popup shows, then the list kept in its
// UserData, with the code as an index from 1, then the built-in name. A code unknown to all of
// them gives an empty text.
Value typeListText(int type) {
    const Value shown = gw::chosenEntry("popsubreflector");
    if (!shown.isEmpty()) return shown;
    const Value full = gw::get("popsubreflector", "UserData");
    if (full.isCell() && type >= 1 && static_cast<std::size_t>(type) <= full.numel())
        return full.cell(static_cast<std::size_t>(type));
    const auto t = subreflectorTypeFromCode(type);
    return Value(std::string(t ? subreflectorTypeName(*t) : ""));
}

// The lengths the design derives from the typed ones, as the window shows
// them, are held to the range of a length too: a focal length of 1e6 over
// an aperture of 1 gives a subreflector of 2.25e-07, which the feed's OK
// would refuse only as a pattern radiating no power.
void requireDerivedLengths(bool dual) {
    auto typed = [](const char* tag) { return gw::storedText(tag).str(); };
    // The number tested is the derived one, while the message is built from the typed texts, so
    // the user learns which entries led to it.
    requireDerivedLengthInRange(gw::numberOrNaN("sizedish"), "Dish chord",
                                "focal length " + typed("focal") + ", offset height " + typed("offset") +
                                    ", aperture size along x " + typed("sizex"));
    // Without a subreflector its size fields are not looked at, whatever they hold.
    if (!dual) return;
    const std::string from = "focal length " + typed("focal") + ", aperture sizes " + typed("sizex") + " and " +
                             typed("sizey") + ", interfocal distance " + typed("interfocal");
    requireDerivedLengthInRange(gw::numberOrNaN("sizexsub"), "Subreflector size across the axis", from);
    requireDerivedLengthInRange(gw::numberOrNaN("sizeysub"), "Subreflector size along y", from);
    requireDerivedLengthInRange(gw::numberOrNaN("sizedishsub"), "Subreflector chord", from);
}

Results pushokparabolic_Callback(int, const Args&) {
    // Fetched first, since this handle is used at the end to delete the window.
    const gw::Handle fig = gw::requireWindow();
    // Everything that can fail comes before the first write, so a refused
    // commit leaves the project and the window as they were.
    // A stored design reopened for editing shows its lengths as they were
    // saved, unchecked: the commit refuses one outside the range as an edit
    // does, before it is meshed.
    const TrianSurfacesInput input = detail::trianSurfacesInput();
    // The typed lengths are checked before the derived ones, so a bad entry is reported under its
    // own name.
    requireMainReflectorLengths(input.focal, input.offset, input.sizex, input.sizey);
    const auto designed = subreflectorTypeFromCode(input.popsubreflector);
    const bool dual = designed && *designed != SubreflectorType::None;
    if (dual) requireInterfocalLength(input.subreflector.interfocal);
    requireDerivedLengths(dual);
    // Meshes the design in memory only. The project still holds the former geometry until the
    // mainSet() calls further down.
    const TrianSurfacesResult mesh = trian_surfaces_core(input);
    const double unit = gw::value("popunits");
    const int type = gw::subreflectorTypeCode();
    const double kind = gw::workingKind();

    // Works on the record of the new mesh. The shape of its table is tested before any of its
    // cells is read.
    Value record = mesh.surfacedata;
    const Value& surface = record.cell(surfacedata::kSurface);
    if (!surface.isCell() || surface.rows() < 1 || surface.cols() < surface_col::kTarget ||
        surface.cell(1, surface_col::kFeed).isEmpty())
        TOVRA_RAISE("The reflector system has not been designed.");
    // Every surface is illuminated from its own feed point, frame and aim
    // point; a row without them would reach the feed's solver.
    const auto count = oneNumber(record.cell(surfacedata::kCount));
    // Checks the rows that the count covers and ignores any beyond it: with a count of 1 in a
    // table of two rows, only row 1 is looked at. If the count is no number the loop is skipped
    // and the test after it raises.
    for (std::size_t row = 1; row <= surface.rows() && count && static_cast<double>(row) <= *count; ++row) {
        const Value& f = surface.cell(row, surface_col::kFeed);
        const Value& s = surface.cell(row, surface_col::kFsystem);
        const Value& t = surface.cell(row, surface_col::kTarget);
        if (!f.isNumeric() || f.numel() != 3 || !s.isNumeric() || s.rows() != 3 || s.cols() != 3 ||
            !t.isNumeric() || t.numel() != 3)
            TOVRA_RAISE("The reflector system has not been designed: surface " + std::to_string(row) +
                        " has no feed point, frame or aim point.");
    }
    // From here on the count is known to lie between 1 and the number of rows, so row 1 can be
    // read.
    if (!count || *count < 1 || *count > static_cast<double>(surface.rows()))
        TOVRA_RAISE("The reflector system has not been designed.");
    const Value feedPoint = surface.cell(1, surface_col::kFeed);
    const Value frame = surface.cell(1, surface_col::kFsystem);
    const Value target = surface.cell(1, surface_col::kTarget);
    // Keeps a second copy of surface 1's feed point, frame and aim point beside the table. The
    // same three values go into the feed element below.
    record.setCell(surfacedata::kBackData, Value::cellRow({feedPoint, frame, target}));

    TypedEntries t;
    // The texts are kept as well as the numbers, so that the design can later show what was typed.
    for (std::size_t k = 0; k < t.mainTexts.size(); ++k) t.mainTexts[k] = gw::storedText(typed_main::kTextTags[k]);
    t.nrings = gw::chosenEntry("nrings");
    t.npatches = gw::chosenEntry("npatches");
    // Decided by the number of surfaces the mesh really has. With a single surface the
    // subreflector entries keep their defaults.
    t.dual = record.cell(surfacedata::kCount).scalar() > 1;
    if (t.dual) {
        t.typeText = typeListText(type);
        for (std::size_t k = 0; k < t.subTexts.size(); ++k) t.subTexts[k] = gw::storedText(typed_sub::kTextTags[k]);
        t.nringssub = gw::chosenEntry("nringssub");
        t.npatchessub = gw::chosenEntry("npatchessub");
        t.type = type;
    }
    const Value prop = typedRecord(t);

    Value workflow = gui::mainGet("edit_surface", "UserData");
    if (!workflow.isCell()) workflow = Value::cellArray(0, 0);
    workflow.setCell(1, Value(kind));

    // The stored feed's lengths follow the project's unit, so that the same
    // feed edited later keeps its frequency.
    gui::callIfDefined("feed_length_unit", {Value(unit)});
    // Read after the unit call, so that the record written back includes what that call may have
    // changed.
    Value feed = gui::mainGet("feeddata", "UserData");
    if (!feed.isCell()) feed = Value::cellArray(0, 0);
    feed.setCell(12, Value(1.0));
    feed.setCell(1, Value(unit));
    // One element at the designed feed point, without blockage; a feed
    // window completes it.
    Value elements = Value::cellArray(1, 20);
    elements.setCell(11, feedPoint);
    elements.setCell(12, frame);
    elements.setCell(13, target);
    elements.setCell(20, Value::cellRow({Value(0.0)}));
    feed.setCell(11, elements);

    // The results of this commit go to the main window from here on, and the checks on the design
    // all lie above.
    gui::mainSet("surfacedata", "UserData", record);
    gui::mainSet("pushanalysis", "UserData", mesh.analysis);
    // The feed element is rebuilt on the designed frame, so no turn of the
    // tolerance editor is left for its memory to record.
    gui::mainSet("pushtolerance", "UserData", Value::cellRow({Value(0.0)}));
    gui::mainSet("feeddata", "UserData", feed);
    for (const char* tag : {"pushtolerance", "popfeed", "pushsavesurfice", "pushsavesurface1", "edit_surface"})
        g::set(g::findobj("Tag", Value(tag)), "Enable", Value("on"));
    // The configuration gets the code derived from the type, while `edit_surface` and
    // `popreflector` get the working kind; the two numbers are not interchangeable.
    gui::mainSet("g_configure", "Value", Value(configurationCode(type)));
    gui::mainSet("tag_text_feed", "Value", Value(0.0));
    gui::mainSet("tag_dfeed", "Value", Value(0.0));
    Value& saved = platform::globals()["Save_project"];
    if (saved.isDouble() && saved.numel() == 1 && saved.scalar() == 0) saved = Value(-1.0);
    gui::mainSet("text_properties", "UserData", prop);
    gui::mainSet("edit_surface", "UserData", workflow);
    gui::mainSet("popreflector", "Value", Value(kind));
    gui::callIfDefined("enable_geometry");
    // The window goes once its fields are no longer needed; the functions called afterwards work
    // without it.
    g::deleteObject(fig);
    gui::callIfDefined("flag_surface");
    gui::callIfDefined("gconfupdate");
    return {};
}

// --- the local function table ---------------------------------------------------------------------

void local(platform::FunctionTable& table, const std::string& name, platform::Body body, int nargin = platform::kVarargs,
           int nargout = platform::kVarargs) {
    // Registers under "parabolic/" plus the name, the form that parabolic() looks for first.
    table.add({std::string(kModule) + "/" + name, nargin, nargout, std::move(body), 1, 1});
}

} // namespace

Results parabolic(int nargout, const Args& args) {
    if (args.empty())
        return gui::gui_mainfcn({kModule, true, openingFcn, outputFcn}, nargout, args);
    // A first argument that is not text names no callback and is ignored.
    if (!args[0].isChar()) return {};

    const std::string name = args[0].str();
    const Args rest(args.begin() + 1, args.end());
    const std::string localName = std::string(kModule) + "/" + name;
    // A local callback wins over a function of the same name in the general table; a name without
    // a local entry is called as it stands.
    const std::string target = platform::functions().has(localName) ? localName : name;
    gw::Handle object = 0;
    // The first argument is remembered as the edited control only if it is a live graphics handle.
    // Calls that pass something else still run, but accept or restore no entry.
    if (!rest.empty() && rest[0].isDouble() && rest[0].numel() == 1 && g::isHandle(rest[0].scalar()))
        object = rest[0].scalar();

    const gw::Handle fig = gw::window();
    std::optional<gui::WindowSnapshot> before;
    // Taken before the callback runs, so that a failure halfway through can be taken back as a
    // whole. Without an open window there is nothing to save.
    if (fig) before.emplace(gw::snapshot(fig));
    try {
        Results r = platform::functions().call(target, nargout, rest);
        // The callback may have deleted the control or the window, as OK does, so both are tested
        // again before the entry is recorded as accepted.
        if (object && g::isHandle(object) && gw::window() && g::figureOf(object) == gw::window())
            gui::accept(object);
        return r;
    } catch (const std::exception& e) {
        // The callback ends here and takes back what it had changed; an entry
        // it refused shows the value it held before.
        if (before) before->restore();
        // Has to follow the snapshot: that was taken after the user's entry and brings the refused
        // text back, which this call then replaces by the last accepted value.
        if (object && g::isHandle(object)) gui::restoreAccepted(object);
        std::cerr << e.what() << std::endl;
        gui::errordlg(e.what(), "Error");
        // The error stops here, so a caller sees an empty result and not an exception.
        return {};
    }
}

void registerGeometryWindowFunctions(platform::FunctionTable& table) {
    using platform::kVarargs;
    auto none = [](void (*f)()) {
        return [f](int, const Args&) -> Results {
            f();
            return {};
        };
    };
    // Turns an argument that is not one real number into NaN, so the setters below always receive
    // a double. A missing argument still raises.
    auto number = [](const Args& a, std::size_t k) {
        const Value& v = arg(a, k);
        return v.isDouble() && v.isReal() && v.numel() == 1 ? v.scalar() : std::nan("");
    };

    table.add({"parabolic", kVarargs, kVarargs, parabolic, 1, 1});
    table.add({"set_parabolic", 4, 0,
               [number](int, const Args& a) -> Results {
                   set_parabolic(number(a, 0), number(a, 1), number(a, 2), number(a, 3));
                   return {};
               },
               4, 1});
    table.add({"set_subreflector", 4, 0,
               [number](int, const Args& a) -> Results {
                   const Value& type = arg(a, 3);
                   // A type that is not text is passed on as an empty string.
                   set_subreflector(number(a, 0), number(a, 1), number(a, 2), type.isChar() ? type.str() : "");
                   return {};
               },
               4, 1});
    table.add({"update_subreflector", 0, 0, none(update_subreflector), 4, 1});
    table.add({"trian_subreflector", 2, 2,
               [](int, const Args& a) -> Results {
                   // The nodes come first because their number is the upper limit for the triangle
                   // entries.
                   const Nodes P = nodesFromValue(arg(a, 0));
                   const Mesh m = trian_subreflector(P, trianglesFromValue(arg(a, 1), P.rows()));
                   return {nodesToValue(m.P), trianglesToValue(m.T)};
               },
               3, 1});
    table.add({"trian_surfaces", 0, 0, none(trian_surfaces), 2, 1});
    table.add({"enable_subreflector", 0, 0, none(enable_subreflector), 1, 1});
    table.add({"disable_subreflector", 0, 0, none(disable_subreflector), 1, 1});
    table.add({"restriction_parabolic", 0, 0, none(restriction_parabolic), 1, 1});
    table.add({"set_edit_parabolic", 0, 0, none(set_edit_parabolic), 1, 1});
    table.add({"plot_parabolic", 0, 0, none(plot_parabolic), 2, 1});
    table.add({"hot_parabolic", 1, 0,
               [](int, const Args& a) -> Results {
                   const Value& action = arg(a, 0);
                   // An action that is not text is ignored without an error.
                   if (action.isChar()) hot_parabolic(action.str());
                   return {};
               },
               1, 1});
    table.add({"hot_focal", 0, 0, none(hot_focal), 1, 1});
    table.add({"hot_edgeup", 0, 0, none(hot_edgeup), 1, 1});
    table.add({"hot_edgedo", 0, 0, none(hot_edgedo), 1, 1});
    table.add({"hot_feedsub", 0, 0, none(hot_feedsub), 1, 1});
    table.add({"hot_vertexsub", 0, 0, none(hot_vertexsub), 1, 1});

    local(table, "fdoff_Callback", fdoff_Callback);
    local(table, "sizey_Callback", sizey_Callback);
    local(table, "popsubreflector_Callback", popsubreflector_Callback);
    local(table, "eccen_Callback", eccen_Callback);
    local(table, "magnification_Callback", magnification_Callback);
    local(table, "interfocal_Callback", interfocal_Callback);
    local(table, "slidertiltfocal_Callback", slidertiltfocal_Callback);
    local(table, "tiltfocal_Callback", tiltfocal_Callback);
    local(table, "pushmizugutch_Callback", pushmizugutch_Callback);
    local(table, "radioaxisauto_Callback", radioaxisauto_Callback);
    local(table, "radioaxisman_Callback", radioaxisman_Callback);
    local(table, "axiscontrol_Callback", axiscontrol_Callback);
    // Rings and patches are kept equal by a pair of callbacks that each copy their own choice to
    // the other. The subreflector has a pair of its own.
    local(table, "nrings_Callback", [](int, const Args&) { return copyValue("nrings", "npatches"); });
    local(table, "npatches_Callback", [](int, const Args&) { return copyValue("npatches", "nrings"); });
    local(table, "nringssub_Callback", [](int, const Args&) { return copyValue("nringssub", "npatchessub"); });
    local(table, "npatchessub_Callback", [](int, const Args&) { return copyValue("npatchessub", "nringssub"); });
    local(table, "pushequalrings_Callback", pushequalrings_Callback);
    local(table, "c_blockage_main_Callback", [](int, const Args& a) {
        blockage(a, "main", 2);
        return Results{};
    });
    local(table, "c_blockage_sub_Callback", [](int, const Args& a) {
        blockage(a, "subr", 1);
        return Results{};
    });
    local(table, "pushokparabolic_Callback", pushokparabolic_Callback);
    local(table, "parabolic_DeleteFcn", [](int, const Args&) { return Results{}; });
    local(table, "close_parabolic_Callback", [](int, const Args& a) {
        closeWindow(a);
        return Results{};
    });
    local(table, "popunits_Callback", [](int, const Args&) { return Results{}; }, 3, 0);
    // Declares three inputs, matching closeWindow(), which reads the third as the `handles`
    // structure.
    local(table, "parabolic_CloseRequestFcn", [](int, const Args& a) {
        closeWindow(a);
        return Results{};
    }, 3, 0);
}

} // namespace geometry
