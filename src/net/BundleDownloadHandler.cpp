/*
 * Collects the body of a bundle request, in memory or in a temporary file, and turns it into an
 * asset bundle afterwards. The cached form passes the transfer calls on to a file writer, and
 * Complete then checks the CRC and commits the file; the in-memory form appends to a string and
 * leaves the CRC to the bundle loader. Complete alone sets finished_, which assetBundle() requires
 * before it loads anything. A refused version is remembered in invalid_ and makes Begin fail.
 */
#include "net/BundleDownloadHandler.h"

#include <system_error>

#include "base/Files.h"
#include "base/Hash.h"

namespace Common::Utils {

namespace fs = std::filesystem;

BundleDownloadHandler::BundleDownloadHandler(std::string bundleName, uint32_t crc)
    : name_(std::move(bundleName)), crc_(crc) {}

BundleDownloadHandler::BundleDownloadHandler(std::shared_ptr<content::BundleCache> cache,
                                             std::string bundleName, std::string hash, uint32_t crc)
    : cache_(std::move(cache)), name_(std::move(bundleName)), hash_(std::move(hash)), crc_(crc) {
    if (!cache_) {
        invalid_ = "there is no bundle cache";
        return;
    }
    auto target = cache_->CachedFilePath(name_, hash_);
    if (!target) {
        invalid_ = target.error();
        return;
    }
    // A name of its own per transfer: two requests for one version never share a file.
    temp_ = base::TempSibling(*target);
    file_ =
        std::make_unique<engine::DownloadHandlerFile>(temp_, engine::DownloadHandlerFile::Mode::Overwrite);
    file_->SetRemoveFileOnAbort(true);
}

BundleDownloadHandler::~BundleDownloadHandler() {
    // The writer is destroyed before the removal, since some platforms do not delete a file that
    // is still open. The error code is ignored because the file may be gone already.
    file_.reset();
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

base::Status BundleDownloadHandler::Valid() const {
    if (!invalid_.empty()) return base::Fail(invalid_);
    return base::Ok();
}

base::Status BundleDownloadHandler::Begin(const engine::WebResponseHead& head) {
    if (!invalid_.empty()) return base::Fail(invalid_);
    if (file_) return file_->Begin(head);
    body_.clear();
    return base::Ok();
}

base::Status BundleDownloadHandler::Receive(std::string_view bytes) {
    if (file_) return file_->Receive(bytes);
    body_.append(bytes);
    return base::Ok();
}

base::Status BundleDownloadHandler::Complete(const engine::WebTransferEnd& end) {
    if (!file_) {
        finished_ = invalid_.empty() && end.Succeeded();
        return base::Ok();
    }
    base::Status written = file_->Complete(end);
    std::error_code ec;
    if (!written || !end.Succeeded()) {
        fs::remove(temp_, ec);
        // This can be a success value when only the transfer failed; finished_ stays false, so
        // assetBundle() still reports an error.
        return written;
    }
    if (crc_ != 0) {
        auto crc = base::Crc32File(temp_);
        if (!crc || *crc != crc_) {
            fs::remove(temp_, ec);
            failure_ = "CRC mismatch for bundle " + name_;
            return base::Fail(failure_);
        }
    }
    if (auto committed = cache_->Commit(name_, hash_, temp_); !committed) {
        fs::remove(temp_, ec);
        failure_ = committed.error();
        return committed;
    }
    finished_ = true;
    return base::Ok();
}

base::Result<std::shared_ptr<content::AssetBundle>> BundleDownloadHandler::assetBundle() {
    // A failed load is kept as well and not tried again; the in-memory body has been moved out by
    // then.
    if (bundle_) return *bundle_;
    if (!invalid_.empty()) return base::Fail(invalid_);
    if (!finished_) return base::Fail(failure_.empty() ? "the bundle download did not succeed" : failure_);
    if (cache_) {
        auto path = cache_->CachedFilePath(name_, hash_);
        if (!path) return base::Fail(path.error());
        bundle_ = content::AssetBundle::LoadFromFile(*path, crc_);
    } else {
        bundle_ = content::AssetBundle::LoadFromMemory(name_, std::move(body_), crc_);
        // A moved-from string has unspecified content, and data() still exposes it.
        body_.clear();
    }
    return *bundle_;
}

}  // namespace Common::Utils
