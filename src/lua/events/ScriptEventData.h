#pragma once
// Handing UI event data to a script callback.
//
// The event system keeps its event data between frames (and drops a touch's when
// the finger lifts), so a script never gets the native object itself: it gets a
// copy of its own (Engine.PointerEventData, Engine.AxisEventData or
// Engine.BaseEventData, as the event is), which it may keep as long as it likes.
// The copy holds no native pointers that could outlive what they point to (its
// event system and raycasters are not kept; it finds the selected object through
// the current event system). A copy marked used (`eventData:Use()`) marks the
// event itself used when the callback returns.
#include "engine/ui/EventData.h"
#include "scripting/LuaRef.h"

namespace Framework::Lua {

// Calls fn(go, copy of data), protected (an error is logged with its traceback).
// Nothing happens when fn's environment is gone.
void CallWithEventData(const LuaFunction& fn, engine::GameObject* go, engine::BaseEventData& data);

}  // namespace Framework::Lua
