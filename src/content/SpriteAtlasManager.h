#pragma once
// Late-bound sprite atlases. A sprite that refers to an atlas by name, when the
// atlas is not loaded yet, asks for it here; whoever loads content (the
// framework's resource manager) subscribes and answers by calling the action
// with the atlas, now or later. Main thread only.
//
//     using content::SpriteAtlasManager;
//     auto id = SpriteAtlasManager::AddAtlasRequested(
//         [](const std::string& tag, SpriteAtlasManager::AtlasAction action) { action(Load(tag)); });
//     SpriteAtlasManager::RequestAtlas("Common", [](content::SpriteAtlas* atlas) { ... });
//     SpriteAtlasManager::RemoveAtlasRequested(id);
#include <cstdint>
#include <functional>
#include <string>

#include "content/Assets.h"

namespace content {

class SpriteAtlasManager {
  public:
    using AtlasAction = std::function<void(SpriteAtlas*)>;
    using AtlasRequested = std::function<void(const std::string& tag, AtlasAction action)>;

    // Subscribes a handler; returns its id for RemoveAtlasRequested.
    static uint64_t AddAtlasRequested(AtlasRequested handler);
    static void RemoveAtlasRequested(uint64_t id);

    // The engine's side: asks every subscriber for the atlas `tag`. False when
    // nobody is subscribed (the action is then never called).
    static bool RequestAtlas(const std::string& tag, const AtlasAction& action);
};

}  // namespace content
