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

#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <filesystem>
#include <system_error>
#include <sstream>

namespace lobe_analysis {

using namespace detail;
namespace gui = platform::gui;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::vector<gui::FileFilter> textFilter() { return gui::fileFilters(Value::cellRow({Value("*.txt"), Value("Text files")})); }

void malformed(const std::string& why) {
    // The program's file-error window where there is one; its text is
    // general, so the reason goes to the error dialog as well.
    callIfDefined("error_file");
    gui::errordlg("The field text file cannot be read: " + why, "File Error");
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

std::optional<std::vector<double>> fourNumbers(const std::string& line) {
    std::vector<double> out;
    std::string token;
    auto flush = [&]() {
        if (token.empty()) return true;
        // An exponent beyond the double range would come back as infinity.
        const auto v = platform::decimalNumber(token);
        if (!v || !std::isfinite(*v)) return false;
        out.push_back(*v);
        token.clear();
        return true;
    };
    for (char c : line) {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!flush()) return std::nullopt;
        } else {
            token.push_back(c);
        }
    }
    if (!flush() || out.size() != 4) return std::nullopt;
    return out;
}

std::optional<std::vector<std::vector<double>>> readFieldText(const std::string& text, std::string* why) {
    auto fail = [why](const char* m) {
        if (why) *why = m;
        return std::nullopt;
    };
    const std::vector<std::string> all = lines(text);
    std::size_t i = 0;
    while (i < all.size() && all[i].rfind("//", 0) == 0) ++i;
    if (i == all.size()) return fail("it has no header line.");
    ++i; // the header, whatever it holds
    std::vector<std::vector<double>> rows;
    for (; i < all.size(); ++i) {
        auto row = fourNumbers(all[i]);
        if (!row) break;
        rows.push_back(std::move(*row));
    }
    if (i == all.size()) return fail("it ends without the line that closes the rows.");
    if (rows.empty()) return fail("it holds no row of four numbers.");
    return rows;
}

namespace detail {

void p_load_file_Callback(const Args&) {
    const auto first = rangeValue("e_l_anle_min", 0), last = rangeValue("e_l_anle_max", 1);
    if (!first || !last) return;
    const auto choice = gui::uigetfile(textFilter(), "Pick a file");
    if (!choice) return;
    std::error_code ec;
    if (std::filesystem::is_directory(choice->path(), ec)) return malformed("it is a folder, not a file.");
    std::string why;
    const auto text = platform::readRegularFile(choice->path(), why);
    if (!text) return malformed("it cannot be opened: " + why + ".");
    const auto rows = readFieldText(*text, &why);
    if (!rows) return malformed(why);
    std::vector<double> co, cross;
    for (const auto& r : *rows) {
        co.push_back(r[0]);
        cross.push_back(r[2]);
    }
    const double a = *first, b = *last;
    Value curves = getOwn("a_lobe", "UserData");
    if (!curves.isCell()) curves = Value::cellArray(1, 8);
    curves.setCell(1, Value::column(co));
    curves.setCell(2, Value::column(cross));
    curves.setCell(3, Value(a));
    curves.setCell(4, Value(b));
    // The file says nothing of how it was sampled: its rows are drawn
    // evenly from the first to the last abscissa.
    curves.setCell(5, Value(double(co.size())));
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
