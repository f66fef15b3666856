#pragma once
// Signed content: Ed25519 signatures of the files that say what content is
// (catalogs and version records), kept detached beside each file.
//
//   "<file>.sig"   the Base64 text (RFC 4648, one line, a final newline allowed) of
//                  the 64-byte Ed25519 signature over the file's exact bytes
//
// The packer signs with a private key (`storey keygen DIR` makes a pair); a player
// that holds the public key (setting "content.public_key": Base64 of the 32-byte
// key) runs only what verifies. Checksums (CRC, MD5) catch corruption; only the
// signature tells a tampered file.
//
//   auto keys = content::SigningKey::Load("keys/content.key");
//   std::string sig = keys->Sign(catalogBytes);                 // "<file>.sig" text
//   auto verifier = content::SignatureVerifier::FromPublicKey(publicKeyText);
//   base::Status ok = verifier->Verify(catalogBytes, sig);
//
// The private key never reaches a log line or an error text.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace content {

inline constexpr std::string_view kSignatureSuffix = ".sig";

// Where the signature of the file at `url` is published: ".sig" appended to the
// path (before a query or a fragment).
std::string SignatureUrlOf(std::string_view url);

class SigningKey {
public:
    // A new key pair.
    static base::Result<SigningKey> Generate();
    // The private key from a PEM file (PKCS#8, as Save writes it).
    static base::Result<SigningKey> Load(const std::filesystem::path& file);
    static base::Result<SigningKey> FromPem(std::string_view pem);

    // The key files of `storey keygen`: the private key "content.key" (PEM, readable by
    // the owner only) and the public key "content.pub" (its Base64 text and a newline).
    static constexpr const char* kPrivateFile = "content.key";
    static constexpr const char* kPublicFile = "content.pub";
    // Writes both into `folder` (created when missing); refuses to replace a key
    // that is already there.
    base::Status Save(const std::filesystem::path& folder) const;

    // Base64 of the 32-byte public key: the value of "content.public_key".
    std::string PublicKeyText() const;
    // The signature file's text for `bytes` (Base64, no newline).
    std::string Sign(std::string_view bytes) const;

private:
    struct Key;
    explicit SigningKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::shared_ptr<Key> key_;
};

class SignatureVerifier {
public:
    // From the Base64 text of a 32-byte Ed25519 public key (surrounding blanks ignored).
    static base::Result<SignatureVerifier> FromPublicKey(std::string_view base64);

    // Ok when `signatureText` (a signature file's text) is a valid signature of `bytes`.
    base::Status Verify(std::string_view bytes, std::string_view signatureText) const;
    // The same for a file and its "<file>.sig" beside it (or `signatureFile`).
    base::Status VerifyFile(const std::filesystem::path& file) const;
    base::Status VerifyFile(const std::filesystem::path& file, const std::filesystem::path& signatureFile) const;

private:
    struct Key;
    explicit SignatureVerifier(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::shared_ptr<Key> key_;
};

}  // namespace content
