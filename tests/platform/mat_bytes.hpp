#pragma once
// Level-5 MAT-files laid out by hand from the format (128-byte header;
// 8-byte tags; a matrix holds its flags, dimensions, name and data), so
// that the loader's tests depend on no writer. Little-endian throughout.
#include "../support/sparse_file.hpp"
#include "../support/stream_deflater.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace matbytes {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t miINT8 = 1, miINT32 = 5, miUINT32 = 6, miDOUBLE = 9, miMATRIX = 14, miCOMPRESSED = 15;
constexpr std::uint32_t kCell = 1, kStruct = 2, kDouble = 6;

// Kept out of line: inlined into the builders below, g++ 12 at -O3 warns
// falsely of overflows where an empty vector grows by inserts.
[[gnu::noinline]] inline void put(Bytes& b, std::uint32_t v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 4);
}

[[gnu::noinline]] inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes header() {
    Bytes b(128, ' ');
    const char text[] = "MATLAB 5.0 MAT-file, made by hand for a test";
    std::memcpy(b.data(), text, sizeof text - 1);
    for (std::size_t i = 116; i < 124; ++i) b[i] = 0; // no subsystem offset
    b[124] = 0x00;
    b[125] = 0x01; // version 0x0100
    b[126] = 'I';
    b[127] = 'M';
    return b;
}

// The name element of an array: none at all for an array inside a cell or
// structure; up to four letters in the small format, longer names in a
// whole element padded to 8.
inline Bytes nameElement(const std::string& name) {
    const bool small = !name.empty() && name.size() <= 4;
    Bytes b(small ? 8 : 8 + (name.size() + 7) / 8 * 8, 0);
    const std::uint32_t tag[2] = {small ? static_cast<std::uint32_t>(name.size()) << 16 | miINT8 : miINT8,
                                  static_cast<std::uint32_t>(name.size())};
    std::memcpy(b.data(), tag, small ? 4 : 8);
    std::memcpy(b.data() + (small ? 4 : 8), name.data(), name.size());
    return b;
}

// The array header after the matrix tag: flags, dimensions and name.
inline Bytes arrayHeader(std::uint32_t cls, std::uint32_t rows, std::uint32_t cols, const std::string& name = {}) {
    Bytes b;
    put(b, miUINT32); put(b, 8); put(b, cls); put(b, 0);
    put(b, miINT32); put(b, 8); put(b, rows); put(b, cols);
    append(b, nameElement(name));
    return b;
}
inline Bytes arrayHeader(std::uint32_t cls, std::uint32_t rows, std::uint32_t cols, char name) {
    return arrayHeader(cls, rows, cols, name ? std::string(1, name) : std::string());
}

// An element of `type` whose data are `body`, unpadded.
inline Bytes tagged(std::uint32_t type, const Bytes& body) {
    Bytes b;
    put(b, type);
    put(b, static_cast<std::uint32_t>(body.size()));
    append(b, body);
    return b;
}

inline Bytes matrix(const Bytes& body) { return tagged(miMATRIX, body); }

// A 0 x 0 double as written whole (56 bytes: an empty data element last),
// and an array element with no contents at all (its tag alone).
inline Bytes emptyDouble(const std::string& name = {}) {
    Bytes body = arrayHeader(kDouble, 0, 0, name);
    put(body, miDOUBLE);
    put(body, 0);
    return matrix(body);
}
inline Bytes emptyDouble(char name) { return emptyDouble(std::string(1, name)); }
inline Bytes bareTag() { return matrix({}); }

// A 1 x 1 double holding x.
inline Bytes scalar(const std::string& name, double x) {
    Bytes body = arrayHeader(kDouble, 1, 1, name);
    put(body, miDOUBLE);
    put(body, 8);
    std::uint32_t halves[2];
    std::memcpy(halves, &x, 8);
    put(body, halves[0]);
    put(body, halves[1]);
    return matrix(body);
}

// The head of a 1 x n cell whose n arrays of `unit` bytes each follow.
inline Bytes cellHead(std::uint32_t n, std::size_t unit, char name = 0) {
    const Bytes h = arrayHeader(kCell, 1, n, name);
    Bytes b;
    put(b, miMATRIX);
    put(b, static_cast<std::uint32_t>(h.size() + unit * n));
    append(b, h);
    return b;
}

// The head of a rows x cols structure named x whose `fields` names of
// `width` bytes each (`names` bytes in all, which follow the head, padded to
// 8) are followed by `body` bytes of field values.
inline Bytes structHead(std::uint32_t rows, std::uint32_t cols, std::uint32_t width, std::size_t fields,
                        std::size_t body) {
    Bytes h = arrayHeader(kStruct, rows, cols, 'x');
    put(h, 4u << 16 | miINT32); // the field name length in the small format
    put(h, width);
    put(h, miINT8);
    const std::size_t names = width * fields;
    put(h, static_cast<std::uint32_t>(names));
    Bytes b;
    put(b, miMATRIX);
    put(b, static_cast<std::uint32_t>(h.size() + (names + 7) / 8 * 8 + body));
    append(b, h);
    return b;
}

// A plain 1 x n structure x of one field, each element's value an empty
// double, whose name is `width` bytes wide: width - 1 letters and its zero.
inline Bytes oneFieldStructure(std::uint32_t n, std::uint32_t width) {
    const Bytes value = emptyDouble();
    Bytes b = structHead(1, n, width, 1, std::size_t{n} * value.size());
    Bytes name(width, 'n');
    name.back() = 0;
    name.resize((name.size() + 7) / 8 * 8, 0);
    append(b, name);
    for (std::uint32_t i = 0; i < n; ++i) append(b, value);
    return b;
}

// A plain 1 x 1 structure, unnamed as an array in a cell is, of `fields`
// fields each an empty double, whose names ("f0000001" ...) have `length`
// characters each in `width` bytes (more than `length`).
inline Bytes structureOfEmptyFields(std::uint32_t fields, std::size_t length, std::uint32_t width) {
    const Bytes value = emptyDouble();
    Bytes h = arrayHeader(kStruct, 1, 1);
    put(h, 4u << 16 | miINT32);
    put(h, width);
    put(h, miINT8);
    put(h, fields * width);
    Bytes names(std::size_t{fields} * width, 0);
    std::vector<char> name(length + 1);
    for (std::uint32_t f = 0; f < fields; ++f) {
        std::snprintf(name.data(), name.size(), "f%0*u", static_cast<int>(length - 1), f);
        std::memcpy(names.data() + std::size_t{f} * width, name.data(), length);
    }
    names.resize((names.size() + 7) / 8 * 8, 0);
    append(h, names);
    for (std::uint32_t f = 0; f < fields; ++f) append(h, value);
    return matrix(h);
}

// A plain 1 x 1 cell named `name` holding `element`.
inline Bytes cellOf(const std::string& name, const Bytes& element) {
    Bytes body = arrayHeader(kCell, 1, 1, name);
    append(body, element);
    return matrix(body);
}

// The compressed element of a deflated stream.
inline Bytes compressedElement(const Bytes& packed) { return tagged(miCOMPRESSED, packed); }

// One compressed element holding `head` and then `count` copies of `unit`,
// deflated as they are fed (the inflated text is never held here).
inline Bytes compressed(const Bytes& head, const Bytes& unit, std::size_t count) {
    testsupport::StreamDeflater z;
    z.feed(head);
    Bytes block;
    for (std::size_t i = 0; i < 4096; ++i) append(block, unit);
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 4096);
        z.feed(block.data(), n * unit.size());
        left -= n;
    }
    return compressedElement(z.finish());
}

// A compressed 1 x n cell of n copies of `unit`, the variable x.
inline Bytes compressedCell(const Bytes& unit, std::uint32_t n) {
    return compressed(cellHead(n, unit.size(), 'x'), unit, n);
}

// How a 1 x 1 double is padded to 128 bytes, as the format lets a writer:
// its data element holding 64 bytes beyond the number; a name of 64
// characters (arrays in a cell have none, but may); 18 dimensions of 1.
enum class Padding { DataSlack, LongName, Dimensions };

// A 1 x 1 double of 128 bytes holding x, padded `how`.
inline Bytes paddedScalar(Padding how, double x) {
    Bytes body;
    put(body, miUINT32); put(body, 8); put(body, kDouble); put(body, 0);
    const std::uint32_t dims = how == Padding::Dimensions ? 18 : 2;
    put(body, miINT32); put(body, 4 * dims);
    for (std::uint32_t d = 0; d < dims; ++d) put(body, 1);
    append(body, nameElement(how == Padding::LongName ? std::string(64, 'n') : std::string()));
    put(body, miDOUBLE);
    put(body, how == Padding::DataSlack ? 72 : 8);
    const auto* p = reinterpret_cast<const unsigned char*>(&x);
    body.insert(body.end(), p, p + 8);
    if (how == Padding::DataSlack) body.resize(body.size() + 64, 0);
    return matrix(body);
}

// A compressed 1 x n cell, the variable x, whose array i is what `unit(i)`
// returns (every one of the same size), deflated as they are made.
template <class Unit>
Bytes compressedCellOf(std::uint32_t n, Unit unit) {
    const std::size_t size = n ? unit(0).size() : 0;
    testsupport::StreamDeflater z;
    z.feed(cellHead(n, size, 'x'));
    Bytes block;
    for (std::uint32_t i = 0; i < n; ++i) {
        append(block, unit(i));
        if (block.size() >= (std::size_t{1} << 20) || i + 1 == n) {
            z.feed(block);
            block.clear();
        }
    }
    return compressedElement(z.finish());
}

// The bytes of a MAT-file with each top-level element deflated into a
// compressed element of its own, as a level-5 writer that compresses lays
// out a file it would otherwise write plainly.
inline Bytes compressEachElement(const Bytes& file) {
    Bytes out(file.begin(), file.begin() + std::min<std::size_t>(128, file.size()));
    for (std::size_t at = 128; at + 8 <= file.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        const std::size_t end = std::min(file.size(), at + 8 + (std::size_t{size} + 7) / 8 * 8);
        testsupport::StreamDeflater z;
        z.feed(file.data() + at, end - at);
        append(out, compressedElement(z.finish()));
        at = end;
    }
    return out;
}

// A compressed 1 x n cell of copies of `unit`, the variable x, whose last 8
// bytes (a double's data) hold 0, 1, 2, ... in turn: numbered, the copies
// compress some 60-fold, as a file's own numbers might, not thousandfold.
inline Bytes compressedNumberedCell(Bytes unit, std::uint32_t n) {
    return compressedCellOf(n, [&unit](std::uint32_t i) {
        const double x = i;
        std::memcpy(unit.data() + unit.size() - 8, &x, 8);
        return unit;
    });
}

// An uncompressed 1 x n double of random numbers, which no compression
// would shrink: they raise the file's inflation budget.
inline Bytes randomDoubles(std::uint32_t n, char name = 'r') {
    Bytes body = arrayHeader(kDouble, 1, n, name);
    put(body, miDOUBLE);
    put(body, 8 * n);
    std::mt19937_64 random(7);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double x = std::uniform_real_distribution<double>(-1, 1)(random);
        const auto* p = reinterpret_cast<const unsigned char*>(&x);
        body.insert(body.end(), p, p + 8);
    }
    return matrix(body);
}

// A compressed rows x cols array named x whose data are all zeros of
// `unit`-byte elements of the data type `type`: one part, or a real and an
// imaginary one where `flags` (ORed into the class) says complex (0x800).
// The inflated text is never held here.
inline Bytes compressedZeros(std::uint32_t cls, std::uint32_t flags, std::uint32_t type, std::size_t unit,
                             std::uint32_t rows, std::uint32_t cols) {
    const std::size_t data = std::size_t{rows} * cols * unit, padded = (data + 7) / 8 * 8;
    const std::size_t parts = flags & 0x800 ? 2 : 1;
    const Bytes h = arrayHeader(cls | flags, rows, cols, 'x');
    Bytes head;
    put(head, miMATRIX);
    put(head, static_cast<std::uint32_t>(h.size() + parts * (8 + padded)));
    append(head, h);
    testsupport::StreamDeflater z;
    z.feed(head);
    const Bytes zeros(std::size_t{1} << 20, 0);
    for (std::size_t part = 0; part < parts; ++part) {
        Bytes tag;
        put(tag, type);
        put(tag, static_cast<std::uint32_t>(data));
        z.feed(tag);
        for (std::size_t left = padded; left > 0;) {
            const std::size_t n = std::min(left, zeros.size());
            z.feed(zeros.data(), n);
            left -= n;
        }
    }
    return compressedElement(z.finish());
}

// A file holding `before` and then one plain 1 x n array named `name`, of
// class `cls` (flags ORed in), whose data (n elements of `unit` bytes of the
// data type `type`) are holes: gigabytes that take no disk. False where the
// file system cannot hold it.
inline bool writeLargeArray(const std::filesystem::path& p, std::uint32_t cls, std::uint32_t type, std::size_t unit,
                            std::uint32_t n, const std::string& name, const std::vector<Bytes>& before = {}) {
    const std::uint64_t data = std::uint64_t{n} * unit, padded = (data + 7) / 8 * 8;
    const Bytes h = arrayHeader(cls, 1, n, name);
    Bytes file = header();
    for (const Bytes& e : before) append(file, e);
    put(file, miMATRIX);
    put(file, static_cast<std::uint32_t>(h.size() + 8 + padded));
    append(file, h);
    put(file, type);
    put(file, static_cast<std::uint32_t>(data));
    return testsupport::makeSparseFile(p, file.size() + padded,
                                       std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

inline void writeFile(const std::filesystem::path& p, const std::vector<Bytes>& elements) {
    Bytes file = header();
    for (const Bytes& e : elements) append(file, e);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

} // namespace matbytes
