// Every saved input of every fuzz target, run by the ordinary (GCC,
// sanitizer) suite: the seeds of tests/fuzz/corpus/<target>/ and the inputs
// that once crashed, tests/fuzz/regressions/<target>/.
#include "../fuzz_reference.hpp"
#include "../fuzz_target.hpp"

#include "tovra_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
// The scanner check compares with the regular expressions the oracles once
// used. GCC 12 at -O2 with the sanitizers reports a false maybe-uninitialized
// inside libstdc++'s <regex> (a std::function member of its state machine);
// silenced for this one file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>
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

// The oracles' number scanners read the grammar the regular expressions
// they replace wrote down: on every token of up to five characters over the
// characters the grammar knows, both judge alike. (The expressions are kept
// here only, on tokens this short: over long runs of digits they backtrack
// for minutes.)
TEST(Fuzz, OracleScannersReadTheGrammarOfTheExpressions) {
    const std::regex plain("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][+-]?[0-9]+)?");
    const std::regex runTogether("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?[+-]([0-9]+\\.?[0-9]*|\\.[0-9]+)"
                                 "([eE][+-]?[0-9]+)?");
    const std::string alphabet = "01.eEd+-x";
    std::vector<std::string> tokens{""};
    for (std::size_t begin = 0, length = 0; length < 5; ++length) {
        const std::size_t end = tokens.size();
        for (std::size_t i = begin; i < end; ++i)
            for (const char c : alphabet) tokens.push_back(tokens[i] + c);
        begin = end;
    }
    ASSERT_GT(tokens.size(), 60000u);
    std::size_t plains = 0, joined = 0;
    for (const std::string& t : tokens) {
        const bool isPlain = std::regex_match(t, plain), isJoined = std::regex_match(t, runTogether);
        ASSERT_EQ(tovra_fuzz::isPlainDecimal(t), isPlain) << "'" << t << "'";
        ASSERT_EQ(tovra_fuzz::isRunTogether(t), isJoined) << "'" << t << "'";
        plains += isPlain;
        joined += isJoined;
    }
    // Both grammars are reached, not only refused.
    EXPECT_GT(plains, 100u);
    EXPECT_GT(joined, 100u);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const auto& [name, t] : tovra_fuzz::targets()) names.push_back(name);
                             return names;
                         }()),
                         [](const auto& info) { return info.param; });
