// The field text file: the curves of a file loaded into the window, and the
// field table of the current analysis record saved as one, written by the
// same writer as the graphics window's field export.
#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/lobe_analysis.hpp"

#include "graphics/records.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/read_file.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <filesystem>
#include <system_error>
#include <new>

namespace lobe_analysis {

using namespace detail;
namespace gui = platform::gui;

namespace {

std::vector<gui::FileFilter> textFilter() { return gui::fileFilters(Value::cellRow({Value("*.txt"), Value("Text files")})); }

void fileError(const std::string& message) {
    // One error box with the reason. The file-error window is the feed
    // pattern and surface windows' own: its text speaks of their formats.
    gui::errordlg(message, "File Error");
}

void malformed(const std::filesystem::path& path, const std::string& why) {
    fileError("The field text file '" + path.string() + "' cannot be read: " + why);
}

const char* rangeName(const char* tag) {
    return std::string_view(tag) == "e_l_anle_min" ? "The first abscissa" : "The last abscissa";
}

// A text that is not one number takes the default without a word; a number
// that is not finite (Inf, NaN, 1e999) would become an axis limit, so it is
// refused with a message and the default shown.
void rangeEdit(const char* tag, const char* fallback) {
    const Value v = platform::str2num(ownText(tag));
    if (!v.isNumeric() || v.numel() != 1) return setOwn(tag, "String", Value(fallback));
    const platform::cdouble z = v.complexAt(1);
    if (std::isfinite(z.real()) && std::isfinite(z.imag())) return;
    setOwn(tag, "String", Value(fallback));
    gui::errordlg(std::string(rangeName(tag)) + " of the loaded curves must be a finite number; it is set to " +
                      fallback + ".",
                  "Field text file");
}

// The number a range edit holds for a load: its default when the text is not
// one number, nullopt (after the message) when it is one that is not finite.
std::optional<double> rangeValue(const char* tag, double fallback) {
    const Value v = platform::str2num(ownText(tag));
    if (!v.isNumeric() || v.numel() != 1) return fallback;
    const double x = v.complexAt(1).real();
    if (std::isfinite(x)) return x;
    gui::errordlg(std::string(rangeName(tag)) + " of the loaded curves must be a finite number.", "Field text file");
    return std::nullopt;
}

} // namespace

std::optional<std::array<double, 4>> fourNumbers(std::string_view line) {
    std::array<double, 4> out{};
    std::size_t count = 0;
    auto separator = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    for (std::size_t i = 0; i < line.size();) {
        if (separator(line[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && !separator(line[j])) ++j;
        if (count == out.size()) return std::nullopt;
        // An exponent beyond the double range would come back as infinity.
        const auto v = platform::decimalNumber(line.substr(i, j - i));
        if (!v || !std::isfinite(*v)) return std::nullopt;
        out[count++] = *v;
        i = j;
    }
    if (count != out.size()) return std::nullopt;
    return out;
}

namespace {

std::nullopt_t failure(std::string* why, const std::string& message) {
    if (why) *why = message;
    return std::nullopt;
}

// The curves of the text `lines` walks, reserved once for `rowsAtMost`.
std::optional<FieldCurves> readFieldLines(platform::TextLines lines, std::size_t rowsAtMost, std::string* why) {
    auto line = lines.next();
    while (line && line->substr(0, 2) == "//") line = lines.next();
    if (!line) return failure(why, "it has no header line.");
    // The header, whatever it holds, is passed over.
    FieldCurves curves;
    curves.co.reserve(rowsAtMost);
    curves.cross.reserve(rowsAtMost);
    while ((line = lines.next())) {
        const auto row = fourNumbers(*line);
        if (!row) break;
        curves.co.push_back((*row)[0]);
        curves.cross.push_back((*row)[2]);
    }
    if (!line) return failure(why, "it ends without the line that closes the rows.");
    if (curves.co.empty()) return failure(why, "it holds no row of four numbers.");
    return curves;
}

// The rows the text `lines` walks may hold, counted without parsing them:
// the lines after the comments and the header up to the first that cannot
// be a row (shorter than "0 0 0 0", or beginning with what begins no
// number), which ends the rows. So a file's rows are reserved for what may
// be rows, not for whatever follows them.
std::size_t rowsAtMost(platform::TextLines lines) {
    auto line = lines.next();
    while (line && line->substr(0, 2) == "//") line = lines.next();
    if (!line) return 0;
    std::size_t n = 0;
    while ((line = lines.next())) {
        const std::size_t first = line->find_first_not_of(" \t\r\v\f,");
        if (line->size() < 7 || first == std::string_view::npos ||
            std::string_view("0123456789+-.").find((*line)[first]) == std::string_view::npos)
            break;
        ++n;
    }
    return n;
}

// The header and the first row, on the file's head before the rest is
// read. The header is passed over whatever it holds, but it is a line: one
// that does not end within the head, and takes half of it or more, is no
// header (a shorter one the head cuts is one that comments have brought to
// its edge). A first row the head holds whole that is not four numbers ends
// the rows before any. Comments that run past the head, a header the head
// cuts short, or a first row the head cuts, leave it to the whole text.
std::string judgeHead(std::string_view head, bool whole) {
    platform::HeadLines lines(head, whole);
    auto line = lines.next();
    while (line && line->substr(0, 2) == "//") line = lines.next();
    if (!line) return {};
    if (lines.cut()) {
        if (platform::mayBegin(*line, "//") || line->size() < platform::kTextHeadBytes / 2) return {};
        return "its header line does not end within its first " + platform::sizeText(platform::kTextHeadBytes) + ".";
    }
    line = lines.next();
    if (line && !lines.cut() && !fourNumbers(*line)) return "it holds no row of four numbers.";
    return {};
}

// A file that changed while it was read, thrown past the walks.
struct ChangedWhileRead {};

} // namespace

std::optional<FieldCurves> readFieldText(std::string_view text, std::string* why) {
    return readFieldLines(platform::TextLines(text), rowsAtMost(platform::TextLines(text)), why);
}

std::optional<FieldCurves> readFieldTextFile(const std::filesystem::path& path, std::string* why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return failure(why, "it is a folder, not a file.");
    std::string reason;
    std::string ofTheHead;
    try {
        const auto file = platform::openTextFile(path, reason, kFieldTextFileBound, [&](std::string_view head, bool whole) {
            return ofTheHead = judgeHead(head, whole);
        });
        // The head's reasons are the reader's own sentences; the system's and
        // the bound's are closed here.
        if (!file) return failure(why, ofTheHead.empty() ? reason + "." : ofTheHead);
        return platform::readUnchanged(
            *file,
            [&] {
                // Its rows, counted by a walk of their own, are then reserved
                // once (the file's text is not held beside them). The count
                // is a statement of its own, so that its walk, and its piece,
                // are gone before the rows are read.
                const std::size_t rows = rowsAtMost(file->lines());
                return readFieldLines(file->lines(), rows, why);
            },
            [] { throw ChangedWhileRead{}; });
    } catch (const ChangedWhileRead&) {
        return failure(why, "it changed while it was read; read it again once it is written.");
    } catch (const platform::TextFileError& e) {
        return failure(why, std::string(e.what()) + ".");
    }
}

namespace detail {

void p_load_file_Callback(const Args&) {
    const auto first = rangeValue("e_l_anle_min", 0), last = rangeValue("e_l_anle_max", 1);
    if (!first || !last) return;
    const auto choice = gui::uigetfile(textFilter(), "Pick a file");
    if (!choice) return;
    std::string why;
    std::optional<FieldCurves> rows;
    try {
        rows = readFieldTextFile(choice->path(), &why);
    } catch (const std::bad_alloc&) {
        return fileError(platform::notEnoughMemory(choice->path()));
    }
    if (!rows) return malformed(choice->path(), why);
    const double a = *first, b = *last;
    Value curves = getOwn("a_lobe", "UserData");
    if (!curves.isCell()) curves = Value::cellArray(1, 8);
    // The levels move into the record, not copied.
    const std::size_t n = rows->co.size();
    const auto count = static_cast<double>(n);
    curves.setCell(1, Value::fromColumnMajor(n, 1, std::move(rows->co)));
    curves.setCell(2, Value::fromColumnMajor(n, 1, std::move(rows->cross)));
    curves.setCell(3, Value(a));
    curves.setCell(4, Value(b));
    // The file says nothing of how it was sampled: its rows are drawn
    // evenly from the first to the last abscissa.
    curves.setCell(5, Value(count));
    curves.setCell(6, Value(a));
    curves.setCell(7, Value(b));
    curves.setCell(8, Value(1.0));
    setOwn("a_lobe", "UserData", curves);
    setOwn("e_load_file", "String", Value(choice->name));
    redraw();
    for (const char* t : {"p_load_file", "e_l_anle_max", "e_l_anle_min"}) setOwn(t, "Enable", Value("off"));
}

void e_l_anle_min_Callback(const Args&) { rangeEdit("e_l_anle_min", "0"); }
void e_l_anle_max_Callback(const Args&) { rangeEdit("e_l_anle_max", "1"); }

void l_saveEfield_Callback(const Args&) {
    const Value record = getMain("pushanalysis", "UserData");
    const Value table = element(record, 5), pair = element(record, 3);
    if (!pair.isNumeric() || pair.numel() < 2 || !table.isNumeric() || !table.isReal() || table.ndims() != 2 || (!table.isEmpty() && table.cols() != 4)) {
        gui::errordlg("There is no field table to save. Compute a far-field or near-field analysis first.",
                      "Save Field");
        return;
    }
    // As the graphics window's export: the load's "*.txt" lists the file.
    const auto choice = gui::uiputfile(textFilter(), "Pick a file", true);
    if (!choice) return;
    try {
        graphics::writeFieldFile(choice->path().string(), table);
    } catch (const platform::RuntimeError& e) {
        gui::errordlg(std::string("The field text file was not saved: ") + e.what(), "Save Field");
    }
}

} // namespace detail

} // namespace lobe_analysis
