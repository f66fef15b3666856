/*
 * Compresses a buffer by dropping its zero bytes word by word, and restores it. Packing makes one
 * pass in which a word joins the open run, opens a new one, or becomes a bitmap with its bytes;
 * the output is sized with PackBound beforehand. Unpacking walks the stream twice: UnpackedSize
 * checks the bounds and adds up the size, then Unpack repeats the walk without checks. The string
 * overloads call the raw ones in that order.
 */
#include "scripting/sproto/Pack.h"

#include <bit>
#include <cstring>

namespace Framework::Lua::Sproto {

namespace {
constexpr size_t kWord = 8;
constexpr uint8_t kRunTag = 0xff;
// N is one byte holding words - 1, so 255 means 256 words and no run can be longer.
constexpr size_t kMaxRunWords = 256;
// A dense word (6 or 7 non-zero bytes) joins an open run: raw costs no more
// than the bitmap form there, and the run saves a tag for the next full word.
constexpr int kJoinRun = 6;
}  // namespace

// Each started 2048 bytes (256 words) may need one 2-byte run header; the last 2 bytes leave room
// for a padded final word. For 2048 bytes this gives 2 + 2048 + 2 = 2052.
size_t PackBound(size_t size) { return (size + 2047) / 2048 * 2 + size + 2; }

size_t Pack(const uint8_t* in, size_t size, uint8_t* out) {
    size_t o = 0;
    size_t runTag = 0;     // position of the open run's ff in out
    size_t runWords = 0;   // words in the open run (0: none open)
    for (size_t pos = 0; pos < size; pos += kWord) {
        uint8_t word[kWord] = {};
        std::memcpy(word, in + pos, size - pos < kWord ? size - pos : kWord);
        int nonZero = 0;
        for (uint8_t b : word) nonZero += b != 0;
        if (runWords > 0 && runWords < kMaxRunWords && nonZero >= kJoinRun) {
            std::memcpy(out + o, word, kWord);
            o += kWord;
            out[runTag + 1] = static_cast<uint8_t>(runWords);  // N = words - 1
            ++runWords;
            continue;
        }
        runWords = 0;
        if (nonZero == kWord) {
            runTag = o;
            out[o++] = kRunTag;
            out[o++] = 0;
            std::memcpy(out + o, word, kWord);
            o += kWord;
            runWords = 1;
            continue;
        }
        // The bitmap's place is reserved now and filled in after the loop, once its bits are
        // known. The word 00 05 00 07 00 00 00 00 sets bits 1 and 3 and becomes 0a 05 07.
        size_t bitmap = o++;
        uint8_t bits = 0;
        for (size_t i = 0; i < kWord; ++i) {
            if (word[i] == 0) continue;
            bits = static_cast<uint8_t>(bits | (1u << i));
            out[o++] = word[i];
        }
        out[bitmap] = bits;
    }
    return o;
}

std::optional<size_t> UnpackedSize(const uint8_t* in, size_t size) {
    size_t i = 0;
    size_t total = 0;
    while (i < size) {
        uint8_t tag = in[i++];
        if (tag == kRunTag) {
            if (i >= size) return std::nullopt;
            size_t bytes = (static_cast<size_t>(in[i++]) + 1) * kWord;
            // Compared with what remains, as i never passes size and the subtraction cannot wrap.
            if (size - i < bytes) return std::nullopt;
            i += bytes;
            total += bytes;
        } else {
            size_t need = static_cast<size_t>(std::popcount(tag));
            if (size - i < need) return std::nullopt;
            i += need;
            total += kWord;
        }
    }
    return total;
}

void Unpack(const uint8_t* in, size_t size, uint8_t* out) {
    size_t i = 0;
    size_t o = 0;
    while (i < size) {
        uint8_t tag = in[i++];
        if (tag == kRunTag) {
            size_t bytes = (static_cast<size_t>(in[i++]) + 1) * kWord;
            std::memcpy(out + o, in + i, bytes);
            i += bytes;
            o += bytes;
            continue;
        }
        // A clear bit consumes no input, so a tag of 0 alone gives eight zero bytes.
        for (size_t b = 0; b < kWord; ++b) out[o++] = (tag >> b) & 1 ? in[i++] : 0;
    }
}

std::string Pack(std::string_view in) {
    std::string out(PackBound(in.size()), '\0');
    size_t n = Pack(reinterpret_cast<const uint8_t*>(in.data()), in.size(), reinterpret_cast<uint8_t*>(out.data()));
    out.resize(n);
    return out;
}

base::Result<std::string> Unpack(std::string_view in) {
    const auto* data = reinterpret_cast<const uint8_t*>(in.data());
    auto size = UnpackedSize(data, in.size());
    if (!size) return base::Fail("Invalid unpack stream");
    std::string out(*size, '\0');
    Unpack(data, in.size(), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

}  // namespace Framework::Lua::Sproto
