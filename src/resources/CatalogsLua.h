#pragma once
// The catalog side of ResManager as scripts see it.
//
// BindCatalogs adds to the ResManager class table the catalog, runtime-data and
// download operations (ALoadRuntimeData, AGetRemoteCatalogUrl, ...), and
// registers the package values they pass around: Content.RuntimeData,
// Content.ResourceLocator, Content.ResourceLocation and
// Content.AssetBundleRequestOptions. Called by BindResources.
//
// HandleResult is what a script reads as `handle.Result`: the asset or
// instance, a text, a number, a flag, the runtime data, the loaded catalog's
// locator, or nil.
#include <string>

#include "content/AsyncOperation.h"
#include "scripting/Stack.h"

namespace Framework::Lua {

class LuaEnv;

void BindCatalogs(LuaEnv& env);

struct HandleResult {
    content::AsyncOperationHandle handle;
};

template <>
struct Stack<HandleResult> {
    static void Push(lua_State* L, const HandleResult& result);
    static std::string Name(lua_State*) { return "value"; }
};

}  // namespace Framework::Lua
