/*
 * Keeps one Java bridge and one notification service per engine, both in a shared state block. The
 * getters fill an empty slot with a recording implementation on first use and the installers
 * overwrite the slot. The two recorder accessors go through the getters, so merely asking for a
 * recorder can create it.
 */
#include "platform/android/AndroidPlatform.h"

#include "engine/core/EngineLocal.h"
#include "sdk/SdkServices.h"

namespace Game::Plat {

namespace {

struct PlatformState {
    std::shared_ptr<IJavaBridge> bridge;
    std::shared_ptr<INotificationService> notifications;
};

PlatformState& State() {
    static engine::EngineLocal<PlatformState> state;
    return state.get();
}

}  // namespace

std::shared_ptr<IJavaBridge> AndroidPlatform::JavaBridge() {
    PlatformState& s = State();
    // The slot is empty before first use and after null was installed; both cases are filled here,
    // so callers need no null check for the default.
    if (!s.bridge) s.bridge = std::make_shared<RecordingJavaBridge>(SDK::SdkServices::JournalPtr());
    return s.bridge;
}

std::shared_ptr<INotificationService> AndroidPlatform::Notifications() {
    PlatformState& s = State();
    if (!s.notifications) s.notifications = std::make_shared<RecordingNotifications>(SDK::SdkServices::JournalPtr());
    return s.notifications;
}

void AndroidPlatform::InstallJavaBridge(std::shared_ptr<IJavaBridge> bridge) { State().bridge = std::move(bridge); }
void AndroidPlatform::InstallNotifications(std::shared_ptr<INotificationService> service) {
    State().notifications = std::move(service);
}

RecordingJavaBridge* AndroidPlatform::RecordingJavaBridgeOrNull() {
    return dynamic_cast<RecordingJavaBridge*>(JavaBridge().get());
}
RecordingNotifications* AndroidPlatform::RecordingNotificationsOrNull() {
    return dynamic_cast<RecordingNotifications*>(Notifications().get());
}

}  // namespace Game::Plat
