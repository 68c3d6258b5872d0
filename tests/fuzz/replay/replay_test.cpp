// Every saved input of every fuzz target, run by the ordinary (GCC,
// sanitizer) suite: the seeds of tests/fuzz/corpus/<target>/ and the inputs
// that once crashed, tests/fuzz/regressions/<target>/.
#include "../fuzz_target.hpp"

#include "tovra_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> out;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(TOVRA_SOURCE_DIR) / "tests" / "fuzz" / kind / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path());
    }
    return out;
}

class Replay : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(Replay, SavedInputsRunCleanly) {
    const auto target = tovra_fuzz::targets().at(GetParam());
    const auto inputs = inputsOf(GetParam());
    // Every target keeps at least one seed, so a replay that finds none has
    // lost its folder.
    ASSERT_FALSE(inputs.empty()) << "no saved inputs for " << GetParam();
    for (const auto& file : inputs) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const auto& [name, t] : tovra_fuzz::targets()) names.push_back(name);
                             return names;
                         }()),
                         [](const auto& info) { return info.param; });
