/*
 * Reads both application identifiers from the running engine's settings at each call, and ignores
 * reported exceptions.
 */
#include "sdk/Bugly.h"

#include "engine/core/Engine.h"

namespace Game::SDK {

namespace {
// Without an engine the result is empty, as for a missing key.
std::string Setting(const char* key) {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->settings().GetString(key, "") : std::string();
}
}  // namespace

std::string Bugly::AndroidAppId() { return Setting("sdk.bugly_android_app_id"); }
std::string Bugly::IOSAppId() { return Setting("sdk.bugly_ios_app_id"); }

void Bugly::ReportException(const std::string&, const std::string&, const std::string&) {}

}  // namespace Game::SDK
