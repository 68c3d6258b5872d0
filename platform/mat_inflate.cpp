// Inflating compressed elements, bounded before and while they inflate.
#include "platform/mat_detail.hpp"

#include <algorithm>
#include <climits>

namespace platform::mat_detail {

thread_local std::size_t inflatedBytes = 0;

Inflater::Inflater(const unsigned char* data, std::size_t size) {
    if (size > UINT_MAX) damaged("a compressed element is too large");
    if (inflateInit(&z_) != Z_OK) damaged("a compressed element cannot be read");
    z_.next_in = const_cast<unsigned char*>(data);
    z_.avail_in = static_cast<uInt>(size);
}

Inflater::~Inflater() { inflateEnd(&z_); }

void Inflater::fill(std::vector<unsigned char>& out, std::size_t want) {
    while (!ended_ && out.size() < want) {
        const std::size_t have = out.size();
        const std::size_t chunk = std::min<std::size_t>(want - have, std::size_t{1} << 20);
        out.resize(have + chunk);
        z_.next_out = out.data() + have;
        z_.avail_out = static_cast<uInt>(chunk);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        // Drops the unfilled tail. zlib leaves at most `chunk` bytes
        // unfilled, which the compiler cannot know: to its eyes a resize
        // to size() - avail_out could grow the buffer by up to 4 GB, and
        // g++ 12 says so at -O2 with the sanitizers.
        const std::size_t got = chunk - std::min<std::size_t>(z_.avail_out, chunk);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(have + got), out.end());
        inflatedBytes += got;
        // Z_BUF_ERROR: no progress is possible, the input ended early.
        if (rc == Z_STREAM_END) ended_ = true;
        else if (rc != Z_OK || (z_.avail_in == 0 && got == 0))
            damaged("a compressed element is cut or corrupt");
    }
}

namespace {

// The count of a compressed structure's head, checked before its names are
// inflated: the structure, its names and one array for each field of each
// element. The head is inflated past the array's name to the width and the
// tag of the names; a head that does not read so is left to the walk of the
// whole element, which refuses it.
void expectStructure(Inflater& z, std::vector<unsigned char>& out, std::size_t declared, bool swap,
                     std::size_t nameAt, std::size_t n, const Tally& arrays) {
    auto reach = [&](std::size_t at) {
        if (at > declared) return false;
        z.fill(out, at);
        return out.size() >= at;
    };
    if (!reach(nameAt + 8)) return;
    const std::uint32_t nameTag = Walk(out.data(), swap).u32(nameAt);
    const std::size_t lengthAt =
        nameTag >> 16 ? nameAt + 8 : nameAt + 8 + (std::size_t{Walk(out.data(), swap).u32(nameAt + 4)} + 7) / 8 * 8;
    if (lengthAt < nameAt || !reach(lengthAt + 24)) return;
    const Walk head(out.data(), swap);
    const std::uint32_t lengthTag = head.u32(lengthAt);
    std::size_t width, namesAt;
    if (lengthTag == (4u << 16 | miINT32)) {
        width = head.u32(lengthAt + 4);
        namesAt = lengthAt + 8;
    } else if (lengthTag == miINT32 && head.u32(lengthAt + 4) == 4) {
        width = head.u32(lengthAt + 8);
        namesAt = lengthAt + 16;
    } else {
        return;
    }
    const std::uint32_t namesTag = head.u32(namesAt);
    const std::size_t nameBytes = namesTag >> 16 ? namesTag >> 16 : head.u32(namesAt + 4);
    const std::size_t fields = width ? nameBytes / width : 0;
    const std::size_t names = nameCount(fields, width);
    arrays.expect(names + 1); // below 2^59: fields < 2^32, each at most 2^26
    if (fields && n > (SIZE_MAX - names - 1) / fields) damaged("a structure is too large");
    arrays.expect(names + 1 + n * fields);
    arrays.expectArrays(1 + n * fields);
}

} // namespace

// The bytes a compressed element declares it inflates to (its array's tag
// and contents); 0 for one whose first 8 bytes do not inflate.
std::size_t declaredSize(const unsigned char* data, std::size_t size, bool swap) {
    Inflater z(data, size);
    std::vector<unsigned char> out;
    z.fill(out, 8);
    return out.size() < 8 ? 0 : 8 + std::size_t{Walk(out.data(), swap).u32(4)};
}

// The one array a compressed element holds, inflated. Its tag and array
// header are read first and held to the limits of an uncompressed element
// (the dimensions must fit the bytes declared) and to what is left of
// `budget`; then no more than the declared bytes are inflated.
std::vector<unsigned char> inflated(const unsigned char* data, std::size_t size, bool swap,
                                    InflationBudget& budget, const Tally& arrays) {
    Inflater z(data, size);
    std::vector<unsigned char> out;
    z.fill(out, 8);
    if (out.size() < 8) damaged("a compressed element is cut or corrupt");
    const Walk tag(out.data(), swap);
    if (tag.u32(0) != miMATRIX) damaged("a compressed element holds no array");
    const std::size_t declared = std::size_t{8} + tag.u32(4);
    // A bound, not damage: a genuine file may be compressed further (a
    // large array of zeros), and is refused for what it would cost.
    if (declared > budget.whole - std::min(budget.used, budget.whole)) {
        const std::string why = " (its compressed elements may inflate to " + std::to_string(kMaxInflationRatio) +
                                " times their bytes, and to " + megabytes(kMinInflationBudget) +
                                " at least, so that a small file cannot take gigabytes)";
        if (declared > budget.whole)
            throw Damage{"is refused: a compressed element declares " + megabytes(declared) +
                             " of data, more than the " + megabytes(budget.whole) + " this file may inflate to" + why,
                         false};
        throw Damage{"is refused: its compressed elements would inflate to more than the " +
                         megabytes(budget.whole) + " this file may inflate to: " + megabytes(budget.used) +
                         " inflated and an element that declares " + megabytes(declared) + " of data" + why,
                     false};
    }
    // The header: flags, dimensions and the start of the name lie in the
    // first few dozen bytes.
    z.fill(out, std::min<std::size_t>(declared, 4096));
    if (declared > 8) {
        const Walk header(out.data(), swap);
        const Walk::Element flags = header.element(8, out.size());
        if (flags.type != miUINT32 || flags.size != 8) damaged("an array has no flags");
        const Walk::Element dims = header.element(flags.next, out.size());
        const std::size_t n = header.elementCount(dims);
        const std::uint32_t word = header.u32(flags.begin);
        const unsigned cls = word & 0xff;
        // Every element of any class takes at least one byte, but for a
        // structure of no fields (its fields are judged with its names).
        if (cls != 2 && n > declared - dims.next) damaged("an array declares more elements than the file holds");
        // A cell's arrays, and a structure's names and fields, are counted
        // before the bytes that hold them are inflated: this array and every
        // one it holds.
        // The values' cost, before their data are inflated (a text at one
        // byte a character, the least it may be stored in).
        arrays.expectBytes(dataBytes(cls, word & 0x800, word & 0x200, n, 1));
        if (cls == 1) {
            arrays.expectArrays(n + 1);
            // Each byte of an array beyond the least (56: an empty 0 x 0
            // number, unnamed) is a name's, a dimension's, a structure's or
            // data, each of which costs at least as much again once read:
            // charged here, before the cell's arrays are inflated.
            if (dims.next + 8 <= out.size()) {
                const Walk::Element name = header.element(dims.next, declared);
                const std::size_t held = declared - std::min(declared, name.next);
                if (held / 56 > n) arrays.expectBytes({(n + 1) * kLeastArrayBytes + (held - 56 * n), 0});
            }
        }
        if (cls == 2) expectStructure(z, out, declared, swap, dims.next, n, arrays);
    }
    // A stream that goes on past the declared bytes (and the padding to 8)
    // is refused there, not inflated to its end.
    const std::size_t bound = (declared + 7) / 8 * 8;
    out.reserve(bound + 1);
    z.fill(out, bound + 1);
    if (out.size() > bound) damaged("a compressed element inflates to more than it declares");
    if (!z.ended()) damaged("a compressed element is cut or corrupt");
    if (out.size() < declared) damaged("a compressed element is cut or corrupt");
    budget.used += out.size();
    return out;
}

} // namespace platform::mat_detail
