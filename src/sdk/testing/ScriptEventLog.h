#pragma once
// Test helper: a Lua host with a dispatcher that writes down every script event.
// Each event reads as its arguments joined by spaces: the name as it is, strings
// quoted (%q), integers bare, floats as Lua prints them ("1.0"), native objects that
// have a name as <name>, arrays as {item, item} (their items written the same way):
//
//   EVENT_AD_END 1 40000
//   FS_ON_TAPJOY_CONTENT_DISMISS "offerwall" "no fill"
//   NPC_WAVED <Npc> {"NPC_WAVED", "3"}
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/LuaManager.h"

namespace sdktest {

class ScriptEventLog {
public:
    // Needs a live engine.
    ScriptEventLog() {
        LuaManager* host = LuaManager::Instance();
        host->InitLuaEnv();
        host->SafeDoString(R"(
            storey_test_events = {}
            local function show(v)
                if type(v) == "string" then return string.format("%q", v) end
                if type(v) == "table" then
                    local items = {}
                    for i = 1, #v do items[i] = show(v[i]) end
                    return "{" .. table.concat(items, ", ") .. "}"
                end
                if type(v) == "userdata" then
                    local ok, n = pcall(function() return v.name end)
                    if ok and type(n) == "string" then return "<" .. n .. ">" end
                end
                return tostring(v)
            end
            LuaManager.Instance:SetDispathcLuaEventFunc(function(name, ...)
                local parts = {tostring(name)}
                local args = table.pack(...)
                for i = 1, args.n do parts[#parts + 1] = show(args[i]) end
                storey_test_events[#storey_test_events + 1] = table.concat(parts, " ")
            end)
        )");
    }

    std::vector<std::string> Events() const {
        auto events = LuaManager::Instance()->LuaEnv()->GetGlobal<std::vector<std::string>>("storey_test_events");
        EXPECT_TRUE(events.ok());
        return events.ok() ? events.value() : std::vector<std::string>{};
    }
    void Clear() const { LuaManager::Instance()->SafeDoString("storey_test_events = {}"); }
};

}  // namespace sdktest
