#pragma once
// The launcher's check of signed content (content/ContentSignature.h): the
// server's version record and every catalog the launcher is about to load must
// verify against the player's public key, the setting "content.public_key"
// (Base64; empty by default). A file that does not verify is treated like a
// catalog whose MD5 does not match: deleted, an error line, and the game starts
// with the content at hand.
//
//   auto check = LauncherSignature::ForPlayer();   // null: signatures are not checked
//   check->CheckDownload(url, file, file + ".sig", [](base::Status verified) { ... });
//
// With no key set there is nothing to check: one warning per run says so
// ("content signatures are not checked"). A key that is set but unusable checks
// everything and lets nothing pass.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Result.h"
#include "content/ContentSignature.h"

namespace Game {

class LauncherSignature {
  public:
    static constexpr const char* kPublicKeySetting = "content.public_key";

    // The check for the running engine's settings; null when no key is set.
    static std::shared_ptr<LauncherSignature> ForPlayer();

    // Downloads the signature published beside `url` ("<url>.sig") to `signatureFile`
    // and verifies `file`, which holds what was downloaded from `url`. `done` gets
    // Ok, or why the file does not verify (a missing signature among the reasons);
    // then no signature file is left behind.
    void CheckDownload(const std::string& url, const std::string& file, const std::string& signatureFile,
                       std::function<void(base::Status)> done, int timeout) const;

    // Verifies `file` against the signature file kept beside it.
    base::Status CheckLocal(const std::string& file, const std::string& signatureFile) const;

  private:
    explicit LauncherSignature(base::Result<content::SignatureVerifier> verifier) : verifier_(std::move(verifier)) {}
    base::Result<content::SignatureVerifier> verifier_;
};

}  // namespace Game
