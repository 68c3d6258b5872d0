// A program that reads one MAT-file in a process of its own, whose heap
// holds nothing freed before, and prints the MB the read raised its
// resident high-water mark (VmHWM) by, and for a load the MB of its
// checked copy (shared memory VmHWM leaves out) and of the peak the check
// charged it: `mat_peak_probe load <file> <variable> <warm-up file>` loads
// the variable as Open Project does, `mat_peak_probe matio <file> <warm-up
// file>` reads the file's first variable with libmatio alone. The warm-up
// file is loaded first, so that what any first load touches (code, the
// allocator's arenas) is not counted.
#include "platform/matfile.hpp"
#include "process_status.hpp"

#include <matio.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

using testsupport::statusKB;

} // namespace

int main(int argc, char** argv) {
    constexpr double kMB = 1024.0 * 1024.0;
    const bool load = argc == 5 && std::strcmp(argv[1], "load") == 0;
    const bool matio = argc == 4 && std::strcmp(argv[1], "matio") == 0;
    if (!load && !matio) return 2;
    try {
        (void)platform::loadMat(argv[argc - 1]);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = statusKB("VmRSS:");
        if (load) {
            (void)platform::loadMatVariable(argv[2], argv[3]);
        } else {
            mat_t* mat = Mat_Open(argv[2], MAT_ACC_RDONLY);
            if (!mat) return 3;
            Mat_VarFree(Mat_VarReadNext(mat));
            Mat_Close(mat);
        }
        const double rise = (statusKB("VmHWM:") - before) / 1024.0;
        std::printf("%.3f %.3f %.3f\n", rise, static_cast<double>(platform::copiedByLastLoad()) / kMB,
                    static_cast<double>(platform::chargedByLastLoad()) / kMB);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
    }
    return 0;
}
