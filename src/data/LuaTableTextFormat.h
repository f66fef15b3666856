#pragma once
// The Ex text of a tree held in memory: what WriteToFileEx(path, tabName) writes
// to its file (byte-order mark first), without touching the node's write
// counters. Round-trip checks use it where file writes would only slow them.
#include <string>

#include "base/Result.h"

namespace Common::Utils {
class LuaTableText;
}

namespace Common::Utils::detail {

base::Result<std::string> FormatLuaTableText(LuaTableText& root, const std::string& tabName);

}  // namespace Common::Utils::detail
