/*
 * Delivers a message to a scene object found by name and reports whether it was taken; each of the
 * two ways to fail logs its own warning.
 */
#include "platform/NativeMessageBus.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Game::Plat {

bool NativeMessageBus::Send(std::string_view target, std::string_view method, std::string_view text) {
    engine::GameObject* receiver = engine::GameObject::Find(target);
    if (!receiver) {
        engine::Log::Format(engine::LogLevel::Warning, "NativeMessageBus: no scene object named '{0}' for {1}", target,
                            method);
        return false;
    }
    // Reaching the next line means the object exists but refused the method.
    if (receiver->SendMessage(method, text)) return true;
    engine::Log::Format(engine::LogLevel::Warning, "NativeMessageBus: no receiver on '{0}' takes {1}", target, method);
    return false;
}

}  // namespace Game::Plat
