#include "feed/length_unit.hpp"

#include "feed/aperture_model.hpp"
#include "feed/records.hpp"

#include "platform/gui/access.hpp"
#include "platform/text.hpp"

#include <array>
#include <cmath>

namespace feed {

using platform::Value;

namespace {

bool physical(double u) { return u == 1 || u == 2 || u == 3 || u == 4; }

// A conversion kept as "times" or "divided by" a number, so that a power of
// ten is applied the way that rounds least: 0.03 m is 30 mm and 30 mm is
// 0.03 m exactly as typed.
struct Scale {
    double times = 1, by = 1;
    double operator()(double x) const { return x * times / by; }
    Scale inverse() const { return {by, times}; }
};

std::optional<Scale> scaleBetween(double from, double to, double wavelength) {
    if (from == to && (physical(from) || from == 5)) return Scale{};
    if (physical(from) && physical(to)) {
        const double e = from - to;
        return e >= 0 ? Scale{std::pow(10.0, e), 1} : Scale{1, std::pow(10.0, -e)};
    }
    if (physical(from) && to == 5 && std::isfinite(wavelength) && wavelength > 0) return Scale{1, wavelength};
    return std::nullopt;
}

// Every element of a real numeric array scaled; anything else as it was.
Value scaled(const Value& v, const Scale& s) {
    if (!v.isDouble() || !v.isReal() || v.isEmpty()) return v;
    Value out = v;
    for (std::size_t i = 1; i <= out.numel(); ++i) out.set(i, s(v(i)));
    return out;
}

// A typed number scaled and written as the field would show it; a text that
// is not one number stays as typed.
Value scaledText(const Value& text, const Scale& s) {
    if (!text.isChar()) return text;
    const double x = platform::str2double(text.str());
    return std::isfinite(x) ? Value(platform::num2str(s(x))) : text;
}

// The feed and aim points and the blocking ellipses of every element.
Value elementCellScaled(Value cell, const Scale& s) {
    if (!cell.isCell()) return cell;
    for (std::size_t i = 1; element::cell(i, element::kFeed) <= cell.numel(); ++i) {
        for (std::size_t slot : {element::kFeed, element::kTarget}) {
            const std::size_t at = element::cell(i, slot);
            if (at <= cell.numel()) cell.setCell(at, scaled(cell.cell(at), s));
        }
        const std::size_t at = element::cell(i, element::kBlockage);
        if (at <= cell.numel() && cell.cell(at).isCell() && cell.cell(at).numel() >= 3) {
            Value blockage = cell.cell(at);
            blockage.setCell(3, scaled(blockage.cell(3), s));
            cell.setCell(at, blockage);
        }
    }
    return cell;
}

void scaleCellAt(Value& record, std::size_t k, const Scale& s) {
    if (record.isCell() && k <= record.numel()) record.setCell(k, scaled(record.cell(k), s));
}
void scaleTextAt(Value& record, std::size_t k, const Scale& s) {
    if (record.isCell() && k <= record.numel()) record.setCell(k, scaledText(record.cell(k), s));
}

// The wavelength as typed: in wavelengths it is 1.
void wavelengthTextAt(Value& record, std::size_t k, double to, const Scale& s) {
    if (!record.isCell() || k > record.numel() || !record.cell(k).isChar()) return;
    record.setCell(k, to == 5 ? Value("1") : scaledText(record.cell(k), s));
}

// The editor memory of the feed windows, by the kind that wrote it.
Value propsScaled(Value props, double to, const Scale& s) {
    if (!props.isCell() || props.numel() < 7 || !props.cell(1).isChar()) return props;
    const std::string kind = props.cell(1).str();
    wavelengthTextAt(props, 3, to, s);
    Value points = props.cell(7);
    if (kind == "Cos-Q" || kind == "Cos-Q Array") {
        // Five cells per element: feed point, aim point, two exponents, gain.
        for (std::size_t at = 1; at + 1 <= points.numel() && points.isCell(); at += 5) {
            scaleCellAt(points, at, s);
            scaleCellAt(points, at + 1, s);
        }
    } else if (kind == "Aperture") {
        // Feed point, frame, aim point.
        scaleCellAt(points, 1, s);
        scaleCellAt(points, 3, s);
        if (props.numel() >= 13) {
            // Displacement and slider position; the list position is a count.
            Value nine = props.cell(9);
            if (nine.isDouble() && nine.numel() == 3) {
                nine.set(2, s(nine(2)));
                nine.set(3, s(nine(3)));
                props.setCell(9, nine);
            }
            // A patch's cosine law takes its phases per square length unit;
            // the ring and Gaussian laws take them over the normalised radius.
            const Value& shape = props.cell(8);
            const Value& law = props.cell(10);
            Value eleven = props.cell(11);
            if (shape == Value(static_cast<double>(kShapePatch)) && law == Value(static_cast<double>(kCosine)) &&
                eleven.isCell() && eleven.numel() == 4) {
                const Scale perArea{s.by * s.by, s.times * s.times};
                scaleTextAt(eleven, 3, perArea);
                scaleTextAt(eleven, 4, perArea);
                props.setCell(11, eleven);
            }
            Value sizes = props.cell(13);
            scaleTextAt(sizes, 1, s);
            scaleTextAt(sizes, 2, s);
            props.setCell(13, sizes);
        }
    } else if (kind == "File-defined") {
        // Feed point, aim point.
        scaleCellAt(points, 1, s);
        scaleCellAt(points, 2, s);
    }
    props.setCell(7, points);
    return props;
}

} // namespace

std::string length_unit_name(double code) {
    static const std::array<const char*, 5> names{"mm", "cm", "dm", "m", "wavelengths"};
    return code >= 1 && code <= 5 && code == std::floor(code) ? names[static_cast<std::size_t>(code) - 1] : "";
}

std::optional<double> length_factor(double from, double to, double wavelength) {
    const auto s = scaleBetween(from, to, wavelength);
    if (!s) return std::nullopt;
    return (*s)(1.0);
}

StoredFeed stored_feed_in_unit(const StoredFeed& stored, double to) {
    StoredFeed out = stored;
    if (!out.feeddata.isCell()) return out;
    const Value& u = record_at(stored.feeddata, feeddata::kLengthUnit);
    const Value& l = record_at(stored.feeddata, feeddata::kWavelength);
    const double from = u.isDouble() && u.numel() == 1 ? u.scalar() : std::nan("");
    const double lambda = l.isDouble() && l.numel() == 1 ? l.scalar() : std::nan("");
    out.feeddata.setCell(feeddata::kLengthUnit, Value(to));
    const auto s = scaleBetween(from, to, lambda);
    if (!s || (s->times == 1 && s->by == 1)) return out;

    if (l.isDouble() && l.numel() == 1) out.feeddata.setCell(feeddata::kWavelength, Value(to == 5 ? 1.0 : (*s)(lambda)));
    if (out.feeddata.numel() >= feeddata::kElements)
        out.feeddata.setCell(feeddata::kElements, elementCellScaled(out.feeddata.cell(feeddata::kElements), *s));
    if (out.editFeed.isCell() && out.editFeed.numel() >= 4)
        out.editFeed.setCell(4, elementCellScaled(out.editFeed.cell(4), *s));
    out.props = propsScaled(out.props, to, *s);
    wavelengthTextAt(out.menu, 2, to, *s);
    if (out.menu.isCell() && out.menu.numel() >= 7 && out.menu.cell(7).isChar())
        out.menu.setCell(7, Value(length_unit_name(to)));
    return out;
}

std::optional<std::string> stored_unit_refusal(const Value& feedRecord, const Value& menu) {
    const Value& named = record_at(menu, 7);
    if (!named.isChar()) return std::nullopt;
    const Value& u = record_at(feedRecord, feeddata::kLengthUnit);
    const std::string now = u.isDouble() && u.numel() == 1 ? length_unit_name(u.scalar()) : "";
    const std::string then = named.str();
    bool known = false;
    for (double code = 1; code <= 5; ++code) known = known || length_unit_name(code) == then;
    if (now.empty() || !known || then == now) return std::nullopt;
    return "The stored feed was defined with lengths in " + then + ", and the project's lengths are now in " + now +
           ": set the feed again.";
}

void change_feed_length_unit(double to) {
    namespace gui = platform::gui;
    StoredFeed stored{gui::mainGet("feeddata", "UserData"), gui::mainGet("edit_feed", "UserData"),
                      gui::mainGet("frame_feeds", "UserData"), gui::mainGet("text_feed_g", "UserData")};
    const StoredFeed now = stored_feed_in_unit(stored, to);
    gui::mainSet("feeddata", "UserData", now.feeddata);
    gui::mainSet("edit_feed", "UserData", now.editFeed);
    gui::mainSet("frame_feeds", "UserData", now.props);
    gui::mainSet("text_feed_g", "UserData", now.menu);
}

void registerLengthUnitFunctions(platform::FunctionTable& table) {
    table.add({"feed_length_unit", 1, 0,
               [](int, const platform::Args& a) {
                   const Value& to = a.at(0);
                   if (to.isDouble() && to.numel() == 1) change_feed_length_unit(to.scalar());
                   return platform::Results{};
               },
               1, 1});
}

} // namespace feed
