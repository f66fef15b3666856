// HTTPManager: asset bundles fetched over HTTP, into the bundle cache or straight to
// memory.
#include "net/HTTPManager.h"

#include <algorithm>
#include <filesystem>

#include "base/Strings.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "net/BundleDownloadHandler.h"
#include "net/HTTPRequestDone.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::WebRequest;
using httpdetail::HasError;
using httpdetail::RequestDone;

namespace {
// At most one of the two callbacks is called, and an empty one is skipped. The request's own error
// is checked first, so the handler is asked for its bundle only after a good reply; a reply that
// is not a bundle then fails with its real response code and the handler's text. The client
// pointer is not owned and must stay valid until the request is done.
engine::Routine BundleRoutine(engine::WebClient* client, std::shared_ptr<WebRequest> request,
                              HTTPSucceed<std::shared_ptr<content::AssetBundle>> succeed, HTTPFailed failed) {
    (void)request->Send(*client);
    RequestDone done{request};
    co_await done;
    if (HasError(*request)) {
        if (failed) failed(request->responseCode(), request->error());
        co_return;
    }
    auto* handler = request->downloadHandlerAs<Common::Utils::BundleDownloadHandler>();
    auto bundle = handler->assetBundle();
    if (!bundle) {
        if (failed) failed(request->responseCode(), bundle.error());
        co_return;
    }
    if (succeed) succeed(*bundle);
}

// The last path segment of a URL, without query or fragment.
std::string UrlFileName(std::string_view url) {
    url = url.substr(0, std::min(url.find('?'), url.find('#')));
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    const size_t slash = url.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(url.substr(slash + 1));
}
}  // namespace

std::shared_ptr<content::BundleCache> HTTPManager::bundleCache() {
    const fs::path root = fs::path(engine::Application::persistentDataPath()) / "AssetBundleCache";
    // Built and scanned on first use, and again when the persistent-data path has changed. Holders
    // of the earlier pointer keep that cache alive.
    if (!bundleCache_ || bundleCache_->root() != root) {
        bundleCache_ = std::make_shared<content::BundleCache>(root);
        bundleCache_->Scan();
    }
    return bundleCache_;
}

HTTPManager::Request HTTPManager::CreateAssetBundleCache(std::string_view _url, uint32_t _crc,
                                                         std::string_view _hash) {
    Log::Info(ForLog("Create asset bundle cache->" + std::string(_url)));
    auto request = WebRequest::Create(std::string(_url), "GET");
    const std::string hash = base::ToLower(_hash);
    if (hash.size() > 32) {
        request->FailUnsent(
            "CreateAssetBundleCache refused: a bundle hash has at most 32 hexadecimal digits");
        return request;
    }
    auto handler =
        std::make_shared<Common::Utils::BundleDownloadHandler>(bundleCache(), UrlFileName(_url), hash, _crc);
    // Checked before the handler is attached, so a refused request comes back already ended with
    // the reason in its error.
    if (auto valid = handler->Valid(); !valid) {
        request->FailUnsent("CreateAssetBundleCache refused: " + valid.error());
        return request;
    }
    request->SetDownloadHandler(std::move(handler));
    return request;
}

void HTTPManager::GetAssetBundle(std::string _url,
                                 HTTPSucceed<std::shared_ptr<content::AssetBundle>> _succeed,
                                 HTTPFailed _failed) {
    auto request = WebRequest::Create(_url, "GET");
    std::string name = UrlFileName(_url);
    // No checksum: the content's own integrity is the catalog's business, and a
    // made-up expected value would reject every bundle.
    request->SetDownloadHandler(
        std::make_shared<Common::Utils::BundleDownloadHandler>(name.empty() ? "bundle" : name, 0));
    // The routine gets a copy of _failed, which leaves this one callable when no runner takes the
    // routine.
    if (!StartRoutine(BundleRoutine(&client(), request, std::move(_succeed), _failed)) && _failed)
        _failed(0, "there is no routine runner");
}
