/*
 * Encrypts and decrypts with AES in CBC mode through OpenSSL, using Base64 where the cipher text
 * travels as a string. Each call first goes through Choose, which takes a missing password or
 * vector from process-wide defaults and checks the lengths, and then through Run, which drives
 * OpenSSL in either direction. The defaults sit behind one mutex; Configure sets them, or else the
 * first call that needs them does.
 */
#include "net/AES.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "engine/core/BuildSettings.h"
#include "net/Base64.h"

namespace Common::Utils {

namespace {

// The pair the game's servers hold; the settings' defaults.
constexpr std::string_view kShippedKey = "r7wq2#ht9z!b6xe0=pu4nc&j8s*lm5va";
constexpr std::string_view kShippedIv = "pintarok274901386";

constexpr size_t kBlock = 16;

struct Defaults {
    std::string key;
    std::string iv;
};

std::mutex& DefaultsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold DefaultsMutex for as long as they use the returned reference, as
// CurrentDefaults and Configure do.
std::optional<Defaults>& DefaultsSlot() {
    static std::optional<Defaults> slot;
    return slot;
}

Defaults ReadDefaults(const engine::BuildSettings& settings) {
    return Defaults{settings.GetString(AES::kKeySetting, kShippedKey), settings.GetString(AES::kIvSetting, kShippedIv)};
}

// Returns a copy, so the caller can go on using the pair after the lock is released, even if
// Configure replaces the slot meanwhile.
Defaults CurrentDefaults() {
    std::lock_guard lock(DefaultsMutex());
    auto& slot = DefaultsSlot();
    if (!slot) slot = ReadDefaults(engine::BuildSettings{});
    return *slot;
}

// The key length alone picks the AES variant. The null result doubles as the length check in
// Choose and Configure.
const EVP_CIPHER* CipherForKey(size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// Key and IV bytes for one call. Error texts name lengths only, never the bytes.
struct KeyMaterial {
    std::string key;
    std::string iv;
    const EVP_CIPHER* cipher = nullptr;
};

// Null and empty both mean "use the default", and key and vector are decided separately, so a
// caller's key can be combined with the default vector. When both are given, the defaults and
// their lock are not touched.
base::Result<KeyMaterial> Choose(AES::Text password, AES::Text initialVector) {
    KeyMaterial m;
    const bool ownKey = password && !password->empty();
    const bool ownIv = initialVector && !initialVector->empty();
    if (!ownKey || !ownIv) {
        Defaults d = CurrentDefaults();
        if (!ownKey) m.key = std::move(d.key);
        if (!ownIv) m.iv = std::move(d.iv);
    }
    if (ownKey) m.key = std::string(*password);
    if (ownIv) m.iv = std::string(*initialVector);

    m.cipher = CipherForKey(m.key.size());
    if (!m.cipher) {
        return base::Fail("cipher key must be 16, 24 or 32 bytes, not " + std::to_string(m.key.size()));
    }
    if (m.iv.size() < 16 || m.iv.size() > 19) {
        return base::Fail("cipher initialisation vector must be 16 to 19 bytes, not " + std::to_string(m.iv.size()));
    }
    // CBC uses 16 vector bytes, so up to three more are accepted and cut off. The length check
    // must come first, because resize would fill a shorter vector with zero bytes.
    m.iv.resize(16);
    return m;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Runs the cipher over `input` into `out` (a byte vector or a string).
template <typename Out>
base::Result<Out> Run(bool encrypt, std::span<const uint8_t> input, const KeyMaterial& m) {
    // Padded CBC output is made of whole blocks and is never empty: even an empty text encrypts to
    // 16 bytes.
    if (!encrypt && (input.empty() || input.size() % kBlock != 0)) {
        return base::Fail("cipher text of " + std::to_string(input.size()) + " bytes is not a whole number of blocks");
    }
    // OpenSSL takes and returns lengths as int. Two blocks of headroom keep both the cast and the
    // sum written + tail in range.
    if (input.size() > static_cast<size_t>(INT32_MAX) - 2 * kBlock) return base::Fail("cipher input too large");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return base::Fail("cannot create a cipher context");
    if (EVP_CipherInit_ex(ctx.get(), m.cipher, nullptr, U(m.key), U(m.iv), encrypt ? 1 : 0) != 1) {
        return base::Fail("cannot set up the cipher");
    }
    // Padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes of text become 32, and 16
    // bytes become 32 as well.
    Out out(input.size() + kBlock, 0);
    auto* data = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), data, &written, input.data(), static_cast<int>(input.size())) != 1) {
        return base::Fail(encrypt ? "encryption failed" : "decryption failed");
    }
    int tail = 0;
    // Writes the last block behind what the update produced. When deciphering, this is also where
    // the padding is checked and removed.
    if (EVP_CipherFinal_ex(ctx.get(), data + written, &tail) != 1) {
        return base::Fail(encrypt ? "encryption failed" : "bad padding after deciphering (wrong key or IV?)");
    }
    out.resize(static_cast<size_t>(written + tail));
    return out;
}

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The new values are stored even when a length is wrong; later calls that fall back on them then
// fail in Choose. The key is tested first, so a wrong vector goes unreported if both are wrong.
base::Status AES::Configure(const engine::BuildSettings& settings) {
    Defaults d = ReadDefaults(settings);
    base::Status status = base::Ok();
    if (!CipherForKey(d.key.size())) {
        status = base::Fail("setting " + std::string(kKeySetting) + " must be 16, 24 or 32 bytes, not " +
                            std::to_string(d.key.size()));
    } else if (d.iv.size() < 16 || d.iv.size() > 19) {
        status = base::Fail("setting " + std::string(kIvSetting) + " must be 16 to 19 bytes, not " +
                            std::to_string(d.iv.size()));
    }
    std::lock_guard lock(DefaultsMutex());
    DefaultsSlot() = std::move(d);
    return status;
}

base::Result<AES::Bytes> AES::EncryptToBytes(std::span<const uint8_t> plainTextBytes, Text password, Text salt,
                                             Text initialVector) {
    (void)salt;
    auto m = Choose(password, initialVector);
    if (!m) return base::Fail(m.error());
    return Run<Bytes>(true, plainTextBytes, *m);
}

base::Result<AES::Bytes> AES::EncryptToBytes(std::string_view plainText, Text password, Text salt, Text initialVector) {
    return EncryptToBytes(AsBytes(plainText), password, salt, initialVector);
}

base::Result<std::string> AES::Encrypt(std::string_view plainText, Text password, Text salt, Text initialVector) {
    auto bytes = EncryptToBytes(AsBytes(plainText), password, salt, initialVector);
    if (!bytes) return base::Fail(bytes.error());
    return Base64Encode(std::span<const uint8_t>(*bytes));
}

base::Result<std::string> AES::Decrypt(std::span<const uint8_t> cipherTextBytes, Text password, Text salt,
                                       Text initialVector) {
    (void)salt;
    auto m = Choose(password, initialVector);
    if (!m) return base::Fail(m.error());
    return Run<std::string>(false, cipherTextBytes, *m);
}

base::Result<std::string> AES::Decrypt(std::string_view cipherText, Text password, Text salt, Text initialVector) {
    // Blanks are read as '+', since URL form decoding turns a '+' into a blank.
    auto bytes = Base64Decode(cipherText, /*blankAsPlus=*/true);
    if (!bytes) return base::Fail(bytes.error());
    auto text = Decrypt(std::span<const uint8_t>(*bytes), password, salt, initialVector);
    if (!text) return text;
    std::string out = std::move(text).value();
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace Common::Utils
