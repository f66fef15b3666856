#pragma once
// Framework::Lua::LuaBehavior: tells scripts (and native code) when its scene
// object is destroyed.
//
//     local b = Common.Utils.SceneHelper.GetOrAddLuaBehavior(go)
//     b:SetDestroyedEvent(function() self.view = nil end)
//
// Every callable added runs once, in the order added (the same one added twice
// runs twice), when the component is destroyed; each runs protected, so one
// that fails does not keep the others from running. The callables are dropped
// after that, releasing the script functions they hold.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "scripting/LuaRef.h"

namespace Framework::Lua {

class LuaBehavior : public engine::Behaviour {
    STOREY_COMPONENT(LuaBehavior)

  public:
    // A callable without arguments from either side: a script function, or a
    // native function. Copies are the same callable (compare equal), so what was
    // added can be removed again; two script values compare equal when they are
    // the same Lua function.
    class Callback {
      public:
        Callback() = default;
        Callback(std::function<void()> native);  // NOLINT: implicit, as for std::function
        template <typename F>
            requires(std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, Callback> &&
                     !std::is_same_v<std::decay_t<F>, std::function<void()>>)
        Callback(F&& native) : Callback(std::function<void()>(std::forward<F>(native))) {}  // NOLINT
        explicit Callback(LuaFunction script);

        bool empty() const { return !native_ && script_.empty(); }
        // Runs it protected; a failure is logged. A script function of a closed
        // environment is skipped without a word (the scripts are gone).
        void Invoke() const;

        friend bool operator==(const Callback& a, const Callback& b);

      private:
        std::shared_ptr<const std::function<void()>> native_;
        LuaFunction script_;
    };

    // Adds cb to the destroyed event (an empty one adds nothing).
    void SetDestroyedEvent(Callback cb) { AddDestroyedEvent(std::move(cb)); }
    // Drops every callable.
    void ClearDestroyedEvent();
    // The event's accessors: add, and remove the last added entry equal to cb.
    void AddDestroyedEvent(Callback cb);
    void RemoveDestroyedEvent(const Callback& cb);
    size_t DestroyedEventCount() const { return DestroyedEvent.size(); }

  protected:
    void OnDestroy() override;

  private:
    std::vector<Callback> DestroyedEvent;
};

}  // namespace Framework::Lua
