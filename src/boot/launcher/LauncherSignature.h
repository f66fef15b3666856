#pragma once
// The launcher's check of signed content (content/ContentSignature.h): the
// server's version record and every catalog the launcher is about to load must
// verify against the player's public key, the setting "content.public_key"
// (Base64; empty by default). A file that does not verify is treated like a
// catalog whose MD5 does not match: deleted, an error line, and the game starts
// with the content at hand.
//
//   LauncherSignature::Gate(url, file, file + ".sig", timeout, [] { /* use the file */ },
//                           [](const std::string& why) { /* it was deleted: log, go on */ });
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

    // What the launcher does with a file it downloaded from `url`: with no key set,
    // `verified()` at once; otherwise the signature beside `url` is fetched into
    // `signatureFile` and `verified()` runs when `file` verifies, else `file` is
    // deleted and `refused(why)` runs.
    static void Gate(const std::string& url, const std::string& file, const std::string& signatureFile, int timeout,
                     std::function<void()> verified, std::function<void(const std::string&)> refused);

    // Verifies `file` against the signature file kept beside it.
    base::Status CheckLocal(const std::string& file, const std::string& signatureFile) const;

  private:
    // Downloads the signature published beside `url` ("<url>.sig") to `signatureFile`
    // and verifies `file`, which holds what was downloaded from `url`. `done` gets
    // Ok, or why the file does not verify (a missing signature among the reasons);
    // then no signature file is left behind.
    void CheckDownload(const std::string& url, const std::string& file, const std::string& signatureFile,
                       std::function<void(base::Status)> done, int timeout) const;

    explicit LauncherSignature(base::Result<content::SignatureVerifier> verifier) : verifier_(std::move(verifier)) {}
    base::Result<content::SignatureVerifier> verifier_;
};

}  // namespace Game
