#include "lua/events/ScriptEventData.h"

#include "scripting/Call.h"
#include "scripting/Stack.h"

namespace Framework::Lua {

namespace {

// Copies that keep no native pointer: the event system and the raycasters are
// the frame's, not the script's.
class DetachedPointerData : public engine::PointerEventData {
  public:
    explicit DetachedPointerData(const engine::PointerEventData& e) : PointerEventData(e) {
        eventSystem_ = nullptr;
        pointerCurrentRaycast.module = nullptr;
        pointerPressRaycast.module = nullptr;
    }
};
class DetachedAxisData : public engine::AxisEventData {
  public:
    explicit DetachedAxisData(const engine::AxisEventData& e) : AxisEventData(e) { eventSystem_ = nullptr; }
};
class DetachedBaseData : public engine::BaseEventData {
  public:
    explicit DetachedBaseData(const engine::BaseEventData& e) : BaseEventData(e) { eventSystem_ = nullptr; }
};

// Pushes a Lua-owned copy (as T) and returns it as a value, with the copy's address.
template <typename T, typename Detached>
LuaValue OwnedCopy(lua_State* L, const T& data, engine::BaseEventData*& copy) {
    T* owned = PushNewOwned<T>(L, static_cast<const T&>(Detached(data)));
    copy = owned;
    LuaValue value = LuaValue::FromStack(L, -1);
    lua_pop(L, 1);
    return value;
}

}  // namespace

void CallWithEventData(const LuaFunction& fn, engine::GameObject* go, engine::BaseEventData& data) {
    lua_State* L = fn.state();
    if (!L || !lua_checkstack(L, 2)) return;
    engine::BaseEventData* copy = nullptr;
    LuaValue arg;
    if (auto* pointer = dynamic_cast<engine::PointerEventData*>(&data)) {
        arg = OwnedCopy<engine::PointerEventData, DetachedPointerData>(L, *pointer, copy);
    } else if (auto* axis = dynamic_cast<engine::AxisEventData*>(&data)) {
        arg = OwnedCopy<engine::AxisEventData, DetachedAxisData>(L, *axis, copy);
    } else {
        arg = OwnedCopy<engine::BaseEventData, DetachedBaseData>(L, data, copy);
    }
    (void)fn.Call(go, arg);  // a script error is reported by the bridge
    // The copy is gone when the callback disposed the environment.
    const ObjectRef* owned = arg.AsObjectRef();
    if (copy && owned && owned->Live() && copy->used()) data.Use();
}

}  // namespace Framework::Lua
