#pragma once
// Game::SDK::Bugly: the crash-report agent's behaviour. It is present but inert: the
// game reports crashes through Firebase, and neither Init nor ReportException reaches
// the agent. Its application identifiers (10 hexadecimal characters each) are build
// settings: "sdk.bugly_android_app_id" and "sdk.bugly_ios_app_id" (no default value).
#include <string>

#include "engine/core/Component.h"

namespace Game::SDK {

class Bugly : public engine::Behaviour {
    STOREY_COMPONENT(Bugly)

public:
    static std::string AndroidAppId();
    static std::string IOSAppId();

    // Without effect.
    void Init() {}
    void ReportException(const std::string& id, const std::string& time, const std::string& content);
};

}  // namespace Game::SDK
