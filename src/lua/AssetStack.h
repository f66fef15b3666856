#pragma once
// Drawing assets (engine::Asset: textures, sprites, materials, meshes) travel to Lua
// as holding references: while a script value holds an asset it stays alive (a
// picture decoded for a script, a screenshot), and the last one collected lets it go.
// They are still the one Lua value per object that every engine object is, so an
// asset handed over as a plain pointer elsewhere and later as an owning pointer is
// the same value (the second hand-over turns it into a holding one).
//
// Native functions take and return std::shared_ptr<T> for assets:
//
//   .Static("CreateSprite", [](std::shared_ptr<engine::Texture2D> tex) -> std::shared_ptr<engine::Sprite> {...})
//
// Include this header in every binding file that passes assets by shared pointer.
#include <memory>
#include <type_traits>

#include "engine/render/Asset.h"
#include "scripting/Stack.h"

namespace Framework::Lua {

namespace detail {
// With the object's userdata on top: makes a weak handle a holding one (once).
void HoldAssetForScripts(lua_State* L, engine::Asset* asset);
}  // namespace detail

template <typename T>
    requires std::is_base_of_v<engine::Asset, T>
struct Stack<std::shared_ptr<T>> {
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    // Null for nil, and for an asset no longer owned by a shared pointer.
    static std::shared_ptr<T> Get(lua_State* L, int idx) { return engine::SharedFrom(Stack<T*>::Get(L, idx)); }
    static void Push(lua_State* L, const std::shared_ptr<T>& asset) {
        if (!asset) {
            lua_pushnil(L);
            return;
        }
        PushObjectPointer(L, asset.get());
        detail::HoldAssetForScripts(L, asset.get());
    }
    static std::string Name(lua_State* L) { return Stack<T*>::Name(L); }
};

}  // namespace Framework::Lua
