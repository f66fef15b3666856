#pragma once
// The resource side as scripts and the Lua host see it.
//
// BindResources registers, for scripts:
//   ResManager (static functions that act on the one manager, plus
//     ResManager.Instance with its Sync property), AddressedAssetInfo,
//     AddressedAssetLoadType, AssetInfo,
//   Common.Extend.ContentLoadEx (Init, ResetTransformFunc, LoadAsset, Instantiate),
//   the content package's values scripts receive: Content.AsyncOperationHandle,
//   Content.AsyncOperationStatus, Content.LoadSceneMode, and the asset classes
//   Content.TextAsset, Content.SpriteAtlas, Content.AudioClip (textures, sprites and
//   materials are the engine's: Engine.Texture2D, Engine.Sprite, Engine.Material),
//   the catalog operations with their values (BindCatalogs, CatalogsLua.h),
//   and the legacy bundle manager: AssetsBundleManager, AssetBundleInfo,
//   AssetBundleInfoLoadResult, Content.AssetBundle (BindLegacyBundles).
// See docs/lua-api.md.
//
// InstallResourceServicesForLuaHost fills the Lua host's content slots: script
// texts load within the frame through ALoadSyncEx, the script map through
// ALoadAsync with the host as owner, and releases go through AUnload.
namespace Framework::Lua {

class LuaEnv;
struct LuaHostServices;

void BindResources(LuaEnv& env);
void BindLegacyBundles(LuaEnv& env);  // LegacyBundlesLua.cpp; part of BindResources

void InstallResourceServicesForLuaHost(LuaHostServices& services);

}  // namespace Framework::Lua
