#include "lua/AssetStack.h"

namespace Framework::Lua::detail {

namespace {

void ReleaseAsset(void* p) {
    // The header's pointer is the object as its class. Asset classes derive from
    // engine::Asset alone, whose first base is engine::Object, so the object starts there.
    engine::Asset::ReleaseFromScripts(dynamic_cast<engine::Asset*>(static_cast<engine::Object*>(p)));
}

}  // namespace

void HoldAssetForScripts(lua_State* L, engine::Asset* asset) {
    ObjectView view = ViewObject(L, -1);
    if (!view.header || view.header->kind != ObjectKind::Handle) return;  // already holding
    if (!asset->RetainForScripts()) return;  // not owned by a shared pointer: stays a weak handle
    // The userdata keeps its place in the object cache; it now holds the asset and lets
    // it go when collected (the owned metatable carries the collector hook).
    view.header->kind = ObjectKind::Owned;
    view.header->alive = true;
    view.header->destroy = &ReleaseAsset;
    lua_rawgeti(L, LUA_REGISTRYINDEX, view.cls->ownedMetatable);
    lua_setmetatable(L, -2);
}

}  // namespace Framework::Lua::detail
