#pragma once
// The Lua 5.3 C API. Debian's liblua5.3 is built as C: errors unwind with
// longjmp, so a Lua error must never be raised while a C++ frame with live
// destructors sits between the raise and the protected call that catches it.
// The bridge converts every failure to a message first, lets the C++ frames
// return, and only then raises (see Invoke.h).
#include <lua.hpp>
