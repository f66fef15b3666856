#pragma once
// Framework::Lua::LuaInstanceView: native code's view of a script object, a Lua
// table whose functions are called in method style (the table first, as
// `obj:Awake()` does). Each call looks the function up on the table, through its
// metatable too, so an instance finds the functions of its class:
//
//     LuaInstanceView enemy(table);
//     enemy.SetOwner(LuaValue(bridge));        // enemy.owner = bridge
//     enemy.LinkValue("speed", 2.5f);          // enemy:LinkValue("speed", 2.5)
//     enemy.Awake();                           // enemy:Awake()
//
// A table without the function fails with "no such function <name>"; a Lua error
// inside it is reported by the bridge (logged with its traceback) and returned.
// Nothing is called on a view whose environment is gone (the failure says so).
// Main thread only.
#include <string>
#include <string_view>
#include <utility>

#include "base/Result.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaValue.h"

namespace Framework::Lua {

class LuaInstanceView {
  public:
    LuaInstanceView() = default;
    explicit LuaInstanceView(LuaTable table) : table_(std::move(table)) {}

    // True while it refers to a table of a live environment.
    bool valid() const { return table_.valid(); }
    const LuaTable& table() const { return table_; }
    // Drops the reference to the table.
    void reset() { table_.reset(); }

    // The lifecycle functions, each called without arguments after the table.
    base::Status Awake() const { return CallVoid("Awake"); }
    base::Status OnEnable() const { return CallVoid("OnEnable"); }
    base::Status Start() const { return CallVoid("Start"); }
    base::Status FixedUpdate() const { return CallVoid("FixedUpdate"); }
    base::Status Update() const { return CallVoid("Update"); }
    base::Status LateUpdate() const { return CallVoid("LateUpdate"); }
    base::Status OnDisable() const { return CallVoid("OnDisable"); }
    base::Status OnDistroy() const { return CallVoid("OnDistroy"); }

    // "CreateInst"(className): the name of the instance the class made.
    base::Result<std::string> CreateInst(const std::string& className) const;
    // "DestroyInst"(instName).
    base::Status DestroyInst(const std::string& instName) const;
    // "LinkValue"(key, value), the value as a Lua number.
    base::Status LinkValue(const std::string& key, float value) const;

    // The table's field "owner" (read and written through its metatable).
    base::Result<LuaValue> owner() const;
    base::Status SetOwner(const LuaValue& owner) const;

  private:
    // The function `name` of the table, or the failure "no such function <name>".
    base::Result<LuaFunction> Find(std::string_view name) const;
    base::Status CallVoid(std::string_view name) const;

    LuaTable table_;
};

}  // namespace Framework::Lua
