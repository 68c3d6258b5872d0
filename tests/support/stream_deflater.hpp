#pragma once
// Deflates bytes as they are fed, so that a test can build a compressed
// MAT-file element whose inflated text is far larger than what the test
// ever holds.
#include <zlib.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace testsupport {

class StreamDeflater {
public:
    StreamDeflater() {
        if (deflateInit(&z_, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    }
    ~StreamDeflater() { deflateEnd(&z_); }
    StreamDeflater(const StreamDeflater&) = delete;
    StreamDeflater& operator=(const StreamDeflater&) = delete;

    void feed(const unsigned char* p, std::size_t n) { run(p, n, Z_NO_FLUSH); }
    void feed(const std::vector<unsigned char>& in) { feed(in.data(), in.size()); }

    // The whole compressed stream; nothing may be fed after it.
    std::vector<unsigned char> finish() {
        run(nullptr, 0, Z_FINISH);
        return std::move(packed_);
    }

private:
    void run(const unsigned char* p, std::size_t n, int flush) {
        z_.next_in = const_cast<unsigned char*>(p);
        z_.avail_in = static_cast<uInt>(n);
        unsigned char out[1 << 16];
        do {
            z_.next_out = out;
            z_.avail_out = sizeof out;
            deflate(&z_, flush);
            packed_.insert(packed_.end(), out, out + (sizeof out - z_.avail_out));
        } while (z_.avail_out == 0);
    }

    z_stream z_{};
    std::vector<unsigned char> packed_;
};

} // namespace testsupport
