// A MAT-file's outline: its header and the tags of its top-level elements,
// judged on the opened file before the rest is read.
#include "platform/mat_detail.hpp"
#include "platform/read_file.hpp"

#include <algorithm>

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

} // namespace

// The message refusing the open file `fd` of `size` bytes by what can be
// told without reading it whole: its header; the tags of its top-level
// elements, which must each be an array (plain or compressed) lying within
// the file, and whose count must fit the bound on arrays; and the head of
// each (Walk::head), a compressed one's first inflated bytes, where a tag
// over a body of holes or of another kind shows. Empty where these pass.
// The whole check follows on the bytes read; this spares reading a file
// that cannot pass it.
std::string outlineRefusal(const std::filesystem::path& path, int fd, std::uint64_t size) {
    unsigned char head[128];
    const std::size_t got = readHeld(fd, head, sizeof head, 0);
    if (std::string refused = headerRefusal(path, std::span<const unsigned char>(head, got)); !refused.empty())
        return refused;
    const bool swap = head[126] == 'M' && head[127] == 'I';
    try {
        Window file(fd, size);
        HeadInflater inflater;
        std::size_t count = 0, headsInflated = 0;
        bool sized = true; // every compressed element's declared size is known
        std::uint64_t packed = 0, inflatedSize = 0;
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
            } else {
                packed += e.size;
                if (headsInflated > kHeadsInflated) {
                    sized = false;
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
                Walk(inner.data() + 8, swap).head(std::min(inner.size(), declared) - 8, declared - 8, 0);
            }
            at += e.next;
        }
        if (sized)
            Tally(static_cast<std::size_t>(size - packed), static_cast<std::size_t>(inflatedSize)).expect(count);
    } catch (const Damage& d) {
        return "The MAT-file '" + path.string() + (d.damage ? "' is damaged: " : "' ") + d.why + ".";
    }
    return {};
}

} // namespace platform::mat_detail
