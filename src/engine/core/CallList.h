#pragma once
// engine::CallList: the lists through which the engine calls a behaviour's per-frame
// callbacks, one list per callback. A behaviour is in a list while it is live and
// its type overrides the callback (see Behaviour in Component.h).
#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

enum class CallList : uint8_t { FixedUpdate, Update, LateUpdate, OnGUI };
inline constexpr size_t kCallListCount = 4;
inline constexpr std::array<CallList, kCallListCount> kCallLists = {CallList::FixedUpdate, CallList::Update,
                                                                    CallList::LateUpdate, CallList::OnGUI};

constexpr size_t CallListIndex(CallList list) { return static_cast<size_t>(list); }
// The bit a behaviour sets once its default (empty) callback of `list` has run.
constexpr uint8_t CallListSkipBit(CallList list) { return static_cast<uint8_t>(1u << CallListIndex(list)); }
// The callback's name, for error reports ("FixedUpdate", "Update", "LateUpdate", "OnGUI").
const char* CallListName(CallList list);

}  // namespace engine
