#pragma once
// Game::Plat::NativeReceiver<T>: what the receivers of the platform's native parts
// (AndroidWapper, IOSWapper) share. Each is a singleton behaviour on
// "UGlobalGameObject" that the native part reaches with the engine's message call
// (NativeMessageBus::Send); T names its message method, the script event that method
// posts and its start-up log line:
//
//   struct AndroidWapper : NativeReceiver<AndroidWapper> {
//       static constexpr const char* kMessageMethod = "OnAndroidMessage";
//       static constexpr const char* kEventName = "FS_ON_ANDROID_MSG";
//       static constexpr const char* kInitLine = "AndroidWapper InitWapper";
//   };
//
// Nothing reports back to the native part: what goes wrong is logged where it happens
// (the dispatcher's error by the Lua host, a text that is not an analytics event by
// the analytics service) and the sender carries on. Main thread only.
#include <string>
#include <string_view>

#include "common/UGlobalSingleton.h"
#include "engine/core/Log.h"

namespace Game::Plat {

// Posts the script event `eventName` with `message` unchanged (an empty one too).
// Without a Lua host there is no one to tell, and nothing happens.
void PostNativeMessage(const char* eventName, std::string_view message);

// Passes an analytics event in JSON to Firebase::AnalyticsLogEvent.
void ForwardFirebaseEvent(std::string_view json);

template <typename T>
class NativeReceiver : public Common::Template::UGlobalSingleton<T> {
public:
    void OnFirebaseEvent(const std::string& json) { ForwardFirebaseEvent(json); }
    void InitWapper() { engine::Log::Info(T::kInitLine); }

    // The message call: T's message method, "OnFirebaseEvent" and "InitWapper"; other
    // methods are not taken.
    bool OnMessage(std::string_view method, std::string_view argument) override {
        if (method == T::kMessageMethod)
            Post(argument);
        else if (method == "OnFirebaseEvent")
            ForwardFirebaseEvent(argument);
        else if (method == "InitWapper")
            InitWapper();
        else
            return false;
        return true;
    }

protected:
    void Post(std::string_view message) { PostNativeMessage(T::kEventName, message); }
};

}  // namespace Game::Plat
