/*
 * Keeps one device object and a few UI measurements for the running engine, and passes platform
 * calls on to that object. State() is the single way to this shared data and starts afresh when
 * the engine changes, while Device() fills in the device object on demand. Init measures the UI
 * root once, and GetSoftKeyboardHeight uses that height to turn the device's keyboard value into
 * UI units. SetOffsetHeight in turn uses the keyboard height as its upper limit, so both give 0
 * until Init has found the root.
 */
#include "platform/DeviceUtil.h"

#include <algorithm>
#include <vector>

#include "base/Strings.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "platform/PlatformDevice.h"
#include "sdk/Firebase.h"

namespace {

constexpr const char* kCanvasName = "UICanvas";
constexpr const char* kRootName = "NotchFit";
constexpr const char* kAnalyticsMarker = "firebase";

struct DeviceState {
    uint64_t engineSerial = 0;
    // Copied from the root rectangle by Init; a later change of the rectangle's size shows here
    // only after another Init.
    float UIHeight = 0;
    engine::Handle<engine::RectTransform> UIRoot;
    float m_OffsetHeight = 0;
    // Null before the first use, and again after SetDevice(nullptr); in both cases Device() makes
    // the configured one.
    std::unique_ptr<DeviceBase> m_Device;
    // Owns the replaced devices so that raw pointers handed out by Device() keep pointing at live
    // objects.
    std::vector<std::unique_ptr<DeviceBase>> retired;
};

// Compares the running engine's serial with the stored one on each call. A mismatch destroys the
// old state with its device and retired devices, so no reference from here or pointer from
// Device() may be kept across an engine change.
DeviceState& State() {
    static std::unique_ptr<DeviceState> state;
    engine::Engine* current = engine::Engine::Current();
    // Without an engine the serial counts as 0, so calls made then share one state of their own.
    const uint64_t serial = current ? current->serial() : 0;
    if (!state || state->engineSerial != serial) {
        state = std::make_unique<DeviceState>();
        state->engineSerial = serial;
    }
    return *state;
}

// The first descendant named `name`, depth first in child order (inactive ones too).
engine::Transform* FindDescendant(engine::Transform* root, std::string_view name) {
    // Children are pushed in reverse so that the first child is on top of the stack. With children
    // A and B, where A has child C, the visits run A, C, B. The root itself is not tested.
    std::vector<engine::Transform*> pending(root->children().rbegin(), root->children().rend());
    while (!pending.empty()) {
        engine::Transform* t = pending.back();
        pending.pop_back();
        if (t->gameObject() && t->gameObject()->name() == name) return t;
        pending.insert(pending.end(), t->children().rbegin(), t->children().rend());
    }
    return nullptr;
}

}  // namespace

void DeviceUtil::Init() {
    // Runs before the UI lookup, so the device is set up even in a scene that has no canvas.
    Device()->Init();
    DeviceState& s = State();
    engine::GameObject* canvas = engine::GameObject::Find(kCanvasName);
    if (!canvas) return;
    engine::Transform* child = FindDescendant(canvas->transform(), kRootName);
    // The static_cast does no check at run time, so IsRect must be asked first; a plain Transform
    // with the right name is treated like a missing one.
    auto* rect = child && child->IsRect() ? static_cast<engine::RectTransform*>(child) : nullptr;
    if (!rect) return;
    s.UIRoot = engine::Handle<engine::RectTransform>(rect);
    s.UIHeight = rect->rect().height;
}

DeviceBase* DeviceUtil::Device() {
    DeviceState& s = State();
    if (!s.m_Device) s.m_Device = Game::Plat::MakeConfiguredDevice();
    return s.m_Device.get();
}

// Takes ownership of the new device. Handing over null retires the current one and leaves the
// choice to the next Device() call.
void DeviceUtil::SetDevice(std::unique_ptr<DeviceBase> device) {
    DeviceState& s = State();
    if (s.m_Device) {
        s.m_Device->RegisterLowMemHandler(nullptr);  // a retired device no longer acts
        // Moving the unique_ptr leaves the object at its address, which is what keeps pointers
        // held by scripts valid.
        s.retired.push_back(std::move(s.m_Device));
    }
    s.m_Device = std::move(device);
}

float DeviceUtil::UIHeight() { return State().UIHeight; }
engine::RectTransform* DeviceUtil::UIRoot() { return State().UIRoot.get(); }

float DeviceUtil::OffsetHeight() { return State().m_OffsetHeight; }

void DeviceUtil::SetOffsetHeight(float value) {
    float keyboard = GetSoftKeyboardHeight();
    if (!(keyboard > 0)) keyboard = 0;  // no keyboard (or a nonsense height): the range is just 0
    if (!(value > 0)) value = 0;        // negative or NaN
    // The limit applies at the time of writing only: with a keyboard of 400 units, 500 is stored
    // as 400 and stays so when the keyboard closes, until the next write.
    State().m_OffsetHeight = std::min(value, keyboard);
}

void DeviceUtil::CopyToClipboard(const std::string& text) { Device()->CopyToClipboard(text); }
std::string DeviceUtil::PasteFromClipboard() { return Device()->PasteFromClipboard(); }
std::string DeviceUtil::GetDeviceUDID() { return Device()->GetDeviceUDID(); }
std::string DeviceUtil::GetDeviceIDFA() { return Device()->GetDeviceIDFA(); }
int DeviceUtil::GetDeviceMemorySize() { return Device()->GetDeviceMemorySize(); }
// Goes straight to the engine, so replacing the device object does not change how URLs are opened.
void DeviceUtil::OpenURL(const std::string& url) { engine::Application::OpenURL(url); }

float DeviceUtil::GetSoftKeyboardHeight() {
    const int device = Device()->GetSoftKeyboardHeight();
    const int display = engine::Screen::displaySystemHeight();
    // Guards the division below.
    if (display <= 0) return 0;
    // Scales by the share of the display that the keyboard covers: a UI height of 1280, a device
    // value of 600 and a display of 1920 give 400. The casts keep the division in floating point.
    return UIHeight() * static_cast<float>(device) / static_cast<float>(display);
}

void DeviceUtil::TakePhotoUpload() { Device()->TakePhotoUpload(); }
void DeviceUtil::PickPhotoUpload() { Device()->PickPhotoUpload(); }
void DeviceUtil::GoogleLogin(int code) { Device()->GoogleLogin(code); }
void DeviceUtil::SwitchGoogleAccount(int code) { Device()->SwitchGoogleAccount(code); }
void DeviceUtil::SignInWithApple() { Device()->SignInWithApple(); }
void DeviceUtil::RequestReview() { Device()->RequestReview(); }
bool DeviceUtil::WechatExist() { return Device()->WechatExist(); }
void DeviceUtil::WechatLogin() { Device()->WechatLogin(); }
void DeviceUtil::WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                             const std::string& description) {
    Device()->WechatShare(SharType, url, title, description);
}
void DeviceUtil::WechatPay(const std::string& appID, const std::string& mchID, const std::string& prepay_id,
                           const std::string& sign, const std::string& nonceStr, const std::string& timeStamp) {
    Device()->WechatPay(appID, mchID, prepay_id, sign, nonceStr, timeStamp);
}
void DeviceUtil::Alipay(const std::string& orderInfo) { Device()->Alipay(orderInfo); }
void DeviceUtil::FaceBookLogin() { Device()->FaceBookLogin(); }
// Registers with the device that is current now; SetDevice clears the handler there and does not
// carry it over to the replacement.
void DeviceUtil::RegisterLowMemHandler(std::function<void()> cb) { Device()->RegisterLowMemHandler(std::move(cb)); }
bool DeviceUtil::IsEmulator() { return Device()->IsEmulator(); }

void DeviceUtil::Track(const std::string& eventName, const std::string& properties) {
    // The name only picks the route here: the analytics service gets the properties alone, and the
    // device's Track is not called as well.
    if (base::Contains(eventName, kAnalyticsMarker)) {
        // A text that is not an event is logged by the analytics service and dropped.
        (void)Game::SDK::Firebase::AnalyticsLogEvent(properties);
        return;
    }
    Device()->Track(eventName, properties);
}

void DeviceUtil::PlayRewardAd(const std::string& adpos) { Device()->PlayRewardAd(adpos); }
void DeviceUtil::PlayInterAd() { Device()->PlayInterAd(); }
void DeviceUtil::PlayBannerAd() { Device()->PlayBannerAd(); }
void DeviceUtil::JumpQQGroup(const std::string& qqGroup) { Device()->JumpQQGroup(qqGroup); }
void DeviceUtil::AntiAddiction() { Device()->AntiAddiction(std::nullopt, std::nullopt); }
void DeviceUtil::AalibrateTime(int64_t time) { Device()->AalibrateTime(time); }
bool DeviceUtil::IsPrivacySettingsButtonEnabled() { return Device()->IsPrivacySettingsButtonEnabled(); }
void DeviceUtil::SetUserProperties(const std::string& userJsonProperties, const std::string& type) {
    Device()->SetUserProperties(userJsonProperties, type);
}
void DeviceUtil::ShowApplicationSetting() { Device()->ShowApplicationSetting(); }
bool DeviceUtil::CheckNotifyEnabled() { return Device()->CheckNotifyEnabled(); }
void DeviceUtil::ClearNotifications() { Device()->ClearNotifications(); }

void DeviceUtil::RegisterNotification(std::function<void(const std::string&)> cb) {
    // Fetched once so that clearing and registering act on the same object.
    DeviceBase* device = Device();
    device->ClearNotifications();
    device->RegisterNotification(std::move(cb));
}

void DeviceUtil::AddNotification(const std::string& title, const std::string& subTitle, int time,
                                 const std::string& content, const std::string& sound, int badge,
                                 const std::string& category, const std::string& thread) {
    Device()->AddNotification(title, subTitle, time, content, sound, badge, category, thread);
}

std::optional<DeviceBase::NativeValue> DeviceUtil::InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                                      const std::vector<DeviceBase::NativeValue>& args) {
    return Device()->InvokeNativeMethod(methodName, args);
}

void DeviceUtil::InvokeAndroidMethod(const std::optional<std::string>& methodName,
                                     const std::vector<DeviceBase::NativeValue>& args) {
    (void)Device()->InvokeNativeMethod(methodName, args);
}
