#include "platform/thread_waits.hpp"

#include <cstdlib>

#include <unistd.h>

namespace platform {

void restartWithPassiveThreadWaits(char** argv, const char* self) {
    if (std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT")) return;
    if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
    execv(self, argv);
    // Not started again: this process keeps the runtime's default, and its
    // children should not be told otherwise.
    unsetenv("OMP_WAIT_POLICY");
}

} // namespace platform
