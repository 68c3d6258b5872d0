// A MAT-file's outline: its header and the tags of its top-level elements,
// judged on the opened file before the rest is read.
#include "platform/mat_detail.hpp"
#include "platform/read_file.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::mat_detail {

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

namespace {

// The outline reads the file in blocks of this size, and the head of each
// top-level element (its first kHead data bytes, or as many inflated) before
// its body.
constexpr std::size_t kBlock = std::size_t{64} << 10;
constexpr std::size_t kHead = 4096;

// What `platform::readAt` read, a failed read counting as the file's end:
// the walk then refuses the file where its bytes stop.
std::size_t readHeld(int fd, unsigned char* to, std::size_t n, std::uint64_t at) {
    const ssize_t got = readAt(fd, to, n, at);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

// The open file seen through one block of it: an 8-byte read for each
// top-level tag once cost a call for every element, 800 000 calls for a
// 6 MB file of bare tags. A miss always reads a whole block from where it
// is asked: a block cut to the one element asked for (its head and the
// next tag) left every element after it a read of its own once a head
// straddled the end of a block (930 000 doubles of 72 bytes, 929 093
// calls).
class Window {
public:
    Window(int fd, std::uint64_t size) : fd_(fd), size_(size), block_(kBlock) {}

    // The `n` bytes at `at` (at most a block), reading the block from there
    // where they are not held; null where the file ends before them.
    const unsigned char* view(std::uint64_t at, std::size_t n) {
        if (at >= start_ && at - start_ <= held_ && held_ - (at - start_) >= n) return block_.data() + (at - start_);
        if (at > size_ || size_ - at < n) return nullptr;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size_ - at));
        start_ = at;
        held_ = readHeld(fd_, block_.data(), want, at);
        return held_ >= n ? block_.data() : nullptr;
    }

private:
    int fd_;
    std::uint64_t size_;
    std::vector<unsigned char> block_;
    std::uint64_t start_ = 0;
    std::size_t held_ = 0;
};

// The first bytes a compressed element inflates to, its compressed bytes
// read from the window a block at a time: one stream for every element,
// reset between them.
class HeadInflater {
public:
    HeadInflater() {
        if (inflateInit(&z_) != Z_OK) damaged("a compressed element cannot be read");
    }
    HeadInflater(const HeadInflater&) = delete;
    HeadInflater& operator=(const HeadInflater&) = delete;
    ~HeadInflater() { inflateEnd(&z_); }

    // Begins the stream of `size` bytes at `at`.
    void start(Window& file, std::uint64_t at, std::uint64_t size) {
        if (inflateReset(&z_) != Z_OK) damaged("a compressed element cannot be read");
        z_.next_in = nullptr;
        z_.avail_in = 0;
        file_ = &file;
        at_ = at;
        size_ = size;
        fed_ = 0;
        ended_ = false;
        out_.clear();
    }

    // The stream inflated on until it holds `want` bytes; fewer where the
    // stream ends first. A stream that is corrupt or cut before them is
    // refused, as the walk refuses it.
    const std::vector<unsigned char>& fill(std::size_t want) {
        const std::size_t have = out_.size();
        if (ended_ || want <= have) return out_;
        out_.resize(want);
        z_.next_out = out_.data() + have;
        z_.avail_out = static_cast<uInt>(want - have);
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0 && fed_ < size_) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - fed_, kBlock));
                const unsigned char* in = file_->view(at_ + fed_, n);
                if (!in) damaged("a compressed element is cut or corrupt");
                z_.next_in = const_cast<unsigned char*>(in);
                z_.avail_in = static_cast<uInt>(n);
                fed_ += n;
            }
            const uInt in = z_.avail_in, out = z_.avail_out;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            // Z_BUF_ERROR, or no progress: the stream ended early.
            if ((rc != Z_OK && rc != Z_BUF_ERROR) || (z_.avail_in == in && z_.avail_out == out && fed_ == size_))
                damaged("a compressed element is cut or corrupt");
        }
        out_.resize(want - z_.avail_out);
        inflatedBytes += out_.size() - have;
        return out_;
    }

private:
    z_stream z_{};
    Window* file_ = nullptr;
    std::uint64_t at_ = 0, size_ = 0, fed_ = 0;
    bool ended_ = false;
    std::vector<unsigned char> out_;
};

// The outline inflates the heads of compressed elements while they take no
// more than this all together: beyond it they are left to the walk, which
// holds each element to the file's inflation budget.
constexpr std::size_t kHeadsInflated = std::size_t{16} << 20;

// The outline prices the arrays whose data take at least this once read,
// as the walk does; the walk prices every array. An element takes at least
// a byte for each of its numbers (the head's rule), which cost at most 32
// bytes once read (a complex double's two parts, libmatio's and the
// program's), so a file holds at most one such array for every 32 KB, and
// an element smaller than that is none.
constexpr std::size_t kPricedFromHead = std::size_t{1} << 20;
constexpr std::size_t kMostBytesPerNumber = 32;

// The kind of value a class (the flags' low byte) becomes; none for a
// class the walk refuses.
std::optional<Kind> kindOf(unsigned cls, bool logical) {
    switch (cls) {
    case 0: return Kind::Double;
    case 1: return Kind::Cell;
    case 2: return Kind::Struct;
    case 4: return Kind::Char;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
        return logical ? Kind::Logical : Kind::Double;
    default: return std::nullopt;
    }
}

// "a cell array": a kind, for a message.
const char* kindText(Kind kind) {
    switch (kind) {
    case Kind::Double: return "a numeric array";
    case Kind::Char: return "a text";
    case Kind::Logical: return "a logical array";
    case Kind::Cell: return "a cell array";
    case Kind::Struct: return "a structure";
    }
    return "a value";
}

// What the head of a top-level array tells, where it holds it: the kind of
// value it becomes, its name as libmatio reads it (to its first zero byte;
// a view into the head, valid while the head is held), and what its data
// cost once read, priced as the walk prices them.
struct Described {
    std::optional<Kind> kind;
    bool named = false;
    std::string_view name;
    // Its head and its data, as the walk charges them; nothing where it is
    // too small to be priced here.
    Cost head, data;
    bool priced() const { return data.variable || data.value; }
};

// Whether the head of an element of `size` data bytes is described: where
// its name and kind are `wanted`, or it may be large enough to be priced.
// Most elements of a file of many are neither, and cost this comparison.
bool describes(std::size_t size, bool wanted) { return wanted || size >= kPricedFromHead / kMostBytesPerNumber; }

// The head of an array element of `size` data bytes, of which the first
// `have` are held at `bytes`, once Walk::head has passed it. Nothing is
// allocated.
Described describe(const unsigned char* bytes, bool swap, std::size_t have, std::size_t size) {
    Described d;
    if (size == 0) { // an array with no contents, named nothing
        d.named = true;
        return d;
    }
    auto held = [have](std::size_t at, std::size_t n) { return at <= have && have - at >= n; };
    const Walk w(bytes, swap);
    if (!held(0, 16)) return d;
    const Walk::Element flags = w.element(0, size);
    const std::uint32_t word = w.u32(flags.begin);
    const unsigned cls = word & 0xff;
    const bool complex = word & 0x800, logical = word & 0x200;
    d.kind = kindOf(cls, logical);
    if (!held(flags.next, 8)) return d;
    const Walk::Element dims = w.element(flags.next, size);
    if (!held(dims.begin, dims.size) || !held(dims.next, 8)) return d;
    const std::size_t n = w.elementCount(dims);
    const Walk::Element name = w.element(dims.next, size);
    if (held(name.begin, name.size)) {
        const char* text = reinterpret_cast<const char*>(bytes + name.begin);
        d.named = true;
        d.name = std::string_view(text, static_cast<std::size_t>(std::find(text, text + name.size, '\0') - text));
    }
    // A text costs what its stored characters take; at least a byte each
    // where the head does not hold its data's tag.
    std::size_t stored = 1;
    if (cls == 4 && held(name.next, 8)) {
        const std::uint32_t type = w.element(name.next, size).type;
        stored = type == miUTF16 ? 2 : type == miUTF8 ? 1 : std::max<std::size_t>(1, numericSize(type));
    }
    const Cost data = dataBytes(cls, complex, logical, n, stored);
    if (data.variable + data.value < kPricedFromHead) return d;
    d.head = arrayBytes(dims.size / 4, name.size, false);
    d.head.value += kNamedValueBytes + name.size;
    d.data = heldData(data, complex, false);
    return d;
}

} // namespace

std::string noVariable(const std::filesystem::path& path, const std::string& name) {
    return "The MAT-file '" + path.string() + "' has no variable '" + name + "'.";
}

std::string otherKind(const std::filesystem::path& path, const std::string& name, Kind found, Kind asked) {
    return "The MAT-file '" + path.string() + "' holds '" + name + "' as " + kindText(found) + ", not as " +
           kindText(asked) + ".";
}

// The verdict on the open file `fd` of `size` bytes by what can be told
// without reading it whole: its header; the tags of its top-level
// elements, which must each be an array (plain or compressed) lying within
// the file, and whose count must fit the bound on arrays; the head of each
// (Walk::head), a compressed one's first inflated bytes, where a tag over a
// body of holes or of another kind shows; what the arrays whose heads
// declare large data cost once read, against the bound on that; and for a
// caller that asks for one variable, whether the names of the heads hold
// it, and of what kind it is. The whole check follows on the bytes read;
// this spares reading a file that cannot pass it, or lacks what is asked.
OutlineRefusal outlineRefusal(const std::filesystem::path& path, int fd, std::uint64_t size, const Asked* asked) {
    unsigned char head[128];
    const std::size_t got = readHeld(fd, head, sizeof head, 0);
    if (std::string refused = headerRefusal(path, std::span<const unsigned char>(head, got)); !refused.empty())
        return {refused, std::nullopt};
    const bool swap = head[126] == 'M' && head[127] == 'I';
    // The variable asked for is the first of its name, as libmatio finds it;
    // where an element before it has a name the heads do not hold, neither
    // its absence nor its kind is told here.
    bool found = false, unnamed = false;
    std::optional<Kind> foundKind;
    auto look = [&](const Described& d) {
        if (!asked || found) return;
        if (!d.named) unnamed = true;
        else if (d.name == asked->name) {
            found = true;
            if (!unnamed) foundKind = d.kind;
        }
    };
    try {
        Window file(fd, size);
        HeadInflater inflater;
        std::size_t count = 0, headsInflated = 0;
        bool sized = true; // every compressed element's declared size is known
        std::uint64_t packed = 0, inflatedSize = 0;
        // What the large arrays cost once read, in file order.
        std::vector<std::pair<Cost, Cost>> priced; // head and data
        auto take = [&](const Described& d) {
            look(d);
            if (d.priced()) priced.emplace_back(d.head, d.data);
        };
        for (std::uint64_t at = 128; at < size;) {
            const unsigned char* tag = file.view(at, 8);
            if (!tag) damaged("an element runs past the end of the file");
            const Walk::Element e = Walk(tag, swap).element(0, static_cast<std::size_t>(size - at));
            if (e.type != miMATRIX && e.type != miCOMPRESSED) damaged("the file holds an element that is no array");
            ++count;
            if (e.type == miMATRIX) {
                const std::size_t have = std::min(e.size, kHead);
                const unsigned char* body = file.view(at + e.begin, have);
                if (!body) damaged("an element runs past the end of the file");
                Walk(body, swap).head(have, e.size, 0);
                if (describes(e.size, asked && !found)) take(describe(body, swap, have, e.size));
            } else {
                packed += e.size;
                if (headsInflated > kHeadsInflated) {
                    sized = false;
                    look({});
                    at += e.next;
                    continue;
                }
                inflater.start(file, at + e.begin, e.size);
                if (inflater.fill(8).size() < 8) damaged("a compressed element is cut or corrupt");
                const std::size_t declared = std::size_t{8} + Walk(inflater.fill(8).data(), swap).u32(4);
                // As far as the head, or the declared bytes and one more.
                const std::vector<unsigned char>& inner =
                    inflater.fill(std::min(8 + kHead, (declared + 7) / 8 * 8 + 1));
                headsInflated += inner.size();
                const Walk array(inner.data(), swap);
                if (array.u32(0) != miMATRIX) damaged("a compressed element holds no array");
                inflatedSize += declared;
                if (inner.size() > (declared + 7) / 8 * 8) damaged("a compressed element inflates to more than it declares");
                // No deflate stream of n bytes takes more than some n + n / 1000
                // (zlib's own), and none twice them: the rest is no array's.
                if (e.size > 2 * declared + kHead)
                    damaged("a compressed element holds more bytes than its array can take compressed");
                const std::size_t have = std::min(inner.size(), declared) - 8;
                Walk(inner.data() + 8, swap).head(have, declared - 8, 0);
                if (describes(declared - 8, asked && !found)) take(describe(inner.data() + 8, swap, have, declared - 8));
            }
            at += e.next;
        }
        if (sized) {
            Tally tally(static_cast<std::size_t>(size - packed), static_cast<std::size_t>(inflatedSize));
            tally.expect(count);
            // Part of what the walk charges, in its order: what passes the
            // bound here may still pass it there, and nothing refused here
            // would pass it there.
            for (const auto& [head, data] : priced) {
                tally.nextVariable();
                tally.leaf(head, data, false);
            }
        }
    } catch (const Damage& d) {
        return {"The MAT-file '" + path.string() + (d.damage ? "' is damaged: " : "' ") + d.why + ".", std::nullopt};
    }
    if (asked && !found && !unnamed) return {noVariable(path, asked->name), std::nullopt};
    if (asked && asked->kind && foundKind && *foundKind != *asked->kind)
        return {otherKind(path, asked->name, *foundKind, *asked->kind), foundKind};
    return {};
}

} // namespace platform::mat_detail
