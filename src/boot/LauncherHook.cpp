/*
 * Keeps one set of launcher slots and empties it when the engine's serial differs from the last
 * one seen.
 */
#include "boot/LauncherHook.h"

#include <cstdint>

#include "engine/core/Engine.h"

namespace Game {

LauncherHook& LauncherHook::Current() {
    static LauncherHook hook;
    static uint64_t serial = 0;
    engine::Engine* current = engine::Engine::Current();
    const uint64_t now = current ? current->serial() : 0;
    if (now != serial) {
        hook = LauncherHook{};
        serial = now;
    }
    return hook;
}

}  // namespace Game
