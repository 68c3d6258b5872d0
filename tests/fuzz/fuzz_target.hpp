// One fuzz target is one function over the input bytes. Built for fuzzing
// (TOVRA_FUZZING, clang with libFuzzer) it is the program's
// LLVMFuzzerTestOneInput; built into the ordinary test suite it is
// registered by name, and the replay test runs it over every saved input of
// tests/fuzz/corpus/<name>/ and tests/fuzz/regressions/<name>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace tovra_fuzz {
using Target = void (*)(const std::uint8_t* data, std::size_t size);
std::map<std::string, Target>& targets();
inline bool add(const char* name, Target t) {
    targets()[name] = t;
    return true;
}
} // namespace tovra_fuzz

#ifdef TOVRA_FUZZING
#define TOVRA_FUZZ_TARGET(name)                                                                                  \
    static void name##_run(const std::uint8_t* data, std::size_t size);                                          \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                          \
        name##_run(data, size);                                                                                  \
        return 0;                                                                                                \
    }                                                                                                            \
    static void name##_run(const std::uint8_t* data, std::size_t size)
#else
#define TOVRA_FUZZ_TARGET(name)                                                                                  \
    static void name##_run(const std::uint8_t* data, std::size_t size);                                          \
    [[maybe_unused]] static const bool name##_added = ::tovra_fuzz::add(#name, &name##_run);                      \
    static void name##_run(const std::uint8_t* data, std::size_t size)
#endif

// A fuzz target's finding: printed and ended like a sanitizer report, so
// that the fuzzer keeps the input and the replay test fails on it.
[[noreturn]] void fuzzFinding(const std::string& what);
