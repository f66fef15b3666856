#include "boot/launcher/LauncherSignature.h"

#include <utility>

#include "boot/launcher/LauncherSettings.h"
#include "data/FileHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/web/WebRequest.h"
#include "net/HTTPManager.h"

namespace Game {

using Common::Utils::FileHelper;

namespace {

// One line about the key per run.
bool FirstReport() {
    static engine::EngineLocal<bool> reported;
    bool& done = reported.get();
    const bool first = !done;
    done = true;
    return first;
}

}  // namespace

std::shared_ptr<LauncherSignature> LauncherSignature::ForPlayer() {
    engine::Engine* engine = engine::Engine::Current();
    const std::string key = engine ? engine->settings().GetString(kPublicKeySetting, "") : std::string();
    if (key.empty()) {
        if (FirstReport()) engine::Log::Warning("content signatures are not checked");
        return nullptr;
    }
    auto verifier = content::SignatureVerifier::FromPublicKey(key);
    if (!verifier && FirstReport())
        engine::Log::Error(std::string(kPublicKeySetting) + " is not a usable key (" + verifier.error() +
                           "): no downloaded content can be verified");
    return std::shared_ptr<LauncherSignature>(new LauncherSignature(std::move(verifier)));
}

void LauncherSignature::Gate(const std::string& url, const std::string& file, const std::string& signatureFile,
                             int timeout, std::function<void()> verified,
                             std::function<void(const std::string&)> refused) {
    std::shared_ptr<LauncherSignature> check = ForPlayer();
    if (!check) {
        verified();
        return;
    }
    check->CheckDownload(
        url, file, signatureFile,
        [file, verified = std::move(verified), refused = std::move(refused)](base::Status status) {
            if (status) {
                verified();
                return;
            }
            FileHelper::SafeDeleteFile(file);
            refused(status.error());
        },
        timeout);
}

base::Status LauncherSignature::CheckLocal(const std::string& file, const std::string& signatureFile) const {
    if (!verifier_) return base::Fail(std::string(kPublicKeySetting) + " is not a usable key");
    return verifier_->VerifyFile(file, signatureFile);
}

void LauncherSignature::CheckDownload(const std::string& url, const std::string& file,
                                      const std::string& signatureFile, std::function<void(base::Status)> done,
                                      int timeout) const {
    if (!verifier_) {
        done(base::Fail(std::string(kPublicKeySetting) + " is not a usable key"));
        return;
    }
    const std::string download = signatureFile + ".download";
    FileHelper::SafeDeleteFile(download);
    HTTPManager::Instance()->DownloadFile(
        content::SignatureUrlOf(url), download,
        [verifier = verifier_.value(), file, signatureFile, download,
         done = std::move(done)](std::shared_ptr<engine::WebRequest> request) {
            base::Status verified = base::Ok();
            if (!HTTPManager::Completed(request)) {
                verified = base::Fail("no signature (" +
                                      (request ? "HTTP " + std::to_string(request->responseCode()) : "no reply") +
                                      ")");
            } else {
                verified = verifier.VerifyFile(file, download);
            }
            if (verified && !FileHelper::SafeRenameFile(download, signatureFile))
                verified = base::Fail("cannot keep the signature");
            if (!verified) {
                FileHelper::SafeDeleteFile(download);
                FileHelper::SafeDeleteFile(signatureFile);
            }
            done(std::move(verified));
        },
        {}, timeout, LauncherSettings::kMaxSignatureBytes);
}

}  // namespace Game
