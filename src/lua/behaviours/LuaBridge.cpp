/*
 * Ties a scene object to one instance of a Lua class for as long as the object lives. Awake goes
 * through CreateInstance, which works on local results and fills _instName and _luaObj only after
 * every step has succeeded, so a valid view stands for a fully linked instance. OnDestroy relies
 * on that view alone to decide whether there is anything to end. Lookups go through TableAt, which
 * turns a wrong type into a readable error, and failures end in LogFailure instead of leaving the
 * component.
 */
#include "lua/behaviours/LuaBridge.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "lua/LuaManager.h"
#include "scripting/Call.h"

namespace Framework::Lua {

namespace {

constexpr const char* kInstanceMap = "luaMonoMap";

// The table at `key` of `table`, or why there is none.
base::Result<LuaTable> TableAt(const LuaTable& table, const std::string& key, const std::string& what) {
    base::Result<LuaValue> value = table.Get<LuaValue>(key);
    if (!value) return base::Fail(value.error());
    // The value is fetched untyped first, so the error can name the type that was found. For class
    // Enemy the text starts with "luaMonoMap['Enemy'] is".
    if (!value->IsTable()) return base::Fail(what + " is " + value->TypeName() + ", not a table");
    return value->AsTable();
}

}  // namespace

LuaEnv* HostLuaEnv() {
    LuaManager* host = LuaManager::InstanceIfExists();
    LuaEnv* env = host ? host->LuaEnv() : nullptr;
    // A disposed environment counts as none, so callers need just one null check.
    return env && !env->IsDisposed() ? env : nullptr;
}

base::Result<LuaInstanceView> LuaBridge::GetInst(const std::string& className, const std::string& instName) {
    LuaEnv* env = HostLuaEnv();
    if (!env) return base::Fail("there is no Lua environment");
    base::Result<LuaTable> map = TableAt(env->Globals(), kInstanceMap, kInstanceMap);
    if (!map) return base::Fail(map.error());
    base::Result<LuaTable> instances = TableAt(*map, className, std::string(kInstanceMap) + "['" + className + "']");
    if (!instances) return base::Fail(instances.error());
    base::Result<LuaTable> instance = TableAt(
        *instances, instName, std::string(kInstanceMap) + "['" + className + "']['" + instName + "']");
    if (!instance) return base::Fail(instance.error());
    return LuaInstanceView(std::move(instance).value());
}

void LuaBridge::LogFailure(const char* step, const std::string& error) const {
    // A script error has been logged with its traceback already; this line names the object.
    const std::string message = error.substr(0, error.find("\nstack traceback:"));
    // An error without a traceback is logged whole: find returns npos then, and substr(0, npos)
    // keeps the full text.
    engine::Log::Format(engine::LogLevel::Error, "LuaBridge: {0} of '{1}' on '{2}' failed: {3}", step, ScriptName,
                        gameObject() ? gameObject()->name() : std::string(), message);
}

bool LuaBridge::CreateInstance() {
    LuaEnv* env = HostLuaEnv();
    if (!env) {
        LogFailure("creating the instance", "there is no Lua environment");
        return false;
    }
    base::Result<LuaTable> classTable = TableAt(env->Globals(), ScriptName, "the global '" + ScriptName + "'");
    if (!classTable) {
        LogFailure("creating the instance", classTable.error());
        return false;
    }
    const LuaInstanceView scriptClass(std::move(classTable).value());
    // The class table itself is the receiver here; the instance is known only by the returned name
    // until GetInst finds it.
    base::Result<std::string> name = scriptClass.CreateInst(ScriptName);
    if (!name) {
        LogFailure("CreateInst", name.error());
        return false;
    }
    // From here on the class holds an instance: a later failure hands it back.
    auto giveBack = [&](const char* step, const std::string& error) {
        LogFailure(step, error);
        // Called on the class table, because the instance may be the very thing that could not be
        // found. The first error is logged before this call, so a second failure cannot hide it.
        if (base::Status released = scriptClass.DestroyInst(*name); !released)
            LogFailure("DestroyInst", released.error());
        return false;
    };
    base::Result<LuaInstanceView> instance = GetInst(ScriptName, *name);
    if (!instance) return giveBack("finding the instance", instance.error());
    if (base::Status owned = instance->SetOwner(LuaValue(this)); !owned) return giveBack("setting owner", owned.error());
    // The first failing entry ends the loop: if the second of three fails, the third is never
    // linked. A key listed twice is linked twice, in list order.
    for (const LuaKeyValue& kv : LuaKV) {
        if (base::Status linked = instance->LinkValue(kv.Key, kv.Value); !linked)
            return giveBack("LinkValue", linked.error());
    }
    // These moves must stay last, since giveBack reads the name by reference and needs it intact.
    _instName = std::move(name).value();
    _luaObj = std::move(instance).value();
    return true;
}

void LuaBridge::Awake() {
    // An instance that is already there is kept, so a repeated call does not create a second one.
    if (!_luaObj.valid() && !CreateInstance()) return;
    // A failing script Awake is just logged: the instance stays, and OnDestroy still releases it.
    if (base::Status awoken = _luaObj.Awake(); !awoken) LogFailure("Awake", awoken.error());
}

void LuaBridge::OnDestroy() {
    // Each call is made only while the environment lives: the first may dispose it.
    if (_luaObj.valid()) {
        if (base::Status done = _luaObj.OnDistroy(); !done) LogFailure("OnDistroy", done.error());
    }
    if (_luaObj.valid()) {
        if (base::Status released = _luaObj.DestroyInst(_instName); !released)
            LogFailure("DestroyInst", released.error());
    }
    // Cleared even when the calls above failed, so a later Awake would start from nothing.
    _instName.clear();
    _luaObj.reset();
}

void LuaBridge::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("ScriptName", &LuaBridge::ScriptName);
    f.Add("LuaKV", &LuaBridge::LuaKV);
}

}  // namespace Framework::Lua
