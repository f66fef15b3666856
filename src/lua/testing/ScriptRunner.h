#pragma once
// Runs a Lua test script inside a test's own environment, as a coroutine, so a
// script can wait for frames: the "Test" table the test has bound gets
//   Test.Step(n)                   let n frames pass (default 1)
//   Test.WaitUntil(fn [, frames])  step until fn() is true (at most `frames`, default 5000)
//   Test.Eq(actual, expected, what) raise an error naming `what` when they differ
// beside whatever the test bound there. A script error or a script that never
// ends fails the running GoogleTest test with the Lua traceback.
#include <filesystem>
#include <functional>

#include "scripting/LuaEnv.h"

namespace Framework::Lua::testing {

// `file` is read and run as text; `step` advances the engine one frame.
void RunScriptFile(LuaEnv& env, const std::filesystem::path& file, const std::function<void()>& step);

}  // namespace Framework::Lua::testing
