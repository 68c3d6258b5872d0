// The last step of a far-field or near-field computation: the summary line
// that names the new result, and the controls that offer it.
//
// Summary lines become record names, shown in lists and saved in project
// files, so every piece below is exact to the character. "º" is U+00BA.
#include "graphics/records.hpp"

#include "graphics/common.hpp"

#include "platform/text.hpp"

#include <array>

namespace graphics {

using namespace detail;

namespace {

std::string n2s(double x) { return platform::shownNumber(x); }

// The far templates read the first six sampling values as u1 u2 nu v1 v2 nv,
// the near ones as x1 x2 nx y1 y2 ny and three more as z1 z2 nz.
std::string farLine(int kind, const std::string& name, const std::array<double, 9>& s) {
    const double u1 = s[0], u2 = s[1], nu = s[2], v1 = s[3], v2 = s[4], nv = s[5];
    switch (kind) {
    case 3:
        return name + "(" + n2s(u2) + "\u00ba) Theta: " + n2s(v1) + " to " + n2s(v2) + ":" + n2s(nv) + " points.";
    case 4:
        return name + "(" + n2s(v2) + "\u00ba) Phi: " + n2s(u1) + " to " + n2s(u2) + ":" + n2s(nu) + " points.";
    case 5:
        return name + "(U: " + n2s(u1) + "to" + n2s(u2) + ":" + n2s(nu) + " pts. V: " + n2s(v1) + " to " + n2s(v2) +
               ":" + n2s(nv) + " pts.";
    default:
        return name + "(Alpha: " + n2s(u1) + "to" + n2s(u2) + ":" + n2s(nu) + " pts. Beta: " + n2s(v1) + " to " +
               n2s(v2) + ":" + n2s(nv) + " pts.";
    }
}

std::string nearLine(int kind, const std::string& name, const std::array<double, 9>& s) {
    const double x1 = s[0], x2 = s[1], nx = s[2], y1 = s[3], y2 = s[4], ny = s[5], z1 = s[6], z2 = s[7], nz = s[8];
    auto range = [](double a, double b, double n) { return n2s(a) + " to " + n2s(b) + ":" + n2s(n); };
    switch (kind) {
    case 7: return name + "( X:" + n2s(x2) + " Z:" + n2s(z2) + ") Y: " + range(y1, y2, ny) + " points.";
    case 8: return name + "( Y:" + n2s(y2) + " Z:" + n2s(z2) + ") X: " + range(x1, x2, nx) + " points.";
    case 9: return name + "( X:" + n2s(x2) + " Y:" + n2s(y2) + ") Z: " + range(z1, z2, nz) + " points.";
    case 10: return name + " Y:" + range(y1, y2, ny) + " p" + " X:" + range(x1, x2, nx) + " p Z:" + n2s(z2);
    case 11: return name + " X:" + range(x1, x2, nx) + " p" + " Z:" + range(z1, z2, nz) + " p Y:" + n2s(y2);
    default: return name + " Y:" + range(y1, y2, ny) + " p" + " Z:" + range(z1, z2, nz) + " p X:" + n2s(x2);
    }
}

// How many sampling values a display kind reads.
std::size_t valuesRead(int kind) { return kind > 6 ? 9 : 6; }

bool enoughValues(const Value& ranges, std::size_t needed) {
    return ranges.isNumeric() && ranges.numel() >= needed;
}

} // namespace

std::optional<std::string> summaryLine(int kind, const std::string& kindName, const Value& ranges) {
    if (kind < 3 || kind > 12 || !enoughValues(ranges, valuesRead(kind))) return std::nullopt;
    std::array<double, 9> s{};
    for (std::size_t i = 0; i < valuesRead(kind); ++i) s[i] = ranges(i + 1);
    return kind <= 6 ? farLine(kind, kindName, s) : nearLine(kind, kindName, s);
}

double analysisupdate() {
    Value& state = platform::globals()["Save_project"];
    if (number(state, 0) == 0) state = Value(-1.0);
    // A finished computation is a change of the project like any record
    // change: without the mark here nothing on the way back from the analysis
    // OK refreshes the summary panels, and a project whose only change is a
    // computed result would be left unmarked, so New would discard it
    // without the save question.
    markRecordsModified();

    Value flags = gui::mainGet("tag_text_analysis", "Value");
    if (!flags.isNumeric()) flags = Value::zeros(1, 14);
    double sum = 0;
    for (double f : flags.real()) sum += f;
    if (sum < 3) {
        gui::mainSet("get_analysis", "Enable", Value("OFF"));
        return 0;
    }
    const Value ranges = element(gui::mainGet("pushanalysis", "UserData"), 4);
    const int kind = static_cast<int>(number(gui::mainGet("tag_plot", "Value"), 0));
    // The OK steps always store a record with its full sampling ranges; a
    // shorter one cannot be named, and then nothing else is touched either.
    if (!enoughValues(ranges, valuesRead(kind))) return 0;

    gui::mainSet("get_analysis", "Enable", Value("ON"));
    setOwn("Name_plot", "Enable", Value("ON"));
    setOwn("hold_plot", "Enable", Value("ON"));
    setOwn("list_plot", "Enable", Value("Off"));
    setOwn("text_userdata", "Enable", Value("ON"));
    setOwn("push_lobe_analysis1", "Enable", Value("ON"));
    flags.set(1, 14, 0.0);
    const Value names = getOwn("tag_display", "String");
    const auto shown = static_cast<std::size_t>(number(getOwn("tag_display", "Value"), 1));
    std::string kindName;
    if (names.isCell() && shown >= 1 && shown <= names.numel()) kindName = names.cell(shown).str();
    else if (names.isChar() && shown == 1) kindName = names.str();
    if (const auto line = summaryLine(kind, kindName, ranges)) setOwn("Name_plot", "String", Value(*line));
    for (const char* tag : {"Menu_postprocessing", "text65", "tag_processing", "push_viewanalysis", "get_analysis"})
        gui::mainSet(tag, "Enable", Value("ON"));
    gui::mainSet("tag_text_analysis", "Value", flags);
    return 0;
}

} // namespace graphics
