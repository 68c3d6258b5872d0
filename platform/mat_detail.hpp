// What the loader's steps share: a MAT-file is judged by its outline
// (mat_outline.cpp), walked with its bounds (mat_walk.cpp), its compressed
// elements inflated (mat_inflate.cpp) and what was checked written into the
// copy libmatio reads (mat_copy.cpp); matfile.cpp converts what libmatio
// read. Private to those files.
#pragma once

#include "platform/value.hpp"

#include <matio.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
struct OwnFolder;
}

namespace platform::mat_detail {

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

[[noreturn]] inline void damaged(std::string why) { throw Damage{std::move(why)}; }

// Each array libmatio reads becomes a variable of its own (some 200 bytes
// before any data, and as much again once converted), and each field name
// of a structure an allocation of its own and a text, so a small compressed
// file of empty arrays or of a structure naming millions of fields would
// cost gigabytes however few bytes it inflates to. Arrays and field names
// are counted together (a name one for every 64 bytes of width begun, and
// a named array as many as its name would, one at least) and
// bounded before libmatio reads any of them: by one for every 24 bytes the
// file holds outside compressed elements or, where that is more, by
// 100 000 and one more for every 128 bytes its compressed elements inflate
// to. Every array a save writes takes at least 48 bytes, so the count
// refuses no file the program writes; a project compressed by another
// writer holds some 70 to 260 bytes an array beyond the 100 000. What the
// arrays cost once read is the Tally's bytes (platform/README.md measures
// both).
constexpr std::size_t kMinArrays = 100000;
constexpr std::size_t kPlainBytesPerArray = 24;
constexpr std::size_t kInflatedBytesPerArray = 128;
constexpr std::size_t kNameBytesPerArray = 64;

// The count a file of `plain` bytes outside compressed elements and
// `inflated` bytes inflated from them may hold.
std::size_t arrayBound(std::size_t plain, std::size_t inflated);

// What a structure's field names count: a name of `width` bytes counts one
// for every kNameBytesPerArray begun. A named array counts nameCount(1,
// its name's bytes): one, or more for a name of 65 bytes or more (no
// writer names a cell's arrays, and a variable's name has 63 characters
// at most).
std::size_t nameCount(std::size_t fields, std::size_t width);

// What a file costs once read is bounded, not only its bytes: its peak,
// the checked copy libmatio reads counted, may take four times what the
// file holds once inflated, and 100 MB more. libmatio reads one top-level
// variable whole (a variable of its own for every array inside, and their
// data), which the program converts into values, freeing libmatio's arrays
// as it goes and all of them before the next variable is read; the copy is
// held until the last variable is read and given back before it is
// converted. So the tally follows the peaks of each step: the copy with the
// values of the variables before and libmatio's whole variable (reading),
// and the conversion, without the copy for the last variable. A
// conversion holds libmatio's whole variable at its start and gives back
// what each array took as it is converted, but the allocator serves the
// values made after it only from what libmatio gave back for arrays that
// became the shared empty value (runs of headers, the sizes the values'
// headers take) and from the pieces of the least allocation any array
// gave back, which serve requests of that size (measured,
// platform/README.md): what the values' headers take beyond the first,
// and their data beyond the second, are charged on top of libmatio's
// whole variable. A compressed file of millions of zero bytes, or of a
// cell of millions of small arrays, is refused before its data are
// inflated.
constexpr std::size_t kValueBytesPerByte = 4;
constexpr std::size_t kMinValueBytes = std::size_t{100} << 20;

// What a load holds besides the file, its copy and its arrays: libmatio's
// and the loader's buffers, and the steps a heap grows by (128 KB at the
// top, a page at a time), measured at 0.06 to 0.19 MB for a file of one
// number (the rise of a fresh process's VmHWM) and charged at 256 KB.
constexpr std::size_t kLoaderBytes = std::size_t{256} << 10;

// What reading an array costs: libmatio's part (its variable and its copy
// of the data) and the program's (the value it becomes).
struct Cost {
    std::size_t variable = 0;
    std::size_t value = 0;
};

// What an array costs once read beyond its data, measured
// (glibc's bytes in use, mallinfo2, for cells of 100 000 arrays of each
// kind, platform/README.md):
// libmatio's variable (its matvar_t and internal part, and its place in
// its parent's list), 184 bytes, its dimensions and its data each an
// allocation of their own (heapBytes; a complex number's parts two, and
// their pair 32 bytes more), and its name (libmatio's copy of
// it; a structure's field also its copy of the field's name,
// nameCopyBytes); the program's value (its shared payload and its place
// in its parent's list), 224 bytes, its dimensions and each part of its
// data an allocation of their own. An empty 0 x 0 number shares the one
// empty payload and costs the program its place alone. libmatio's list of
// a cell's or structure's arrays is charged to the arrays in it, its
// allocation's rounding (32 bytes at most) to the container; the
// program's list of their values, made whole before any of them is
// converted, to the container (valueList), so that what libmatio gives
// back for the arrays in it cannot serve it.
constexpr std::size_t kVariableBytes = 184;
constexpr std::size_t kValueArrayBytes = 224;
constexpr std::size_t kValueSlotBytes = 16;
constexpr std::size_t kDimensionBytes = 8;
constexpr std::size_t kLeastAllocation = 32;
// What an allocation of `bytes` takes from glibc's heap: its header,
// rounded to 16 bytes, 32 at least.
std::size_t heapBytes(std::size_t bytes);
// The program's list of `count` values in a cell or structure.
std::size_t valueList(std::size_t count);
// libmatio's part and the program's of an array of `rank` dimensions and
// a stored name of `nameBytes` bytes, its data's allocations aside.
Cost arrayBytes(std::size_t rank, std::size_t nameBytes, bool sharedEmpty);
// The allocations of data of `data` bytes, a complex array's in two parts.
Cost heldData(Cost data, bool complex, bool sharedEmpty);
// An array with no content (libmatio's variable, its dimensions and its
// data, each the least allocation), the least an array costs.
inline constexpr std::size_t kLeastArrayBytes = kVariableBytes + 2 * kLeastAllocation;

// A structure's field name in the program: a std::string in the vector
// of its names, 32 bytes, holding up to 15 characters itself and a longer
// name on the heap (its characters and terminator, nameCopyBytes).
constexpr std::size_t kStringBytes = 32;
constexpr std::size_t kShortString = 15;

// What a top-level variable costs the program besides its value: its name
// and its place among the named values.
constexpr std::size_t kNamedValueBytes = 64;

// The most bytes an array of `n` elements (two parts where complex) may
// take after its name: each part a tag and n elements of 8 bytes at most,
// padded to 8. Real writers write exact sizes; an array larger than this
// is no array of its class (slack in each of a cell's arrays would price
// them below what they cost).
std::size_t mostData(std::size_t n, bool complex);

// "58 MB": a size for a message, in megabytes begun.
std::string megabytes(std::size_t bytes);

// What the data of an array of `n` elements of class `cls` (the flags'
// low byte) cost once read: libmatio converts numeric data to the class's
// type and keeps a text as stored (`stored` bytes a character); the
// program widens every number to a double, a logical to a byte and a
// character to a 16-bit unit (held three times while the text is built and
// shaped). Zero for cells, structures and classes the walk refuses.
Cost dataBytes(unsigned cls, bool complex, bool logical, std::size_t n, std::size_t stored);

// The bound of the last refusal for the count on this thread, 0 when the
// last load was not refused for it: a save tells its own message.
extern thread_local std::size_t refusedAtBound;
extern thread_local std::size_t refusedAtBytes;
// The highest peak the tally of the last load on this thread reached.
extern thread_local std::size_t chargedBytes;

// What libmatio's copy of a name of `length` characters takes (its
// terminator and the allocator's header, in 16-byte units, 32 at least).
std::size_t nameCopyBytes(std::size_t length);

// The arrays, field names and bytes met so far, against the file's bounds.
class Tally {
public:
    Tally(std::size_t plain, std::size_t inflated);

    // Refuses a file once `more` arrays or names beyond those already met
    // would pass the bound, before any of them is read.
    void expect(std::size_t more) const;
    void add(std::size_t more = 1);

    // The same for what the file costs once read, with `more` of the
    // variable walked now still to come (at most one array's data and
    // value, and libmatio's part of any number of arrays).
    void expectBytes(Cost more) const;
    // Both for `arrays` arrays of the least cost each, none read yet.
    void expectArrays(std::size_t arrays) const;

    // An array that holds no arrays, read (its head and its data) and
    // converted; `sharedEmpty` where its value is the one empty value, so
    // what libmatio gave back for it serves values made after it.
    // `small` its pieces of the least allocation: libmatio's, given back
    // once it is converted, and its value's data's, served first from
    // those given back before.
    void leaf(Cost head, Cost data, bool sharedEmpty, Cost small = {});
    // A cell or structure: libmatio's part read, and its value made before
    // the arrays it holds are converted.
    void container(Cost head);

    // What libmatio holds for a moment while it reads and gives back
    // before it reads on (a structure's names, read whole before each is
    // made): charged while it is held, the copy with it.
    void passing(std::size_t bytes);

    // A top-level variable begins: the one before is read and converted,
    // with the copy still held.
    void nextVariable();

private:
    // The peak with libmatio's part of the variable walked now at
    // `libmatio` and the most its conversion adds above that `above`.
    std::size_t peak(std::size_t libmatio, std::size_t above) const;
    void check(std::size_t libmatio, std::size_t above) const;
    // What the conversion adds above libmatio's whole variable once the
    // values made so far hold `headers` and `data` bytes more.
    std::size_t above(std::size_t headers, std::size_t data, std::size_t small) const;
    // Refuses the file where a peak of `now` would pass the bound.
    void refuseAbove(std::size_t now) const;

    std::size_t bound_;
    std::size_t holds_;
    std::size_t valueBound_;
    std::size_t met_ = 0;
    // The variable walked now: libmatio's part, what it gave back for
    // arrays that became the shared empty value, the values' headers and
    // data made, and the most its conversion adds above libmatio's part.
    std::size_t libmatio_ = 0, reusable_ = 0, headers_ = 0, data_ = 0, most_ = 0;
    // The pieces of the least allocation libmatio gave back for arrays
    // converted (not the shared empty value's, counted in reusable_), and
    // those the values' data took.
    std::size_t smallGiven_ = 0, smallData_ = 0;
    // The values of the variables before it, and from the start what any
    // load holds besides its arrays (kLoaderBytes).
    std::size_t valuesBefore_ = kLoaderBytes;
    std::size_t withCopyBefore_ = 0; // the highest peak of their conversions, the copy held
};

// The bytes of one element of a numeric data type; 0 for any other type.
std::size_t numericSize(std::uint32_t type);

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

    // The contents of one miMATRIX element; `nameCopy` is what libmatio's
    // copy of its structure field's name takes, for a field's array.
    void matrix(const Element& m, int depth, std::size_t nameCopy = 0) const;

    // The head of an array element of `size` data bytes, of which the first
    // `have` are held: refuses what the walk of the whole element would
    // refuse in them (no flags, no dimensions, a cell holding something
    // other than an array), and a numeric, char or logical array larger than
    // its tags and data can be; what lies past `have` is left to the walk.
    void head(std::size_t have, std::size_t size, int depth) const;

    // The name of a miMATRIX element that matrix() passed, as libmatio reads
    // it (to its first zero byte); empty for an array with no contents.
    std::string name(const Element& m) const;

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

// What a file's compressed elements may inflate to all together, and what
// those inflated so far took of it: a refusal names the file's budget, not
// what is left of it.
struct InflationBudget {
    std::size_t whole = 0;
    std::size_t used = 0;
};

// Bytes inflated and bytes written into the checked copy by the last load
// on this thread.
extern thread_local std::size_t inflatedBytes;
extern thread_local std::size_t copiedBytes;

class Inflater {
public:
    Inflater(const unsigned char* data, std::size_t size);
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater();

    // Inflates until `out` holds `want` bytes or the stream ends.
    void fill(std::vector<unsigned char>& out, std::size_t want);
    bool ended() const { return ended_; }

private:
    z_stream z_{};
    bool ended_ = false;
};

// The bytes a compressed element declares it inflates to (its array's tag
// and contents); 0 for one whose first 8 bytes do not inflate.
std::size_t declaredSize(const unsigned char* data, std::size_t size, bool swap);

// The one array a compressed element holds, inflated. Its tag and array
// header are read first and held to the limits of an uncompressed element
// (the dimensions must fit the bytes declared) and to what is left of
// `budget`; then no more than the declared bytes are inflated.
std::vector<unsigned char> inflated(const unsigned char* data, std::size_t size, bool swap,
                                    InflationBudget& budget, const Tally& arrays);

// What libmatio reads: a sealed in-memory file, written as the structure
// check passes each element, with every compressed element replaced by the
// array it inflated to. Opened again by the file's name, whatever was
// renamed over it or written into it since the check would reach
// libmatio, which trusts the sizes a file declares; and libmatio inflates
// nothing the check did not see inflated (its own inflation, some 2 us an
// array more, is not paid either). Sealed, the copy can no longer change,
// even through another process's view of /proc; a seal the system refuses
// (busy) leaves it read as it is, a file of the process's own. Where no
// in-memory file may be made, a file in a folder of the process's own
// (platform/own_folder.hpp) that has no name: unnamed from the start, or
// removed at once.
class CheckedCopy {
public:
    explicit CheckedCopy(const std::filesystem::path& file);
    CheckedCopy(const CheckedCopy&) = delete;
    CheckedCopy& operator=(const CheckedCopy&) = delete;
    ~CheckedCopy();

    // Refuses a copy of `bytes` that would pass the file-size limit, before
    // any of it is written, and takes its room in a folder that has it.
    void expect(std::size_t bytes);
    void append(const unsigned char* data, std::size_t size);

    // Seals the copy where it can and opens it for libmatio through the
    // descriptor's own name.
    mat_t* open() const;

private:
    // Raises "cannot be read: <why>", and keeps `why` for a save's proof.
    [[noreturn]] void refuse(const std::string& why) const;
    [[noreturn]] void tooLarge(std::size_t bytes, std::uint64_t limit) const;
    void seal() const;
    // The copy made in the next folder that takes it; refuses with the
    // reasons of all passed over where none does.
    void makeInFolder();
    int fileIn(const OwnFolder& folder, std::string& why) const;

    std::string file_;
    int fd_ = -1;
    bool sealable_ = true;
    std::size_t needs_ = 0;
    std::vector<std::filesystem::path> bases_; // where a copy on a file system may go
    std::size_t next_ = 0;                     // the base to try next
    std::string where_;                        // the base folder of the copy on a file system
    std::string passedOver_;                   // why the folders before it were passed over
};

// Whether the copy is made with memfd_create, and where not, whether
// unnamed (O_TMPFILE): the test hooks' settings.
extern bool copyInMemory;
extern bool copyUnnamed;

// Why the last load on this thread could not make or open its checked
// copy, empty where it could: a save's proof tells that cause, not a disk
// that may be full.
extern thread_local std::string copyRefusal;

// The message refusing a file whose 128-byte header is not a level-5
// MAT-file's; empty for one that is.
std::string headerRefusal(const std::filesystem::path& path, std::span<const unsigned char> bytes);

// What a caller asks of a file: one variable by name, and where it takes
// values of one kind only, that kind (Open Project reads a cell).
struct Asked {
    std::string name;
    std::optional<Kind> kind;
};

// "The MAT-file '<path>' has no variable '<name>'."
std::string noVariable(const std::filesystem::path& path, const std::string& name);
// "The MAT-file '<path>' holds '<name>' as a numeric array, not as a cell
// array."
std::string otherKind(const std::filesystem::path& path, const std::string& name, Kind found, Kind asked);

// The outline's verdict on a file: the message refusing it, empty where it
// passes; `otherKind` the kind the variable asked for holds where that is
// the refusal.
struct OutlineRefusal {
    std::string message;
    std::optional<Kind> otherKind;
};

// The verdict on the open file `fd` of `size` bytes by what can be told
// without reading it whole (mat_outline.cpp), for a caller that asks for
// the variable `asked` (null: every variable).
OutlineRefusal outlineRefusal(const std::filesystem::path& path, int fd, std::uint64_t size,
                              const Asked* asked = nullptr);

// Refuses a file that libmatio must not be handed: anything but a level-5
// MAT-file whose elements are all whole. Gives the names of its variables,
// in file order.
std::vector<std::string> checkLevel5(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                                     CheckedCopy& copy);

} // namespace platform::mat_detail
