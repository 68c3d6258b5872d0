// The MAT-file loader on arbitrary bytes: every file is read or refused with
// the loader's error, and what is read holds to the bytes that were there:
// no more elements than the file and its inflated elements hold bytes, no
// more inflated than the budget the file's size allows, no more arrays and
// field names than one for every 24 bytes of the file or 100 000 and one
// for every 128 bytes inflated, and the values written out again read back
// the same.
#include "fuzz_target.hpp"

#include "fuzz_files.hpp"

#include "platform/error.hpp"
#include "platform/matfile.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

// Elements of every array inside v (a cell or structure counts its parts).
std::size_t elementsOf(const platform::Value& v) {
    std::size_t n = 0;
    switch (v.kind()) {
    case platform::Kind::Cell:
        for (const auto& c : v.cells()) n += 1 + elementsOf(c);
        return n;
    case platform::Kind::Struct:
        for (std::size_t e = 1; e <= v.numel(); ++e)
            for (const auto& f : v.fieldNames()) n += 1 + elementsOf(v.field(f, e));
        return n;
    default: return v.numel();
    }
}

// The arrays v is made of (v and every array inside it) and the field names
// of its structures.
std::size_t arraysOf(const platform::Value& v) {
    std::size_t n = 1;
    if (v.isCell())
        for (const auto& c : v.cells()) n += arraysOf(c);
    if (v.isStruct()) {
        n += v.fieldNames().size();
        for (std::size_t e = 1; e <= v.numel(); ++e)
            for (const auto& f : v.fieldNames()) n += arraysOf(v.field(f, e));
    }
    return n;
}

} // namespace

TOVRA_FUZZ_TARGET(matfile) {
    const std::filesystem::path file = tovra_fuzz::writeInput("input.mat", data, size);
    // The budget, the tag of each compressed element inflated once more to
    // learn the size it declares (each takes 8 bytes of the file), and the
    // heads the outline inflates (16 MB at most, and the last head).
    const std::size_t budget =
        std::max<std::size_t>(std::size_t{64} << 20, 64 * size) + size + (std::size_t{16} << 20) + 8 + 4096;
    platform::NamedValues values;
    try {
        values = platform::loadMat(file);
    } catch (const platform::RuntimeError&) {
        if (platform::inflatedByLastLoad() > budget)
            fuzzFinding("a refused file was inflated beyond its budget");
        return;
    }
    const std::size_t inflated = platform::inflatedByLastLoad();
    if (inflated > budget)
        fuzzFinding("a file was inflated beyond its budget");
    // Every element takes at least one byte of the file or of an inflated element.
    std::size_t elements = 0;
    for (const auto& [name, v] : values) elements += elementsOf(v);
    if (elements > size + inflated) fuzzFinding("a file was read with more elements than it holds bytes");
    std::size_t arrays = 0;
    for (const auto& [name, v] : values) arrays += arraysOf(v);
    if (arrays > std::max<std::size_t>(size / 24, 100000 + inflated / 128))
        fuzzFinding("a file was read with more arrays and field names than its size allows");
    // The writer reads its file back and compares it with what it was given.
    const std::filesystem::path again = tovra_fuzz::writeInput("again.mat", nullptr, 0);
    try {
        platform::saveMat(again, values);
    } catch (const platform::RuntimeError& e) {
        // A name or value the writer refuses is no finding (the reader takes
        // any name a file gives); a file that reads back otherwise is.
        if (std::string(e.what()).find("does not hold what was written") != std::string::npos)
            fuzzFinding("a file read and written again does not read back the same");
    }
}
