/*
 * Ties an asset key to at most one load handle. LoadAssetAsync fills the handle from the current
 * package, and changing the key, moving another reference in or destroying this one passes through
 * ReleaseAsset, so a held load is given back once.
 */
#include "content/AssetReference.h"

#include <utility>

#include "base/Strings.h"
#include "content/Package.h"
#include "engine/core/Log.h"

namespace content {

AssetReference& AssetReference::operator=(const AssetReference& other) {
    // Assigning an equal key keeps this reference's own load, since SetAssetId returns early.
    if (this != &other) SetAssetId(other.assetId_);
    return *this;
}

AssetReference::AssetReference(AssetReference&& other) noexcept
    : assetId_(std::move(other.assetId_)), handle_(std::exchange(other.handle_, {})) {}

AssetReference& AssetReference::operator=(AssetReference&& other) noexcept {
    if (this != &other) {
        ReleaseAsset();
        assetId_ = std::move(other.assetId_);
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

AssetReference::~AssetReference() { ReleaseAsset(); }

void AssetReference::SetAssetId(std::string assetId) {
    if (assetId == assetId_) return;
    ReleaseAsset();
    assetId_ = std::move(assetId);
}

bool AssetReference::RuntimeKeyIsValid() const { return !base::TrimView(assetId_).empty(); }

AsyncOperationHandle AssetReference::LoadAssetAsync(const ResourceType& type) {
    // Returns the held load even if type differs from the first request.
    if (handle_.IsValid()) return handle_;
    if (!RuntimeKeyIsValid()) {
        engine::Log::Warning("AssetReference: no asset named, nothing to load");
        return {};
    }
    Package* package = Package::Current();
    if (!package) {
        engine::Log::Format(engine::LogLevel::Error, "AssetReference: no content package to load '{0}' from",
                            assetId_);
        return {};
    }
    handle_ = package->LoadAssetAsync(assetId_, type);
    return handle_;
}

void AssetReference::ReleaseAsset() {
    // Releasing an operation that is already gone (its package was destroyed) does nothing.
    if (handle_.IsValid()) handle_.Release();
    handle_ = {};
}

}  // namespace content
