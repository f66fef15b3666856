/*
 * Delays a bundle load by a frame and decodes on the first asset() call after that; a request made
 * in frame 120 is done from frame 121.
 */
#include "content/AssetLoadRequest.h"

#include "content/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace content {

AssetLoadRequest::AssetLoadRequest(std::shared_ptr<AssetBundle> bundle, std::string assetName, ResourceType type)
    : bundle_(std::move(bundle)), assetName_(std::move(assetName)), type_(std::move(type)),
      startFrame_(engine::Time::frameCount()) {}

bool AssetLoadRequest::IsDone() const {
    return !engine::Engine::Current() || engine::Time::frameCount() > startFrame_;
}

engine::Object* AssetLoadRequest::asset() {
    if (!IsDone()) return nullptr;
    // Set before the attempt, so a failed load is not retried: later calls return null and error()
    // keeps the reason.
    if (!decoded_) {
        decoded_ = true;
        if (!bundle_) {
            error_ = "no bundle to load " + assetName_ + " from";
        } else if (auto loaded = bundle_->LoadAsset(assetName_, type_)) {
            asset_ = std::move(loaded).value();
        } else {
            error_ = loaded.error();
        }
    }
    return asset_.get();
}

}  // namespace content
