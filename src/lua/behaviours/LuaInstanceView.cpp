/*
 * Turns native calls into method calls on a Lua table. Find checks the table and looks the
 * function up anew for each call, so a function replaced by a script takes effect at the next
 * call. The callers then pass the table as first argument, which the Lua function receives as
 * self, and hand any failure back as a result without logging it here.
 */
#include "lua/behaviours/LuaInstanceView.h"

#include <utility>

#include "scripting/Call.h"

namespace Framework::Lua {

base::Result<LuaFunction> LuaInstanceView::Find(std::string_view name) const {
    if (!table_.valid())
        return base::Fail(table_.empty() ? "no script object" : "the Lua environment has been disposed");
    base::Result<LuaValue> field = table_.Get<LuaValue>(std::string(name));
    if (!field) return base::Fail(field.error());
    // A nil field and a field of another type both end here.
    if (!field->IsFunction()) return base::Fail("no such function " + std::string(name));
    return field->AsFunction();
}

base::Status LuaInstanceView::CallVoid(std::string_view name) const {
    base::Result<LuaFunction> fn = Find(name);
    if (!fn) return base::Fail(fn.error());
    return fn->Call(table_);
}

base::Result<std::string> LuaInstanceView::CreateInst(const std::string& className) const {
    base::Result<LuaFunction> fn = Find("CreateInst");
    if (!fn) return base::Fail(fn.error());
    return fn->Call<std::string>(table_, className);
}

base::Status LuaInstanceView::DestroyInst(const std::string& instName) const {
    base::Result<LuaFunction> fn = Find("DestroyInst");
    if (!fn) return base::Fail(fn.error());
    return fn->Call(table_, instName);
}

base::Status LuaInstanceView::LinkValue(const std::string& key, float value) const {
    base::Result<LuaFunction> fn = Find("LinkValue");
    if (!fn) return base::Fail(fn.error());
    // Widening keeps the float's own value: 2.5f arrives as 2.5, but 0.1f as about 0.100000001.
    return fn->Call(table_, key, static_cast<double>(value));
}

base::Result<LuaValue> LuaInstanceView::owner() const {
    if (!table_.valid()) return base::Fail("no script object");
    return table_.Get<LuaValue>("owner");
}

base::Status LuaInstanceView::SetOwner(const LuaValue& owner) const {
    if (!table_.valid()) return base::Fail("no script object");
    return table_.Set("owner", owner);
}

}  // namespace Framework::Lua
