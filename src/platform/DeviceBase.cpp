/*
 * Supplies the basic device services, largely by forwarding to the running engine: clipboard,
 * identifiers, memory size, keyboard height and opening links. It holds at most one low-memory
 * handler, tied to the engine it was registered with. Ad calls show nothing and just post result
 * events to the script host, and native method calls give no value.
 */
#include "platform/DeviceBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "lua/LuaManager.h"

namespace {

using Framework::Lua::LuaValue;

constexpr const char* kAdEnd = "EVENT_AD_END";
constexpr const char* kAndroidMessage = "FS_ON_ANDROID_MSG";
constexpr const char* kRewardStarted = "{\"ad_reward_start_success\":1}";
constexpr int64_t kRewardAdValue = 40000;
constexpr const char* kQQBaseSetting = "platform.qq_group_base_url";
constexpr const char* kQQBaseDefault = "https://qm.qq.com";

// Does nothing when there is no script host, and does not create one. The dispatch result is
// dropped.
void Post(std::vector<LuaValue> args) {
    if (LuaManager* host = LuaManager::InstanceIfExists()) (void)host->DispathcLuaEvent(args);
}

// RFC 3986: everything but the unreserved characters as %XX.
std::string PercentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned bytes keep the shift below within 0 to 15 for values above 0x7F: 0xE9 gives E and
    // 9, so "%E9". Multi-byte characters are encoded byte by byte.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

}  // namespace

DeviceBase::~DeviceBase() { RemoveLowMemHandler(); }

void DeviceBase::CopyToClipboard(const std::string& text) { engine::Application::SetClipboard(text); }
std::string DeviceBase::PasteFromClipboard() { return engine::Application::clipboard(); }
std::string DeviceBase::GetDeviceUDID() { return engine::Application::deviceUniqueIdentifier(); }
std::string DeviceBase::GetDeviceIDFA() { return engine::Application::deviceUniqueIdentifier(); }
int DeviceBase::GetDeviceMemorySize() { return engine::Application::systemMemorySize(); }

// An empty function removes the current handler. Replacing a handler therefore takes a removal
// first.
void DeviceBase::RegisterLowMemHandler(std::function<void()> cb) {
    if (cb) {
        if (lowMenoryDelegate) return;  // the first handler stays
        engine::Engine* e = engine::Engine::Current();
        if (!e) return;
        const uint64_t id = engine::Application::AddLowMemoryListener(std::move(cb));
        // An id of 0 means nothing was registered, so the slot stays free for a later attempt.
        if (id != 0) lowMenoryDelegate = LowMemoryHandler{e->serial(), id};
    } else {
        RemoveLowMemHandler();
    }
}

void DeviceBase::RemoveLowMemHandler() {
    if (!lowMenoryDelegate) return;
    // A handler of an engine that is gone went with it.
    engine::Engine* e = engine::Engine::Current();
    // The id belongs to the engine that issued it, so it is not used on a different one.
    if (e && e->serial() == lowMenoryDelegate->engineSerial)
        engine::Application::RemoveLowMemoryListener(lowMenoryDelegate->listenerId);
    lowMenoryDelegate.reset();
}

// Scales the keyboard height from screen to display pixels. With a screen height of 1080, a
// display height of 2160 and a keyboard of 400.7, the result is 400 * 2160 / 1080 = 800.
int DeviceBase::GetSoftKeyboardHeight() {
    const int screenHeight = engine::Screen::height();
    if (screenHeight <= 0) return 0;
    const float area = engine::Screen::keyboardArea().height;
    // Truncated toward zero; a value beyond int is clamped rather than undefined.
    const double truncated = std::isfinite(area) ? std::trunc(static_cast<double>(area)) : 0.0;
    const int64_t keyboard = static_cast<int64_t>(
        std::clamp(truncated, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max())));
    // Multiplying in 64 bits before dividing avoids overflow and keeps the precision; the scaled
    // result can exceed int again, hence the second clamp.
    const int64_t pixels = keyboard * engine::Screen::displaySystemHeight() / screenHeight;
    return static_cast<int>(std::clamp<int64_t>(pixels, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reports the ad as ended at once, then the reward message. The first number tells reward, inter
// and banner ads apart as 1, 2 and 3.
void DeviceBase::PlayRewardAd(const std::string& /*adpos*/) {
    Post({kAdEnd, 1, kRewardAdValue});
    Post({kAndroidMessage, kRewardStarted});
}

void DeviceBase::PlayInterAd() { Post({kAdEnd, 2}); }
void DeviceBase::PlayBannerAd() { Post({kAdEnd, 3}); }

std::string DeviceBase::QQGroupUrl(const std::string& key) {
    engine::Engine* e = engine::Engine::Current();
    std::string base = e ? e->settings().GetString(kQQBaseSetting, kQQBaseDefault) : std::string(kQQBaseDefault);
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Encoding keeps the key a single parameter: "a&b" becomes "a%26b".
    return base + "/cgi-bin/qm/qr?k=" + PercentEncode(key) + "&jump_from=webapi";
}

void DeviceBase::JumpQQGroup(const std::string& key) { engine::Application::OpenURL(QQGroupUrl(key)); }

std::optional<DeviceBase::NativeValue> DeviceBase::InvokeNativeMethod(const std::optional<std::string>& /*methodName*/,
                                                                      const std::vector<NativeValue>& /*args*/) {
    return std::nullopt;
}
