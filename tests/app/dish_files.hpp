// A small dish as node and triangle files for the file-defined surfaces.
#pragma once

#include "platform/text.hpp"

#include <filesystem>
#include <fstream>

namespace apptest {

// The paraboloid z = (x^2 + y^2) / 8 (focus at z = 2) over a 9 x 9 grid, x
// and y from -2 to 2: dish_nodes.txt and dish_triangles.txt in `dir`. The
// triangles' normals point up, towards the focus, unless `woundBackwards`.
// Every coordinate is multiplied by `scale` (the focus moves to z = 2 scale).
inline void writeDish(const std::filesystem::path& dir, bool woundBackwards = false, double scale = 1) {
    std::ofstream n(dir / "dish_nodes.txt");
    n << "// dish\nnode=\n";
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const double x = -2 + 0.5 * i, y = -2 + 0.5 * j;
            n << platform::shortestText(scale * x) << " " << platform::shortestText(scale * y) << " "
              << platform::shortestText(scale * ((x * x + y * y) / 8)) << "\n";
        }
    n << "endnode;";
    std::ofstream t(dir / "dish_triangles.txt");
    t << "triangle=\n";
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const int a = 9 * j + i + 1;
            if (woundBackwards)
                t << a << " " << a + 10 << " " << a + 1 << "\n" << a << " " << a + 9 << " " << a + 10 << "\n";
            else
                t << a << " " << a + 1 << " " << a + 10 << "\n" << a << " " << a + 10 << " " << a + 9 << "\n";
        }
    t << "endtriangle;";
}

} // namespace apptest
