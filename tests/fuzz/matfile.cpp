// The MAT-file loader on arbitrary bytes: every file is read or refused
// with the loader's error.
#include "fuzz_target.hpp"

#include "fuzz_files.hpp"

#include "platform/error.hpp"
#include "platform/matfile.hpp"

TOVRA_FUZZ_TARGET(matfile) {
    const std::filesystem::path file = tovra_fuzz::writeInput("input.mat", data, size);
    try {
        (void)platform::loadMat(file);
    } catch (const platform::RuntimeError&) {
    }
}
