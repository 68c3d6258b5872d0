// The array excitation editor: the sixteen value handlers of the source rows
// and the four source selectors, and the recombination they share with the
// magnitude/phase switch.
//
// A row checks first that the record on display can be recombined (its own
// per-source fields for every weight, and a power matrix of its own or, for
// records kept before they carried one, today's feed's of the same order);
// otherwise it says why and leaves every control as it was.
#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/excitation.hpp"
#include "lobe_analysis/lobe_analysis.hpp"

#include "feed/array_window.hpp"
#include "feed/change_excitation.hpp"
#include "feed/records.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <string>

namespace lobe_analysis {

using namespace detail;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace an = feed::analysis;

namespace {

constexpr double kDeg = 0.017453292519943295;

bool numericVector(const Value& v, std::size_t n) {
    return v.isNumeric() && v.isVector() && v.numel() == n && n > 0;
}

bool hasBasis(const Value& analysis) {
    const Value co = element(analysis, an::kCopolar);
    const Value P = element(analysis, an::kPowerMatrix);
    return co.isNumeric() && co.numel() == 1 && (co.scalar() == 1 || co.scalar() == 2) && P.isNumeric() &&
           !P.isEmpty();
}

std::size_t tableRows(const Value& analysis) {
    const Value t = element(analysis, an::kFieldTable);
    if (!t.isNumeric() || !t.isReal() || t.ndims() != 2 || t.cols() != 4) return 0;
    return t.rows();
}


// The power matrix of the feed defined now, for records kept without their own.
Value todaysPowerMatrix() { return element(getMain("feeddata", "UserData"), feed::feeddata::kPowerMatrix); }

std::string rowTag(const char* stem, int k) { return std::string(stem) + "_" + std::to_string(k); }

// The part of a weight a field shows, or its default written into the field
// and, when given, its slider.
platform::cdouble partOrDefault(const std::string& edit, double fallback, const std::string& slider = {}) {
    if (const auto v = writtenNumber(edit)) return *v;
    if (const auto v = weightPart(getOwn(edit, "String"))) return *v;
    setOwnNumber(edit, fallback);
    if (!slider.empty()) setOwn(slider, "Value", Value(fallback));
    return fallback;
}

// The recombination replaces the first two cells of the curve record; a
// window that has drawn nothing yet holds none.
void ensureCurveRecord() {
    if (!getOwn("a_lobe", "UserData").isCell()) setOwn("a_lobe", "UserData", Value::cellArray(1, 8));
}

// Row k's fields and sliders showing weight w.
void showWeight(int k, platform::cdouble w) {
    setOwnNumber(rowTag("re", k), w.real());
    setOwn(rowTag("rs", k), "Value", Value(w.real()));
    setOwnNumber(rowTag("ie", k), w.imag());
    setOwn(rowTag("is", k), "Value", Value(w.imag()));
}

void newWeight(const Args& a, int k, bool imag, platform::cdouble own, platform::cdouble other, bool autoAxes) {
    const Value before = getMain("pushanalysis", "UserData");
    Value analysis = before;
    Value weights = element(analysis, an::kWeights);
    const auto s = static_cast<std::size_t>(ownNumber(rowTag("ln", k)));
    const platform::cdouble re = imag ? other : own, im = imag ? own : other;
    const platform::cdouble previous = weights.complexAt(s);
    weights.set(1, s, re + platform::cdouble(0, 1) * im);
    bool allZero = true;
    for (std::size_t i = 1; i <= weights.numel(); ++i) allZero = allZero && weights.complexAt(i) == 0.0;
    if (allZero) {
        // No source would radiate: there is no power to normalise by.
        showWeight(k, previous);
        return refuse("Every excitation weight would be zero, and the array would radiate nothing: the weight of "
                      "source " + std::to_string(s) + " stays " + platform::num2str(previous) + ".");
    }
    analysis.setCell(an::kWeights, weights);
    setMain("pushanalysis", "UserData", analysis);
    ensureCurveRecord();
    try {
        feed::change_excitation(element(analysis, an::kUnitFields), weights, todaysPowerMatrix(),
                                Value(ownNumber("radiomag_l", 1)));
    } catch (...) {
        setMain("pushanalysis", "UserData", before);
        throw;
    }
    redraw();
    if (autoAxes) tag_axisauto_Callback(a);
}

// Why row k cannot change a weight now, nullopt when it can.
std::optional<std::string> rowRefusal(int k) {
    if (fileOnDisplay()) return "The curves of a loaded field text file have no sources to excite.";
    std::string why;
    const Value analysis = getMain("pushanalysis", "UserData");
    switch (recombination(analysis, todaysPowerMatrix(), &why)) {
    case Recombination::Refuse: return why;
    case Recombination::FromTable:
        return "This result keeps no fields of its own feed's sources (it was interpolated, or kept by an "
               "earlier version): its excitation cannot be changed.";
    case Recombination::Recombine: break;
    }
    const double s = ownNumber(rowTag("ln", k), 0);
    const std::size_t n = element(analysis, an::kWeights).numel();
    if (!(s >= 1) || s > double(n) || s != std::floor(s))
        return "Row " + std::to_string(k) + " names no source of this result, which has " + std::to_string(n) +
               (n == 1 ? " source." : " sources.");
    return std::nullopt;
}

} // namespace

// --- pure rules ---------------------------------------------------------------------

Recombination recombination(const Value& analysis, const Value& currentPowerMatrix, std::string* why) {
    auto refuse = [why](const std::string& m) {
        if (why) *why = m;
        return Recombination::Refuse;
    };
    const Value pair = element(analysis, an::kKind);
    if (!analysis.isCell() || !pair.isNumeric() || pair.numel() < 2) return refuse("There is no result on display.");
    const std::size_t N = tableRows(analysis);
    if (N == 0) return refuse("The result on display holds no field table.");
    const Value weights = element(analysis, an::kWeights);
    const Value fields = element(analysis, an::kUnitFields);
    const std::size_t n = weights.isNumeric() && weights.rows() == 1 ? weights.numel() : 0;
    bool perSource = fields.isCell() && n > 0;
    for (std::size_t s = 1; perSource && s <= n; ++s)
        perSource = 10 * s + 2 <= fields.numel() && numericVector(fields.cell(10 * s + 1), N) &&
                    numericVector(fields.cell(10 * s + 2), N);
    if (!perSource)
        return refuse("The result on display holds no fields of its sources for its weights: it cannot be "
                      "recombined.");
    const bool own = hasBasis(analysis);
    if (!own && n == 1) return Recombination::FromTable;
    if (pair(1) != 2) {
        const Value P = own ? element(analysis, an::kPowerMatrix) : currentPowerMatrix;
        if (!P.isNumeric() || P.ndims() != 2 || P.rows() != n || P.cols() != n)
            return refuse("This result was computed with " + std::to_string(n) +
                          " sources, and the feed defined now has another number of them: without the "
                          "power matrix of its own feed it cannot be recombined.");
    }
    return Recombination::Recombine;
}

std::optional<platform::cdouble> weightPart(const Value& text) {
    if (!text.isChar()) return std::nullopt;
    const Value v = platform::str2num(text.str());
    if (!v.isNumeric() || v.numel() != 1) return std::nullopt;
    const platform::cdouble z = v.complexAt(1);
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return std::nullopt;
    return z;
}

namespace detail {

// A file's curves stay on display until a record is prepared, which hides
// the load group; until then the load button stays disabled.
bool fileOnDisplay() {
    return getOwn("p_load_file", "Visible").str() == "on" && getOwn("p_load_file", "Enable").str() == "off";
}

std::optional<std::string> curvesRefusal() {
    if (fileOnDisplay()) return "The curves of a loaded field text file are shown as levels only.";
    std::string why;
    if (recombination(getMain("pushanalysis", "UserData"), todaysPowerMatrix(), &why) == Recombination::Refuse) return why;
    return std::nullopt;
}

std::pair<Value, Value> tableCurves(const Value& table, bool levels) {
    const Eigen::MatrixXd t = platform::toMatrix(table);
    if (levels)
        return {platform::fromMatrix(Eigen::VectorXd(t.col(0))), platform::fromMatrix(Eigen::VectorXd(t.col(2)))};
    return {platform::fromMatrix(Eigen::VectorXd(feed::unwrap(t.col(1)) / kDeg)),
            platform::fromMatrix(Eigen::VectorXd(feed::unwrap(t.col(3)) / kDeg))};
}

void refuse(const std::string& message) { gui::errordlg(message, "Excitation"); }

void showCurves(bool levels) {
    const Value analysis = getMain("pushanalysis", "UserData");
    if (recombination(analysis, todaysPowerMatrix()) == Recombination::Recombine) {
        ensureCurveRecord();
        feed::change_excitation(element(analysis, an::kUnitFields), element(analysis, an::kWeights), todaysPowerMatrix(),
                                Value(levels ? 1.0 : 0.0));
        return;
    }
    // A record without sources of its own: its table's columns as they stand.
    Value curves = getOwn("a_lobe", "UserData");
    if (!curves.isCell()) curves = Value::cellArray(1, 8);
    const auto [co, cross] = tableCurves(element(analysis, an::kFieldTable), levels);
    curves.setCell(1, co);
    curves.setCell(2, cross);
    setOwn("a_lobe", "UserData", curves);
}

void excitationEdit(const Args& a, int k, bool imag) {
    if (const auto why = rowRefusal(k)) return refuse(*why);
    const std::string self = rowTag(imag ? "ie" : "re", k), other = rowTag(imag ? "re" : "ie", k);
    // A text that is no number takes the part's default; a number that is
    // not finite (Inf, NaN, 1e999) is refused and the row shows the weight
    // it keeps.
    const Value typed = getOwn(self, "String");
    if (!weightPart(typed)) {
        const Value v = typed.isChar() ? platform::str2num(typed.str()) : Value();
        if (v.isNumeric() && v.numel() == 1) {
            const auto s = static_cast<std::size_t>(ownNumber(rowTag("ln", k)));
            const platform::cdouble kept = element(getMain("pushanalysis", "UserData"), an::kWeights).complexAt(s);
            setOwnNumber(self, imag ? kept.imag() : kept.real());
            return refuse(std::string(imag ? "The imaginary" : "The real") + " part of the weight of source " +
                          std::to_string(s) + " must be a finite number.");
        }
    }
    const platform::cdouble own = partOrDefault(self, imag ? 0.0 : 1.0);
    const platform::cdouble rest = partOrDefault(other, imag ? 1.0 : 0.0, rowTag(imag ? "rs" : "is", k));
    setOwn(rowTag(imag ? "is" : "rs", k), "Value", Value(own.real()));
    newWeight(a, k, imag, own, rest, k == 1 || (k == 3 && !imag));
}

void excitationSlider(const Args& a, int k, bool imag) {
    if (const auto why = rowRefusal(k)) return refuse(*why);
    const double own = ownNumber(rowTag(imag ? "is" : "rs", k), imag ? 0.0 : 1.0);
    setOwnNumber(rowTag(imag ? "ie" : "re", k), own);
    const std::string other = rowTag(imag ? "re" : "ie", k);
    const platform::cdouble rest = partOrDefault(other, imag ? 1.0 : 0.0, rowTag(imag ? "rs" : "is", k));
    newWeight(a, k, imag, own, rest, k == 1);
}

void showSourcePosition(int row, std::size_t source) {
    const Value elements = element(getMain("feeddata", "UserData"), feed::feeddata::kElements);
    const Value point = element(elements, feed::element::cell(source, feed::element::kFeed));
    if (!point.isNumeric() || !point.isReal() || point.numel() != 3) return;
    for (std::size_t c = 0; c < 3; ++c)
        setOwn(rowTag(c == 0 ? "lx" : c == 1 ? "ly" : "lz", row), "String", Value(platform::shownNumber(point(c + 1))));
}

void sourceSelector(int k) {
    const std::string selector = rowTag("ln", k);
    const Value chosen = getOwn(selector, "Value");
    double s = number(chosen, 0);
    if (!chosen.isNumeric() || chosen.numel() != 1) {
        s = k;
        setOwn(selector, "Value", Value(double(k)));
    }
    if (!(s >= 1) || s != std::floor(s)) return;
    const auto i = static_cast<std::size_t>(s);
    showSourcePosition(k, i);
    const Value weights = element(getMain("pushanalysis", "UserData"), an::kWeights);
    if (!weights.isNumeric() || i > weights.numel()) return;
    showWeight(k, weights.complexAt(i));
}

} // namespace detail

} // namespace lobe_analysis
