#include "platform/matfile.hpp"

#include "platform/error.hpp"
#include "platform/read_file.hpp"

#include "platform/replace_file.hpp"

#include <matio.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <memory>
#include <optional>
#include <span>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

struct VarDeleter {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using VarPtr = std::unique_ptr<matvar_t, VarDeleter>;

struct FileCloser {
    void operator()(mat_t* m) const { Mat_Close(m); }
};
using FilePtr = std::unique_ptr<mat_t, FileCloser>;

// --- the file's structure, checked before libmatio reads it ----------------
//
// libmatio trusts the sizes a file declares: a short data element is read
// with a short read and reported as success, and counts drive allocation
// before anything is checked. So every element is walked first, and a file
// is read only when each element lies inside its parent, each count fits
// the bytes that are there, and each array's data hold what its dimensions
// need.

constexpr std::uint32_t miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5, miUINT32 = 6,
                        miSINGLE = 7, miDOUBLE = 9, miINT64 = 12, miUINT64 = 13, miMATRIX = 14,
                        miCOMPRESSED = 15, miUTF8 = 16, miUTF16 = 17;
constexpr int kMaxDepth = 64;

// `why` completes "The MAT-file '<name>' is damaged: "; a refusal that is
// no damage (`damage` false) completes "The MAT-file '<name>' " instead.
struct Damage {
    std::string why;
    bool damage = true;
};

[[noreturn]] void damaged(std::string why) { throw Damage{std::move(why)}; }

// Each array libmatio reads becomes a variable of its own (some 200 bytes
// before any data, and as much again once converted), and each field name
// of a structure an allocation of its own and a text, so a small compressed
// file of empty arrays or of a structure naming millions of fields would
// cost gigabytes however few bytes it inflates to. Arrays and field names
// are counted together (a name one for every 64 bytes of width begun) and
// bounded before libmatio reads any of them: by one for every 24 bytes the
// file holds outside compressed elements or, where that is more, by
// 100 000 and one more for every 128 bytes its compressed elements inflate
// to. Every array a save writes takes at least 48 bytes, so every file the
// program writes is read again; a project compressed by another writer
// holds some 70 to 260 bytes an array beyond the 100 000, and what a read
// array costs (some 500 bytes) stays within four times what the file
// inflates to (platform/README.md measures both).
constexpr std::size_t kMinArrays = 100000;
constexpr std::size_t kPlainBytesPerArray = 24;
constexpr std::size_t kInflatedBytesPerArray = 128;
constexpr std::size_t kNameBytesPerArray = 64;

// The count a file of `plain` bytes outside compressed elements and
// `inflated` bytes inflated from them may hold.
std::size_t arrayBound(std::size_t plain, std::size_t inflated) {
    return std::max(plain / kPlainBytesPerArray, kMinArrays + inflated / kInflatedBytesPerArray);
}

// What a structure's field names count: a name of `width` bytes counts one
// for every kNameBytesPerArray begun.
std::size_t nameCount(std::size_t fields, std::size_t width) {
    return fields * std::max<std::size_t>(1, (width + kNameBytesPerArray - 1) / kNameBytesPerArray);
}

// Integer, char and logical data are widened once read (a byte to a
// double, a char to a 16-bit unit), so what a file's values take in memory
// is bounded, not only its bytes: libmatio's copy of each array's data and
// the program's value together may take three times what the file holds
// once inflated, and 64 MB more. A file of doubles takes twice what it
// holds; a compressed file of millions of zero bytes is refused before its
// data are inflated.
constexpr std::size_t kValueBytesPerByte = 3;
constexpr std::size_t kMinValueBytes = std::size_t{64} << 20;

std::string megabytes(std::size_t bytes) {
    return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20) + " MB";
}

// What an array of `n` elements of class `cls` (the flags' low byte) costs
// once read: libmatio converts numeric data to the class's type, keeps a
// text as stored (`stored` bytes a character) and the program widens every
// number to a double, a logical to a byte and a character to a 16-bit unit
// (held twice while the text is built). Zero for cells, structures and
// classes the walk refuses.
std::size_t valueBytes(unsigned cls, bool complex, bool logical, std::size_t n, std::size_t stored) {
    std::size_t unit = 0;
    switch (cls) {
    case 4: unit = stored + 4; break;
    case 6: case 14: case 15: unit = 8; break;
    case 7: case 12: case 13: unit = 4; break;
    case 8: case 9: unit = 1; break;
    case 10: case 11: unit = 2; break;
    default: return 0;
    }
    if (cls != 4) unit += logical ? 1 : 8;
    if (complex) unit *= 2;
    return n > SIZE_MAX / unit ? SIZE_MAX : n * unit;
}

// The bound of the last refusal for the count on this thread, 0 when the
// last load was not refused for it: a save tells its own message.
thread_local std::size_t refusedAtBound = 0;

// The arrays, field names and value bytes met so far, against the file's
// bounds.
class Tally {
public:
    Tally(std::size_t plain, std::size_t inflated)
        : bound_(arrayBound(plain, inflated)), holds_(plain + inflated),
          valueBound_(holds_ > (SIZE_MAX - kMinValueBytes) / kValueBytesPerByte
                          ? SIZE_MAX
                          : kValueBytesPerByte * holds_ + kMinValueBytes) {}

    // Refuses a file once `more` arrays or names beyond those already met
    // would pass the bound, before any of them is read.
    void expect(std::size_t more) const {
        if (more > bound_ - met_) {
            refusedAtBound = bound_;
            throw Damage{"holds more than " + std::to_string(bound_) + " arrays and field names, more than the " +
                             megabytes(holds_) + " it holds once inflated may hold (one for every " +
                             std::to_string(kPlainBytesPerArray) + " bytes outside compressed elements, or " +
                             std::to_string(kMinArrays) + " and one for every " +
                             std::to_string(kInflatedBytesPerArray) + " inflated), and is not read",
                         false};
        }
    }
    void add(std::size_t more = 1) {
        expect(more);
        met_ += more;
    }

    // The same for the bytes values take once read.
    void expectBytes(std::size_t more) const {
        if (more > valueBound_ - bytes_)
            throw Damage{"holds values that would take more than " + megabytes(valueBound_) +
                             " once read (numbers widened to doubles, characters to 16 bits): more than three "
                             "times the " + megabytes(holds_) + " it holds once inflated, and 64 MB, and is not read",
                         false};
    }
    void addBytes(std::size_t more) {
        expectBytes(more);
        bytes_ += more;
    }

private:
    std::size_t bound_;
    std::size_t holds_;
    std::size_t valueBound_;
    std::size_t met_ = 0;
    std::size_t bytes_ = 0;
};

std::size_t numericSize(std::uint32_t type) {
    switch (type) {
    case miINT8: case miUINT8: return 1;
    case miINT16: case miUINT16: return 2;
    case miINT32: case miUINT32: case miSINGLE: return 4;
    case miDOUBLE: case miINT64: case miUINT64: return 8;
    default: return 0;
    }
}

class Walk {
public:
    Walk(const unsigned char* data, bool swap, Tally* arrays = nullptr)
        : data_(data), swap_(swap), arrays_(arrays) {}

    struct Element {
        std::uint32_t type;
        std::size_t begin; // first data byte
        std::size_t size;  // data bytes
        std::size_t next;  // where the following element starts
    };

    std::uint32_t u32(std::size_t at) const {
        std::uint32_t v;
        std::memcpy(&v, data_ + at, 4);
        return swap_ ? __builtin_bswap32(v) : v;
    }

    // The element at `at`, which must lie wholly before `end`.
    Element element(std::size_t at, std::size_t end) const {
        if (end < at || end - at < 8) damaged("an element runs past the end of the file");
        const std::uint32_t first = u32(at);
        if (first >> 16) { // the small format: type, byte count and data in 8 bytes
            const std::size_t size = first >> 16;
            if (size > 4) damaged("a small element declares more than 4 bytes");
            return {first & 0xffff, at + 4, size, at + 8};
        }
        const std::size_t size = u32(at + 4);
        if (size > end - at - 8) damaged("an element runs past the end of the file");
        const std::size_t padded = first == miCOMPRESSED ? size : (size + 7) / 8 * 8;
        if (padded > end - at - 8) damaged("an element runs past the end of the file");
        return {first, at + 8, size, at + 8 + padded};
    }

    // The number of elements an array's dimensions element gives, refused
    // when it is no dimensions element or the product overflows.
    std::size_t elementCount(const Element& dims) const {
        if (dims.type != miINT32 || dims.size < 8 || dims.size % 4) damaged("an array has no dimensions");
        std::size_t n = 1;
        for (std::size_t at = dims.begin; at < dims.begin + dims.size; at += 4) {
            const auto d = static_cast<std::int32_t>(u32(at));
            if (d < 0) damaged("an array has a negative dimension");
            if (d != 0 && n > SIZE_MAX / static_cast<std::size_t>(d)) damaged("an array is too large");
            n *= static_cast<std::size_t>(d);
        }
        return n;
    }

    // The contents of one miMATRIX element.
    void matrix(const Element& m, int depth) const {
        if (depth > kMaxDepth) damaged("cells are nested too deeply");
        if (arrays_) arrays_->add();
        if (m.size == 0) return; // an empty array
        const std::size_t end = m.begin + m.size;
        const Element flags = element(m.begin, end);
        if (flags.type != miUINT32 || flags.size != 8) damaged("an array has no flags");
        const std::uint32_t word = u32(flags.begin);
        const unsigned cls = word & 0xff;
        const bool complex = word & 0x800, logical = word & 0x200;
        const Element dims = element(flags.next, end);
        const std::size_t n = elementCount(dims);
        const Element name = element(dims.next, end);
        if (name.type != miINT8) damaged("an array has no name");
        std::size_t at = name.next;
        // Every element needs at least its 8-byte tag, which bounds each count
        // by the bytes left before anything is allocated for it.
        auto fits = [&](std::size_t count) {
            if (count > (end - std::min(at, end)) / 8) damaged("an array declares more elements than the file holds");
        };
        // The data element's unit, once it is checked to hold n of them.
        auto data = [&](bool text) {
            const Element e = element(at, end);
            at = e.next;
            std::size_t unit = numericSize(e.type);
            if (text && (e.type == miUTF8)) unit = 1;
            if (text && (e.type == miUTF16)) unit = 2;
            if (!unit) damaged("an array holds data of an unknown type");
            if (n > e.size / unit) damaged("an array holds fewer data than its dimensions need");
            return unit;
        };
        // What the values take once read, charged before libmatio reads any.
        auto charge = [&](std::size_t stored) {
            if (arrays_) arrays_->addBytes(valueBytes(cls, complex, logical, n, stored));
        };
        switch (cls) {
        case 0: // empty
            if (n) damaged("an array of no class has elements");
            return;
        case 1: // cell
            fits(n);
            if (arrays_) arrays_->expect(n);
            for (std::size_t i = 0; i < n; ++i) {
                const Element e = element(at, end);
                if (e.type != miMATRIX) damaged("a cell holds something other than an array");
                matrix(e, depth + 1);
                at = e.next;
            }
            return;
        case 2: { // struct
            const Element len = element(at, end);
            if (len.type != miINT32 || len.size != 4) damaged("a structure has no field name length");
            const std::size_t width = u32(len.begin);
            const Element names = element(len.next, end);
            if (names.type != miINT8) damaged("a structure has no field names");
            if (width == 0 ? names.size != 0 : names.size % width) damaged("the field names of a structure are cut");
            const std::size_t fields = width ? names.size / width : 0;
            at = names.next;
            if (fields && n > SIZE_MAX / fields) damaged("a structure is too large");
            fits(n * fields);
            if (arrays_) {
                arrays_->add(nameCount(fields, width));
                arrays_->expect(n * fields);
            }
            for (std::size_t i = 0; i < n * fields; ++i) {
                const Element e = element(at, end);
                if (e.type != miMATRIX) damaged("a structure holds something other than an array");
                matrix(e, depth + 1);
                at = e.next;
            }
            return;
        }
        case 4: // char
            if (complex || logical) damaged("a text is flagged complex or logical");
            if (at < end || n) charge(data(true));
            return;
        case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
            // A logical array has one part; reading it as split real and
            // imaginary parts reads memory that is not there.
            if (complex && logical) damaged("an array is flagged both logical and complex");
            if (at < end || n) data(false);
            if (complex) data(false);
            charge(0);
            return;
        default: throw Damage{"holds a value of an unsupported class", false};
        }
    }

    // The name of a miMATRIX element that matrix() passed, as libmatio reads
    // it (to its first zero byte); empty for an array with no contents.
    std::string name(const Element& m) const {
        if (m.size == 0) return {};
        const std::size_t end = m.begin + m.size;
        const Element flags = element(m.begin, end);
        const Element dims = element(flags.next, end);
        const Element name = element(dims.next, end);
        const char* text = reinterpret_cast<const char*>(data_ + name.begin);
        return std::string(text, std::find(text, text + name.size, '\0'));
    }

private:
    const unsigned char* data_;
    bool swap_;
    Tally* arrays_;
};

// A compressed element is inflated only as far as the bytes it declares,
// and only while the file's inflation budget lasts: a few hundred kilobytes
// of a repeated byte inflate to gigabytes. The budget grows with the
// compressed bytes (data that compress more than kMaxInflationRatio-fold
// are no computed result; bytes stored plainly beside them inflate to
// nothing) and never falls below kMinInflationBudget, which every small
// file may use.
constexpr std::size_t kMaxInflationRatio = 64;
constexpr std::size_t kMinInflationBudget = std::size_t{64} << 20;

thread_local std::size_t inflatedBytes = 0;
thread_local std::size_t copiedBytes = 0;

class Inflater {
public:
    Inflater(const unsigned char* data, std::size_t size) {
        if (size > UINT_MAX) damaged("a compressed element is too large");
        if (inflateInit(&z_) != Z_OK) damaged("a compressed element cannot be read");
        z_.next_in = const_cast<unsigned char*>(data);
        z_.avail_in = static_cast<uInt>(size);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() { inflateEnd(&z_); }

    // Inflates until `out` holds `want` bytes or the stream ends.
    void fill(std::vector<unsigned char>& out, std::size_t want) {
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
    bool ended() const { return ended_; }

private:
    z_stream z_{};
    bool ended_ = false;
};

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
}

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
std::vector<unsigned char> inflated(const unsigned char* data, std::size_t size, bool swap, std::size_t& budget,
                                    const Tally& arrays) {
    Inflater z(data, size);
    std::vector<unsigned char> out;
    z.fill(out, 8);
    if (out.size() < 8) damaged("a compressed element is cut or corrupt");
    const Walk tag(out.data(), swap);
    if (tag.u32(0) != miMATRIX) damaged("a compressed element holds no array");
    const std::size_t declared = std::size_t{8} + tag.u32(4);
    if (declared > budget)
        damaged("a compressed element declares " + megabytes(declared) + " of data, more than the " +
                megabytes(budget) + " this file may inflate to");
    // The header: flags, dimensions and the start of the name lie in the
    // first few dozen bytes.
    z.fill(out, std::min<std::size_t>(declared, 4096));
    if (declared > 8) {
        const Walk header(out.data(), swap);
        const Walk::Element flags = header.element(8, out.size());
        if (flags.type != miUINT32 || flags.size != 8) damaged("an array has no flags");
        const Walk::Element dims = header.element(flags.next, out.size());
        const std::size_t n = header.elementCount(dims);
        // Every element of any class takes at least one byte.
        if (n > declared - dims.next) damaged("an array declares more elements than the file holds");
        // A cell's arrays, and a structure's names and fields, are counted
        // before the bytes that hold them are inflated: this array and every
        // one it holds.
        const std::uint32_t word = header.u32(flags.begin);
        const unsigned cls = word & 0xff;
        // The values' cost, before their data are inflated (a text at one
        // byte a character, the least it may be stored in).
        arrays.expectBytes(valueBytes(cls, word & 0x800, word & 0x200, n, 1));
        if (cls == 1) arrays.expect(n + 1);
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
    budget -= out.size();
    return out;
}

// What libmatio reads: a sealed in-memory file, written as the structure
// check passes each element, with every compressed element replaced by the
// array it inflated to. Opened again by the file's name, whatever was
// renamed over it or written into it since the check would reach
// libmatio, which trusts the sizes a file declares; and libmatio inflates
// nothing the check did not see inflated (its own inflation, some 2 us an
// array more, is not paid either). Sealed, the copy can no longer change,
// even through another process's view of /proc.
class CheckedCopy {
public:
    explicit CheckedCopy(const std::filesystem::path& file) : file_(file.string()) {
        fd_ = ::memfd_create("tovra-checked-mat", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd_ < 0) fail();
    }
    CheckedCopy(const CheckedCopy&) = delete;
    CheckedCopy& operator=(const CheckedCopy&) = delete;
    ~CheckedCopy() {
        if (fd_ >= 0) ::close(fd_);
    }

    void append(const unsigned char* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail();
            done += static_cast<std::size_t>(n);
            copiedBytes += static_cast<std::size_t>(n);
        }
    }

    // Seals the copy and opens it for libmatio through the descriptor's own name.
    mat_t* open() const {
        if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) fail();
        for (const char* dir : {"/proc/self/fd/", "/dev/fd/"}) {
            const std::string name = dir + std::to_string(fd_);
            if (::access(name.c_str(), R_OK) != 0) continue;
            if (mat_t* m = Mat_Open(name.c_str(), MAT_ACC_RDONLY)) return m;
            TOVRA_RAISE("The file '" + file_ + "' is not a MAT-file.");
        }
        TOVRA_RAISE("The MAT-file '" + file_ + "' cannot be read: its checked copy cannot be opened (neither "
                    "/proc/self/fd nor /dev/fd is mounted).");
    }

private:
    [[noreturn]] void fail() const {
        TOVRA_RAISE("The MAT-file '" + file_ + "' cannot be read: no copy of it can be held in memory: " +
                    std::strerror(errno) + ".");
    }

    std::string file_;
    int fd_ = -1;
};

// The message refusing a file whose 128-byte header is not a level-5
// MAT-file's; empty for one that is.
std::string headerRefusal(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
    if (bytes.size() < 128) return "The file '" + path.string() + "' is not a MAT-file.";
    const bool swap = bytes[126] == 'M' && bytes[127] == 'I';
    if (!swap && !(bytes[126] == 'I' && bytes[127] == 'M')) return "The file '" + path.string() + "' is not a MAT-file.";
    const unsigned version = swap ? (bytes[124] << 8 | bytes[125]) : (bytes[125] << 8 | bytes[124]);
    if (version == 0x0200)
        return "The file '" + path.string() +
               "' is an HDF5-based (v7.3) MAT-file, which this program does not read; save it as a level-5 (v7) "
               "MAT-file.";
    if (version != 0x0100) return "The file '" + path.string() + "' is not a level-5 MAT-file.";
    return {};
}

// The message refusing the open file `fd` of `size` bytes by what can be
// told without reading it whole: its header, and the tags of its top-level
// elements, which must each be an array (plain or compressed) lying within
// the file; empty where these pass. The whole check follows on the bytes
// read; this only spares reading a file that cannot pass it.
std::string outlineRefusal(const std::filesystem::path& path, int fd, std::uint64_t size) {
    auto readAt = [fd](unsigned char* to, std::size_t n, std::uint64_t at) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd, to + done, n - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    };
    unsigned char head[128];
    const std::size_t got = readAt(head, sizeof head, 0);
    if (std::string refused = headerRefusal(path, std::span<const unsigned char>(head, got)); !refused.empty())
        return refused;
    const bool swap = head[126] == 'M' && head[127] == 'I';
    try {
        for (std::uint64_t at = 128; at < size;) {
            unsigned char tag[8];
            if (readAt(tag, sizeof tag, at) < sizeof tag) damaged("an element runs past the end of the file");
            const Walk::Element e = Walk(tag, swap).element(0, static_cast<std::size_t>(size - at));
            if (e.type != miMATRIX && e.type != miCOMPRESSED) damaged("the file holds an element that is no array");
            at += e.next;
        }
    } catch (const Damage& d) {
        return "The MAT-file '" + path.string() + (d.damage ? "' is damaged: " : "' ") + d.why + ".";
    }
    return {};
}

// Refuses a file that libmatio must not be handed: anything but a level-5
// MAT-file whose elements are all whole. Gives the names of its variables,
// in file order.
std::vector<std::string> checkLevel5(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                                     CheckedCopy& copy) {
    if (const std::string refused = headerRefusal(path, bytes); !refused.empty()) TOVRA_RAISE(refused);
    const bool swap = bytes[126] == 'M' && bytes[127] == 'I';
    std::vector<std::string> names;
    try {
        // The bounds come from what the file holds once inflated, so the
        // top-level elements are passed over first, each compressed one
        // inflated as far as the size its array declares (an element that
        // inflates to anything else is refused when it is inflated).
        std::size_t packed = 0, inflatedSize = 0;
        for (std::size_t at = 128; at < bytes.size();) {
            const Walk::Element e = Walk(bytes.data(), swap).element(at, bytes.size());
            if (e.type == miCOMPRESSED) {
                packed += e.size;
                inflatedSize += declaredSize(bytes.data() + e.begin, e.size, swap);
            }
            at = e.next;
        }
        Tally arrays(bytes.size() - packed, inflatedSize);
        // Only compressed bytes raise the inflation budget: numbers stored
        // plainly beside a compressed element inflate to nothing.
        std::size_t budget = std::max(kMinInflationBudget, kMaxInflationRatio * packed);
        copy.append(bytes.data(), 128);
        const Walk walk(bytes.data(), swap, &arrays);
        for (std::size_t at = 128; at < bytes.size();) {
            const Walk::Element e = walk.element(at, bytes.size());
            if (e.type == miMATRIX) {
                walk.matrix(e, 0);
                names.push_back(walk.name(e));
                copy.append(bytes.data() + at, e.next - at);
            } else if (e.type == miCOMPRESSED) {
                std::vector<unsigned char> inner = inflated(bytes.data() + e.begin, e.size, swap, budget, arrays);
                const Walk innerWalk(inner.data(), swap, &arrays);
                const Walk::Element m = innerWalk.element(0, inner.size());
                innerWalk.matrix(m, 0);
                names.push_back(innerWalk.name(m));
                // Written whole with its padding, where the walk found the next element.
                inner.resize(m.next, 0);
                copy.append(inner.data(), inner.size());
            } else {
                damaged("the file holds an element that is no array");
            }
            at = e.next;
        }
    } catch (const Damage& d) {
        TOVRA_RAISE("The MAT-file '" + path.string() + (d.damage ? "' is damaged: " : "' ") + d.why + ".");
    }
    return names;
}

// --- Value -> matvar --------------------------------------------------------

VarPtr toVar(const Value& v, const char* name) {
    std::vector<std::size_t> dims(v.dims().begin(), v.dims().end());
    const int rank = static_cast<int>(dims.size());
    matvar_t* var = nullptr;
    switch (v.kind()) {
    case Kind::Double: {
        // matio copies the data, so pointing into the value's storage is safe.
        auto& re = const_cast<std::vector<double>&>(v.real());
        if (!v.isReal()) {
            auto& im = const_cast<std::vector<double>&>(v.imag());
            mat_complex_split_t z{re.data(), im.data()};
            var = Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, rank, dims.data(), &z, MAT_F_COMPLEX);
        } else {
            var = Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, rank, dims.data(),
                                re.empty() ? nullptr : re.data(), 0);
        }
        break;
    }
    case Kind::Char: {
        std::vector<std::uint16_t> units(v.u16().begin(), v.u16().end());
        var = Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT16, rank, dims.data(),
                            units.empty() ? nullptr : units.data(), 0);
        break;
    }
    case Kind::Logical: {
        std::vector<std::uint8_t> bits = v.bits();
        var = Mat_VarCreate(name, MAT_C_UINT8, MAT_T_UINT8, rank, dims.data(),
                            bits.empty() ? nullptr : bits.data(), MAT_F_LOGICAL);
        break;
    }
    case Kind::Cell: {
        var = Mat_VarCreate(name, MAT_C_CELL, MAT_T_CELL, rank, dims.data(), nullptr, 0);
        if (!var) break;
        VarPtr owner(var);
        for (std::size_t i = 0; i < v.numel(); ++i) {
            VarPtr element = toVar(v.cells()[i], nullptr);
            Mat_VarSetCell(var, static_cast<int>(i), element.release());
        }
        return owner;
    }
    case Kind::Struct: {
        std::vector<const char*> fields;
        for (const auto& f : v.fieldNames()) fields.push_back(f.c_str());
        fields.push_back(nullptr);
        var = Mat_VarCreateStruct2(name, rank, dims.data(), fields.data());
        if (!var) break;
        VarPtr owner(var);
        for (std::size_t e = 0; e < v.numel(); ++e)
            for (std::size_t f = 0; f < v.fieldNames().size(); ++f) {
                VarPtr element = toVar(v.field(v.fieldNames()[f], e + 1), nullptr);
                Mat_VarSetStructFieldByIndex(var, f, e, element.release());
            }
        return owner;
    }
    }
    if (!var) TOVRA_RAISE("The value of '" + std::string(name ? name : "") + "' cannot be written to a MAT-file.");
    return VarPtr(var);
}

// --- matvar -> Value --------------------------------------------------------

// `what` completes "The MAT-file '<file>' ".
[[noreturn]] void refuse(const std::string& file, const std::string& what) {
    TOVRA_RAISE("The MAT-file '" + file + "' " + what);
}

// Calls `f` with the data as a pointer to their element type.
template <class F>
void withElements(const std::string& file, matio_types type, const void* data, F f) {
    switch (type) {
    case MAT_T_DOUBLE: f(static_cast<const double*>(data)); break;
    case MAT_T_SINGLE: f(static_cast<const float*>(data)); break;
    case MAT_T_INT8: f(static_cast<const std::int8_t*>(data)); break;
    case MAT_T_UINT8: f(static_cast<const std::uint8_t*>(data)); break;
    case MAT_T_INT16: f(static_cast<const std::int16_t*>(data)); break;
    case MAT_T_UINT16: f(static_cast<const std::uint16_t*>(data)); break;
    case MAT_T_INT32: f(static_cast<const std::int32_t*>(data)); break;
    case MAT_T_UINT32: f(static_cast<const std::uint32_t*>(data)); break;
    case MAT_T_INT64: f(static_cast<const std::int64_t*>(data)); break;
    case MAT_T_UINT64: f(static_cast<const std::uint64_t*>(data)); break;
    default: refuse(file, "holds an array of an unsupported data type.");
    }
}

void numericData(const std::string& file, matio_types type, const void* data, std::size_t n, std::vector<double>& out) {
    if (n == 0) { out.clear(); return; }
    if (!data) refuse(file, "is damaged: an array has no data.");
    withElements(file, type, data, [&out, n](auto p) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(p[i]);
    });
}

// A logical array's bits straight from its data, not through doubles,
// which would take eight bytes an element more.
std::vector<std::uint8_t> logicalData(const std::string& file, matio_types type, const void* data, std::size_t n) {
    std::vector<std::uint8_t> bits(n);
    if (n == 0) return bits;
    if (!data) refuse(file, "is damaged: an array has no data.");
    withElements(file, type, data, [&bits, n](auto p) {
        for (std::size_t i = 0; i < n; ++i) bits[i] = p[i] != 0;
    });
    return bits;
}

Value fromVar(matvar_t* var, const std::string& file, int depth = 0) {
    if (!var) refuse(file, "is damaged: a value could not be read.");
    if (depth > 64) refuse(file, "nests cells too deeply.");
    if (var->rank < 2 || !var->dims) refuse(file, "is damaged: an array has no dimensions.");
    Dims dims(var->dims, var->dims + var->rank);
    std::size_t n = 1;
    for (std::size_t d : dims) {
        if (d && n > SIZE_MAX / d) refuse(file, "is damaged: an array is too large.");
        n *= d;
    }
    // What libmatio read must hold every element the dimensions name.
    auto holds = [&var, &file, n](std::size_t unit) {
        if (n && (!unit || var->nbytes / unit < n))
            refuse(file, "is damaged: an array holds fewer data than its dimensions need.");
    };
    switch (var->class_type) {
    case MAT_C_EMPTY: return Value::zeros(dims);
    case MAT_C_CELL: {
        Value c = Value::cellArray(dims);
        for (std::size_t i = 0; i < n; ++i)
            c.setCell(i + 1, fromVar(Mat_VarGetCell(var, static_cast<int>(i)), file, depth + 1));
        return c;
    }
    case MAT_C_STRUCT: {
        const unsigned nf = Mat_VarGetNumberOfFields(var);
        char* const* names = Mat_VarGetStructFieldnames(var);
        std::vector<std::string> fields;
        for (unsigned f = 0; f < nf; ++f) fields.emplace_back(names && names[f] ? names[f] : "");
        std::vector<Value> values;
        values.reserve(n * nf);
        for (std::size_t e = 0; e < n; ++e)
            for (unsigned f = 0; f < nf; ++f) {
                matvar_t* fv = Mat_VarGetStructFieldByIndex(var, f, e);
                values.push_back(fv ? fromVar(fv, file, depth + 1) : Value());
            }
        return Value::structArray(dims, std::move(fields), std::move(values));
    }
    case MAT_C_CHAR: {
        std::u16string units;
        if (n) {
            if (!var->data) refuse(file, "is damaged: a text has no data.");
            switch (var->data_type) {
            case MAT_T_UINT16:
            case MAT_T_UTF16:
            case MAT_T_INT16: {
                holds(2);
                auto p = static_cast<const std::uint16_t*>(var->data);
                units.assign(p, p + n);
                break;
            }
            case MAT_T_UINT8:
            case MAT_T_INT8: {
                holds(1);
                auto p = static_cast<const std::uint8_t*>(var->data);
                for (std::size_t i = 0; i < n; ++i) units.push_back(static_cast<char16_t>(p[i]));
                break;
            }
            case MAT_T_UTF8: {
                // Stored UTF-8 may use fewer units than characters; decode what is there.
                const std::size_t bytes = var->nbytes;
                units = utf8ToUtf16(std::string_view(static_cast<const char*>(var->data), bytes));
                units.resize(n, u' ');
                break;
            }
            default: refuse(file, "holds a text of an unsupported data type.");
            }
        }
        // Build through a row and reshape, so char matrices (and 1 x 0 texts)
        // keep their shape.
        return Value(units).reshaped(dims);
    }
    case MAT_C_DOUBLE: case MAT_C_SINGLE:
    case MAT_C_INT8: case MAT_C_UINT8: case MAT_C_INT16: case MAT_C_UINT16:
    case MAT_C_INT32: case MAT_C_UINT32: case MAT_C_INT64: case MAT_C_UINT64: {
        if (var->isLogical && var->isComplex)
            refuse(file, "is damaged: an array is flagged both logical and complex.");
        holds(Mat_SizeOf(var->data_type));
        if (var->isLogical) return Value::logicalArray(dims, logicalData(file, var->data_type, var->data, n));
        std::vector<double> re, im;
        if (var->isComplex) {
            auto* z = static_cast<mat_complex_split_t*>(var->data);
            if (n && !z) refuse(file, "is damaged: a complex array has no data.");
            if (n) {
                numericData(file, var->data_type, z->Re, n, re);
                numericData(file, var->data_type, z->Im, n, im);
            }
        } else {
            numericData(file, var->data_type, var->data, n, re);
        }
        return Value::fromColumnMajor(dims, std::move(re), std::move(im));
    }
    default: refuse(file, "holds a value of an unsupported class.");
    }
}

// The file's variables, once its structure is checked, and the file open
// for libmatio.
struct Checked {
    std::vector<std::string> names;
    FilePtr mat;
};

std::function<void(const std::filesystem::path&)>& afterCheck() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}

Checked openForRead(const std::filesystem::path& path) {
    // Anything but a regular file is refused here, with the system's reason
    // for a file that cannot be read.
    std::string why, refused;
    // Judged by its header and its top-level element tags first, read where
    // they lie: a large file of another kind, or one damaged early, is
    // refused before the rest of it is read.
    std::optional<std::string> file = readRegularFile(path, why, kMatFileBound, [&](int fd, std::uint64_t size) {
        refused = outlineRefusal(path, fd, size);
        return refused.empty() ? std::string() : std::string("it is no whole level-5 MAT-file");
    });
    if (!refused.empty()) TOVRA_RAISE(refused);
    if (!file) TOVRA_RAISE("The file '" + path.string() + "' cannot be read: " + why + ".");
    // Viewed as bytes where they lie: a large project is not copied for the check.
    CheckedCopy copy(path);
    std::vector<std::string> names = checkLevel5(
        path, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(file->data()), file->size()),
        copy);
    file.reset();
    if (afterCheck()) afterCheck()(path);
    return {std::move(names), FilePtr(copy.open())};
}

void quietLog(int, char*) {}

void silenceMatio() {
    static std::atomic<bool> done{false};
    if (!done.exchange(true)) Mat_LogInitFunc("tovra", quietLog);
}

bool isVariableName(const std::string& name) {
    if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Each variable is handed to libmatio once, in file order: a look-up by
// name passes over every variable before it, and reading a variable's
// information first reads it twice.
NamedValues readAll(const std::filesystem::path& path) {
    const Checked file = openForRead(path);
    NamedValues out;
    out.reserve(file.names.size());
    for (const std::string& name : file.names) {
        VarPtr var(Mat_VarReadNext(file.mat.get()));
        if (!var) TOVRA_RAISE("The MAT-file '" + path.string() + "' is damaged: '" + name + "' cannot be read.");
        out.emplace_back(name, fromVar(var.get(), path.string()));
    }
    return out;
}

Value readOne(const std::filesystem::path& path, const std::string& name) {
    const Checked file = openForRead(path);
    if (std::find(file.names.begin(), file.names.end(), name) == file.names.end())
        TOVRA_RAISE("The MAT-file '" + path.string() + "' has no variable '" + name + "'.");
    VarPtr var(Mat_VarRead(file.mat.get(), name.c_str()));
    if (!var) TOVRA_RAISE("The MAT-file '" + path.string() + "' is damaged: '" + name + "' cannot be read.");
    return fromVar(var.get(), path.string());
}

// Equal as stored: like Value's ==, but a NaN equals a NaN in the same place,
// since a saved NaN must read back as one.
bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

bool sameStored(const Value& a, const Value& b) {
    if (a.kind() != b.kind() || a.dims() != b.dims()) return false;
    switch (a.kind()) {
    case Kind::Double: {
        if (!sameNumbers(a.real(), b.real())) return false;
        const auto& ai = a.imag();
        const auto& bi = b.imag();
        auto zero = [](const std::vector<double>& v) {
            return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
        };
        if (ai.empty() || bi.empty()) return zero(ai) && zero(bi);
        return sameNumbers(ai, bi);
    }
    case Kind::Cell:
        for (std::size_t i = 0; i < a.numel(); ++i)
            if (!sameStored(a.cells()[i], b.cells()[i])) return false;
        return true;
    case Kind::Struct:
        if (a.fieldNames() != b.fieldNames()) return false;
        for (std::size_t e = 1; e <= a.numel(); ++e)
            for (const auto& f : a.fieldNames())
                if (!sameStored(a.field(f, e), b.field(f, e))) return false;
        return true;
    default: return a == b;
    }
}

// libmatio drops the errors of its writes (a full disk or a size limit
// gives a short file and a success). More bytes written at the short file's
// end meet what stopped it and give the system's reason; empty when they
// are written, and the file is removed after all.
std::string writeFailure(const std::filesystem::path& fresh) {
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const std::vector<char> block(std::size_t{1} << 16, 0);
    std::string why;
    for (int i = 0; i < 16 && why.empty(); ++i) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno != EINTR) why = std::strerror(errno);
    }
    if (why.empty() && ::fsync(fd) != 0) why = std::strerror(errno);
    ::close(fd);
    return why;
}

} // namespace

void saveMat(const std::filesystem::path& path, const NamedValues& variables) {
    silenceMatio();
    // Refused before anything is written, so the previous file stays.
    for (const auto& [name, value] : variables)
        if (!isVariableName(name)) TOVRA_RAISE("'" + name + "' is not a valid variable name.");
    // libmatio reports a failure without its reason; the system's, left in
    // errno by the call that failed, is named where there is one.
    auto reason = [] { return errno ? std::string(": ") + std::strerror(errno) : std::string(); };
    auto write = [&path, &variables, &reason](const std::filesystem::path& fresh) {
        errno = 0;
        FilePtr mat(Mat_CreateVer(fresh.c_str(), nullptr, MAT_FT_MAT5));
        if (!mat) TOVRA_RAISE("The file '" + path.string() + "' cannot be written" + reason() + ".");
        for (const auto& [name, value] : variables) {
            VarPtr var = toVar(value, name.c_str());
            errno = 0;
            if (Mat_VarWrite(mat.get(), var.get(), MAT_COMPRESSION_NONE) != 0)
                TOVRA_RAISE("The file '" + path.string() + "' could not be written completely" + reason() + ".");
        }
        errno = 0;
        if (Mat_Close(mat.release()) != 0)
            TOVRA_RAISE("The file '" + path.string() + "' could not be written completely" + reason() + ".");
    };
    // libmatio does not check its writes, so a full disk gives a short file
    // and a success: the file is read back as the loader reads it.
    auto prove = [&path, &variables](const std::filesystem::path& fresh) {
        // A project larger than a MAT-file may be is not left where it
        // could not be opened again.
        std::error_code ec;
        if (const std::uintmax_t size = std::filesystem::file_size(fresh, ec); !ec && size > kMatFileBound.bytes)
            TOVRA_RAISE("The file '" + path.string() + "' is not written: it would hold " + sizeText(size) +
                        ", more than the " + sizeText(kMatFileBound.bytes) + " " + kMatFileBound.kind +
                        " may hold, and could not be opened again.");
        NamedValues back;
        try {
            back = loadMat(fresh);
        } catch (const std::exception&) {
            // Only a structure of no elements naming many short fields (none
            // of the program's records) can pass the bound: every array
            // written takes at least 48 bytes, twice what the bound asks, and
            // a field's name and value together as much.
            if (const std::size_t bound = refusedAtBound)
                TOVRA_RAISE("The file '" + path.string() + "' is not written: it would hold more arrays and field names "
                            "than the " + std::to_string(bound) + " a file of its size may hold, and could not be "
                            "opened again.");
            const std::string why = writeFailure(fresh);
            TOVRA_RAISE("The file '" + path.string() + "' could not be written completely" +
                        (why.empty() ? std::string(" (the disk may be full)") : ": " + why) + ".");
        }
        bool same = back.size() == variables.size();
        for (std::size_t i = 0; same && i < back.size(); ++i)
            same = back[i].first == variables[i].first && sameStored(back[i].second, variables[i].second);
        if (!same) TOVRA_RAISE("The file '" + path.string() + "' does not hold what was written.");
    };
    replaceFile(path, write, prove);
}

NamedValues loadMat(const std::filesystem::path& path) {
    silenceMatio();
    inflatedBytes = 0;
    copiedBytes = 0;
    refusedAtBound = 0;
    try {
        return readAll(path);
    } catch (const std::bad_alloc&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    } catch (const std::length_error&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    }
}

Value loadMatVariable(const std::filesystem::path& path, const std::string& name) {
    silenceMatio();
    inflatedBytes = 0;
    copiedBytes = 0;
    refusedAtBound = 0;
    try {
        return readOne(path, name);
    } catch (const std::bad_alloc&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    } catch (const std::length_error&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    }
}

std::size_t inflatedByLastLoad() { return inflatedBytes; }

std::size_t copiedByLastLoad() { return copiedBytes; }

void mat_hooks::setAfterCheck(std::function<void(const std::filesystem::path& file)> hook) {
    afterCheck() = std::move(hook);
}

} // namespace platform
