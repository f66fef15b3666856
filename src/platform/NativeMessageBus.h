#pragma once
// Game::Plat::NativeMessageBus: the engine's message call from the platform's native
// part into the game: a target scene object by name, a method name, one string.
//
//   NativeMessageBus::Send("UGlobalGameObject", "OnAndroidMessage", R"({"login":1})");
//
// The text goes to OnMessage(method, text) of every behaviour on the (active) object
// named `target`; on "UGlobalGameObject" those are the receivers AndroidWapper and
// IOSWapper. Returns whether a receiver took it. An unknown target, or a method that no
// receiver there takes, logs a warning naming both; the text itself is never logged
// (replies of login and payment carry tokens). A receiver's own failure is logged by
// the engine and does not reach the sender.
//
// On a phone the native side calls this; on Linux tests and scripts play that side.
// Main thread only.
#include <string_view>

namespace Game::Plat {

class NativeMessageBus {
public:
    static bool Send(std::string_view target, std::string_view method, std::string_view text);
};

}  // namespace Game::Plat
