// The file a target hands to a reader that takes a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tovra_fuzz {
// Writes the input to `name` in a folder of this process, replacing the last one.
std::filesystem::path writeInput(const char* name, const std::uint8_t* data, std::size_t size);
} // namespace tovra_fuzz
