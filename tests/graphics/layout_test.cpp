// The graphics window and the field export dialog at their default size:
// every control the user can see lies inside the figure, clear of the others.
#include "graphics/plot_all.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/gui/layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace g = platform::graphics;
using platform::Value;

// Position and size in pixels, relative to the figure, with the tag kept for the failure messages.
struct Box {
    std::string tag;
    double x, y, w, h;
};

// Collects the direct children of the figure that are controls or axes and are not hidden.
std::vector<Box> visibleControls(g::Handle fig) {
    std::vector<Box> out;
    for (g::Handle h : g::children(fig)) {
        const std::string type = g::type(h);
        if (type != "uicontrol" && type != "axes") continue;
        if (g::get(h, "Visible").str() == "off") continue;
        const Value units = g::get(h, "Units");
        // Numbers in other units cannot be compared with the pixel boxes. The control is reported
        // as a failure and left out, and the remaining ones are still checked.
        if (units.str() != "pixels") {
            ADD_FAILURE() << g::get(h, "Tag").str() << " is laid out in " << units.str();
            continue;
        }
        const Value p = g::get(h, "Position");
        out.push_back({g::get(h, "Tag").str(), p(1), p(2), p(3), p(4)});
    }
    return out;
}

TEST(WindowLayout, ControlsInsideTheFigureAndApart) {
    // The layouts' CreateFcns reach the windows' functions.
    const platform::FunctionTable saved = platform::functions();
    graphics::registerGraphicsFunctions();
    for (const char* window : {"plot_all", "save_efield"}) {
        // Each window starts from an empty graphics state, so nothing of the previous one is left
        // when it opens.
        g::resetAll();
        const g::Handle fig = platform::gui::openfig(window);
        const Value size = g::get(fig, "Position");
        const auto boxes = visibleControls(fig);
        ASSERT_FALSE(boxes.empty()) << window;
        for (const Box& b : boxes) {
            EXPECT_GE(b.x, 0) << window << ": " << b.tag;
            EXPECT_GE(b.y, 0) << window << ": " << b.tag;
            // Position is x, y, width, height, so elements 3 and 4 are the figure's extent.
            // Touching the border is allowed.
            EXPECT_LE(b.x + b.w, size(3)) << window << ": " << b.tag;
            EXPECT_LE(b.y + b.h, size(4)) << window << ": " << b.tag;
        }
        // Starting j after i tests each pair once and never a box against itself.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                // Two boxes overlap only if their intervals cross in both x and y. The strict
                // comparisons let neighbours share an edge: a box from 0 to 10 and one starting at
                // 10 are apart.
                const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
                EXPECT_FALSE(overlap) << window << ": " << a.tag << " and " << b.tag;
            }
    }
    g::resetAll();
    platform::functions() = saved;
}

} // namespace
