#pragma once
// The engine's asynchronous load of one asset from a loaded bundle: the asset is
// ready from the frame after the request began (decoded on the main thread when it
// is first asked for, as engine objects are made there).
//
//   content::AssetLoadRequest request(bundle, "Bg.png", content::types::Object);
//   co_await request;                     // IsDone(): a frame later
//   engine::Object* asset = request.asset();
//
// Without an engine the request is done at once.
#include <cstdint>
#include <memory>
#include <string>

#include "content/ResourceLocation.h"
#include "engine/core/Object.h"

namespace content {

class AssetBundle;

class AssetLoadRequest {
public:
    AssetLoadRequest(std::shared_ptr<AssetBundle> bundle, std::string assetName, ResourceType type);

    bool IsDone() const;
    float progress() const { return IsDone() ? 1.0f : 0.0f; }
    // Once done: the asset, or null when the bundle has none by that name or it
    // does not decode (error() says why). Before that: null.
    engine::Object* asset();
    const std::string& error() const { return error_; }
    const std::string& assetName() const { return assetName_; }

private:
    std::shared_ptr<AssetBundle> bundle_;
    std::string assetName_;
    ResourceType type_;
    uint64_t startFrame_ = 0;
    bool decoded_ = false;
    std::shared_ptr<engine::Object> asset_;
    std::string error_;
};

}  // namespace content
