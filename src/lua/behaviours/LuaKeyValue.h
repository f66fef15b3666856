#pragma once
// Framework::Lua::LuaKeyValue: one named number configured on a LuaBridge in a
// template ({"Key": "speed", "Value": 2.5}); the bridge hands each to its script
// instance through "LinkValue" before "Awake".
#include <string>
#include <utility>

#include "engine/core/Fields.h"

namespace Framework::Lua {

struct LuaKeyValue {
    std::string Key;
    float Value = 0;

    LuaKeyValue() = default;
    LuaKeyValue(std::string key, float value) : Key(std::move(key)), Value(value) {}

    friend bool operator==(const LuaKeyValue&, const LuaKeyValue&) = default;

    static void DeclareFields(engine::RecordFields<LuaKeyValue>& f) {
        f.Add("Key", &LuaKeyValue::Key);
        f.Add("Value", &LuaKeyValue::Value);
    }
};

}  // namespace Framework::Lua
