/*
 * Carries device operations to one Java delegate object and turns its answers back into C++ types.
 * If the delegate cannot be created or its init fails, the constructor throws, and Install then
 * leaves DeviceUtil's device as it was. Later operations run through CallVoid, CallBool or CallFor
 * into CallStatic, the one place where a failed static call becomes a JavaException. Notifications
 * take a separate way through AndroidPlatform::Notifications() and share one channel id.
 */
#include "platform/android/AndroidDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/core/Screen.h"
#include "engine/core/WallClock.h"
#include "platform/DeviceUtil.h"
#include "platform/android/AndroidPlatform.h"
#include "platform/android/AndroidWapper.h"

namespace {

using Game::Plat::JavaException;
using Game::Plat::JavaType;
using Game::Plat::JavaValue;

// Registering and sending must use the same id: newer Android versions do not show a notification
// whose channel was never registered, so RegisterNotification has to come before AddNotification.
constexpr const char* kChannelId = "d_channel";

// A free function, so that m_ajc can be filled in the constructor's initialiser list and is never
// null in a finished device.
std::unique_ptr<Game::Plat::IJavaObject> MakeDelegate(Game::Plat::IJavaBridge& bridge) {
    auto made = bridge.NewObject(AndroidDevice::kDelegateClass, {});
    if (!made) throw JavaException(std::string("cannot create ") + AndroidDevice::kDelegateClass + ": " + made.error());
    return std::move(made).value();
}

// Each type a NativeValue can hold must be convertible to JavaValue, otherwise this does not
// compile.
JavaValue ToJava(const DeviceBase::NativeValue& v) {
    return std::visit([](const auto& x) { return JavaValue(x); }, v);
}

// Keeps a missing text apart from an empty one: nullopt becomes Java null, "" stays a string.
JavaValue OrNull(const std::optional<std::string>& s) { return s ? JavaValue(*s) : JavaValue(); }

}  // namespace

// The bridge is dereferenced without a check, so AndroidPlatform must have one before this runs.
AndroidDevice::AndroidDevice() : AndroidDevice(*Game::Plat::AndroidPlatform::JavaBridge()) {}

AndroidDevice::AndroidDevice(Game::Plat::IJavaBridge& bridge) : m_ajc(MakeDelegate(bridge)) {
    // The only instance call; the others are static. Throwing here also releases the delegate
    // already held by m_ajc.
    if (auto r = m_ajc->Call("init", JavaType::Void, {}); !r)
        throw JavaException(std::string(kDelegateClass) + ".init failed: " + r.error());
    // The receiver must exist before the native part sends its first message.
    if (auto* receiver = Game::Plat::AndroidWapper::Instance()) receiver->InitWapper();
}

AndroidDevice* AndroidDevice::Install() {
    auto device = std::make_unique<AndroidDevice>();
    // Taken before the move, which leaves device empty. DeviceUtil owns the object from then on,
    // so the returned pointer must not be deleted.
    AndroidDevice* raw = device.get();
    DeviceUtil::SetDevice(std::move(device));
    return raw;
}

JavaValue AndroidDevice::CallStatic(const std::string& method, JavaType returns, const std::vector<JavaValue>& args) {
    auto r = m_ajc->CallStatic(method, returns, args);
    // The message names the method only: the arguments may be payment or identity data.
    if (!r) throw JavaException(std::string(kDelegateClass) + "." + method + " failed: " + r.error());
    return std::move(r).value();
}

// Only the answer is dropped; a failed call still throws from CallStatic.
void AndroidDevice::CallVoid(const std::string& method, const std::vector<JavaValue>& args) {
    (void)CallStatic(method, JavaType::Void, args);
}

template <typename T>
T AndroidDevice::CallFor(const std::string& method, JavaType returns) {
    JavaValue answer = CallStatic(method, returns);
    // No conversion is tried: if an int was asked for and a String came back, get_if gives null
    // and the exception names both types. T and returns must be chosen to match, as the compiler
    // does not compare them.
    if (T* value = std::get_if<T>(&answer)) return std::move(*value);
    throw JavaException(std::string(kDelegateClass) + "." + method + " answered " +
                        Game::Plat::JavaTypeName(Game::Plat::JavaTypeOf(answer)) + ", " +
                        Game::Plat::JavaTypeName(returns) + " expected");
}

bool AndroidDevice::CallBool(const std::string& method) { return CallFor<bool>(method, JavaType::Boolean); }

std::string AndroidDevice::GetDeviceUDID() { return CallFor<std::string>("getSysUdid", JavaType::String); }
std::string AndroidDevice::GetDeviceIDFA() { return CallFor<std::string>("getSysUdid", JavaType::String); }

int AndroidDevice::GetSoftKeyboardHeight() {
    const int32_t visible = CallFor<int32_t>("getSoftKeyboardHeight", JavaType::Int);
    // In 64 bits, so that no reported value can overflow; a keyboard is never below 0.
    const int64_t keyboard = int64_t{engine::Screen::displaySystemHeight()} - visible;
    // With a display of 2400 and a reported 1500 the keyboard is 900 high; a reported 2500 gives
    // -100, which becomes 0.
    return static_cast<int>(std::clamp<int64_t>(keyboard, 0, std::numeric_limits<int>::max()));
}

bool AndroidDevice::IsEmulator() { return CallBool("IsEmulator"); }
void AndroidDevice::Track(const std::string& eventName, const std::string& properties) {
    CallVoid("Track", {eventName, properties});
}
void AndroidDevice::PlayRewardAd(const std::string& adPos) { CallVoid("PlayRewardAd", {adPos}); }
void AndroidDevice::PlayInterAd() { CallVoid("PlayInterAd"); }
void AndroidDevice::PlayBannerAd() { CallVoid("PlayBannerAd"); }
void AndroidDevice::JumpQQGroup(const std::string& key) { CallVoid("JumpQQGroup", {key}); }
// The bridge finds the method by this text, so it must match the Java name exactly, even where
// that differs from the C++ name.
bool AndroidDevice::IsPrivacySettingsButtonEnabled() { return CallBool("QuarnelPrivacySettingsButtonEnable"); }
void AndroidDevice::SetUserProperties(const std::string& userJsonProperties, const std::string& type) {
    CallVoid("setUserProperties", {userJsonProperties, type});
}
void AndroidDevice::WechatLogin() { CallVoid("WechatLogin"); }
void AndroidDevice::WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                                const std::string& description) {
    CallVoid("WechatShare", {SharType, url, title, description});
}
void AndroidDevice::WechatPay(const std::string& appID, const std::string& mchID, const std::string& prepay_id,
                              const std::string& sign, const std::string& nonceStr, const std::string& timeStamp) {
    // All six are strings, so the compiler cannot notice two swapped ones; keep the order.
    CallVoid("WechatPay", {appID, mchID, prepay_id, sign, nonceStr, timeStamp});
}
void AndroidDevice::AntiAddiction(const std::optional<std::string>& name, const std::optional<std::string>& idNum) {
    CallVoid("AntiAddiction", {OrNull(name), OrNull(idNum)});
}
bool AndroidDevice::WechatExist() { return CallBool("WechatExist"); }
void AndroidDevice::FaceBookLogin() { CallVoid("FaceBookLogin"); }
void AndroidDevice::RequestReview() { CallVoid("StoreReview"); }
void AndroidDevice::ShowApplicationSetting() { CallVoid("ShowApplicationSetting"); }
bool AndroidDevice::CheckNotifyEnabled() { return CallBool("CheckNotifyEnabled"); }

void AndroidDevice::ClearNotifications() { Game::Plat::AndroidPlatform::Notifications()->CancelAllNotifications(); }

void AndroidDevice::RegisterNotification(std::function<void(const std::string&)> /*cb*/) {
    // Only the channel is registered; cb is not stored.
    Game::Plat::AndroidPlatform::Notifications()->RegisterNotificationChannel(
        {kChannelId, kChannelId, "new notifications", 4});
}

void AndroidDevice::AddNotification(const std::string& title, const std::string& /*subTitle*/, int time,
                                    const std::string& content, const std::string& /*sound*/, int /*badge*/,
                                    const std::string& /*category*/, const std::string& /*thread*/) {
    if (time <= 0) return;
    // The time is a delay in seconds: 90 at 12:00:00 fires at 12:01:30. The result of sending is
    // not kept, so from here a notification can only be withdrawn with all others, by
    // ClearNotifications.
    const auto fireTime = engine::WallClock::Now() + std::chrono::seconds(time);
    (void)Game::Plat::AndroidPlatform::Notifications()->SendNotification({title, content, fireTime}, kChannelId);
}

std::optional<DeviceBase::NativeValue> AndroidDevice::InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                                         const std::vector<NativeValue>& args) {
    if (!methodName) return std::nullopt;
    std::vector<JavaValue> values;
    values.reserve(args.size());
    for (const NativeValue& a : args) values.push_back(ToJava(a));
    // Called as a void method, so the empty result below also follows a successful call; failure
    // shows only as an exception.
    CallVoid(*methodName, values);
    return std::nullopt;
}
