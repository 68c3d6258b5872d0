/*
 * Runs the window that loads a sampled feed pattern from a text file, computes its gain and
 * commits it as the project's feed. Control moves in stages: set_feedfile resets the window,
 * opening a file stores its rows, computing the gain turns them into the sampled pattern and
 * unlocks OK, and OK illuminates the first surface, solves the currents and publishes the result.
 * Between callbacks the rows, the sampled pattern and the last valid frequency and wavelength live
 * in the window's application data, so they vanish with it. The preview and OK share one
 * illumination routine.
 */
#include "feed/feedfile_window.hpp"

#include "feed/array_access.hpp"
#include "feed/array_window.hpp"
#include "feed/records.hpp"
#include "feed/sampled_feed.hpp"
#include "feed/set_cosq_feed.hpp"

#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/gui/window.hpp"
#include "platform/read_file.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <new>
#include <utility>
#include <system_error>

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;
using platform::Args;
using platform::Results;
using platform::Value;
using Handle = g::Handle;

namespace {

constexpr const char* kModule = "feedfile";
// Wave impedance of free space in ohms, which turns the incident E into H in illumination().
constexpr double kEta = 376.99111843077515; // 120 pi

// Looked up at each use rather than cached, so no handle outlives the window. Code that can run
// without the window tests the result for zero.
Handle window() { return gui::openWindow(kModule); }
Value get(const char* tag, const char* prop) { return gui::getIn(window(), tag, prop); }
void set(const char* tag, const char* prop, const Value& v) { gui::setIn(window(), tag, prop, v); }
void setText(const char* tag, const std::string& s) { set(tag, "String", Value(s)); }
// A computed number: shown short, read back exactly (number()).
void setNumber(const char* tag, double x) { gui::setNumberField(gui::controlIn(window(), tag), x); }
void enable(std::initializer_list<const char*> tags, bool on) {
    for (const char* t : tags) set(t, "Enable", Value(on ? "on" : "off"));
}
double number(const char* tag) { return gui::fieldNumber(gui::controlIn(window(), tag)); }
// What the editor memory keeps of a field: every digit of a number written.
Value storedText(const char* tag) { return Value(gui::fieldText(gui::controlIn(window(), tag))); }
// The 1-based index of the selected entry, or 0 when the control holds no number. Since 0 matches
// no real choice, callers can refuse it along with other bad values.
double popup(const char* tag) {
    const Value v = get(tag, "Value");
    return v.isDouble() && v.numel() >= 1 ? v(1) : 0;
}
// NaN and infinity are refused as well as zero and negatives, so text that does not read as a
// finite number takes the same error path.
bool positive(double x) { return std::isfinite(x) && x > 0; }

// Kept in the window until OK.
void keep(const char* name, const Value& v) { g::setappdata(window(), name, v); }
// Gives an empty Value when the window is closed, so callers test type and size before they
// convert what they get.
Value kept(const char* name) { return window() ? g::getappdata(window(), name) : Value(); }

// lambda = c / f in the length unit u (1 mm .. 4 m); h the frequency unit.
using aw::frequencyOf;
using aw::wavelengthOf;

// The frequency and wavelength fields always hold a valid pair: an entry
// that is not a positive number goes back to the last valid pair.
void showPair(double f, double lambda) {
    setNumber("e_feedfrequency", f);
    setNumber("e_feedwavelength", lambda);
    keep("valid_pair", Value::row({f, lambda}));
}
// Both fields go back together, even if only one was edited, so they cannot disagree. Until
// showPair has run once there is no pair to restore and only the error box appears.
void restorePair(const std::string& why) {
    const Value pair = kept("valid_pair");
    if (pair.numel() == 2) {
        setNumber("e_feedfrequency", pair(1));
        setNumber("e_feedwavelength", pair(2));
    }
    gui::errordlg(why, "Error");
}

// The edited frequency leads and the wavelength follows. The derived value is tested too, because
// a valid entry can still give a wavelength that is zero or infinite in double precision.
void e_feedfrequency_Callback(const Args&) {
    const double u = popup("p_feedwavelength"), h = popup("p_feedfrequency"), f = number("e_feedfrequency");
    if (!positive(f)) return restorePair("The frequency must be a positive number.");
    const double lambda = wavelengthOf(f, h, u);
    if (!positive(lambda)) return restorePair(aw::pairOutOfRange(true, f));
    showPair(f, lambda);
}

// A change of unit keeps the wavelength and rewrites the frequency number in the new unit, so the
// feed itself does not change.
void p_feedfrequency_Callback(const Args&) {
    const double u = popup("p_feedwavelength"), h = popup("p_feedfrequency"), lambda = number("e_feedwavelength");
    if (!positive(lambda)) return restorePair("The wavelength must be a positive number.");
    showPair(frequencyOf(lambda, h, u), lambda);
}

void e_feedwavelength_Callback(const Args&) {
    const double u = popup("p_feedwavelength"), h = popup("p_feedfrequency"), lambda = number("e_feedwavelength");
    if (!positive(lambda)) return restorePair("The wavelength must be a positive number.");
    const double f = frequencyOf(lambda, h, u);
    // The flag tells pairOutOfRange which field was edited: true for the frequency, false here for
    // the wavelength.
    if (!positive(f)) return restorePair(aw::pairOutOfRange(false, lambda));
    showPair(f, lambda);
}

// The wavelength the feed radiates, in the project's length unit.
double wavelength() {
    // With unit 5 the wavelength is itself the unit of length, so it is 1 whatever the field
    // shows.
    if (popup("p_feedwavelength") == 5) return 1.0;
    const double lambda = number("e_feedwavelength");
    if (!positive(lambda)) TOVRA_RAISE("The wavelength must be a positive number.");
    return lambda;
}

void b_openfeedfile_Callback(const Args&) {
    const auto choice = gui::uigetfile({{"*.txt", "Text files"}}, "Pick a file");
    // Cancelling the dialog leaves the loaded pattern and the fields untouched.
    if (!choice) return;
    // The window and what it holds stay as they were. One window says why:
    // the file-error window, whose text is general, for a file that is not
    // a pattern at all; an error box naming the line for a damaged one.
    auto refuse = [](const std::string& message) {
        std::cerr << message << std::endl;
        gui::errordlg(message, "File Error");
    };
    FeedPatternFile file;
    try {
        file = read_feed_pattern_file(choice->path());
    } catch (const NotAFeedPatternFile& e) {
        std::cerr << e.what() << std::endl;
        gui::callIfDefined("error_file");
        return;
    } catch (const platform::RuntimeError& e) {
        return refuse(e.what());
    } catch (const std::bad_alloc&) {
        return refuse(platform::notEnoughMemory(choice->path()));
    }
    const FeedGrid grid = feed_grid(file.rows);
    keep("feed_rows", platform::fromMatrix(file.rows));
    // A sampled pattern computed from the previous file must not survive the new rows. With it
    // cleared, OK refuses until the gain has been computed again.
    keep("feed_sampled", Value());
    setText("e_nameopenfeedfile", choice->name);
    setText("e_numberopenfeedfile", platform::num2str(static_cast<double>(file.rows.rows())));
    setNumber("e_feednph", grid.nph);
    // The phi samples cover the circle without repeating 360 degrees: 72 of them give a step of 5
    // and a last angle of 355.
    setNumber("e_feeddph", 360.0 / grid.nph);
    setNumber("e_feedphmax", (grid.nph - 1) * 360.0 / grid.nph);
    setNumber("e_feednth", grid.nth);
    setNumber("e_feeddth", grid.dthDeg);
    setNumber("e_feedth0", file.rows(0, 1));
    // The second column of the first row holds the starting theta. From 0 with 181 samples 1
    // degree apart, the last angle is 180.
    setNumber("e_feedthmax", file.rows(0, 1) + (grid.nth - 1) * grid.dthDeg);
    setText("e_feednormfactor", "");
    setText("e_feedgain", "");
    // OK stays locked until the gain step succeeds, since it needs the normalisation factor and
    // the sampled pattern which that step produces.
    enable({"b_feedok"}, false);
    enable({"e_feedcomputegain"}, true);
    if (file.warnings > 0)
        gui::msgbox(std::to_string(file.warnings) +
                        " warning(s) found.It is possible that wrong value have been load.",
                    "Warning", "warn");
}

void e_feedcomputegain_Callback(const Args&) {
    const Value rows = kept("feed_rows");
    if (!rows.isDouble() || rows.isEmpty()) {
        gui::errordlg("Read a feed pattern file first.", "Error");
        return;
    }
    const Eigen::MatrixXd m = platform::toMatrix(rows);
    const FeedGrid grid = feed_grid(m);
    Eigen::MatrixXcd sampled;
    SampledPower power;
    // Both steps run before anything is stored, so a pattern that cannot be sampled or integrated
    // leaves the window as it was.
    try {
        sampled = sampled_pattern(m, grid.nph, grid.nth);
        power = sampled_power(sampled);
    } catch (const platform::RuntimeError& e) {
        gui::errordlg(e.what(), "Feed pattern");
        return;
    }
    keep("feed_sampled", platform::fromMatrix(sampled));
    setNumber("e_feednormfactor", power.normalisation);
    // The field shows decibels: a power gain of 100 appears as 20.
    setNumber("e_feedgain", 10 * std::log10(power.gain));
    enable({"p_feedpolarization", "e_feedwavelength", "e_feedfrequency", "p_feedfrequency", "b_feedok"}, true);
    // The line above enables the frequency and wavelength controls unconditionally, so this must
    // follow it. With unit 5 the wavelength is fixed at 1 and there is nothing to edit.
    if (popup("p_feedwavelength") == 5) enable({"e_feedwavelength", "e_feedfrequency", "p_feedfrequency"}, false);
    // Comes last because it reads the stored pattern back, and because it raises when no surface
    // is defined; the gain is already shown by then.
    plot_feed();
}

// Surface row 1 and the incident field the window's pattern gives on it:
// the spherical wave exp(-j k r) / r of the pattern, lit only where the
// surface faces the feed, as every feed lights it.
struct Illumination {
    // The geometry as read for this computation. OK adds the incident field to this same copy, so
    // the field and the mesh it was computed on stay matched.
    Value surfacedata;
    Eigen::Vector3d feed, target;
    Eigen::Matrix3d frame;
    Nodes P;
    Triangles T;
    // Incident magnetic field, one row per triangle in the order of T, zero where the triangle is
    // not lit.
    Fields H;
    // Unit directions from the feed to the triangle centroids, filled for unlit triangles too.
    Directions p;
};

// Reads the committed geometry but writes nothing, so the preview can call it freely. Raises if
// the first surface lacks its feed point, aim point or frame. lambda must be in the same length
// unit as the mesh nodes.
Illumination illumination(const Eigen::MatrixXcd& sampled, int pol, double lambda) {
    Illumination out;
    out.surfacedata = gui::mainGet("surfacedata", "UserData");
    const Value& surface = record_at(out.surfacedata, geometry::surfacedata::kSurface);
    if (!surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 || surface.cols() < geometry::surface_col::kTarget)
        TOVRA_RAISE("No surface is defined for the feed to illuminate: commit a geometry first.");
    auto point = [&](std::size_t col, const char* what) {
        const Value& v = surface.cell(1, col);
        if (!v.isDouble() || v.numel() != 3 || !v.isReal()) TOVRA_RAISE(std::string("The first surface has no ") + what + ".");
        return Eigen::Vector3d(v(1), v(2), v(3));
    };
    out.feed = point(geometry::surface_col::kFeed, "feed point");
    out.target = point(geometry::surface_col::kTarget, "aim point");
    const Value& F = surface.cell(1, geometry::surface_col::kFsystem);
    if (!F.isDouble() || F.rows() != 3 || F.cols() != 3) TOVRA_RAISE("The first surface has no feed frame.");
    out.frame = platform::toMatrix(F);
    out.P = surface_nodes(out.surfacedata, 1);
    out.T = surface_triangles(out.surfacedata, 1);
    const TriangleTerms tt = triangle_terms(out.P, out.T);
    const double k = 2 * std::numbers::pi / lambda;
    const Eigen::Index nt = tt.centroids.rows();
    out.p.resize(nt, 3);
    Eigen::VectorXd ri(nt);
    for (Eigen::Index r = 0; r < nt; ++r) {
        // A centroid that coincides with the feed gives r = 0 and a direction of NaN, which the
        // check after the loop turns into an error.
        const Eigen::Vector3d v = tt.centroids.row(r).transpose() - out.feed;
        ri(r) = v.norm();
        out.p.row(r) = (v / ri(r)).transpose();
    }
    // A file-defined surface may hold any finite coordinates: where their
    // squares leave double precision (or a centroid lies on the feed) the
    // directions are not numbers, and no pattern can be read at them.
    if (!out.p.allFinite() || !ri.allFinite())
        TOVRA_RAISE("The directions from the feed to the first surface are not finite numbers: the surface is too "
                    "small, too large or too near the feed point for its field to be computed in double precision.");
    const Fields E = efield_sampled(out.p, sampled, out.frame, pol);
    out.H.resize(nt, 3);
    for (Eigen::Index r = 0; r < nt; ++r) {
        const Eigen::Vector3d p = out.p.row(r).transpose();
        // A ray meets the lit side when it runs against the normal: direction (0, 0, -1) on normal
        // (0, 0, 1) gives -1. Written as a negation, the test also leaves grazing triangles and
        // those with a NaN normal dark.
        if (!(p.dot(tt.normals.row(r).transpose()) < 0)) {
            out.H.row(r).setZero();
            continue;
        }
        // p x E written out: Eigen's cross() conjugates complex operands.
        const cdouble ex = E(r, 0), ey = E(r, 1), ez = E(r, 2);
        // For a ray along z and E along x this gives h along y, the right-handed order of an
        // outgoing plane wave.
        const Eigen::Vector3cd h(p(1) * ez - p(2) * ey, p(2) * ex - p(0) * ez, p(0) * ey - p(1) * ex);
        // At r = 2 with lambda = 1 the phase is 4 pi, two full turns, and the amplitude is half of
        // that at r = 1.
        out.H.row(r) = (h / kEta * (std::exp(cdouble(0, -k * ri(r))) / ri(r))).transpose();
    }
    return out;
}

int polarisation() { return static_cast<int>(popup("p_feedpolarization")); }

// Validates, computes, then publishes, in that order. An exception from a check, from
// illumination() or from the solver leaves before the first write to the main window, so the
// project keeps its previous feed.
void b_feedok_Callback(const Args&) {
    const Value sampledValue = kept("feed_sampled");
    if (!sampledValue.isDouble() || sampledValue.isEmpty()) TOVRA_RAISE("Compute the gain of the pattern before OK.");
    const double c = number("e_feednormfactor");
    if (!positive(c)) TOVRA_RAISE("The normalisation factor must be a positive number.");
    const double u = popup("p_feedwavelength");
    // The unit is compared with exact values, which also refuses the 0 that popup() returns when
    // nothing is selected.
    if (u != 1 && u != 2 && u != 3 && u != 4 && u != 5) TOVRA_RAISE("Choose the length unit of the project.");
    const int pol = polarisation();
    if (pol < 1 || pol > 4) TOVRA_RAISE("Choose the polarisation of the feed.");
    const double lambda = wavelength();
    const Eigen::MatrixXcd sampled = platform::toComplexMatrix(sampledValue);
    const Illumination lit = illumination(sampled, pol, lambda);

    // Everything into temporaries; the project changes only after the solver.
    Value feedRecord = gui::mainGet("feeddata", "UserData");
    // An existing record is reused, so cells not assigned below keep their contents; only a
    // missing record starts empty.
    if (!feedRecord.isCell()) feedRecord = Value::cellArray(1, 13);
    feedRecord.setCell(feeddata::kLengthUnit, Value(u));
    feedRecord.setCell(feeddata::kWavelength, Value(lambda));
    feedRecord.setCell(feeddata::kPolarisation, Value(double(pol)));
    feedRecord.setCell(feeddata::kNormalisation, Value(c));
    // The efield_sampled function registered below reads the pattern back from this cell.
    feedRecord.setCell(feeddata::kKindData, sampledValue);
    // A fresh cell array drops the elements of an earlier feed. Element n uses the cells after
    // 10n, so 20 cells hold the ten slots of element 1.
    Value elements = Value::cellArray(1, 20);
    elements.setCell(element::cell(1, element::kFeed), Value::column({lit.feed(0), lit.feed(1), lit.feed(2)}));
    elements.setCell(element::cell(1, element::kFrame), platform::fromMatrix(lit.frame));
    elements.setCell(element::cell(1, element::kTarget), Value::column({lit.target(0), lit.target(1), lit.target(2)}));
    elements.setCell(element::cell(1, element::kDirections), platform::fromMatrix(lit.p));
    elements.setCell(element::cell(1, element::kBlockage), Value::cellRow({Value(0.0)}));
    feedRecord.setCell(feeddata::kElements, elements);
    feedRecord.setCell(feeddata::kSources, Value(1.0));

    // Page 1 carries the magnetic field and page 2 the directions, both with one row per triangle
    // of the first surface.
    Value incident = Value::cellArray(platform::Dims{1, 1, 2});
    incident.setCell(platform::Dims{1, 1, 1}, platform::fromMatrix(lit.H));
    incident.setCell(platform::Dims{1, 1, 2}, platform::fromMatrix(lit.p));
    Value surfaces = lit.surfacedata;
    surfaces.setCell(geometry::surfacedata::kIncident, incident);
    // The last step that can refuse the feed on numerical grounds; it works on local copies and
    // its result replaces the whole surface record below.
    const Value currents = solve_currents(surfaces, feedRecord);

    // The text of the selected popup entry. An index outside the list, including 0, gives empty
    // text instead of an access error.
    auto entry = [](const char* tag) {
        const Value list = get(tag, "String");
        const auto k = static_cast<std::size_t>(popup(tag));
        return list.isCell() && k >= 1 && k <= list.numel() ? list.cell(k) : Value::emptyText();
    };
    // The same lookup with the entry left inside a one-cell array, the form the property record
    // takes.
    auto entryList = [](const char* tag) {
        const Value list = get(tag, "String");
        const auto k = static_cast<std::size_t>(popup(tag));
        return list.isCell() && k >= 1 && k <= list.numel() ? list.cellParen(k) : Value::cellArray(1, 1);
    };
    // These are the texts as displayed, possibly shortened, whereas the property record below
    // takes storedText so that a number read back keeps its digits.
    const Value menu = Value::cellRow({Value("1"), get("e_feedwavelength", "String"), get("e_feedfrequency", "String"),
                                       Value("No"), entry("p_feedpolarization"), entry("p_feedfrequency"),
                                       entry("p_feedwavelength")});
    Value props = Value::cellArray(1, 10);
    props.setCell(1, Value("File-defined"));
    props.setCell(2, entryList("p_feedpolarization"));
    props.setCell(3, storedText("e_feedwavelength"));
    props.setCell(4, storedText("e_feedfrequency"));
    props.setCell(5, entryList("p_feedfrequency"));
    props.setCell(6, Value(1.0));
    props.setCell(7, Value::cellRow({elements.cell(element::cell(1, element::kFeed)),
                                     elements.cell(element::cell(1, element::kTarget))}));
    props.setCell(8, get("e_nameopenfeedfile", "String"));
    props.setCell(9, storedText("e_feedgain"));
    props.setCell(10, storedText("e_feednormfactor"));

    // Publish: feed, fields and workflow state together.
    gui::mainSet("feeddata", "UserData", feedRecord);
    gui::mainSet("surfacedata", "UserData", currents);
    Value workflow = gui::mainGet("edit_feed", "UserData");
    // Cell 3 is not assigned here, so an existing workflow record keeps its own.
    if (!workflow.isCell()) workflow = Value::cellArray(1, 4);
    workflow.setCell(1, Value(3.0));
    workflow.setCell(2, Value(1.0));
    workflow.setCell(4, elements);
    gui::mainSet("edit_feed", "UserData", workflow);
    gui::mainSet("tag_text_feed", "Value", Value(3.0));
    gui::mainSet("text_feed_g", "UserData", menu);
    gui::mainSet("frame_feeds", "UserData", props);
    gui::mainSet("pushanalysis", "Enable", Value("on"));
    // A reference into the globals table, so the assignment below takes effect there. Only a value
    // of 0 becomes -1; others stay.
    Value& saved = platform::globals()["Save_project"];
    if (saved.isNumeric() && saved.numel() == 1 && saved.scalar() == 0) saved = Value(-1.0);
    // Deleted only after the controls have been read, since entry(), get() and storedText() look
    // the window up at each call. The functions called next therefore run without it.
    g::deleteObject(window());
    gui::callIfDefined("flag_feed");
    gui::callIfDefined("feedconfupdate");
    gui::callIfDefined("enable_all");
}

// Closes without publishing, so whatever was loaded is dropped with the window. The Cancel button
// is registered to this same function.
void feedfile_CloseRequestFcn(const Args&) {
    gui::callIfDefined("enable_all");
    if (const Handle f = window()) g::deleteObject(f);
}

// As the deletion callback it serves both ways out, OK and cancel, so neither has to re-enable the
// feed menu itself.
void feedfile_DeleteFcn(const Args&) { gui::mainSet("popfeed", "Enable", Value("on")); }

Results openingFcn(int, const Args&) {
    gui::callIfDefined("centerw", {Value(kModule)});
    return {};
}
Results outputFcn(int, const Args& a) {
    if (a.empty()) return {Value()};
    return {a[0]};
}

} // namespace

Results feedfile(int nargout, const Args& args) {
    return gui::gui_mainfcn({kModule, true, openingFcn, outputFcn}, nargout, args);
}

// Brings an open window to its starting state; without a window it does nothing, not even to the
// globals.
void set_feedfile() {
    const Handle fig = window();
    if (!fig) return;
    for (const char* name : {"feed_nth", "feed_dth", "feed_nph", "feed_dph", "feed_gain"})
        platform::globals()[name] = Value(0.0);
    keep("feed_rows", Value());
    keep("feed_sampled", Value());
    // Lengths are the project's: the unit comes from the geometry, and the
    // wavelength from the frequency in that unit.
    const Value record = gui::mainGet("feeddata", "UserData");
    const Value& unit = record_at(record, feeddata::kLengthUnit);
    // A project with no usable length unit starts with unit 4, and a stored value outside 1 to 5
    // is replaced by 4 as well.
    const double u = unit.isDouble() && unit.numel() == 1 ? unit.scalar() : 4;
    set("p_feedwavelength", "Value", Value(u >= 1 && u <= 5 ? u : 4));
    const double uu = popup("p_feedwavelength");
    // Unit 5 measures lengths in wavelengths, so the pair is simply 1 and 1. Otherwise the start
    // is 10 in frequency unit 4, and the frequency popup is set to 4 just after so that number and
    // unit agree.
    if (uu == 5)
        showPair(1, 1);
    else
        showPair(10, wavelengthOf(10, 4, uu));
    set("p_feedfrequency", "Value", Value(4.0));
    for (const char* t : {"e_nameopenfeedfile", "e_numberopenfeedfile", "e_feednph", "e_feeddph", "e_feedphmax",
                          "e_feednth", "e_feeddth", "e_feedthmax", "e_feednormfactor", "e_feedgain"})
        setText(t, "");
    // With these disabled, the user has to open a file first; each later step enables the next.
    enable({"e_feedcomputegain", "p_feedpolarization", "e_feedwavelength", "e_feedfrequency", "p_feedfrequency",
            "b_feedok"},
           false);
}

// Returns quietly when the axes or the sampled pattern are absent, so it can be called by name at
// any stage.
void plot_feed() {
    const Handle ax = gui::controlIn(window(), "axes_feed");
    if (!ax) return;
    const Value sampledValue = kept("feed_sampled");
    if (!sampledValue.isDouble() || sampledValue.isEmpty()) return;
    // Code 1 stands in when no polarisation is selected. The wavelength affects only the phase of
    // H, so the levels drawn do not depend on it; the tiny lower bound keeps a zero entry out of
    // the divisor.
    const Illumination lit = illumination(platform::toComplexMatrix(sampledValue), polarisation() >= 1 ? polarisation() : 1,
                                          popup("p_feedwavelength") == 5 ? 1.0 : std::max(number("e_feedwavelength"), 1e-30));
    const Eigen::Index nt = lit.H.rows();
    Eigen::VectorXd ha(nt);
    for (Eigen::Index r = 0; r < nt; ++r) ha(r) = lit.H.row(r).norm();
    // Eigen's maxCoeff needs a non-empty vector, hence the guard for a mesh without triangles.
    const double hamax = nt ? ha.maxCoeff() : 0;
    std::vector<double> level(static_cast<std::size_t>(nt));
    // Levels are relative to the strongest triangle, which reads 0 dB; half its field reads -6.02
    // dB. Dark triangles are set to -60 directly, which avoids the logarithm of zero.
    for (Eigen::Index r = 0; r < nt; ++r)
        level[static_cast<std::size_t>(r)] = hamax > 0 && ha(r) > 0 ? std::max(20 * std::log10(ha(r) / hamax), -60.0) : -60;
    // Plot axes (y, z, x) of the global ones, as the other feed previews.
    Eigen::MatrixXd V(lit.P.rows(), 3);
    V.col(0) = lit.P.col(1);
    V.col(1) = lit.P.col(2);
    V.col(2) = lit.P.col(0);
    Eigen::MatrixXd Fc(nt, 3);
    for (Eigen::Index r = 0; r < nt; ++r)
        for (int c = 0; c < 3; ++c) Fc(r, c) = static_cast<double>(lit.T(r, c));
    // Hold is switched off and the axes cleared so that a new pattern replaces the old drawing; it
    // goes on again after the patch so that the markers add to it.
    plt::hold(ax, "off");
    plt::cla(ax);
    // Flat colouring takes one value per face, so level must have as many entries as there are
    // rows in Faces.
    plt::patch(ax, {Value("Vertices"), platform::fromMatrix(V), Value("Faces"), platform::fromMatrix(Fc),
                    Value("FaceVertexCData"), Value::column(level), Value("FaceColor"), Value("flat"),
                    Value("EdgeColor"), Value("black")});
    plt::hold(ax, "on");
    const Eigen::Vector3d f = lit.feed, t = lit.target;
    // Points need the same (y, z, x) order as the vertices. The circle marks the feed and the
    // dash-dot line runs to the aim point.
    plt::plot3(ax, {Value(f(1)), Value(f(2)), Value(f(0)), Value("ro")});
    plt::plot3(ax, {Value::row({f(1), t(1)}), Value::row({f(2), t(2)}), Value::row({f(0), t(0)}), Value("r-.")});
    plt::grid(ax, "on");
    plt::view(ax, {Value::row({1, 1, 1})});
    plt::axis(ax, {Value("equal")});
    plt::title(ax, Value("Illumination of the first surface (dB)"));
    plt::colorbar(ax);
}

void registerFeedfileFunctions(platform::FunctionTable& table) {
    table.add({kModule, platform::kVarargs, platform::kVarargs, feedfile, 1, 1});
    table.add({"set_feedfile", 0, 0, [](int, const Args&) { set_feedfile(); return Results{}; }, 1, 1});
    table.add({"plot_feed", 0, 0, [](int, const Args&) { plot_feed(); return Results{}; }, 1, 1});
    // Evaluates the pattern last committed by OK, not one still open in the window. Both records
    // are read again at each call, so a new commit takes effect at once.
    table.add({"efield_sampled", 1, 1,
               [](int, const Args& a) {
                   const Value feedRecord = gui::mainGet("feeddata", "UserData");
                   const Value geometryRecord = gui::mainGet("surfacedata", "UserData");
                   const Value& surface = record_at(geometryRecord, geometry::surfacedata::kSurface);
                   if (!surface.isCell() || surface.rows() < 1 || surface.cols() < geometry::surface_col::kFsystem)
                       TOVRA_RAISE("No feed frame is defined.");
                   const Directions p = platform::toMatrix(a.at(0));
                   return Results{platform::fromMatrix(Eigen::MatrixXcd(efield_sampled(
                       p, platform::toComplexMatrix(record_at(feedRecord, feeddata::kKindData)),
                       platform::toMatrix(surface.cell(1, geometry::surface_col::kFsystem)),
                       polarisation_code(record_at(feedRecord, feeddata::kPolarisation)))))};
               },
               5, 1});
    int line = 20;
    // Wraps a callback that returns nothing so that it fits the table, under a name such as
    // feedfile/b_feedok_Callback. body is captured by value because the stored lambda outlives
    // this function.
    auto local = [&](const char* name, void (*body)(const Args&)) {
        table.add({std::string(kModule) + "/" + name, -4, 0,
                   [body](int, const Args& a) {
                       body(a);
                       return Results{};
                   },
                   line, 1});
        // Gives each callback a distinct line number: 20 for the first, 125 for the eighth,
        // leaving 140 for the close function.
        line += 15;
    };
    local("e_feedfrequency_Callback", e_feedfrequency_Callback);
    local("p_feedfrequency_Callback", p_feedfrequency_Callback);
    local("e_feedwavelength_Callback", e_feedwavelength_Callback);
    local("b_openfeedfile_Callback", b_openfeedfile_Callback);
    local("e_feedcomputegain_Callback", e_feedcomputegain_Callback);
    local("b_feedok_Callback", b_feedok_Callback);
    local("feedfile_DeleteFcn", feedfile_DeleteFcn);
    local("b_feedcancel_Callback", feedfile_CloseRequestFcn);
    table.add({std::string(kModule) + "/feedfile_CloseRequestFcn", 3, 0,
               [](int, const Args& a) {
                   feedfile_CloseRequestFcn(a);
                   return Results{};
               },
               line, 1});
}

} // namespace feed
