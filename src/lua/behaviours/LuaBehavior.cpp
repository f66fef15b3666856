/*
 * Keeps a list of native or script callables and runs them when the component is destroyed. Add
 * and remove edit the list; OnDestroy empties it and invokes each entry.
 */
#include "lua/behaviours/LuaBehavior.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "scripting/Call.h"

namespace Framework::Lua {

LuaBehavior::Callback::Callback(std::function<void()> native) {
    // An empty std::function leaves native_ null, so AddDestroyedEvent ignores the callback.
    if (native) native_ = std::make_shared<const std::function<void()>>(std::move(native));
}

LuaBehavior::Callback::Callback(LuaFunction script) : script_(std::move(script)) {}

void LuaBehavior::Callback::Invoke() const {
    if (native_) {
        try {
            (*native_)();
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Error, "LuaBehavior: a destroyed callback failed: {0}", e.what());
        } catch (...) {
            engine::Log::Error("LuaBehavior: a destroyed callback failed");
        }
        return;
    }
    // A script error is logged with its traceback by the bridge.
    if (script_.valid()) (void)script_.Call();
}

bool operator==(const LuaBehavior::Callback& a, const LuaBehavior::Callback& b) {
    // std::function has no equality between two callables, so the shared pointer serves as
    // identity: copies match, separately wrapped functions do not.
    if (a.native_ || b.native_) return a.native_ == b.native_;
    return a.script_ == b.script_;
}

void LuaBehavior::AddDestroyedEvent(Callback cb) {
    if (cb.empty()) return;
    DestroyedEvent.push_back(std::move(cb));
}

void LuaBehavior::RemoveDestroyedEvent(const Callback& cb) {
    auto last = std::find(DestroyedEvent.rbegin(), DestroyedEvent.rend(), cb);
    // base() of a reverse iterator points one past its element, hence the step. With [f, g, f],
    // removing f erases index 2.
    if (last != DestroyedEvent.rend()) DestroyedEvent.erase(std::next(last).base());
}

void LuaBehavior::ClearDestroyedEvent() {
    DestroyedEvent.clear();
}

void LuaBehavior::OnDestroy() {
    // The callables run from a copy: one may add, remove or clear while they run.
    const std::vector<Callback> callbacks = std::exchange(DestroyedEvent, {});
    for (const Callback& cb : callbacks) cb.Invoke();
    // Entries added by a callback during the loop are dropped here without running.
    DestroyedEvent.clear();
}

}  // namespace Framework::Lua
