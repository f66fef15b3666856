#pragma once
// GZipHelper: gzip (RFC 1952, deflate) compression of texts, on zlib.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace Common::Utils {

class GZipHelper {
public:
    // Inflating stops with an error past this many bytes unless the caller allows more.
    static constexpr uint64_t kDefaultMaxInflatedSize = 256ull << 20;

    // One gzip stream of the text's bytes (zlib's default level).
    static std::string CompressString(std::string_view text);
    // The text in a gzip stream (several concatenated members are read in
    // turn). An invalid or truncated stream, trailing bytes that are not gzip,
    // or output beyond `maxSize` bytes are errors.
    static base::Result<std::string> DecompressString(std::string_view data,
                                                      uint64_t maxSize = kDefaultMaxInflatedSize);
    // Copies `src` to `dest` in blocks of 4096 bytes until `src` is exhausted.
    static base::Status CopyTo(std::istream& src, std::ostream& dest);
};

}  // namespace Common::Utils
