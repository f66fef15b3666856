#pragma once
// Game::Plat::AndroidWapper: the receiver of the Android native part's messages, a
// singleton behaviour on "UGlobalGameObject" (see NativeReceivers.h):
//
//   OnAndroidMessage(message)  posts "FS_ON_ANDROID_MSG" with the message unchanged
//   OnFirebaseEvent(json)      the analytics event to Firebase::AnalyticsLogEvent
//   InitWapper()               logs "AndroidWapper InitWapper"
//
// AndroidDevice takes the instance (and so creates it) when it is made. Holds no state.
#include <string>

#include "platform/NativeReceivers.h"

namespace Game::Plat {

class AndroidWapper : public NativeReceiver<AndroidWapper> {
    STOREY_COMPONENT(AndroidWapper)

public:
    static constexpr const char* kMessageMethod = "OnAndroidMessage";
    static constexpr const char* kEventName = "FS_ON_ANDROID_MSG";
    static constexpr const char* kInitLine = "AndroidWapper InitWapper";

    void OnAndroidMessage(const std::string& message) { Post(message); }
};

}  // namespace Game::Plat
