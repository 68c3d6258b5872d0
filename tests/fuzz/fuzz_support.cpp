#include "fuzz_target.hpp"

#include <cstdio>
#include <cstdlib>

namespace tovra_fuzz {
std::map<std::string, Target>& targets() {
    static std::map<std::string, Target> all;
    return all;
}
} // namespace tovra_fuzz

void fuzzFinding(const std::string& what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

#include "fuzz_files.hpp"

#include <fstream>

#include <unistd.h>

namespace tovra_fuzz {
std::filesystem::path writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("tovra_fuzz_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder dir;
    const auto file = dir.path / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}
} // namespace tovra_fuzz
