// Pens, fonts, markers and texts.
#include "platform/render/paint/internal.hpp"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <numbers>

namespace platform::render::detail {

QPen linePen(const QColor& color, double widthPoints, LineStyle style) {
    QPen pen(color);
    // Thin lines still cover one device pixel, as they do on screen.
    pen.setWidthF(std::max(1.0, px(widthPoints)));
    // Qt's default square cap would lengthen each dash by half the pen width at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (style) {
    case LineStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    // Dash patterns count in pen widths, so dashes grow with the line: at 2 pixels wide this is 12
    // on and 8 off.
    case LineStyle::Dash: pen.setDashPattern({6, 4}); break;
    case LineStyle::Dot:
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({1, 2.5});
        break;
    case LineStyle::DashDot: pen.setDashPattern({6, 3, 1, 3}); break;
    case LineStyle::None: pen.setStyle(Qt::NoPen); break;
    }
    return pen;
}

// The size is set in pixels so that text does not depend on the device's resolution, and because
// layoutText reads pixelSize(), which is -1 for a font sized in points. Qt rejects sizes below 1,
// hence the floor.
QFont fontFor(double sizePoints, bool bold) {
    QFont f;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px(sizePoints)))));
    f.setBold(bold);
    return f;
}

namespace {

// Corners alternate between the outer and inner radius, beginning straight up, as y grows
// downwards. Five points give 10 corners, 36 degrees apart.
QPolygonF regularStar(double x, double y, double outer, double inner, int points) {
    QPolygonF poly;
    for (int k = 0; k < 2 * points; ++k) {
        const double r = k % 2 == 0 ? outer : inner;
        const double a = -std::numbers::pi / 2 + k * std::numbers::pi / points;
        poly << QPointF(x + r * std::cos(a), y + r * std::sin(a));
    }
    return poly;
}

} // namespace

// The marker is centred on (x, y) with sizePoints as its full width. The painter's pen and brush
// are left changed, so a caller that needs its own must set them again.
void drawMarker(QPainter& p, Marker m, double x, double y, double sizePoints, double lineWidthPoints,
                const QColor& edge, const std::optional<QColor>& face) {
    const double s = px(sizePoints);
    const double r = s / 2;
    QPen pen(edge);
    pen.setWidthF(std::max(1.0, px(lineWidthPoints)));
    p.setPen(pen);
    p.setBrush(face ? QBrush(*face) : QBrush(Qt::NoBrush));
    switch (m) {
    case Marker::None: break;
    case Marker::Point:
        // A dot a third of the marker size, filled with the edge colour.
        p.setPen(Qt::NoPen);
        p.setBrush(edge);
        p.drawEllipse(QPointF(x, y), std::max(1.0, s / 6), std::max(1.0, s / 6));
        break;
    case Marker::Circle: p.drawEllipse(QPointF(x, y), r, r); break;
    // 0.7 is close to the cosine of 45 degrees, so the diagonal arms come out about as long as r.
    // Crosses are bare lines, and the face colour has no effect on them.
    case Marker::XMark:
        p.drawLine(QPointF(x - r * 0.7, y - r * 0.7), QPointF(x + r * 0.7, y + r * 0.7));
        p.drawLine(QPointF(x - r * 0.7, y + r * 0.7), QPointF(x + r * 0.7, y - r * 0.7));
        break;
    case Marker::Plus:
        p.drawLine(QPointF(x - r, y), QPointF(x + r, y));
        p.drawLine(QPointF(x, y - r), QPointF(x, y + r));
        break;
    case Marker::Star:
        p.drawLine(QPointF(x - r, y), QPointF(x + r, y));
        p.drawLine(QPointF(x, y - r), QPointF(x, y + r));
        p.drawLine(QPointF(x - r * 0.7, y - r * 0.7), QPointF(x + r * 0.7, y + r * 0.7));
        p.drawLine(QPointF(x - r * 0.7, y + r * 0.7), QPointF(x + r * 0.7, y - r * 0.7));
        break;
    case Marker::Square: p.drawRect(QRectF(x - r, y - r, s, s)); break;
    case Marker::Diamond: {
        const QPointF pts[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
        p.drawPolygon(pts, 4);
        break;
    }
    case Marker::TriUp:
    case Marker::TriDown:
    case Marker::TriLeft:
    case Marker::TriRight: {
        QPointF pts[3];
        // The angle of the first corner, with y downwards: -90 points up. TriUp then has its other
        // corners at 30 and 150 degrees, both half a radius below the centre.
        const double a0 = m == Marker::TriUp ? -90 : m == Marker::TriDown ? 90 : m == Marker::TriLeft ? 180 : 0;
        for (int k = 0; k < 3; ++k) {
            const double a = (a0 + 120.0 * k) * std::numbers::pi / 180;
            pts[k] = {x + r * std::cos(a), y + r * std::sin(a)};
        }
        p.drawPolygon(pts, 3);
        break;
    }
    case Marker::Pentagram: p.drawPolygon(regularStar(x, y, r, r * 0.4, 5)); break;
    case Marker::Hexagram: p.drawPolygon(regularStar(x, y, r, r * 0.55, 6)); break;
    }
}

// Splits a text into runs of one script level each: 0 for the baseline, 1 raised, -1 lowered.
// "x^2" gives "x" at 0 and "2" at 1. The helpers below share the read position i, and each leaves
// it just after what it consumed. Levels do not add up: in "x^{a_b}" the b is simply at -1.
std::vector<TextRun> parseTex(std::string_view utf8) {
    static const std::pair<const char*, char16_t> symbols[] = {
        {"leftarrow", u'\u2190'},  {"rightarrow", u'\u2192'}, {"uparrow", u'\u2191'},
        {"downarrow", u'\u2193'},  {"leftrightarrow", u'\u2194'}, {"Leftarrow", u'\u21D0'},
        {"Rightarrow", u'\u21D2'}, {"alpha", u'\u03B1'},      {"beta", u'\u03B2'},
        {"gamma", u'\u03B3'},      {"delta", u'\u03B4'},      {"epsilon", u'\u03B5'},
        {"zeta", u'\u03B6'},       {"eta", u'\u03B7'},        {"theta", u'\u03B8'},
        {"iota", u'\u03B9'},       {"kappa", u'\u03BA'},      {"lambda", u'\u03BB'},
        {"mu", u'\u03BC'},         {"nu", u'\u03BD'},         {"xi", u'\u03BE'},
        {"pi", u'\u03C0'},         {"rho", u'\u03C1'},        {"sigma", u'\u03C3'},
        {"tau", u'\u03C4'},        {"upsilon", u'\u03C5'},    {"phi", u'\u03C6'},
        {"chi", u'\u03C7'},        {"psi", u'\u03C8'},        {"omega", u'\u03C9'},
        {"Gamma", u'\u0393'},      {"Delta", u'\u0394'},      {"Theta", u'\u0398'},
        {"Lambda", u'\u039B'},     {"Xi", u'\u039E'},         {"Pi", u'\u03A0'},
        {"Sigma", u'\u03A3'},      {"Phi", u'\u03A6'},        {"Psi", u'\u03A8'},
        {"Omega", u'\u03A9'},      {"pm", u'\u00B1'},         {"circ", u'\u00B0'},
        {"infty", u'\u221E'},      {"times", u'\u00D7'},      {"cdot", u'\u00B7'},
        {"approx", u'\u2248'},     {"leq", u'\u2264'},        {"geq", u'\u2265'},
        {"neq", u'\u2260'},        {"partial", u'\u2202'},    {"nabla", u'\u2207'},
        {"surd", u'\u221A'},       {"int", u'\u222B'},        {"sim", u'\u223C'},
    };
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Starts with an empty baseline run so that runs.back() is valid from the first append.
    std::vector<TextRun> runs(1);
    int i = 0;
    const int n = static_cast<int>(text.size());
    auto append = [&](const QString& s, int script) {
        if (runs.back().script != script) runs.push_back({QString(), script});
        runs.back().text += s;
    };
    // One script level: ^x, _x, ^{...}, _{...}; commands inside it are read
    // like anywhere else.
    std::function<void(int, int)> readUntil;
    auto readCommand = [&](int script) {
        // At a backslash.
        ++i;
        // A backslash at the very end has no command after it and is shown.
        if (i >= n) {
            append(QStringLiteral("\\"), script);
            return;
        }
        if (!text[i].isLetter()) {
            append(QString(text[i]), script); // \{ \} \_ \^ \\ stand for themselves
            ++i;
            return;
        }
        int j = i;
        while (j < n && text[j].isLetter()) ++j;
        // The name takes every letter that follows, so "\alphax" is looked up as "alphax", matches
        // nothing and is shown as typed. A space after a command is kept as text.
        const QString name = text.mid(i, j - i);
        i = j;
        if (name == QLatin1String("bf") || name == QLatin1String("it") || name == QLatin1String("rm") ||
            name == QLatin1String("sl"))
            return; // font changes: not kept
        for (const auto& [cmd, ch] : symbols)
            if (name == QLatin1String(cmd)) {
                append(QString(QChar(ch)), script);
                return;
            }
        append(QStringLiteral("\\") + name, script);
    };
    // Reads at one script level up to endChar, or to the end of the text when endChar is negative.
    // A group without its closing brace also runs to the end.
    readUntil = [&](int script, int endChar) {
        while (i < n) {
            const QChar c = text[i];
            if (endChar >= 0 && c == QChar(endChar)) {
                ++i;
                return;
            }
            // Commands are read before braces are looked at, so "\}" inside a group is shown and
            // does not close it.
            if (c == u'\\') {
                readCommand(script);
            } else if ((c == u'^' || c == u'_') && i + 1 < n) {
                // A ^ or _ that is the last character fails the test above and is shown as an
                // ordinary character.
                const int inner = c == u'^' ? 1 : -1;
                ++i;
                if (text[i] == u'{') {
                    ++i;
                    readUntil(inner, '}');
                } else if (text[i] == u'\\') {
                    readCommand(inner);
                } else {
                    append(QString(text[i]), inner);
                    ++i;
                }
            } else if (c == u'{' || c == u'}') {
                ++i; // grouping braces are not shown
            } else {
                append(QString(c), script);
                ++i;
            }
        }
    };
    readUntil(0, -1);
    // A text that opens with a script, such as "^2", leaves the first run empty. An empty text
    // keeps its single empty run, so the result has at least one.
    if (runs.size() > 1 && runs.front().text.isEmpty()) runs.erase(runs.begin());
    return runs;
}

namespace {

struct Layout {
    struct Piece {
        QString text;
        QFont font;
        double x;
        double dy; // baseline shift, pixels (down positive)
    };
    std::vector<Piece> pieces;
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

// Places the runs of one line side by side. Ascent and descent come from the base font alone, so
// lines in the same font are equally high with or without scripts; drawText relies on this when it
// measures only the first line.
Layout layoutText(const std::string& s, bool tex, const QFont& font) {
    Layout out;
    const QFontMetricsF base(font);
    out.ascent = base.ascent();
    out.descent = base.descent();
    std::vector<TextRun> runs;
    if (tex) {
        runs = parseTex(s);
    } else {
        runs.push_back({QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())), 0});
    }
    QFont small = font;
    small.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * 0.7))));
    double x = 0;
    for (const auto& r : runs) {
        Layout::Piece piece{r.text, r.script == 0 ? font : small, x, 0};
        // Negative is up: with an ascent of 10 a raised run sits 4 pixels above the baseline.
        if (r.script > 0) piece.dy = -base.ascent() * 0.4;
        if (r.script < 0) piece.dy = base.descent() * 0.8;
        // Each run advances by its own font's width, so whatever follows a small script closes up
        // to it.
        x += QFontMetricsF(piece.font).horizontalAdvance(r.text);
        out.pieces.push_back(std::move(piece));
    }
    out.width = x;
    return out;
}

// Empty lines are kept: "a\n" gives "a" and "". Even an empty text gives one line, so callers may
// use front(). Splitting bytes is sound for UTF-8, where no multi-byte character contains a
// newline byte.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

} // namespace

// Measures the block before any rotation: the widest line by the sum of the line heights. An empty
// text is 0 wide but still one line high.
QSizeF textExtent(const std::string& s, bool tex, const QFont& font) {
    double width = 0, height = 0;
    for (const std::string& line : splitLines(s)) {
        const Layout l = layoutText(line, tex, font);
        width = std::max(width, l.width);
        height += l.ascent + l.descent;
    }
    return {width, height};
}

void drawText(QPainter& p, double x, double y, const std::string& s, bool tex, const QFont& font,
              const QColor& color, HAlign h, VAlign v, double rotationDeg) {
    if (s.empty()) return;
    // Several lines stack downwards; the alignment places the whole block.
    const std::vector<std::string> lines = splitLines(s);
    std::vector<Layout> layouts;
    for (const std::string& line : lines) layouts.push_back(layoutText(line, tex, font));
    const double lineHeight = layouts.front().ascent + layouts.front().descent;
    const double block = lineHeight * static_cast<double>(lines.size());
    const double ascent = layouts.front().ascent;
    // With ascent 10, descent 4 and two lines, the line height is 14 and the block 28. The first
    // baseline is then at 10 for Top, -4 for Middle, -18 for Bottom and -14 for Baseline, which
    // puts the last line's baseline on the anchor.
    double firstBase = 0; // the first baseline relative to the anchor, y down
    switch (v) {
    case VAlign::Top: firstBase = ascent; break;
    case VAlign::Middle: firstBase = ascent - block / 2; break;
    case VAlign::Bottom: firstBase = ascent - block; break;
    case VAlign::Baseline: firstBase = -(block - lineHeight); break;
    }
    p.save();
    p.translate(x, y);
    // QPainter turns clockwise for positive angles; the sign makes rotationDeg count
    // anticlockwise.
    if (rotationDeg != 0) p.rotate(-rotationDeg);
    p.setPen(color);
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        const Layout& l = layouts[k];
        // Each line is shifted by its own width, so centred or right-aligned lines of unequal
        // length line up on the anchor.
        double x0 = 0;
        if (h == HAlign::Center) x0 = -l.width / 2;
        if (h == HAlign::Right) x0 = -l.width;
        const double base = firstBase + lineHeight * static_cast<double>(k);
        for (const auto& piece : l.pieces) {
            p.setFont(piece.font);
            p.drawText(QPointF(x0 + piece.x, base + piece.dy), piece.text);
        }
    }
    p.restore();
}

} // namespace platform::render::detail
