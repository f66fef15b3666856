#pragma once
// The data classes scripts use, bound to Lua:
//   Common.Utils.LuaTableText (with Common.Utils.ParseResult / WriteResult for the
//   asynchronous forms), Common.Utils.FileHelper, Common.Utils.GZipHelper,
//   Common.Utils.TimeHelper (with Common.Utils.TimeType and Common.Utils.DateTime).
// See docs/lua-api.md.
#include <memory>
#include <utility>

namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

class LuaTableText;

// What scripts hold of a LuaTableText node (the Lua class Common.Utils.LuaTableText):
// the tree's nodes are shared, so the Lua value keeps the node alive rather than
// owning it. Other bindings return their own nodes to scripts as this type.
struct LuaTableTextRef {
    LuaTableTextRef();
    explicit LuaTableTextRef(std::shared_ptr<LuaTableText> n) : node(std::move(n)) {}
    std::shared_ptr<LuaTableText> node;
};

void BindDataClasses(Framework::Lua::LuaEnv& env);

}  // namespace Common::Utils
