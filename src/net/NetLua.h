#pragma once
// The net module's Lua binder: HTTPManager (every operation but DecodeResult),
// its class-wide header table, and the values scripts get back (requests and
// downloaded bundles). See docs/lua-api.md, section HTTPManager.
#include <memory>

#include "content/AssetBundle.h"
#include "engine/web/WebRequest.h"

namespace Framework::Lua {
class LuaEnv;
}

// What a script holds of a request: the request, shared with the routine that
// runs it (Lua class "HTTPManager.Request"). Other modules' binders hand
// requests to scripts as this type.
struct LuaWebRequest {
    std::shared_ptr<engine::WebRequest> request;
};

// A downloaded asset bundle held by a script (Lua class "HTTPManager.AssetBundle").
// The bundle stays loaded while the script keeps the value (or until Unload).
struct LuaAssetBundle {
    std::shared_ptr<content::AssetBundle> bundle;
};

namespace Framework::Lua {
// Registers HTTPManager, HTTPManager.Request and HTTPManager.AssetBundle.
void BindNet(LuaEnv& env);
}  // namespace Framework::Lua
