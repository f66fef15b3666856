// The Lua face of the resource side, and the Lua host's content services.
#include "resources/ResourcesLua.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/CoroutineController.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "lua/AssetStack.h"
#include "lua/LuaHostServices.h"
#include "scripting/LuaBridge.h"
#include "resources/CatalogsLua.h"
#include "resources/ContentLoadEx.h"
#include "resources/ResManager.h"

namespace Framework::Lua {

namespace {

using content::AsyncOperationHandle;
using AssetInfoPtr = std::shared_ptr<AssetInfo>;

// The bindings below ask for the manager on each call instead of capturing a pointer when they are
// registered.
ResManager* M() {
    return ResManager::Instance();
}

// What a handle's result is to a script (see HandleResult in CatalogsLua.h).
HandleResult ResultValue(const AsyncOperationHandle& handle) { return HandleResult{handle}; }

// Runs a routine without giving the script anything to wait on; results come back through the
// callback the routine was given. The engine is checked first, so without one the call throws
// before CoroutineController is touched.
void StartRoutine(engine::Routine routine) {
    if (!engine::Engine::Current()) throw std::runtime_error("no engine to run the routine on");
    Common::Utils::CoroutineController::Instance()->StartCoroutine(std::move(routine));
}

// Turns an empty pointer into nullopt. The property lambdas in BindRecords dereference the record
// without a test, so a script must not be handed a value that wraps an empty one.
std::optional<AddressedAssetInfoPtr> RecordOrNil(AddressedAssetInfoPtr record) {
    if (!record) return std::nullopt;
    return record;
}

void BindContentValues(LuaEnv& env) {
    env.Enum<content::AsyncOperationStatus>("Content.AsyncOperationStatus",
                                            {{"None", content::AsyncOperationStatus::None},
                                             {"Succeeded", content::AsyncOperationStatus::Succeeded},
                                             {"Failed", content::AsyncOperationStatus::Failed}});
    env.Enum<content::LoadSceneMode>(
        "Content.LoadSceneMode",
        {{"Single", content::LoadSceneMode::Single}, {"Additive", content::LoadSceneMode::Additive}});

    env.Class<AsyncOperationHandle>("Content.AsyncOperationHandle")
        .Method("IsValid", &AsyncOperationHandle::IsValid)
        .Property("IsDone", &AsyncOperationHandle::IsDone)
        .Property("Status", &AsyncOperationHandle::Status)
        .Property("Result", &ResultValue)
        .Property("PercentComplete", &AsyncOperationHandle::PercentComplete)
        .Property("OperationException", &AsyncOperationHandle::OperationException)
        .Property("DebugName", &AsyncOperationHandle::DebugName)
        .Method("WaitForCompletion",
                [](const AsyncOperationHandle& h, std::optional<double> limitSeconds) {
                    return h.WaitForCompletion(limitSeconds.value_or(60.0));
                })
        .Method("Completed",
                [](const AsyncOperationHandle& h, std::function<void(const AsyncOperationHandle&)> cb) {
                    if (cb) h.Completed([cb = std::move(cb)](AsyncOperationHandle done) { cb(done); });
                });

    env.Class<content::Asset>("Content.Asset").Base<engine::Object>().Property("name", &content::Asset::name);
    env.Class<content::TextAsset>("Content.TextAsset")
        .Base<content::Asset>()
        .Property("text", &content::TextAsset::text)
        .Property("bytes", &content::TextAsset::bytes);
    // Textures, sprites and materials are the engine's (Engine.Texture2D, Engine.Sprite,
    // Engine.Material, bound with the engine's render classes).
    env.Class<content::SpriteAtlas>("Content.SpriteAtlas")
        .Base<content::Asset>()
        .Property("spriteCount", &content::SpriteAtlas::spriteCount)
        .Method("GetSprite",
                [](const content::SpriteAtlas& a, std::string_view name) { return a.GetSprite(name); })
        .Method("GetSprites", [](const content::SpriteAtlas& a) { return a.GetSprites(); });
    env.Class<content::AudioClip>("Content.AudioClip")
        .Base<engine::Object>()
        .Property("name", &content::AudioClip::name)
        .Property("length", &content::AudioClip::length)
        .Property("channels", &content::AudioClip::channels)
        .Property("frequency", &content::AudioClip::frequency)
        .Property("samples", &content::AudioClip::samples);
}

// Both record classes are bound as shared pointers, so the lambdas take the pointer and go through
// it to the record.
void BindRecords(LuaEnv& env) {
    env.Enum<AddressedAssetLoadType>(
        "AddressedAssetLoadType", {{"LoadAsset", AddressedAssetLoadType::LoadAsset},
                                   {"LoadInstantiate", AddressedAssetLoadType::LoadInstantiate},
                                   {"LoadAssetInstantiate", AddressedAssetLoadType::LoadAssetInstantiate}});

    using P = AddressedAssetInfoPtr;
    // Records made by New come from make_shared like any other. That matters because
    // PushRecordHandle calls shared_from_this, which throws for an object that no shared_ptr owns.
    env.Class<P>("AddressedAssetInfo")
        .Static("New",
                [](std::string path, AddressedAssetInfo::HandleCallback cb, std::optional<LuaValue> refer,
                   std::optional<bool> synchronization) {
                    // Both trailing arguments may be left out: the owner is then built from a
                    // default LuaValue and synchronization is false.
                    return std::make_shared<AddressedAssetInfo>(std::move(path), std::move(cb),
                                                                AssetOwner(refer.value_or(LuaValue())),
                                                                synchronization.value_or(false));
                })
        .Property(
            "Path", [](const P& p) { return p->Path(); },
            [](P& p, std::string path) { p->SetPath(std::move(path)); })
        .Property("Refer", [](const P& p) { return p->Refer().Value(); })
        .Property(
            "LoadType", [](const P& p) { return p->LoadType; },
            [](P& p, AddressedAssetLoadType t) { p->LoadType = t; })
        .Property("handler", [](const P& p) { return p->handler; })
        .Property(
            "synchronization", [](const P& p) { return p->synchronization; },
            [](P& p, bool value) { p->synchronization = value; })
        .Property("IsDone", [](const P& p) { return p->IsDone(); })
        .Property("RefCount", [](const P& p) { return p->RefCount(); })
        .Property("CallBackCount", [](const P& p) { return p->CallBacks.size(); })
        .Method("IncrRefCount", [](P& p) { p->IncrRefCount(); })
        .Method("DecrRefCount", [](P& p) { p->DecrRefCount(); })
        .Method("ExecuteLoad", [](P& p) { p->ExecuteLoad(); })
        .Method("ExecuteCallback", [](P& p) { p->ExecuteCallback(); })
        .Method("Release", [](P& p) { p->Release(); });

    // AssetType is the one property a script can set here. RefCount is read-only, yet reading it
    // is not the only contact: each GetAssetInfo, Load, LoadCoroutine or LoadAsync with a
    // non-empty path adds 1, so two Load calls on one path leave it two higher.
    env.Class<AssetInfoPtr>("AssetInfo")
        .Property("Path", [](const AssetInfoPtr& a) { return a->Path(); })
        .Property("RefCount", [](const AssetInfoPtr& a) { return a->RefCount(); })
        .Property(
            "AssetType", [](const AssetInfoPtr& a) { return a->AssetType(); },
            [](AssetInfoPtr& a, std::string type) { a->SetAssetType(std::move(type)); })
        .Property("IsValid", [](const AssetInfoPtr& a) { return a->IsValid(); })
        .Property("IsLoading", [](const AssetInfoPtr& a) { return a->IsLoading(); })
        .Property("IsDone", [](const AssetInfoPtr& a) { return a->IsDone(); })
        .Property("AssetObject", [](AssetInfoPtr& a) { return a->AssetObject(); });
}

// The legacy counterpart of RecordOrNil. The empty pointer comes from GetAssetInfo, which returns
// one when the path is empty.
std::optional<AssetInfoPtr> InfoOrNil(AssetInfoPtr info) {
    if (!info) return std::nullopt;
    return info;
}

// Binds the manager mostly as static functions that reach the singleton through M(), so scripts
// need no instance. Arguments are taken by value and moved on. Where a name is registered twice,
// as with ALoadAsync or CreateReference, the forms differ in their parameters.
void BindManager(LuaEnv& env) {
    using HandleCb = ResManager::HandleCallback;
    using ObjectCb = ResManager::ObjectCallback;
    using ProgressCb = ResManager::ProgressCallback;
    // Sync is bound twice, on the class and on an instance. Both forms reach the same field when
    // the instance is the one from ResManager.Instance.
    env.Class<ResManager>("ResManager")
        .StaticProperty("Instance", [] { return ResManager::Instance(); })
        .StaticProperty(
            "Sync", [] { return M()->Sync; }, [](bool value) { M()->Sync = value; })
        .Property(
            "Sync", [](const ResManager& r) { return r.Sync; },
            [](ResManager& r, bool value) { r.Sync = value; })
        .Constant("StrNoRefer", std::string(ResManager::StrNoRefer))
        .StaticProperty("ContentCacheDataFolder", [] { return ResManager::ContentCacheDataFolder(); })
        .StaticProperty("AssetBundleCrcMap", [] { return M()->AssetBundleCrcMap(); })
        // life cycle and pump
        .Static("Reset", [] { M()->Reset(); })
        .Static("OnUpdate", [] { M()->OnUpdate(); })
        .Static("PushAddressedAssetInfo",
                [](std::string key, AddressedAssetInfoPtr record) {
                    return M()->PushAddressedAssetInfo(key, record);
                })
        // queued shared loads
        .Static("LuaAPI_ALoadSync",
                [](std::string path, LuaValue refer, HandleCb cb) {
                    // Once BindResources has run, this binding and LuaAPI_AInstantiateSync are
                    // reached through FastRequest, which passes on the calls it cannot serve
                    // itself. A change to the parameters here must be matched by the stack
                    // positions read in ServeFinished: path 1, owner 2, callback 3.
                    M()->LuaAPI_ALoadSync(path, std::move(refer), std::move(cb));
                })
        .Static("LuaAPI_AInstantiateSync",
                [](std::string path, LuaValue refer, HandleCb cb) {
                    M()->LuaAPI_AInstantiateSync(path, std::move(refer), std::move(cb));
                })
        .Static(
            "LuaAPI_AInstantiateObjectSync",
            [](std::string path, ObjectCb cb) { M()->LuaAPI_AInstantiateObjectSync(path, std::move(cb)); })
        .Static("LuaAPI_AInstantiateObjectASync",
                [](std::string path, LuaValue refer, ObjectCb cb) {
                    M()->LuaAPI_AInstantiateObjectASync(path, std::move(refer), std::move(cb));
                })
        .Static("ALoadAsync",
                [](std::string path, LuaValue refer) { return M()->ALoadAsync(path, std::move(refer)); })
        .Static("ALoadAsync", [](std::string path, LuaValue refer,
                                 HandleCb cb) { M()->ALoadAsync(path, std::move(refer), std::move(cb)); })
        .Static("AInstantiateAsync",
                [](std::string path, LuaValue refer, HandleCb cb) {
                    M()->AInstantiateAsync(path, std::move(refer), std::move(cb));
                })
        .Static("AInstantiateObjectAsync",
                [](std::string path, ObjectCb cb) { M()->AInstantiateObjectAsync(path, std::move(cb)); })
        // registration
        .Static("CreateReference", [](AsyncOperationHandle handle,
                                      LuaValue refer) { M()->CreateReference(handle, std::move(refer)); })
        .Static("CreateReference", [](AddressedAssetInfoPtr record,
                                      LuaValue refer) { M()->CreateReference(record, std::move(refer)); })
        .Static("GetAddressedAssetInfo",
                [](std::string path) { return RecordOrNil(M()->GetAddressedAssetInfo(path)); })
        // direct loads; the routines start on CoroutineController
        .Static("ALoadSync",
                [](std::string path, ObjectCb action, LuaValue refer) {
                    // The callback comes before the owner here, while LuaAPI_ALoadSync and
                    // ALoadAsync take the owner first. The arguments are moved into the routine
                    // because it can go on running after this call returns.
                    StartRoutine(M()->ALoadSync(std::move(path), std::move(action), std::move(refer)));
                })
        .Static("AInstantiateSync",
                [](std::string path, ObjectCb action, LuaValue refer) {
                    StartRoutine(M()->AInstantiateSync(std::move(path), std::move(action), std::move(refer)));
                })
        .Static("AInstantiateObjectSync",
                [](std::string path, ObjectCb action) {
                    StartRoutine(M()->AInstantiateObjectSync(std::move(path), std::move(action)));
                })
        .Static("ALoadSceneAsync",
                [](std::string path, std::optional<content::LoadSceneMode> mode,
                   std::optional<bool> activateOnLoad, std::optional<int> priority) {
                    // With only a path given, the scene is loaded with mode Single, activateOnLoad
                    // true and priority 100. Passing Additive alone changes the mode and keeps the
                    // other two.
                    return M()->ALoadSceneAsync(path, mode.value_or(content::LoadSceneMode::Single),
                                                activateOnLoad.value_or(true), priority.value_or(100));
                })
        .Static("UnloadSceneAsync",
                [](AsyncOperationHandle handle, std::optional<bool> autoReleaseHandle) {
                    // Leaving out the flag means true, so a script that still wants to use the
                    // handle after the unload has to pass false.
                    return M()->UnloadSceneAsync(handle, autoReleaseHandle.value_or(true));
                })
        // blocking loads (a failure is a Lua error with the load's text)
        .Static("ALoadSyncEx", [](std::string key) { return M()->ALoadSyncEx<engine::Object>(key); })
        .Static("ALoadSyncEx",
                [](std::string path, LuaValue refer) {
                    // This form differs from the one above in naming an owner for the load.
                    return M()->ALoadSyncEx<engine::Object>(path, std::move(refer));
                })
        .Static("AInstantiateSyncEx",
                [](std::string key, engine::Transform* parent, std::optional<bool> instantiateInWorldSpace) {
                    // A missing flag means false, the same default as in ContentLoadEx.Instantiate
                    // below.
                    return M()->AInstantiateSyncEx(key, parent, instantiateInWorldSpace.value_or(false));
                })
        .Static("LuaAPI_LoadSpriteAltasSync",
                [](std::string path, LuaValue refer) {
                    return M()->LuaAPI_LoadSpriteAltasSync(path, std::move(refer));
                })
        .Static("LuaAPI_LoadMaterialSync",
                [](std::string path, LuaValue refer) {
                    return M()->LuaAPI_LoadMaterialSync(path, std::move(refer));
                })
        .Static("LuaAPI_LoadTextureSync",
                [](std::string path, LuaValue refer) {
                    return M()->LuaAPI_LoadTextureSync(path, std::move(refer));
                })
        // sprite atlases
        .Static("OnAltasRequested",
                [](std::string name, std::function<void(content::SpriteAtlas*)> action) {
                    // The name comes first here, whereas LoadSpriteAltas takes the callback first.
                    M()->OnAltasRequested(name, std::move(action));
                })
        .Static("LoadSpriteAltas", [](std::function<void(content::SpriteAtlas*)> action,
                                      std::string name) { M()->LoadSpriteAltas(std::move(action), name); })
        .Static("PreloadSpriteAltas",
                [](std::string name) { StartRoutine(M()->PreloadSpriteAltas(std::move(name))); })
        // release
        .Static("Release", [](AsyncOperationHandle handle) { M()->Release(handle); })
        .Static("AUnload", [](LuaValue refer) { M()->AUnload(std::move(refer)); })
        .Static("AUnloadAll", [] { M()->AUnloadAll(); })
        .Static("AUnloadUnused", [] { M()->AUnloadUnused(); })
        // legacy per-path records
        .Static("GetAssetInfo",
                [](std::string path, ObjectCb loaded) { return InfoOrNil(M()->GetAssetInfo(path, loaded)); })
        // Lua has no out parameters: the forms that hand back the path's record give it
        // as an extra return value (Load: the object, then the record; LoadCoroutine and
        // LoadAsync: the record), nil for an empty path.
        .Static("Load",
                [](std::string path) {
                    AssetInfoPtr info;
                    engine::Object* object = M()->Load(path, info);
                    // The load has its own statement above because the arguments of make_tuple are
                    // evaluated in no fixed order: info must be filled before it is moved out.
                    return std::make_tuple(object, InfoOrNil(std::move(info)));
                })
        .Static("LoadCoroutine",
                [](std::string path, ObjectCb loaded) {
                    AssetInfoPtr info;
                    M()->LoadCoroutine(path, std::move(loaded), info);
                    return InfoOrNil(std::move(info));
                })
        .Static("LoadAsync",
                [](std::string path, ObjectCb loaded, std::optional<ProgressCb> progress) {
                    AssetInfoPtr info;
                    // A missing progress argument becomes an empty ProgressCb, so LoadAsync has
                    // one form to deal with whether or not the script wants progress.
                    M()->LoadAsync(path, std::move(loaded), progress.value_or(ProgressCb{}), info);
                    return InfoOrNil(std::move(info));
                })
        .Static("Instantiate",
                [](engine::Object* object, ObjectCb loaded) {
                    return ResManager::Instantiate<engine::Object>(object, loaded);
                })
        .Static("LoadInstantiate", [](std::string path) { return M()->LoadInstantiate(path); })
        // The loaded object is cloned and the clone handed to `loaded` (nothing is
        // called when the path gives nothing).
        .Static("LoadCoroutineInstantiate",
                [](std::string path, ObjectCb loaded) {
                    M()->LoadCoroutineInstantiate<engine::Object>(path, std::move(loaded));
                })
        .Static("LoadAsyncInstantiate",
                [](std::string path, ObjectCb loaded, std::optional<ProgressCb> progress) {
                    M()->LoadAsyncInstantiate<engine::Object>(path, std::move(loaded),
                                                              progress.value_or(ProgressCb{}));
                });
}

// ---- the fast path of a repeat request ----------------------------------------
//
// A request for a record that is already done is served at once: the owner is
// registered and the callback called. From a script that is the common case
// (views asking for what is loaded), so LuaAPI_ALoadSync / LuaAPI_AInstantiateSync
// take it without converting their arguments: the path is looked up as it is on
// the stack, an owner that already holds entries is found in place, and the
// callback gets the record's handle as one cached script value. Anything else
// goes to the general binding (kept as the function's upvalue).

enum class FastResult { Served, General, Error };

// The script value of the record's handle: made once per handle and environment.
void PushRecordHandle(lua_State* L, AddressedAssetInfo& record) {
    // The cached value is good only while both parts match: the same main Lua state, since a
    // reference belongs to one environment, and the same handler, since a record can be given a
    // new one. Comparing main states lets coroutines of one environment share the value.
    if (record.luaHandle.state() == BridgeContext::Of(L)->main() && record.luaHandleOf == record.handler) {
        record.luaHandle.Push(L);  // no allocation
        return;
    }
    // Making the value allocates, and a collection step may run script finalizers
    // that change the manager: keep the record while it is made.
    std::shared_ptr<AddressedAssetInfo> keep = record.shared_from_this();
    // The new value stays on the stack as the callback's argument, just as in the cached case, so
    // either way the caller finds one more value on top. luaHandle and luaHandleOf must be updated
    // together, because the test above trusts the pair.
    PushValue(L, record.handler);
    record.luaHandle = LuaRef(L, -1);
    record.luaHandleOf = record.handler;
}

// Describes the owner at idx without building a LuaValue. Tables, strings and integers are
// covered; false means the caller has to build a full AssetOwner instead.
bool ProbeOwner(lua_State* L, int idx, int type, AssetOwnerProbe& probe) {
    switch (type) {
        case LUA_TTABLE:
            probe.kind = AssetOwnerProbe::Kind::Table;
            // A table is known by its address, so two tables with equal contents are different
            // owners. The main state is recorded as well, because an address means something only
            // within its own environment.
            probe.identity = lua_topointer(L, idx);
            probe.main = BridgeContext::Of(L)->main();
            probe.hash = std::hash<const void*>{}(probe.identity);
            return true;
        case LUA_TSTRING: {
            size_t len = 0;
            // The type is already known to be a string, so nothing is converted or allocated. The
            // view points into Lua's own memory and holds only while the string stays on the
            // stack, which is enough for a lookup during the call.
            const char* text = lua_tolstring(L, idx, &len);
            probe.kind = AssetOwnerProbe::Kind::String;
            probe.text = std::string_view(text, len);
            probe.hash = std::hash<std::string_view>{}(probe.text);
            return true;
        }
        case LUA_TNUMBER:
            // Lua's integer subtype decides, not the value: 7 is probed as an integer, while 7.0
            // and 7.5 are floats and take the general way.
            if (!lua_isinteger(L, idx)) return false;
            probe.kind = AssetOwnerProbe::Kind::Integer;
            probe.integer = lua_tointeger(L, idx);
            probe.hash = std::hash<int64_t>{}(probe.integer);
            return true;
        default:
            return false;
    }
}

template <AddressedAssetLoadType Type>
FastResult ServeFinished(lua_State* L) noexcept {
    // The function is noexcept, so every C++ exception has to end in the handlers below. They
    // leave one message on the stack and return Error, and FastRequest raises it once the C++
    // objects of this frame are gone.
    try {
        // The exact type is tested because lua_tolstring would accept a number and turn it into a
        // string in place, changing the argument the general binding is to receive. Each General
        // return comes before the record is changed or the stack altered, so the general binding
        // starts from the original call.
        if (lua_type(L, 1) != LUA_TSTRING) return FastResult::General;
        const int callbackType = lua_type(L, 3);
        // A nil or missing callback can still be served: the owner is registered and nothing is
        // called. Other types, such as a callable table, are left to the general binding.
        if (callbackType != LUA_TFUNCTION && callbackType != LUA_TNIL && callbackType != LUA_TNONE)
            return FastResult::General;
        size_t len = 0;
        const char* path = lua_tolstring(L, 1, &len);
        ResManager* manager = M();
        // The result points at the manager's own shared pointer and does not keep the record
        // alive. It must not be used once a script may have run.
        const AddressedAssetInfoPtr* found = manager->ServableRecord(std::string_view(path, len));
        if (!found) return FastResult::General;
        // Up to the callback nothing below allocates in Lua (no collection step, so no
        // script finalizer can change the table) unless it holds the record itself.
        AddressedAssetInfo& record = **found;
        AddressedAssetInfoPtr keep;  // set when something below may allocate in Lua
        // The record is shared by both entry points, so each request stamps it with its own load
        // type, even when an earlier request set the other one.
        record.LoadType = Type;
        if (const int ownerType = lua_type(L, 2); ownerType != LUA_TNIL && ownerType != LUA_TNONE) {
            AssetOwnerProbe probe;
            // The probe succeeds for an owner the manager can find in place. If the owner cannot
            // be probed or is not found, a full AssetOwner is made from the stack value. That may
            // allocate in Lua, so keep takes a share of the record first.
            if (!ProbeOwner(L, 2, ownerType, probe) || !manager->CreateReference(*found, probe)) {
                keep = *found;
                manager->CreateReference(keep, AssetOwner(LuaValue::FromStack(L, 2)));
            }
        }
        if (callbackType != LUA_TFUNCTION) return FastResult::Served;
        // Protected, like every callback: an error is reported and the request goes on.
        CallScope scope(BridgeContext::Of(L));
        // With three arguments top is 3: the traceback handler goes to slot 4, the callback to 5
        // and the handle to 6. The call removes the last two, and restoring top drops the handler
        // along with any error value.
        const int top = lua_gettop(L);
        lua_pushcfunction(L, &TracebackHandler);
        lua_pushvalue(L, 3);
        PushRecordHandle(L, record);
        // The callback may release the record or change the manager's table, so record and found
        // must not be read from here on.
        const int status = lua_pcall(L, 1, 0, top + 1);
        // A failing callback is reported but the request still counts as served. Returning General
        // here would make the general binding run the same request a second time.
        if (status != LUA_OK) (void)ReportCallError(L, status);
        lua_settop(L, top);
        return FastResult::Served;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        return FastResult::Error;
    } catch (...) {
        lua_pushliteral(L, "ResManager: request failed");
        return FastResult::Error;
    }
}

// No C++ object lives in this frame: the general binding may raise a Lua error through it.
template <AddressedAssetLoadType Type>
int FastRequest(lua_State* L) {
    switch (ServeFinished<Type>(L)) {
        case FastResult::Served:
            // Nothing is returned to the script; the handle went to the callback.
            return 0;
        case FastResult::Error:
            // Raises the message that ServeFinished left on top of the stack.
            return RaiseError(L);
        case FastResult::General:
            break;
    }
    // The general function is upvalue 1. Pushing and inserting it puts it below the arguments:
    // path, owner, callback becomes function, path, owner, callback, so the argument count is 4 -
    // 1 = 3. The call consumes all of these, which leaves just the results, and the stack height
    // is their number.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Puts the fast path in front of the general binding of ResManager.<name>.
void InstallFastPath(LuaEnv& env, const char* name, lua_CFunction fast) {
    lua_State* L = env.state();
    const int top = lua_gettop(L);
    // If the class table or the function is not there, nothing is replaced and the stack is put
    // back as it was.
    if (PushPath(L, "ResManager")) {
        lua_getfield(L, -1, name);
        if (lua_isfunction(L, -1)) {
            // The closure takes the general function off the stack as its upvalue, which leaves
            // the class table at -2 for lua_setfield. Installing twice under one name would wrap
            // the first fast path in a second.
            lua_pushcclosure(L, fast, 1);
            lua_setfield(L, -2, name);
        }
    }
    lua_settop(L, top);
}

void BindContentLoadEx(LuaEnv& env) {
    env.Namespace("Common.Extend.ContentLoadEx")
        .Function("Init", [] { Common::Extend::ContentLoadEx::Init(); })
        .Function("ResetTransformFunc", [] { Common::Extend::ContentLoadEx::ResetTransformFunc(); })
        .Function("LoadAsset",
                  [](std::string key) {
                      // Loads under the general Object type, with a test that holds only when the
                      // handle has an object as its result.
                      return Common::Extend::ContentLoadEx::LoadAssetHandle(
                          key, content::types::Object,
                          [](const AsyncOperationHandle& h) { return h.ResultObject() != nullptr; });
                  })
        .Function(
            "Instantiate", [](std::string key, engine::Transform* parent, std::optional<bool> inWorldSpace) {
                return Common::Extend::ContentLoadEx::Instantiate(key, parent, inWorldSpace.value_or(false));
            });
}

// The host's view of one asynchronous text load.
class ResourceTextLoad final : public TextLoadHandle {
  public:
    explicit ResourceTextLoad(AsyncOperationHandle handle) : handle_(std::move(handle)) {}
    // A handle that is not valid reports full progress, in step with IsDone, so a host showing
    // progress does not stay below the end.
    float PercentComplete() const override { return handle_.IsValid() ? handle_.PercentComplete() : 1.0f; }
    // An invalid handle counts as done; otherwise a host that polls would wait for a load that
    // cannot finish.
    bool IsDone() const override { return handle_.IsDone() || !handle_.IsValid(); }
    // Gives nullopt before success, after a failure and when the result is not a TextAsset. An
    // empty text file still gives an empty string, so the host should test for a value rather than
    // for length.
    std::optional<std::string> Text() const override {
        if (handle_.Status() != content::AsyncOperationStatus::Succeeded) return std::nullopt;
        if (const auto* text = handle_.ResultObjectAs<content::TextAsset>()) return text->text();
        return std::nullopt;
    }

  private:
    AsyncOperationHandle handle_;
};

}  // namespace

void BindResources(LuaEnv& env) {
    BindContentValues(env);
    BindRecords(env);
    BindManager(env);
    InstallFastPath(env, "LuaAPI_ALoadSync", &FastRequest<AddressedAssetLoadType::LoadAsset>);
    InstallFastPath(env, "LuaAPI_AInstantiateSync", &FastRequest<AddressedAssetLoadType::LoadInstantiate>);
    BindCatalogs(env);
    BindContentLoadEx(env);
    BindLegacyBundles(env);
}

// Fills in the three content services of the Lua host. Each turns the host's LuaValue into an
// AssetOwner, so loads are tied to the script value they were made for.
void InstallResourceServicesForLuaHost(LuaHostServices& services) {
    services.LoadTextSync = [](const std::string& address,
                               const LuaValue& owner) -> base::Result<std::string> {
        // The blocking load reports failure by throwing. The host expects a Result, so the
        // exception's text becomes the failure message.
        try {
            AsyncOperationHandle handle = M()->ALoadSyncEx<content::TextAsset>(address, AssetOwner(owner));
            return handle.ResultObjectAs<content::TextAsset>()->text();
        } catch (const std::exception& e) {
            return base::Fail(e.what());
        }
    };
    services.LoadTextAsync = [](const std::string& address,
                                const LuaValue& owner) -> std::shared_ptr<TextLoadHandle> {
        AsyncOperationHandle handle = M()->ALoadAsync(address, AssetOwner(owner));
        // An invalid handle gives a null pointer instead of a load object, so the host must test
        // the pointer before polling it.
        if (!handle.IsValid()) return nullptr;
        return std::make_shared<ResourceTextLoad>(std::move(handle));
    };
    // Releases by owner, not by address, so the host has to pass the same owner value it gave when
    // loading.
    services.Unload = [](const LuaValue& owner) { M()->AUnload(AssetOwner(owner)); };
}

}  // namespace Framework::Lua
