// A MAT-file's outline: its header and the tags of its top-level elements,
// judged on the opened file before the rest is read.
#include "platform/mat_detail.hpp"

#include <cerrno>
#include <unistd.h>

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

} // namespace platform::mat_detail
