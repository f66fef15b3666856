#pragma once
// Game::Plat::AndroidPlatform: the Android services in use: the Java bridge and the
// notification service. By default the recording stand-ins (RecordingJavaBridge,
// RecordingNotifications, writing into the service journal); a phone build or a test
// installs its own. Each engine has its own set, so a new engine starts with fresh
// stand-ins and no calls.
//
//   Game::Plat::AndroidPlatform::RecordingJavaBridgeOrNull()->SetResult("getSysUdid", std::string("a1"));
//
// Main thread only.
#include <memory>

#include "platform/android/JavaBridge.h"
#include "platform/android/NotificationService.h"
#include "platform/android/RecordingJavaBridge.h"

namespace Game::Plat {

class AndroidPlatform {
public:
    static std::shared_ptr<IJavaBridge> JavaBridge();
    static std::shared_ptr<INotificationService> Notifications();

    // Null puts back a fresh recording stand-in.
    static void InstallJavaBridge(std::shared_ptr<IJavaBridge> bridge);
    static void InstallNotifications(std::shared_ptr<INotificationService> service);

    // The recording stand-in in use, or null when another implementation is installed.
    static RecordingJavaBridge* RecordingJavaBridgeOrNull();
    static RecordingNotifications* RecordingNotificationsOrNull();
};

}  // namespace Game::Plat
