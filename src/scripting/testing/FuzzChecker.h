#pragma once
// The Lua side of a fuzz entry point: a checker function built once per process and
// called with each input.
//
// The chunk `source` runs in a fresh state with the native module `open` gives (and
// `argument`, when there is one) and returns the checker. A chunk that does not load
// or run ends the process with its message: the entry point cannot check anything.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scripting/LuaInclude.h"

namespace Framework::Lua::Testing {

class FuzzChecker {
public:
    FuzzChecker(const char* name, std::string_view source, const char* module, lua_CFunction open,
                std::optional<std::string_view> argument = std::nullopt);
    ~FuzzChecker();
    FuzzChecker(const FuzzChecker&) = delete;
    FuzzChecker& operator=(const FuzzChecker&) = delete;

    // Calls the checker with the input as a string. Nothing when it returned; the
    // error with its traceback when it raised one.
    std::optional<std::string> Check(const uint8_t* data, size_t size);

private:
    lua_State* L_ = nullptr;
    int checker_;
};

}  // namespace Framework::Lua::Testing
