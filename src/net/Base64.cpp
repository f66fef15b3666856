/*
 * Converts between raw bytes and Base64 text with lookup tables built at compile time. Encoding
 * splits each three-byte group into two 12-bit halves and copies a ready pair of characters for
 * each; a tail of one or two bytes is written separately with "=" padding. Decoding looks up four
 * characters at a time, joins them directly when all are digits, and otherwise sorts out padding
 * and errors. The table picked at the start decides whether a blank counts as "+".
 */
#include "net/Base64.h"

#include <array>

namespace Common::Utils {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both markers have bits set above the low six, so OR-ing four table values gives 64 or more as
// soon as one of them is not a digit.
constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kPad = 0xFE;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = i;
    table[static_cast<uint8_t>('=')] = kPad;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

constexpr std::array<uint8_t, 256> MakeBlankAsPlusTable() {
    std::array<uint8_t, 256> table = MakeDecodeTable();
    // 62 is the index of "+" in the alphabet, so a blank decodes as "+" does, and "+" itself keeps
    // working.
    table[static_cast<uint8_t>(' ')] = 62;
    return table;
}

constexpr std::array<uint8_t, 256> kDecodeBlankAsPlus = MakeBlankAsPlusTable();

// Two output characters per 12 input bits.
struct PairTable {
    char pairs[4096][2];
};

constexpr PairTable MakePairTable() {
    PairTable t{};
    for (int i = 0; i < 4096; ++i) {
        t.pairs[i][0] = kAlphabet[i >> 6];
        t.pairs[i][1] = kAlphabet[i & 63];
    }
    return t;
}

constexpr PairTable kPairs = MakePairTable();

std::string Encode(const uint8_t* in, size_t size) {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    std::string out((size + 2) / 3 * 4, '\0');
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // "Man" gives v = 0x4D616E; the halves 0x4D6 and 0x16E select the pairs "TW" and "Fu".
        uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        const char* hi = kPairs.pairs[v >> 12];
        const char* lo = kPairs.pairs[v & 4095];
        o[0] = hi[0];
        o[1] = hi[1];
        o[2] = lo[0];
        o[3] = lo[1];
        o += 4;
    }
    if (size - i == 1) {
        uint32_t v = uint32_t{in[i]} << 16;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (size - i == 2) {
        uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    return out;
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) { return Encode(bytes.data(), bytes.size()); }

std::string Base64Encode(std::string_view bytes) {
    return Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

base::Result<std::vector<uint8_t>> Base64Decode(std::string_view text, bool blankAsPlus) {
    const auto& table = blankAsPlus ? kDecodeBlankAsPlus : kDecode;
    if (text.size() % 4 != 0) return base::Fail("invalid Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    std::vector<uint8_t> out;
    if (text.empty()) return out;
    // Sized as if there were no padding; the resize at the end drops the surplus bytes.
    out.resize(text.size() / 4 * 3);
    uint8_t* o = out.data();
    const size_t blocks = text.size() / 4;
    for (size_t b = 0; b < blocks; ++b) {
        const char* q = text.data() + b * 4;
        uint8_t c0 = table[static_cast<uint8_t>(q[0])];
        uint8_t c1 = table[static_cast<uint8_t>(q[1])];
        uint8_t c2 = table[static_cast<uint8_t>(q[2])];
        uint8_t c3 = table[static_cast<uint8_t>(q[3])];
        if ((c0 | c1 | c2 | c3) < 64) {
            uint32_t v = (uint32_t{c0} << 18) | (uint32_t{c1} << 12) | (uint32_t{c2} << 6) | c3;
            *o++ = static_cast<uint8_t>(v >> 16);
            *o++ = static_cast<uint8_t>(v >> 8);
            *o++ = static_cast<uint8_t>(v);
            continue;
        }
        // Padding is allowed only in the last block, as "xx==" or "xxx=".
        const bool last = b + 1 == blocks;
        // When a block has both faults, a character outside the alphabet is reported before
        // misplaced padding.
        if (c0 >= 64 || c1 >= 64 || !last) {
            if (c0 == kInvalid || c1 == kInvalid || c2 == kInvalid || c3 == kInvalid) {
                return base::Fail("invalid Base64: character outside the alphabet");
            }
            return base::Fail("invalid Base64: misplaced padding");
        }
        if (c2 == kPad && c3 == kPad) {
            // One byte uses 8 of the 12 bits, so the low four of c1 must be zero: "QQ==" decodes
            // to byte 65, while "QR==" is refused.
            if (c1 & 0x0F) return base::Fail("invalid Base64: bad padding bits");
            *o++ = static_cast<uint8_t>((c0 << 2) | (c1 >> 4));
        } else if (c2 < 64 && c3 == kPad) {
            // Two bytes use 16 of the 18 bits, so the low two of c2 must be zero.
            if (c2 & 0x03) return base::Fail("invalid Base64: bad padding bits");
            *o++ = static_cast<uint8_t>((c0 << 2) | (c1 >> 4));
            *o++ = static_cast<uint8_t>(((c1 & 0x0F) << 4) | (c2 >> 2));
        } else if (c2 == kInvalid || c3 == kInvalid) {
            return base::Fail("invalid Base64: character outside the alphabet");
        } else {
            // Reached by "xx=x", where a digit follows the padding.
            return base::Fail("invalid Base64: misplaced padding");
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace Common::Utils
