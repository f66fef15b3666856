// The cipher of server replies (AES::Decrypt) and Base64.
#include "FuzzSeeds.h"
#include "net/AES.h"
#include "net/testing/CipherFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Common::Utils::Testing::CipherFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    // Cipher texts of the shipped key (as the tests know them), and texts enciphered
    // now with both keys the target tries, as text and as bytes.
    seeds.texts = {"A7DpbQc8XPy3ILJqRjqYOg==", "wSRW68BAYNgWY84IQvD7KA==",
                   "3W7S5kpzv0k+T+MHIwI9+mBeIpZHUTvWNAkyBuvTeWc=", "3W7S5kpzv0k T MHIwI9 mBeIpZHUTvWNAkyBuvTeWc=", "",
                   "QQ==", "QUI=", "QUJD"};
    for (const char* key : {"", "0123456789abcdef"}) {
        for (const char* plain : {"", "hello", "{\"code\":200,\"data\":\"ok\"}", "0123456789abcdef"}) {
            const Common::Utils::AES::Text k = *key ? Common::Utils::AES::Text(key) : std::nullopt;
            if (auto text = Common::Utils::AES::Encrypt(plain, k)) seeds.texts.push_back(*text);
            if (auto bytes = Common::Utils::AES::EncryptToBytes(std::string_view(plain), k))
                seeds.texts.emplace_back(bytes->begin(), bytes->end());
        }
    }
    return seeds;
}
