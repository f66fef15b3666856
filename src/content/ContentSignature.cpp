/*
 * Creates, stores and uses Ed25519 keys to sign bytes and to check detached signatures held as
 * Base64 text. Both classes keep a parsed OpenSSL key behind a shared pointer, so copies share one
 * key and the header needs no OpenSSL types. Signing runs from raw bytes through Sign to text;
 * checking runs back through FromBase64, which admits one spelling per value, and then into
 * OpenSSL. Failures travel as base::Result or base::Status, except that Sign and PublicKeyText
 * answer with an empty string.
 */
#include "content/ContentSignature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/Files.h"
#include "base/Strings.h"

namespace content {

namespace fs = std::filesystem;

namespace {

constexpr size_t kPublicKeySize = 32;
constexpr size_t kSignatureSize = 64;
// A signature file is one line of 88 characters: anything much longer is not one.
constexpr uintmax_t kMaxSignatureFile = 1024;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// The padded length is four characters for each started group of three bytes: 32 bytes give 4 * 11
// = 44 and 64 bytes give 4 * 22 = 88. EVP_EncodeBlock also writes a closing NUL, which lands on
// the string's own terminator just past those characters.
std::string Base64(const unsigned char* bytes, size_t size) {
    std::string out(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
    out.resize(static_cast<size_t>(written));
    return out;
}

// Exactly `size` bytes from their Base64 text, or none: the text must be the one
// canonical encoding of those bytes (so a text with stray characters, wrong
// padding or non-zero padding bits is refused, not read as something else).
base::Result<std::vector<unsigned char>> FromBase64(std::string_view text, size_t size, const char* what) {
    const std::string trimmed = base::Trim(text);
    const size_t expected = 4 * ((size + 2) / 3);
    if (trimmed.size() != expected) return base::Fail(std::string(what) + " is not " + std::to_string(size) + " bytes of Base64");
    // The decoder writes whole groups and turns padding into zero bytes, so the buffer needs 33
    // bytes for a 32-byte key and 66 for a 64-byte signature. The resize further down drops the
    // surplus.
    std::vector<unsigned char> bytes(3 * (expected / 4));
    const int got = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(trimmed.data()),
                                    static_cast<int>(trimmed.size()));
    if (got < 0) return base::Fail(std::string(what) + " is not valid Base64");
    bytes.resize(size);
    // Encoding again catches what the decoder lets through, such as a last character whose unused
    // bits are not zero: it decodes to the same bytes as the canonical text but is spelled
    // differently.
    if (Base64(bytes.data(), bytes.size()) != trimmed) return base::Fail(std::string(what) + " is not valid Base64");
    return bytes;
}

// The size is checked before reading, so a huge file is refused without being loaded.
base::Result<std::string> ReadSignatureFile(const fs::path& file) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) return base::Fail("no signature " + file.filename().string());
    if (size > kMaxSignatureFile) return base::Fail("the signature " + file.filename().string() + " is too large");
    return base::ReadFile(file);
}

}  // namespace

std::string SignatureUrlOf(std::string_view url) {
    // The earlier of '?' and '#' ends the path: "a/c.json?v=2#top" becomes "a/c.json.sig?v=2#top".
    const size_t end = url.find_first_of("?#");
    if (end == std::string_view::npos) return std::string(url) + std::string(kSignatureSuffix);
    return std::string(url.substr(0, end)) + std::string(kSignatureSuffix) + std::string(url.substr(end));
}

// ---- signing -----------------------------------------------------------------

struct SigningKey::Key {
    Pkey pkey;
};

base::Result<SigningKey> SigningKey::Generate() {
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                               &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        return base::Fail("cannot generate an Ed25519 key");
    return SigningKey(std::make_shared<Key>(Key{Pkey(raw)}));
}

base::Result<SigningKey> SigningKey::FromPem(std::string_view pem) {
    // The BIO reads the caller's memory in place, so `pem` must stay alive and unchanged until
    // parsing is done.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return base::Fail("cannot read the signing key");
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) return base::Fail("the signing key is not a PEM private key");
    // A PEM file may hold another kind of key, such as RSA. Refusing it here lets the other
    // methods count on 32-byte public keys and 64-byte signatures.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return base::Fail("the signing key is not an Ed25519 key");
    return SigningKey(std::make_shared<Key>(Key{std::move(key)}));
}

base::Result<SigningKey> SigningKey::Load(const fs::path& file) {
    auto pem = base::ReadFile(file);
    if (!pem) return base::Fail("cannot read the signing key " + file.string() + ": " + pem.error());
    auto key = FromPem(*pem);
    // Wipes the PEM text before the parse result is looked at, so that it happens for a refused
    // key as well.
    OPENSSL_cleanse(pem->data(), pem->size());
    if (!key) return base::Fail(key.error() + " (" + file.string() + ")");
    return key;
}

base::Status SigningKey::Save(const fs::path& folder) const {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return base::Fail("cannot create " + folder.string() + ": " + ec.message());
    const fs::path privateFile = folder / kPrivateFile;
    const fs::path publicFile = folder / kPublicFile;
    // symlink_status does not follow links, so even a dangling link counts as existing. Both names
    // are checked before anything is written: a leftover public key stops the save before a new
    // private key appears.
    for (const fs::path& file : {privateFile, publicFile})
        if (fs::exists(fs::symlink_status(file, ec)))
            return base::Fail(file.string() + " exists already; a key is never replaced");

    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return base::Fail("cannot encode the signing key");
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so `bio` has to live until the write below is
    // finished.
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Created for the owner alone, and never over an existing file.
    const int fd = ::open(privateFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return base::Fail("cannot create " + privateFile.string() + ": " + std::strerror(errno));
    bool written = ::write(fd, data, static_cast<size_t>(size)) == size && ::fsync(fd) == 0;
    // close stands on the left of && so that the descriptor is closed even after a failed write;
    // its own failure counts as a failed write too.
    written = ::close(fd) == 0 && written;
    if (!written) {
        fs::remove(privateFile, ec);
        return base::Fail("cannot write " + privateFile.string());
    }
    if (auto status = base::WriteFileAtomic(publicFile, PublicKeyText() + "\n"); !status) return status;
    return base::Ok();
}

std::string SigningKey::PublicKeyText() const {
    unsigned char bytes[kPublicKeySize];
    size_t size = sizeof bytes;
    if (EVP_PKEY_get_raw_public_key(key_->pkey.get(), bytes, &size) != 1 || size != kPublicKeySize) return {};
    return Base64(bytes, size);
}

std::string SigningKey::Sign(std::string_view bytes) const {
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    unsigned char signature[kSignatureSize];
    size_t size = sizeof signature;
    // Ed25519 does its own hashing, so no digest is named here or in Verify, and OpenSSL takes the
    // whole message in one call instead of in successive updates.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) != 1 ||
        size != kSignatureSize)
        return {};
    return Base64(signature, size);
}

// ---- verifying ---------------------------------------------------------------

struct SignatureVerifier::Key {
    Pkey pkey;
};

base::Result<SignatureVerifier> SignatureVerifier::FromPublicKey(std::string_view base64) {
    auto bytes = FromBase64(base64, kPublicKeySize, "the public key");
    if (!bytes) return base::Fail(bytes.error());
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes->data(), bytes->size()));
    if (!key) return base::Fail("the public key is not an Ed25519 key");
    return SignatureVerifier(std::make_shared<Key>(Key{std::move(key)}));
}

base::Status SignatureVerifier::Verify(std::string_view bytes, std::string_view signatureText) const {
    auto signature = FromBase64(signatureText, kSignatureSize, "the signature");
    if (!signature) return base::Fail(signature.error());
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1)
        return base::Fail("cannot check the signature");
    // Only 1 means a match. OpenSSL returns 0 for a mismatch and may return a negative value for
    // an error, and either one refuses the bytes.
    if (EVP_DigestVerify(ctx.get(), signature->data(), signature->size(),
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
        return base::Fail("the signature does not match");
    return base::Ok();
}

base::Status SignatureVerifier::VerifyFile(const fs::path& file) const {
    return VerifyFile(file, fs::path(file.string() + std::string(kSignatureSuffix)));
}

base::Status SignatureVerifier::VerifyFile(const fs::path& file, const fs::path& signatureFile) const {
    // The signature is read first, so a missing or oversized one is reported without loading the
    // file it belongs to.
    auto signature = ReadSignatureFile(signatureFile);
    if (!signature) return base::Fail(signature.error());
    auto bytes = base::ReadFile(file);
    if (!bytes) return base::Fail("cannot read " + file.filename().string() + ": " + bytes.error());
    return Verify(*bytes, *signature);
}

}  // namespace content
