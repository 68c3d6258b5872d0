/*
 * Decides whether a value can be a project, and writes and reads the MAT-file that holds it.
 * Checking has two stages: projectDataProblem tests the outer cell, the report data and the PO
 * flag, and projectRecordsProblem then goes into the records, relying on the positions the first
 * stage has established. The inner checks raise at the first bad item, the code around them adds
 * the name of the part, and projectRecordsProblem returns the error as text. Writing runs the
 * first stage, reading runs both.
 */
#include "app/project_file.hpp"

#include "feed/records.hpp"
#include "geometry/surface_record.hpp"

#include "platform/error.hpp"
#include "platform/matfile.hpp"

#include <cctype>
#include <cmath>

namespace app {

using platform::Value;

namespace {

// The refusal of project data that is not a cell, told from the value or,
// before it is read, from the head of its array.
constexpr const char* kNotACell = "The project data is not a cell array.";

// NaN and Inf are refused along with other types and complex numbers. The count is a minimum, so
// callers that need one number or exactly nine test that as well.
bool realNumbers(const Value& v, std::size_t atLeast) {
    if (!v.isDouble() || !v.isReal() || v.numel() < atLeast) return false;
    for (double x : v.real())
        if (!std::isfinite(x)) return false;
    return true;
}

// Both arguments are worked out before the call, even when v is empty, so the expression passed as
// ok must be harmless on an empty value. In checkAnalysis the && after realNumbers keeps real()[0]
// from being read then.
bool emptyOr(const Value& v, bool ok) { return v.isEmpty() || ok; }

// A reader's message continues the sentence that names the part.
std::string continued(const char* message) {
    std::string m(message);
    if (!m.empty()) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
    return m;
}

void checkGeometry(const Value& g) {
    if (g.isEmpty()) return; // no geometry yet
    if (!g.isCell()) TOVRA_RAISE("the geometry record is not a cell array.");
    const Value& surface = feed::record_at(g, geometry::surfacedata::kSurface);
    if (!surface.isEmpty()) {
        if (!surface.isCell() || surface.ndims() != 2) TOVRA_RAISE("the surfaces are not a cell matrix.");
        // The design and the mesh, which every window and plot reads. The
        // rim ellipse and edges are left to the tools that use them: saved
        // projects hold them in more than one shape.
        Value rows = surface;
        for (std::size_t r = 1; r <= rows.rows(); ++r) {
            // A row with nothing in any cell is skipped. This is settled before the ellipse and
            // rim cells are blanked, so a row that holds only those is still read.
            bool designed = false;
            for (std::size_t c = 1; c <= rows.cols(); ++c) designed = designed || !rows.cell(r, c).isEmpty();
            if (!designed) continue;
            for (std::size_t c : {geometry::surface_col::kEllipse, geometry::surface_col::kRim})
                if (c <= rows.cols()) rows.setCell(r, c, Value());
            (void)geometry::surfaceRowFromValue(rows, r);
        }
    }
    const Value& count = feed::record_at(g, geometry::surfacedata::kCount);
    if (!count.isEmpty()) {
        // Anything but one finite real number becomes -1, which the range test below refuses. With
        // 3 rows of surfaces, 0 to 3 pass while 4 and 2.5 are refused; without surfaces only 0
        // passes.
        const double n = realNumbers(count, 1) && count.isScalar() ? count.real()[0] : -1;
        if (!(n >= 0 && n == std::floor(n) && n <= static_cast<double>(surface.isEmpty() ? 0 : surface.rows())))
            TOVRA_RAISE("the number of surfaces does not match the surfaces.");
    }
    for (std::size_t k : {geometry::surfacedata::kIncident, geometry::surfacedata::kBackData})
        if (!emptyOr(feed::record_at(g, k), feed::record_at(g, k).isCell()))
            TOVRA_RAISE(k == geometry::surfacedata::kIncident ? "the incident fields are not a cell array."
                                                              : "the feed position memory is not a cell array.");
}

void checkFeed(const Value& f) {
    if (f.isEmpty()) return;
    if (!f.isCell()) TOVRA_RAISE("the feed record is not a cell array.");
    using namespace feed;
    const Value& unit = record_at(f, feeddata::kLengthUnit);
    if (!unit.isEmpty()) {
        const int u = record_integer(unit, "length unit");
        if (u < 1 || u > 5) TOVRA_RAISE("the length unit code is not 1 to 5.");
    }
    // Written as !(x > 0) and not as x <= 0, so that NaN, for which both comparisons are false, is
    // refused too.
    if (!record_at(f, feeddata::kWavelength).isEmpty() && !(record_scalar(record_at(f, feeddata::kWavelength), "wavelength") > 0))
        TOVRA_RAISE("the wavelength is not positive.");
    if (!record_at(f, feeddata::kPolarisation).isEmpty()) (void)polarisation_code(record_at(f, feeddata::kPolarisation));
    if (!record_at(f, feeddata::kNormalisation).isEmpty())
        (void)record_scalar(record_at(f, feeddata::kNormalisation), "normalisation");
    const Value& elements = record_at(f, feeddata::kElements);
    // Windows list the sources one by one, so the count must be one the
    // element cell can hold.
    const Value& sources = record_at(f, feeddata::kSources);
    if (!sources.isEmpty()) {
        const double n = realNumbers(sources, 1) && sources.isScalar() ? sources.real()[0] : -1;
        // One cell, then ten for each source, in whole division: 21 cells hold (21 - 1) / 10 = 2
        // sources, and 30 cells also hold 2. The numel() > 0 test is needed because 0 - 1 would
        // wrap round to a huge unsigned count.
        const double held = elements.isCell() && elements.numel() > 0 ? double((elements.numel() - 1) / 10) : 0;
        if (!(n >= 0 && n == std::floor(n) && n <= held)) TOVRA_RAISE("the number of sources does not match the feed elements.");
    }
    if (elements.isEmpty()) return;
    if (!elements.isCell()) TOVRA_RAISE("the feed elements are not a cell array.");
    // The loop goes by the length of the cell, not by the number of sources, so filled elements
    // beyond that number are checked as well. An element whose feed cell is empty is skipped
    // whole.
    for (std::size_t i = 1; element::cell(i, element::kFeed) <= elements.numel(); ++i) {
        if (elements.cell(element::cell(i, element::kFeed)).isEmpty()) continue;
        (void)element_point(elements, i, element::kFeed);
        (void)element_frame(elements, i);
        (void)element_point(elements, i, element::kTarget);
        if (element::cell(i, element::kExponents) <= elements.numel() &&
            !elements.cell(element::cell(i, element::kExponents)).isEmpty())
            (void)element_pair(elements, i, element::kExponents);
    }
}

// Serves both the recorded results and the current analysis. The messages start with "its" or "it"
// because the callers put the part in front, as in "Recorded result 2 of the project is damaged:
// its ranges are not numbers."
void checkAnalysis(const Value& a) {
    if (a.isEmpty()) return;
    using namespace feed::analysis;
    if (!a.isCell()) TOVRA_RAISE("it is not a cell array.");
    // The record grows in steps (the geometry OK leaves the aperture box
    // alone, the far-field command adds the frame, a computation the rest),
    // and a project may be saved between any two: each element is checked
    // where it is present.
    const Value& kind = feed::record_at(a, kKind);
    if (!emptyOr(kind, realNumbers(kind, 2) && (kind.real()[0] == 1 || kind.real()[0] == 2)))
        TOVRA_RAISE("its far/near kind and cut kind are not two numbers.");
    if (!emptyOr(feed::record_at(a, kApertureBox), realNumbers(feed::record_at(a, kApertureBox), 4)))
        TOVRA_RAISE("its aperture box is not 4 numbers.");
    const Value& frame = feed::record_at(a, kFrame);
    if (!emptyOr(frame, realNumbers(frame, 9) && frame.numel() == 9)) TOVRA_RAISE("its frame is not a 3 x 3 matrix.");
    const Value& ranges = feed::record_at(a, kRanges);
    if (!emptyOr(ranges, ranges.isDouble() && ranges.isReal())) TOVRA_RAISE("its ranges are not numbers.");
    const Value& table = feed::record_at(a, kFieldTable);
    // Only type and shape are tested, so NaN and Inf entries pass here, as they do in the ranges
    // above, and columns beyond the fourth are allowed. The weights below may even be complex.
    if (!emptyOr(table, table.isDouble() && table.isReal() && table.ndims() == 2 && table.cols() >= 4))
        TOVRA_RAISE("its field table is not a matrix of 4 columns.");
    if (!emptyOr(feed::record_at(a, kUnitFields), feed::record_at(a, kUnitFields).isCell()))
        TOVRA_RAISE("its fields are not a cell array.");
    if (!emptyOr(feed::record_at(a, kWeights), feed::record_at(a, kWeights).isDouble()))
        TOVRA_RAISE("its excitation is not numbers.");
}

// The messages are whole sentences that already name the row, which is why projectRecordsProblem
// calls this without checkPart. Each row needs a name and a kind, but an empty analysis in column
// 3 passes.
void checkStore(const Value& store) {
    if (store.isEmpty()) return;
    if (!store.isCell() || store.ndims() != 2 || store.cols() < 3)
        TOVRA_RAISE("The recorded results of the project are not a cell matrix of 3 columns.");
    for (std::size_t r = 1; r <= store.rows(); ++r) {
        const std::string which = "Recorded result " + std::to_string(r) + " of the project is damaged: ";
        if (!store.cell(r, 1).isChar()) TOVRA_RAISE(which + "its name is not a text.");
        if (!realNumbers(store.cell(r, 2), 2)) TOVRA_RAISE(which + "its kind is not two numbers.");
        try {
            checkAnalysis(store.cell(r, 3));
        } catch (const platform::RuntimeError& e) {
            TOVRA_RAISE(which + continued(e.what()));
        }
    }
}

// Puts the part before the error, giving for example "The feed of the project is damaged: the
// wavelength is not positive."
template <class Check>
void checkPart(const char* part, const Value& v, Check check) {
    try {
        check(v);
    } catch (const platform::RuntimeError& e) {
        TOVRA_RAISE(std::string("The ") + part + " of the project is damaged: " + continued(e.what()));
    }
}

} // namespace

// The cells are fetched by position without a length test, so p must have passed
// projectDataProblem. The first damaged part ends the search, and only that one is reported.
std::string projectRecordsProblem(const Value& p) {
    try {
        checkPart("geometry", p.cell(project::kSurfacedata), checkGeometry);
        checkPart("feed", p.cell(project::kFeeddata), checkFeed);
        checkStore(p.cell(project::kHoldPlotData));
        checkPart("current analysis", p.cell(project::kPushanalysis), checkAnalysis);
    } catch (const platform::RuntimeError& e) {
        return e.what();
    }
    return {};
}

// The order matters: element 11 is read only once the length is known, and the first analysis
// option only once the options are known not to be empty. More than 11 elements are accepted.
std::string projectDataProblem(const Value& p) {
    if (!p.isCell()) return kNotACell;
    if (p.numel() < project::kElements) return "The project data has fewer than 11 elements.";
    const Value& report = p.cell(project::kReportData);
    if (!report.isCell() || report.numel() < project::kReportElements)
        return "The project report data is not a cell array of 5 elements.";
    for (std::size_t k : {project::kGConfigureValue, project::kTagTextFeedValue}) {
        const Value& v = p.cell(k);
        if (!v.isDouble() || !v.isScalar() || !v.isReal())
            return "Element " + std::to_string(k) + " of the project data is not a number.";
    }
    const Value& options = report.cell(project::kEditOptions);
    if (options.isEmpty()) return "The project has no analysis options.";
    if (options.isCell()) {
        if (!(options.cell(1).isDouble() || options.cell(1).isLogical()))
            return "The analysis option of the project is not a number.";
    } else if (!options.isDouble()) {
        return "The analysis options of the project are not readable.";
    }
    return {};
}

// Handles the two shapes accepted above: a cell whose first element is 1 and a numeric array
// starting with 1 both give 1. Neither access is guarded here, so the project must have been
// checked before.
Value projectPoFlag(const Value& p) {
    const Value& options = p.cell(project::kReportData).cell(project::kEditOptions);
    return options.isCell() ? options.cell(1) : Value(options(1));
}

void writeProjectFile(const std::filesystem::path& path, const Value& projectData) {
    const std::string problem = projectDataProblem(projectData);
    if (!problem.empty()) TOVRA_RAISE(problem);
    platform::saveMat(path, {{kProjectVariable, projectData}});
}

Value readProjectFile(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    Value p;
    try {
        // Asked for as a cell: a user's data file of numbers under the name
        // is refused by the head of its array, however large the file.
        p = platform::loadMatVariable(path, kProjectVariable, platform::Kind::Cell);
    } catch (const platform::OtherKindOfVariable&) {
        TOVRA_RAISE("'" + name + "' is not a project file: " + kNotACell);
    }
    std::string problem = projectDataProblem(p);
    if (problem.empty()) problem = projectRecordsProblem(p);
    if (!problem.empty()) TOVRA_RAISE("'" + name + "' is not a project file: " + problem);
    return p;
}

} // namespace app
