// ResManager: the sprite atlases the content asks for, loaded on demand or ahead.
#include "resources/ResManager.h"

#include <exception>
#include <utility>

// ---- sprite atlases ----

void ResManager::OnAltasRequested(const std::string& _altasName, AtlasAction _action) {
    engine::Log::Info("Resources Request Load Altas Name :" + _altasName);
    LoadSpriteAltas(std::move(_action), _altasName);
}

void ResManager::LoadSpriteAltas(AtlasAction _action, const std::string& _altasName) {
    const std::string address = engine::Log::Render(kSpriteAtlasAddress, _altasName);
    if (Sync) {
        content::SpriteAtlas* atlas = nullptr;
        try {
            atlas = ALoadSyncEx<content::SpriteAtlas>(address);
        } catch (const std::exception& e) {
            // The engine's request has no way to take an error: it gets no atlas.
            engine::Log::Format(engine::LogLevel::Error, "Load sprite atlas {0} failed: {1}", _altasName,
                                e.what());
            return;
        }
        if (_action) _action(atlas);
        return;
    }
    LuaAPI_ALoadSync(address, AssetOwner(_altasName),
                     [action = std::move(_action)](const content::AsyncOperationHandle& h) {
                         if (action) action(h.ResultObjectAs<content::SpriteAtlas>());
                     });
}

engine::Routine ResManager::PreloadSpriteAltas(std::string _altasName) {
    ResManager::Instance()->LuaAPI_ALoadSync(engine::Log::Render(kSpriteAtlasAddress, _altasName),
                                             AssetOwner(_altasName), nullptr);
    co_await engine::NextFrame();
}
