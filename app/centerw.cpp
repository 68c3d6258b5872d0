#include "app/centerw.hpp"

#include "platform/error.hpp"

namespace app {

namespace g = platform::graphics;
using platform::Value;

void centreFigure(g::Handle fig) {
    const Value oldUnits = g::get(fig, "Units");
    g::set(fig, "Units", Value("pixels"));
    const Value oldPos = g::get(fig, "Position");
    const double figWidth = oldPos(3);
    const double figHeight = oldPos(4);
    double left = 0;
    double bottom = 0;
    const Value caller = g::gcbf();
    if (caller.isEmpty()) {
        const Value screenUnits = g::get(g::kRoot, "Units");
        g::set(g::kRoot, "Units", Value("pixels"));
        const Value screen = g::get(g::kRoot, "ScreenSize");
        g::set(g::kRoot, "Units", screenUnits);
        left = 0.5 * (screen(3) - figWidth);
        // The product with the double nearest 2/3, as placements have always
        // been computed; 2 * x / 3 can differ in the last bit.
        bottom = 0.6666666666666666 * (screen(4) - figHeight);
    } else {
        const g::Handle cb = caller.scalar();
        const Value cbUnits = g::get(cb, "Units");
        g::set(cb, "Units", Value("pixels"));
        const Value cbPos = g::get(cb, "Position");
        g::set(cb, "Units", cbUnits);
        left = (cbPos(1) + cbPos(3) / 2) - figWidth / 2;
        bottom = (cbPos(2) + cbPos(4) / 2) - figHeight / 2;
    }
    g::set(fig, "Position", Value::row({left, bottom, figWidth, figHeight}));
    g::set(fig, "Units", oldUnits);
}

void centerw(const std::string& tag) {
    const Value hits = g::findobj("Tag", Value(tag));
    // Checked before anything is touched, so a wrong tag leaves every
    // window's units and place as they were.
    if (hits.numel() == 0) TOVRA_RAISE("centerw: no window is tagged '" + tag + "'.");
    if (hits.numel() > 1) TOVRA_RAISE("centerw: more than one window is tagged '" + tag + "'.");
    centreFigure(hits(1));
}

} // namespace app
