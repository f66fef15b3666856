/*
 * Registers the device classes in a Lua environment under the names that scripts use. Most entries
 * bind a C++ function directly; raw platform calls go through ToNative on the way in and
 * FromNative on the way out, because their arguments and answers have no fixed type. Scripts can
 * reach the device through the static functions of DeviceUtil or through the object its Device
 * property gives. Both lead to the same object, but only the first way includes the facade's own
 * steps, such as sending analytics events elsewhere. A last group of functions drives the engine's
 * simulated phone.
 */
#include "platform/PlatformBindings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "scripting/LuaBridge.h"
#include "platform/ClipboardManager.h"
#include "platform/DeviceInfo.h"
#include "platform/DeviceUtil.h"
#include "platform/RecordingDevice.h"

namespace Framework::Lua {

namespace {

using NativeValue = DeviceBase::NativeValue;

// Script values for a raw platform call: booleans, integers, numbers and strings.
std::vector<NativeValue> ToNative(const std::optional<std::vector<LuaValue>>& args) {
    // Filled in list order, so element i holds the script's argument i + 1. An unsupported value
    // throws, and the partly filled list is thrown away with it.
    std::vector<NativeValue> out;
    // A missing list means no arguments, the same as an empty one.
    if (!args) return out;
    out.reserve(args->size());
    for (size_t i = 0; i < args->size(); ++i) {
        const LuaValue& v = (*args)[i];
        // Integer and Number are separate cases so that a value keeps its kind: an Integer 7
        // arrives as an integer and a Number 2.5 as a floating-point value, with no conversion
        // between them.
        switch (v.type()) {
            case LuaValue::Type::Boolean: out.emplace_back(v.AsBool()); break;
            case LuaValue::Type::Integer: out.emplace_back(v.AsInteger()); break;
            case LuaValue::Type::Number: out.emplace_back(v.AsNumber()); break;
            case LuaValue::Type::String: out.emplace_back(v.AsString()); break;
            default:
                // Positions are reported from 1, as Lua counts: a table in second place has i = 1
                // and is named as argument 2.
                throw std::invalid_argument("argument " + std::to_string(i + 1) +
                                            " is a " + v.TypeName() + "; only booleans, numbers and strings pass");
        }
    }
    return out;
}

// The way back from a native call, used by both InvokeNativeMethod bindings.
LuaValue FromNative(const std::optional<NativeValue>& v) {
    // No answer gives an empty LuaValue, which keeps it apart from real answers such as false, 0
    // or an empty string.
    if (!v) return {};
    // The lambda is built for each alternative of NativeValue, so adding one that LuaValue cannot
    // be made from fails to compile here. ToNative gives no such signal: its default case would go
    // on refusing the new kind at run time.
    return std::visit([](const auto& x) { return LuaValue(x); }, *v);
}

}  // namespace

// The quoted names are what scripts depend on. Renaming a C++ method leaves its script name as it
// is, and changing a quoted name breaks scripts only when they run, not when this compiles.
void BindPlatform(LuaEnv& env) {
    // Instance methods, called on an object such as the one DeviceUtil.Device gives. A pointer to
    // a virtual member still reaches the override of a derived device, so such overrides need no
    // entry of their own. CheckGooglePlayServicesAvailable and HasLowMemHandler are offered here
    // but not on DeviceUtil. RegisterNotification called here goes directly to the device, without
    // the clearing that DeviceUtil does first.
    env.Class<DeviceBase>("DeviceBase")
        .Method("Init", &DeviceBase::Init)
        .Method("CopyToClipboard", &DeviceBase::CopyToClipboard)
        .Method("PasteFromClipboard", &DeviceBase::PasteFromClipboard)
        .Method("GetDeviceUDID", &DeviceBase::GetDeviceUDID)
        .Method("GetDeviceIDFA", &DeviceBase::GetDeviceIDFA)
        .Method("GetDeviceMemorySize", &DeviceBase::GetDeviceMemorySize)
        .Method("RegisterLowMemHandler", &DeviceBase::RegisterLowMemHandler)
        .Method("GetSoftKeyboardHeight", &DeviceBase::GetSoftKeyboardHeight)
        .Method("TakePhotoUpload", &DeviceBase::TakePhotoUpload)
        .Method("PickPhotoUpload", &DeviceBase::PickPhotoUpload)
        .Method("GoogleLogin", &DeviceBase::GoogleLogin)
        .Method("SwitchGoogleAccount", &DeviceBase::SwitchGoogleAccount)
        .Method("CheckGooglePlayServicesAvailable", &DeviceBase::CheckGooglePlayServicesAvailable)
        .Method("SignInWithApple", &DeviceBase::SignInWithApple)
        .Method("RequestReview", &DeviceBase::RequestReview)
        .Method("WechatExist", &DeviceBase::WechatExist)
        .Method("WechatLogin", &DeviceBase::WechatLogin)
        .Method("WechatShare", &DeviceBase::WechatShare)
        .Method("WechatPay", &DeviceBase::WechatPay)
        .Method("FaceBookLogin", &DeviceBase::FaceBookLogin)
        .Method("Alipay", &DeviceBase::Alipay)
        .Method("IsEmulator", &DeviceBase::IsEmulator)
        .Method("Track", &DeviceBase::Track)
        .Method("PlayRewardAd", &DeviceBase::PlayRewardAd)
        .Method("PlayInterAd", &DeviceBase::PlayInterAd)
        .Method("PlayBannerAd", &DeviceBase::PlayBannerAd)
        .Method("JumpQQGroup", &DeviceBase::JumpQQGroup)
        .Method("AntiAddiction", &DeviceBase::AntiAddiction)
        .Method("AalibrateTime", &DeviceBase::AalibrateTime)
        .Method("IsPrivacySettingsButtonEnabled", &DeviceBase::IsPrivacySettingsButtonEnabled)
        .Method("SetUserProperties", &DeviceBase::SetUserProperties)
        .Method("ShowApplicationSetting", &DeviceBase::ShowApplicationSetting)
        .Method("CheckNotifyEnabled", &DeviceBase::CheckNotifyEnabled)
        .Method("ClearNotifications", &DeviceBase::ClearNotifications)
        .Method("RegisterNotification", &DeviceBase::RegisterNotification)
        .Method("AddNotification", &DeviceBase::AddNotification)
        .Method("InvokeNativeMethod",
                [](DeviceBase& self, std::optional<std::string> methodName, std::optional<std::vector<LuaValue>> args) {
                    // The arguments are converted before the call, so a list with an unsupported
                    // value throws and the native method does not run.
                    return FromNative(self.InvokeNativeMethod(methodName, ToNative(args)));
                })
        .Property("HasLowMemHandler", &DeviceBase::HasLowMemHandler);

    // Only Install is listed, as the device methods are already registered for the base class
    // named here.
    env.Class<RecordingDevice>("RecordingDevice")
        .Base<DeviceBase>()
        .Static("Install", &RecordingDevice::Install);

    // OffsetHeight is the one property given a setter, so assigning to it from a script runs the
    // clamping in SetOffsetHeight and may read back as a smaller value. Reading Device may make
    // the device object, and an error in doing so comes out of that read. AntiAddiction takes no
    // arguments here, unlike the method of the same name on DeviceBase.
    env.Class<DeviceUtil>("DeviceUtil")
        .Static("Init", &DeviceUtil::Init)
        .StaticProperty("Device", &DeviceUtil::Device)
        .StaticProperty("OffsetHeight", &DeviceUtil::OffsetHeight, &DeviceUtil::SetOffsetHeight)
        .StaticProperty("UIHeight", &DeviceUtil::UIHeight)
        .StaticProperty("UIRoot", &DeviceUtil::UIRoot)
        .Static("CopyToClipboard", &DeviceUtil::CopyToClipboard)
        .Static("PasteFromClipboard", &DeviceUtil::PasteFromClipboard)
        .Static("GetDeviceUDID", &DeviceUtil::GetDeviceUDID)
        .Static("GetDeviceIDFA", &DeviceUtil::GetDeviceIDFA)
        .Static("GetDeviceMemorySize", &DeviceUtil::GetDeviceMemorySize)
        .Static("OpenURL", &DeviceUtil::OpenURL)
        .Static("GetSoftKeyboardHeight", &DeviceUtil::GetSoftKeyboardHeight)
        .Static("UpdateSoftKeyboard", &DeviceUtil::UpdateSoftKeyboard)
        .Static("TakePhotoUpload", &DeviceUtil::TakePhotoUpload)
        .Static("PickPhotoUpload", &DeviceUtil::PickPhotoUpload)
        .Static("GoogleLogin", &DeviceUtil::GoogleLogin)
        .Static("SwitchGoogleAccount", &DeviceUtil::SwitchGoogleAccount)
        .Static("IsEditor", &DeviceUtil::IsEditor)
        .Static("SignInWithApple", &DeviceUtil::SignInWithApple)
        .Static("RequestReview", &DeviceUtil::RequestReview)
        .Static("WechatExist", &DeviceUtil::WechatExist)
        .Static("WechatLogin", &DeviceUtil::WechatLogin)
        .Static("WechatShare", &DeviceUtil::WechatShare)
        .Static("WechatPay", &DeviceUtil::WechatPay)
        .Static("Alipay", &DeviceUtil::Alipay)
        .Static("FaceBookLogin", &DeviceUtil::FaceBookLogin)
        .Static("RegisterLowMemHandler", &DeviceUtil::RegisterLowMemHandler)
        .Static("IsEmulator", &DeviceUtil::IsEmulator)
        .Static("Track", &DeviceUtil::Track)
        .Static("PlayRewardAd", &DeviceUtil::PlayRewardAd)
        .Static("PlayInterAd", &DeviceUtil::PlayInterAd)
        .Static("PlayBannerAd", &DeviceUtil::PlayBannerAd)
        .Static("JumpQQGroup", &DeviceUtil::JumpQQGroup)
        .Static("AntiAddiction", &DeviceUtil::AntiAddiction)
        .Static("AalibrateTime", &DeviceUtil::AalibrateTime)
        .Static("IsPrivacySettingsButtonEnabled", &DeviceUtil::IsPrivacySettingsButtonEnabled)
        .Static("SetUserProperties", &DeviceUtil::SetUserProperties)
        .Static("ShowApplicationSetting", &DeviceUtil::ShowApplicationSetting)
        .Static("CheckNotifyEnabled", &DeviceUtil::CheckNotifyEnabled)
        .Static("ClearNotifications", &DeviceUtil::ClearNotifications)
        .Static("RegisterNotification", &DeviceUtil::RegisterNotification)
        .Static("AddNotification", &DeviceUtil::AddNotification)
        .Static("InvokeNativeMethod",
                [](std::optional<std::string> methodName, std::optional<std::vector<LuaValue>> args) {
                    // The conversion finishes before DeviceUtil looks up its device, so a bad
                    // argument list does not even cause the device object to be made.
                    return FromNative(DeviceUtil::InvokeNativeMethod(methodName, ToNative(args)));
                })
        .Static("InvokeAndroidMethod",
                [](std::optional<std::string> methodName, std::optional<std::vector<LuaValue>> args) {
                    // Returns nothing to the script, yet the arguments are checked just as
                    // strictly as for InvokeNativeMethod.
                    DeviceUtil::InvokeAndroidMethod(methodName, ToNative(args));
                });

    // The two identifier functions give what their namesakes on DeviceUtil give, since they
    // forward to them.
    env.Class<DeviceInfo>("DeviceInfo")
        .Static("GetDeviceUDID", &DeviceInfo::GetDeviceUDID)
        .Static("GetDeviceIDFA", &DeviceInfo::GetDeviceIDFA)
        .Static("GetAppVersion", &DeviceInfo::GetAppVersion)
        .Static("GetResVersion", &DeviceInfo::GetResVersion)
        .Static("GetCountry", &DeviceInfo::GetCountry)
        .Static("GetAppBundleIdentifier", &DeviceInfo::GetAppBundleIdentifier);

    // Reading the clipboard is called GetClipboardText here and PasteFromClipboard on DeviceUtil.
    env.Class<ClipboardManager>("ClipboardManager")
        .Static("CopyToClipboard", &ClipboardManager::CopyToClipboard)
        .Static("GetClipboardText", &ClipboardManager::GetClipboardText);

    // The device the engine simulates, for tests and scripts: the on-screen keyboard,
    // the display, memory, the low-memory notification and the URLs opened.
    env.Namespace("DeviceSimulation")
        .Function("SetKeyboardHeight",
                  [](double pixels) {
                      // The script gives only a height; the area starts at 0, 0 and takes the
                      // screen width of this moment, so a test that also changes the resolution
                      // should do that first. For DeviceUtil.GetSoftKeyboardHeight to rise above
                      // 0, Init must have measured a UI height and the display system height must
                      // be positive.
                      engine::Screen::SetKeyboardArea({0, 0, static_cast<float>(engine::Screen::width()),
                                                       static_cast<float>(pixels)});
                  })
        .Function("SetResolution", [](int width, int height) { engine::Screen::SetResolution(width, height); })
        .Function("SetDpi", [](float dpi) { engine::Screen::SetDpi(dpi); })
        .Function("SetDisplaySystemHeight", [](int height) { engine::Screen::SetDisplaySystemHeight(height); })
        .Function("SetSystemMemorySize", [](int megabytes) { engine::Application::SetSystemMemorySize(megabytes); })
        .Function("RaiseLowMemory", [] { engine::Application::SimulateLowMemory(); })
        .Function("OpenedUrls", [] { return engine::Application::openedUrls(); });
}

}  // namespace Framework::Lua
