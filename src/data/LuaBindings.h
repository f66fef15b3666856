#pragma once
// The data classes scripts use, bound to Lua:
//   Common.Utils.LuaTableText (with Common.Utils.ParseResult / WriteResult for the
//   asynchronous forms), Common.Utils.FileHelper, Common.Utils.GZipHelper,
//   Common.Utils.TimeHelper (with Common.Utils.TimeType and Common.Utils.DateTime).
// See docs/lua-api.md.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindDataClasses(Framework::Lua::LuaEnv& env);

}  // namespace Common::Utils
