// The Lua face of the pointer-event relay.
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/ui/EventTrigger.h"
#include "lua/LuaComponents.h"
#include "lua/events/EventTriggerListener.h"
#include "lua/events/PassEventHander.h"
#include "lua/events/ScriptEventData.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

using Common::Utils::EventTriggerListener;

// listener:SetEventHandle(eventType, fn or nil). Event numbers come from scripts:
// one that is not an integer changes nothing, like one out of range.
void SetEventHandleFromLua(EventTriggerListener& self, const LuaValue& eventType, const LuaValue& handle) {
    // Checked first, so a wrong handle raises an error even when the event number would have been
    // ignored.
    if (!handle.IsNil() && !handle.IsFunction())
        throw std::invalid_argument(std::string("the handle must be a function or nil, got ") + handle.TypeName());
    // The -1 is a mere fallback for values that are not numbers; the IsNumber test below turns
    // those away.
    const double number = eventType.AsNumber(-1);
    // 4.0 passes, while 2.5 is refused because its floor is 2. NaN is refused too, as it is
    // unequal to itself.
    if (!eventType.IsNumber() || std::floor(number) != number) {
        engine::Log::Format(engine::LogLevel::Warning,
                            "EventTriggerListener.SetEventHandle on '{0}': event type {1} ({2}) is not an integer; "
                            "ignored",
                            self.name(), eventType.ToString(), eventType.TypeName());
        return;
    }
    // Compared as a double, before the cast to int: a number such as 1e10, or infinity, which
    // passes the floor test, would not fit an int.
    if (number < 0 || number >= EventTriggerListener::kSlotCount) return;
    // Stays empty for nil, and storing an empty handle clears the slot.
    EventTriggerListener::InputHandle wrapped;
    if (handle.IsFunction()) {
        // The lambda holds its own LuaFunction, so the slot can call it after this function has
        // returned. CallWithEventData gives the script a copy of the event data and carries a
        // Use() on that copy back to the original.
        wrapped = [fn = handle.AsFunction()](engine::GameObject* go, engine::BaseEventData& data) {
            CallWithEventData(fn, go, data);
        };
    }
    // The cast is exact, since the number is a whole one from 0 to 15 by now.
    self.SetEventHandle(static_cast<int>(number), std::move(wrapped));
}

}  // namespace

void BindPointerEventRelay(LuaEnv& env) {
    using Type = engine::EventTrigger::EventTriggerType;
    // Scripts pass these values to SetEventHandle. Cancel can be named as well, but the listener
    // has no slot for it, so setting a handle for it changes nothing.
    env.Enum<Type>("Engine.EventTriggerType",
                   {{"PointerEnter", Type::PointerEnter},
                    {"PointerExit", Type::PointerExit},
                    {"PointerDown", Type::PointerDown},
                    {"PointerUp", Type::PointerUp},
                    {"PointerClick", Type::PointerClick},
                    {"Drag", Type::Drag},
                    {"Drop", Type::Drop},
                    {"Scroll", Type::Scroll},
                    {"UpdateSelected", Type::UpdateSelected},
                    {"Select", Type::Select},
                    {"Deselect", Type::Deselect},
                    {"Move", Type::Move},
                    {"InitializePotentialDrag", Type::InitializePotentialDrag},
                    {"BeginDrag", Type::BeginDrag},
                    {"EndDrag", Type::EndDrag},
                    {"Submit", Type::Submit},
                    {"Cancel", Type::Cancel}});
    // A move callback receives this type, because CallWithEventData picks the copy by the dynamic
    // type of the event; without the binding a script could not read the direction.
    env.Class<engine::AxisEventData>("Engine.AxisEventData")
        .Base<engine::BaseEventData>()
        .Field("moveVector", &engine::AxisEventData::moveVector)
        .Field("moveDir", &engine::AxisEventData::moveDir);
    env.Enum<engine::MoveDirection>("Engine.MoveDirection", {{"Left", engine::MoveDirection::Left},
                                                             {"Up", engine::MoveDirection::Up},
                                                             {"Right", engine::MoveDirection::Right},
                                                             {"Down", engine::MoveDirection::Down},
                                                             {"None", engine::MoveDirection::None}});

    env.Class<EventTriggerListener>("Common.Utils.EventTriggerListener")
        .Base<engine::Behaviour>()
        .Static("Get", &EventTriggerListener::Get)
        .Method("SetEventHandle", &SetEventHandleFromLua);

    // PassToHits reads both fields during each pass, so a script can change them at any time
    // without telling the component.
    env.Class<PassEventHander>("PassEventHander")
        .Base<engine::Behaviour>()
        .Field("filter", &PassEventHander::filter)
        .Field("depth", &PassEventHander::depth);
}

}  // namespace Framework::Lua
