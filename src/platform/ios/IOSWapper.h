#pragma once
// Game::Plat::IOSWapper: the receiver of the iOS native part's messages, a singleton
// behaviour on "UGlobalGameObject" (see NativeReceivers.h):
//
//   OnIOSMessage(message)  posts "FS_ON_IOS_MSG" with the message unchanged
//   OnFirebaseEvent(json)  the analytics event to Firebase::AnalyticsLogEvent
//   InitWapper()           logs "IOSWapper InitWapper"
//
// An iOS build takes IOSWapper::Instance() at start so that the receiver exists; the
// iOS device object itself is DeviceBase. Holds no state.
#include <string>

#include "platform/NativeReceivers.h"

namespace Game::Plat {

class IOSWapper : public NativeReceiver<IOSWapper> {
    STOREY_COMPONENT(IOSWapper)

public:
    static constexpr const char* kMessageMethod = "OnIOSMessage";
    static constexpr const char* kEventName = "FS_ON_IOS_MSG";
    static constexpr const char* kInitLine = "IOSWapper InitWapper";

    void OnIOSMessage(const std::string& message) { Post(message); }
};

}  // namespace Game::Plat
