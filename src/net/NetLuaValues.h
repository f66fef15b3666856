#pragma once
// Script values as the net binder hands them to HTTPManager (internal to the
// binder): texts, header and parameter tables, form sections, callbacks; and
// response headers back.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/web/WebRequest.h"
#include "net/HTTPManager.h"
#include "net/HeadersProxy.h"
#include "net/NetLua.h"
#include "scripting/LuaValue.h"

namespace netlua {

using Table = HTTPManager::Table;
using LuaResult = std::function<void(LuaWebRequest)>;
using LuaSucceed = std::function<void(LuaAssetBundle)>;

// A script value as parameter or header text: strings as they are, integers in
// decimal, other numbers as Lua prints them, booleans as true/false. Other
// values throw (naming `what`).
std::string ValueText(const Framework::Lua::LuaValue& value, const std::string& what);

// nil -> none; the HEADERS proxy -> the native table; a table -> its entries,
// ordered by name (a script table has no order of its own).
std::optional<Table> ToTable(const BinderState& state, const Framework::Lua::LuaValue& value,
                             const std::string& what);

// A list of sections: {name=, value= | data=, fileName=, contentType=}; a
// section with a file name is a file section.
std::vector<engine::MultipartFormSection> ToSections(const Framework::Lua::LuaValue& value);

// A script's result callback as HTTPManager takes it (none for none).
HTTPResult ToResult(LuaResult cb);

// The response headers by name; repeated ones joined with ", ".
std::map<std::string, std::string> ResponseHeaders(const engine::WebRequest& request);

}  // namespace netlua
