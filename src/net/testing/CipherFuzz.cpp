/*
 * Checks the Base64 and AES functions against each other on one arbitrary input and aborts at the
 * first broken rule. The entry function views the same bytes as text and as raw bytes, runs the
 * Base64 check, then the decryption check once per key. Plain text that comes out goes on to the
 * round-trip check; refused input passes without further checks. The run without a key depends on
 * how AES is configured at that moment.
 */
#include "net/testing/CipherFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/AES.h"
#include "net/Base64.h"

namespace Common::Utils::Testing {

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "cipher fuzz: %s\n", what);
    std::abort();
}

void Expect(bool holds, const char* what) {
    if (!holds) Broken(what);
}

void CheckBase64(std::string_view text) {
    if (auto bytes = Base64Decode(text)) {
        Expect(Base64Encode(std::span<const uint8_t>(*bytes)) == text, "strict Base64 is not the one encoding of its bytes");
        Expect(text.find(' ') == std::string_view::npos, "strict Base64 accepted a blank");
    }
    if (auto bytes = Base64Decode(text, /*blankAsPlus=*/true)) {
        // The encoder writes "+", so the input needs its blanks turned back before the comparison:
        // "a A=" has to match "a+A=".
        std::string plus(text);
        std::replace(plus.begin(), plus.end(), ' ', '+');
        Expect(Base64Encode(std::span<const uint8_t>(*bytes)) == plus, "Base64 with blanks is not the encoding of its bytes");
    }
}

// A plain text that came out of Decrypt goes back through Encrypt and Decrypt unchanged.
void CheckRoundTrip(const std::string& plain, AES::Text key, bool fromText) {
    auto cipher = AES::Encrypt(plain, key);
    Expect(static_cast<bool>(cipher), "a decrypted text does not encrypt again");
    auto again = AES::Decrypt(std::string_view(*cipher), key);
    Expect(static_cast<bool>(again), "re-encrypted text does not decrypt");
    // The text form drops NULs at the end; the byte form keeps them.
    std::string expected = plain;
    // Plain text from the byte form may end in NULs, and the second decryption goes through the
    // text form: "data\0\0" is expected back as "data".
    if (!fromText)
        while (!expected.empty() && expected.back() == '\0') expected.pop_back();
    Expect(*again == expected, "re-encrypted text decrypts to another text");
}

void CheckDecrypt(std::string_view text, std::span<const uint8_t> bytes, AES::Text key) {
    if (auto plain = AES::Decrypt(text, key)) {
        Expect(plain->empty() || plain->back() != '\0', "decrypted text keeps NULs at its end");
        CheckRoundTrip(*plain, key, true);
    }
    if (auto plain = AES::Decrypt(bytes, key)) {
        Expect(bytes.size() % 16 == 0 && !bytes.empty(), "cipher bytes that are not whole blocks decrypted");
        // Valid padding is 1 to 16 bytes long, so 32 cipher bytes must give 16 to 31 bytes of
        // plain text.
        Expect(plain->size() < bytes.size() && plain->size() + 16 >= bytes.size(), "padding removed the wrong length");
        CheckRoundTrip(*plain, key, false);
    }
}

}  // namespace

int CipherFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::span<const uint8_t> bytes(data, size);
    CheckBase64(text);
    CheckDecrypt(text, bytes, std::nullopt);
    CheckDecrypt(text, bytes, std::string_view("0123456789abcdef"));
    return 0;
}

}  // namespace Common::Utils::Testing
