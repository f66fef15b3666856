// Every script module can be required from a fresh environment.
#include <gtest/gtest.h>

#include <string>

#include "scripting/LuaBridge.h"

namespace {
using namespace Framework::Lua;

// Requires the script modules by name and checks a function or a known result of each, then sends
// one line over a loopback socket. Each test makes its own LuaEnv, but the rows of the first table
// share one, so a module that an earlier row pulled in is already in package.loaded when a later
// row requires it.
TEST(ScriptModules, EachModuleCanBeRequired) {
    struct Case {
        const char* module;
        // Doubled backslashes leave the escapes for Lua to read. In the last row the message
        // '\1\0\4\0' holds one entry, 4, which carries the value 4 / 2 - 1 = 1, so x is 1.
        const char* check;  // Lua expression over `m`, the module
    } cases[] = {
        {"socket", "type(m.gettime) == 'function' and type(m.tcp) == 'function'"},
        {"socket.core", "type(m.tcp) == 'function'"},
        {"socket.url", "m.escape('a b') == 'a%20b' and m.parse('http://h:8/p').port == '8'"},
        {"socket.http", "type(m.request) == 'function'"},
        {"socket.tp", "type(m.connect) == 'function'"},
        {"socket.ftp", "type(m.get) == 'function'"},
        {"socket.smtp", "type(m.send) == 'function'"},
        {"socket.headers", "type(m.canonic) == 'table'"},
        {"mime", "(m.b64('hello')) == 'aGVsbG8='"},
        {"mime.core", "(m.unb64('aGVsbG8=')) == 'hello'"},
        {"ltn12", "type(m.source.string) == 'function'"},
        {"lpeg", "m.match(m.C(m.R('az')^1), 'abc1') == 'abc'"},
        {"re", "m.match('hello', '{%a+}') == 'hello'"},
        {"rapidjson", "m.encode(m.decode('[1]')) == '[1]'"},
        {"sproto.core", "type(m.newproto) == 'function' and m.unpack(m.pack('ab')) == 'ab\\0\\0\\0\\0\\0\\0'"},
        {"sprotoparser", "require('sproto.core').newproto(m.parse('.A { x 0 : integer }')) ~= nil"},
        {"sproto", "m.parse('.A { x 0 : integer }'):decode('A', '\\1\\0\\4\\0').x == 1"},
    };
    LuaEnv env;
    for (const Case& c : cases) {
        auto r = env.DoString(std::string("local m = require '") + c.module + "' return " + c.check);
        ASSERT_TRUE(r.ok()) << c.module << ": " << r.error();
        EXPECT_TRUE(r.value().at(0).AsBool()) << c.module;
    }
}

TEST(ScriptModules, SocketWorksOnLoopback) {
    // A loopback round trip through the real socket library, on an ephemeral port.
    LuaEnv env;
    // One thread can play both ends because the listening socket queues the connection, so connect
    // returns before accept is called. The newline has to be sent: receive('*l') waits for it and
    // then drops it, which leaves "ping".
    auto r = env.DoString(R"(
        local socket = require 'socket'
        local server = assert(socket.bind('127.0.0.1', 0))
        local _, port = server:getsockname()
        local client = assert(socket.connect('127.0.0.1', port))
        local peer = assert(server:accept())
        client:send('ping\n')
        local line = peer:receive('*l')
        client:close() peer:close() server:close()
        return line)");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value()[0], "ping");
}

}  // namespace
