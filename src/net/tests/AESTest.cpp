/*
 * Pins the cipher to stored results and checks round trips, key and IV lengths, padding, refusals
 * and configuration. What AES::Configure sets outlasts the call and is shared by the tests, so the
 * fixture puts the defaults in force before a test and again after it. Calls without a key or IV
 * use that configuration, and the others pass their own. The last test stands outside the fixture
 * and feeds literal and stored inputs to the fuzz entry under whatever configuration is then in
 * force.
 */
#include <gtest/gtest.h>

#include "base/testing/FuzzInputs.h"
#include "base/Strings.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Log.h"
#include "net/AES.h"
#include "net/Base64.h"
#include "net/testing/CipherFuzz.h"

namespace Common::Utils {
namespace {

// Has to equal the key that empty settings select, since ExplicitDefaultsAndSaltChangeNothing
// compares the two. Its 32 characters make it an AES-256 key.
constexpr const char* kShippedKey = "r7wq2#ht9z!b6xe0=pu4nc&j8s*lm5va";
constexpr const char* kJson = "{\"appver\":\"17\",\"uid\":\"abc\"}";
// Made with the openssl command line (aes-256-cbc, -K/-iv from the shipped pair).
constexpr const char* kJsonCipher = "3W7S5kpzv0k+T+MHIwI9+mBeIpZHUTvWNAkyBuvTeWc=";

// TearDown configures again because a test may stop at a failed ASSERT while other settings, or
// refused ones, are still in force.
class AESTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AES::Configure(engine::BuildSettings{})); }
    void TearDown() override { (void)AES::Configure(engine::BuildSettings{}); }
};

// Compares with stored texts in both directions; a round trip alone would also pass if Encrypt and
// Decrypt agreed on a wrong mode or IV.
TEST_F(AESTest, KnownCipherTexts) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "A7DpbQc8XPy3ILJqRjqYOg=="},  // one block of padding: 24 characters ending "=="
        {"hello", "wSRW68BAYNgWY84IQvD7KA=="},
        {kJson, kJsonCipher},
    };
    for (const auto& [plain, cipher] : vectors) {
        auto encrypted = AES::Encrypt(plain);
        ASSERT_TRUE(encrypted) << encrypted.error();
        EXPECT_EQ(*encrypted, cipher) << plain;
        auto decrypted = AES::Decrypt(std::string_view(cipher));
        ASSERT_TRUE(decrypted) << decrypted.error();
        EXPECT_EQ(*decrypted, plain);
    }
    EXPECT_EQ(AES::EncryptToBytes("")->size(), 16u);
}

TEST_F(AESTest, BlanksStandForPlus) {
    std::string mangled = base::ReplaceAll(kJsonCipher, "+", " ");  // what a URL decoder makes of it
    // Makes sure that the sample holds a "+" at all; without one the test would prove nothing.
    ASSERT_NE(mangled, kJsonCipher);
    auto decrypted = AES::Decrypt(std::string_view(mangled));
    ASSERT_TRUE(decrypted) << decrypted.error();
    EXPECT_EQ(*decrypted, kJson);
}

TEST_F(AESTest, RoundTripsAndBlockSizes) {
    const std::string texts[] = {
        "a", std::string(15, 'x'), std::string(16, 'y'), std::string(17, 'z'), "gr\xc3\xbc\xc3\x9f dich \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x8f\xa2",
        std::string(100000, 'q') + "end",
    };
    for (const auto& text : texts) {
        auto bytes = AES::EncryptToBytes(text);
        ASSERT_TRUE(bytes);
        // 15 bytes give 16, but 16 bytes give 32: a text that fills its last block gets a further
        // block of padding.
        EXPECT_EQ(bytes->size(), (text.size() / 16 + 1) * 16) << text.size();  // PKCS#7 always pads
        auto encrypted = AES::Encrypt(text);
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(*encrypted, Base64Encode(std::span<const uint8_t>(*bytes)));
        EXPECT_EQ(*AES::Encrypt(text), *encrypted);  // fixed IV: same text, same result
        EXPECT_EQ(AES::Decrypt(std::string_view(*encrypted)).value_or("<error>"), text);
        EXPECT_EQ(AES::Decrypt(std::span<const uint8_t>(*bytes)).value_or("<error>"), text);
    }
}

TEST_F(AESTest, ExplicitDefaultsAndSaltChangeNothing) {
    const std::string plain = "level=3&coins=250";
    const std::string base = *AES::Encrypt(plain);
    EXPECT_EQ(*AES::Encrypt(plain, kShippedKey), base);
    EXPECT_EQ(*AES::Encrypt(plain, "", "", ""), base);                              // empty selects the default
    EXPECT_EQ(*AES::Encrypt(plain, {}, "some salt"), base);                         // salt has no effect
    EXPECT_EQ(*AES::Encrypt(plain, {}, {}, "pintarok274901386"), base);             // the 17-character IV
    EXPECT_EQ(*AES::Encrypt(plain, {}, {}, "pintarok27490138"), base);              // its first 16 bytes
    EXPECT_EQ(*AES::Encrypt(plain, {}, {}, "pintarok27490138XYZ"), base);           // 19 bytes: still the first 16
    // One changed letter in the IV must show in the result, which proves that the equal results
    // above do not come from ignoring the IV.
    EXPECT_NE(*AES::Encrypt(plain, {}, {}, "Pintarok27490138"), base);
    EXPECT_NE(*AES::Encrypt(plain, "0123456789abcdef0123456789abcdef"), base);
}

TEST_F(AESTest, OtherKeySizesAndBadLengths) {
    // Keys of 16, 24 and 32 bytes select AES-128, AES-192 and AES-256.
    for (const char* key : {"0123456789abcdef", "0123456789abcdef01234567", "0123456789abcdef0123456789abcdef"}) {
        auto encrypted = AES::Encrypt("payload", key);
        ASSERT_TRUE(encrypted) << key;
        EXPECT_EQ(AES::Decrypt(std::string_view(*encrypted), key).value_or("<error>"), "payload");
    }
    // Lengths of 5, 17 and 33 bytes fit no key size and must be refused, not cut or filled up. The
    // error may not quote the key.
    for (const char* key : {"short", "0123456789abcdef0", "0123456789abcdef0123456789abcdef0"}) {
        auto result = AES::Encrypt("payload", key);
        ASSERT_FALSE(result) << key;
        EXPECT_FALSE(base::Contains(result.error(), key));
    }
    // 15 bytes are too few for an IV and 20 are too many, although the test above has 17 and 19
    // accepted and cut to 16.
    for (const char* iv : {"0123456789abcde", "0123456789abcdef0123"}) {
        EXPECT_FALSE(AES::Encrypt("payload", {}, {}, iv)) << iv;
        EXPECT_FALSE(AES::Decrypt(std::string_view(kJsonCipher), {}, {}, iv)) << iv;
    }
}

TEST_F(AESTest, BadCipherTextsAreErrors) {
    const std::string partialBlock = Base64Encode(std::string_view("fifteen bytes!!"));
    // 32 bytes are two whole blocks, so this input passes the length check and has to fail on its
    // padding.
    const std::string twoBlocksWrongPadding = Base64Encode(std::string(32, 'A'));
    const std::string cases[] = {
        "",                          // nothing to decipher
        "not base64!",               // outside the alphabet
        "wSRW68BAYNgWY84IQvD7KA=",   // bad length
        "wSRW68BAYNgWY84IQvD7KA=a",  // misplaced padding
        partialBlock,                // 15 bytes: not a whole block
        twoBlocksWrongPadding,       // deciphers to bytes without valid padding
    };
    for (const auto& text : cases) {
        auto result = AES::Decrypt(std::string_view(text));
        EXPECT_FALSE(result) << text << " -> " << (result ? *result : "");
    }
    // The right bytes under another key do not pass as text.
    auto other = AES::Decrypt(std::string_view(kJsonCipher), "0123456789abcdef0123456789abcdef");
    // Key, IV and cipher text are fixed, so the outcome is the same on each run; some other wrong
    // key could leave valid padding by chance.
    EXPECT_FALSE(other);
}

TEST_F(AESTest, TrailingNulsGoOnlyFromTheTextForm) {
    // The explicit length keeps the two NULs; without it the string would end at the first one.
    const std::string withNuls("data\0\0", 6);
    auto bytes = AES::EncryptToBytes(withNuls);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(AES::Decrypt(std::span<const uint8_t>(*bytes)).value_or(""), withNuls);
    EXPECT_EQ(AES::Decrypt(std::string_view(Base64Encode(std::span<const uint8_t>(*bytes)))).value_or(""), "data");
}

TEST_F(AESTest, KeyAndIvComeFromTheSettingsAndStayOutOfLogs) {
    // Capturing starts before the first Configure below, so that the check at the end sees what
    // those calls log.
    engine::LogCapture log;
    const std::string shipped = *AES::Encrypt("hello");

    engine::BuildSettings settings;
    const std::string otherKey = "ZYXWVUTSRQPONMLKJIHGFEDCBA987654";
    settings.Set("net.cipher_key", otherKey);
    ASSERT_TRUE(AES::Configure(settings));
    auto configured = AES::Encrypt("hello");
    ASSERT_TRUE(configured);
    EXPECT_NE(*configured, shipped);
    EXPECT_EQ(*configured, *AES::Encrypt("hello", otherKey));

    settings.Set("net.cipher_key", "tooshort-secret");
    auto status = AES::Configure(settings);
    ASSERT_FALSE(status);
    EXPECT_FALSE(base::Contains(status.error(), "tooshort-secret"));
    // After a refused key, encryption fails too; it does not fall back to the key configured
    // before.
    auto failing = AES::Encrypt("hello");
    ASSERT_FALSE(failing);
    EXPECT_FALSE(base::Contains(failing.error(), "tooshort-secret"));

    // With the bad key cleared, the short IV is the one setting left that can make Configure fail.
    settings.Clear("net.cipher_key");
    settings.Set("net.cipher_iv", "short-iv");
    EXPECT_FALSE(AES::Configure(settings));
    EXPECT_FALSE(AES::Decrypt(std::string_view(kJsonCipher)));

    // A good configuration after a refused one makes the cipher usable again, with the same result
    // as at the start.
    ASSERT_TRUE(AES::Configure(engine::BuildSettings{}));
    EXPECT_EQ(*AES::Encrypt("hello"), shipped);
    for (const auto& line : log.Lines()) {
        EXPECT_FALSE(base::Contains(line, otherKey));
        EXPECT_FALSE(base::Contains(line, kShippedKey));
    }
}

}  // namespace
// The fuzz entry's rules (Base64 has one encoding, what decrypts encrypts back) hold
// for known cipher texts, broken ones, and the inputs kept from fuzzing (tests/fuzz/cipher).
TEST(CipherFuzz, KnownAndKeptInputsHold) {
    // The literals join the stored inputs and serve as their own names in failure messages. "QR=="
    // differs from "QQ==" just in bits that the padding leaves unused (R is 010001, Q is 010000),
    // so strict decoding has to refuse it.
    auto inputs = base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/cipher");
    for (const char* text : {"A7DpbQc8XPy3ILJqRjqYOg==", "3W7S5kpzv0k T MHIwI9 mBeIpZHUTvWNAkyBuvTeWc=", "", "QQ==",
                             "QQ", "Q===", "QR==", "####", "A7DpbQc8XPy3ILJqRjqYOh=="})
        inputs.push_back({text, text});
    // The return value is constant; a broken rule shows as an abort of the whole test program.
    for (const auto& input : inputs) EXPECT_EQ(Testing::CipherFuzzOne(input.data(), input.size()), 0) << input.name;
}

}  // namespace Common::Utils
