// Content signatures: keys, signing, verifying, and the packer's signature files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/Files.h"
#include "content/ContentSignature.h"
#include "content/tests/TestContent.h"

using namespace content::testing;
using content::SignatureVerifier;
using content::SigningKey;

namespace {

TEST(ContentSignature, WhatVerifiesAndWhatDoesNot) {
    auto key = SigningKey::Generate();
    ASSERT_TRUE(key) << key.error();
    auto other = SigningKey::Generate();
    ASSERT_TRUE(other);
    const std::string bytes = "{\"m_LocatorId\":\"catalog\"}";
    const std::string signature = key->Sign(bytes);
    ASSERT_EQ(signature.size(), 88u);  // 64 bytes of Base64
    auto verifier = SignatureVerifier::FromPublicKey(key->PublicKeyText());
    ASSERT_TRUE(verifier) << verifier.error();

    EXPECT_TRUE(verifier->Verify(bytes, signature));
    EXPECT_TRUE(verifier->Verify(bytes, signature + "\n")) << "a signature file may end its line";
    std::string flipped = signature;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    std::string padded = signature;
    padded.back() = 'A';  // '=' padding replaced: not a canonical encoding
    const struct {
        const char* what;
        std::string bytes, signature;
    } refused[] = {
        {"one byte changed", bytes + " ", signature},
        {"another key's signature", bytes, other->Sign(bytes)},
        {"a changed signature", bytes, flipped},
        {"bad padding", bytes, padded},
        {"empty", bytes, ""},
        {"too short", bytes, signature.substr(0, 44)},
        {"not Base64", bytes, std::string(88, '*')},
    };
    for (const auto& c : refused) EXPECT_FALSE(verifier->Verify(c.bytes, c.signature)) << c.what;

    for (const char* bad : {"", "AAAA", "not a key at all, not a key at all, not a k", "////"})
        EXPECT_FALSE(SignatureVerifier::FromPublicKey(bad)) << bad;
    EXPECT_TRUE(SignatureVerifier::FromPublicKey("  " + key->PublicKeyText() + "\n"));
}

TEST(ContentSignature, KeyFilesAreMadeOnceAndReadBack) {
    TempDir dir;
    auto key = SigningKey::Generate();
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Save(dir.path() / "keys"));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "keys" / SigningKey::kPrivateFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the private key is the owner's alone";
    EXPECT_EQ(base::ReadFile(dir.path() / "keys" / SigningKey::kPublicFile).value(), key->PublicKeyText() + "\n");

    auto loaded = SigningKey::Load(dir.path() / "keys" / SigningKey::kPrivateFile);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->PublicKeyText(), key->PublicKeyText());
    // A second key never replaces the first.
    auto second = SigningKey::Generate();
    EXPECT_FALSE(second->Save(dir.path() / "keys"));
    EXPECT_EQ(SigningKey::Load(dir.path() / "keys" / SigningKey::kPrivateFile)->PublicKeyText(), key->PublicKeyText());
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "junk.key", "-----BEGIN PRIVATE KEY-----\nxx\n"));
    EXPECT_FALSE(SigningKey::Load(dir.path() / "junk.key"));
}

TEST(ContentSignature, TheSignatureSitsBesideTheFile) {
    EXPECT_EQ(content::SignatureUrlOf("http://h/dev/catalog.json"), "http://h/dev/catalog.json.sig");
    EXPECT_EQ(content::SignatureUrlOf("http://h/dev/version.txt?v=3#x"), "http://h/dev/version.txt.sig?v=3#x");
}

// `storey pack --sign-key`: every catalog and version record gets its signature; an
// unsigned build takes the old ones away.
TEST(Pack, SignsEveryCatalogAndVersionRecord) {
    TempDir dir;
    auto key = SigningKey::Generate();
    ASSERT_TRUE(key);
    content::build::BuildOptions options;
    options.signingKey = &*key;
    auto report = content::build::BuildContent(SampleDir(), dir.path(), options);
    ASSERT_TRUE(report) << report.error();
    const std::vector<std::string> expected = {"aa/catalog.json", "aa/version.txt", "server/catalog.json",
                                               "server/version.txt"};
    auto signedFiles = report->signedFiles;
    std::sort(signedFiles.begin(), signedFiles.end());
    EXPECT_EQ(signedFiles, expected);
    auto verifier = SignatureVerifier::FromPublicKey(key->PublicKeyText());
    for (const std::string& file : expected) EXPECT_TRUE(verifier->VerifyFile(dir.path() / file)) << file;
    EXPECT_FALSE(fs::exists(dir.path() / "server/catalog.hash.sig"));

    ASSERT_TRUE(content::build::BuildContent(SampleDir(), dir.path()));
    for (const std::string& file : expected) EXPECT_FALSE(fs::exists(dir.path() / (file + ".sig"))) << file;
}

}  // namespace
