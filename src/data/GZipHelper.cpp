/*
 * Turns text into one gzip stream in memory and back, and copies one stream to another in small
 * blocks. Both gzip directions hand zlib its input in pieces that fit its uInt counters.
 * Compressing writes straight into a string that grows when full, while inflating goes through a
 * fixed buffer and checks the total against a limit before keeping each piece. The methods share
 * no state, as each gzip call sets up and releases its own z_stream.
 */
#include "data/GZipHelper.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Common::Utils {

namespace {
constexpr int kGzipWindow = 15 + 16;  // deflate window with a gzip wrapper
constexpr uInt kMaxChunk = std::numeric_limits<uInt>::max();

std::string ZError(const z_stream& stream, int code) {
    if (stream.msg) return stream.msg;
    return zError(code);
}
}  // namespace

std::string GZipHelper::CompressString(std::string_view text) {
    z_stream stream{};
    // An empty result means that zlib could not start, since even empty text compresses to a gzip
    // header and trailer.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::string out;
    out.resize(deflateBound(&stream, static_cast<uLong>(text.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    size_t inLeft = text.size();
    size_t outLeft = out.size();
    int code = Z_OK;
    do {
        if (stream.avail_in == 0 && inLeft > 0) {
            stream.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, kMaxChunk));
            inLeft -= stream.avail_in;
        }
        if (stream.avail_out == 0) {
            if (outLeft == 0) {
                size_t used = out.size();
                // Growing may move the string's memory, so next_out is set again from the new
                // data. A full buffer of 100 bytes becomes 264 and leaves outLeft at 164.
                out.resize(used * 2 + 64);
                stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
                outLeft = out.size() - used;
            }
            stream.avail_out = static_cast<uInt>(std::min<size_t>(outLeft, kMaxChunk));
            outLeft -= stream.avail_out;
        }
        // Z_FINISH has to wait until the last piece is handed over, or the stream would end before
        // the rest.
        code = deflate(&stream, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    } while (code == Z_OK || code == Z_BUF_ERROR);
    out.resize(static_cast<size_t>(reinterpret_cast<char*>(stream.next_out) - out.data()));
    deflateEnd(&stream);
    return out;
}

base::Result<std::string> GZipHelper::DecompressString(std::string_view data, uint64_t maxSize) {
    if (data.empty()) return base::Fail("not a gzip stream: no data");
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK) return base::Fail("cannot start inflating");
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    std::string out;
    const auto* next = reinterpret_cast<const Bytef*>(data.data());
    size_t inLeft = data.size();
    char buffer[1 << 16];
    bool memberEnded = false;
    while (true) {
        if (stream.avail_in == 0) {
            if (inLeft == 0) break;
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, kMaxChunk));
            next += stream.avail_in;
            inLeft -= stream.avail_in;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        int code = inflate(&stream, Z_NO_FLUSH);
        size_t produced = sizeof buffer - stream.avail_out;
        if (produced > 0) {
            // Checked before appending, so `out` never exceeds maxSize. With a limit of 100000, a
            // second full buffer makes 131072 and fails; exactly 100000 passes.
            if (out.size() + produced > maxSize) {
                return base::Fail("gzip data inflates beyond " + std::to_string(maxSize) + " bytes");
            }
            out.append(buffer, produced);
        }
        if (code == Z_STREAM_END) {
            memberEnded = true;
            if (stream.avail_in == 0 && inLeft == 0) break;
            // Another member follows.
            if (inflateReset(&stream) != Z_OK) return base::Fail("cannot restart inflating");
            // inflateReset keeps the unread input, so the next bytes must begin a new gzip header.
            // Clearing the flag makes a cut second member count as truncated.
            memberEnded = false;
            continue;
        }
        if (code == Z_NEED_DICT) return base::Fail("invalid gzip data: a preset dictionary is required");
        // Z_BUF_ERROR only means no progress; with the input used up, the loop refills it or ends
        // as truncated.
        if (code != Z_OK && !(code == Z_BUF_ERROR && produced == 0 && stream.avail_in == 0)) {
            return base::Fail("invalid gzip data: " + ZError(stream, code));
        }
    }
    if (!memberEnded) return base::Fail("truncated gzip data");
    return out;
}

base::Status GZipHelper::CopyTo(std::istream& src, std::ostream& dest) {
    char block[4096];
    while (src) {
        src.read(block, sizeof block);
        // The last block is usually short and sets the fail bit, yet its bytes still count: 5000
        // bytes arrive as 4096 and 904.
        std::streamsize got = src.gcount();
        if (got > 0 && !dest.write(block, got)) return base::Fail("cannot write the destination stream");
    }
    if (src.bad()) return base::Fail("cannot read the source stream");
    return base::Ok();
}

}  // namespace Common::Utils
