#pragma once
// content::AssetReference: a field that names one asset of the package by its key
// (a content address or any other catalog key) and holds at most one load of it.
//
//   content::AssetReference ref("Assets/UI/Frames/Gold.prefab");
//   auto h = ref.LoadAssetAsync();                 // through Package::Current()
//   h.Completed([](content::AsyncOperationHandle done) { ... done.ResultObject() ... });
//   ref.ReleaseAsset();                            // gives the load back
//
// Templates and scenes write it as an object of its one field: {"assetId": "<key>"}.
// A copy names the same asset but holds no load (the load belongs to the original);
// a moved-to reference takes the load over. The held load is released when the
// reference is destroyed. Main thread only.
#include <string>
#include <string_view>

#include "content/AsyncOperation.h"
#include "content/ResourceLocation.h"
#include "engine/core/Fields.h"

namespace content {

class AssetReference {
public:
    AssetReference() = default;
    explicit AssetReference(std::string assetId) : assetId_(std::move(assetId)) {}
    AssetReference(const AssetReference& other) : assetId_(other.assetId_) {}
    AssetReference& operator=(const AssetReference& other);
    AssetReference(AssetReference&& other) noexcept;
    AssetReference& operator=(AssetReference&& other) noexcept;
    ~AssetReference();

    // The key the reference names ("" when unset).
    const std::string& AssetId() const { return assetId_; }
    // Names another asset; a load held for the old one is released.
    void SetAssetId(std::string assetId);
    // True when the reference names an asset at all (its key is not blank).
    bool RuntimeKeyIsValid() const;

    // Starts loading the asset through the current package and keeps the load. While a
    // load is held (running or done) the same handle is returned. Invalid handle when the
    // key is blank or no package exists (logged).
    AsyncOperationHandle LoadAssetAsync(const ResourceType& type = types::Object);
    // The held load (invalid when none).
    const AsyncOperationHandle& OperationHandle() const { return handle_; }
    // True while a load is held.
    bool IsValid() const { return handle_.IsValid(); }
    bool IsDone() const { return handle_.IsDone(); }
    // The loaded asset, or null (not loaded, still loading, failed or released).
    engine::Object* Asset() const { return handle_.ResultObject(); }
    // Gives the held load back (nothing when none is held).
    void ReleaseAsset();

    friend bool operator==(const AssetReference& a, const AssetReference& b) { return a.assetId_ == b.assetId_; }

    // Field "assetId".
    static void DeclareFields(engine::RecordFields<AssetReference>& f) { f.Add("assetId", &AssetReference::assetId_); }

private:
    std::string assetId_;
    AsyncOperationHandle handle_;
};

}  // namespace content
