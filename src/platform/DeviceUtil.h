#pragma once
// DeviceUtil: the one facade through which scripts and the framework reach what
// depends on the phone. Every operation forwards to the device object (Device(),
// made on first use and kept); the UI measurements come from Init.
//
//   DeviceUtil::Init();                              // once, from the game scheduler
//   DeviceUtil::Track("wa,init", R"({"init_id":1})"); // to the device's tracking
//   DeviceUtil::Track("firebase_level", json);       // "firebase" in the name: analytics
//
// Calls before Init are fine: the UI height is 0 until then (so the keyboard height
// in UI units is 0 and OffsetHeight stays 0).
//
// State belongs to the running engine (a new engine gets a new device object).
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "platform/DeviceBase.h"

class DeviceUtil {
public:
    // The device's Init, then the UI measurement: the rectangle of "NotchFit" (searched
    // anywhere below the scene object "UICanvas") becomes UIRoot and its height UIHeight.
    // Without the canvas or the child both stay empty.
    static void Init();

    // The device object, made on first use: the kind the setting "platform.device"
    // names (PlatformDevice.h; DeviceBase by default). When making it fails (an
    // AndroidDevice whose bridge fails) the error goes to the caller and the next use
    // tries again.
    static DeviceBase* Device();
    // Replaces the device object (platform set-up, tests). The replaced object drops its
    // low-memory handler and is kept until the engine goes, so a script that still holds
    // it never holds a dead one.
    static void SetDevice(std::unique_ptr<DeviceBase> device);

    static float UIHeight();
    static engine::RectTransform* UIRoot();

    // The stored offset; writing clamps it to 0 .. GetSoftKeyboardHeight() (0 when no
    // keyboard is up).
    static float OffsetHeight();
    static void SetOffsetHeight(float value);

    static void CopyToClipboard(const std::string& text);
    static std::string PasteFromClipboard();
    static std::string GetDeviceUDID();
    static std::string GetDeviceIDFA();
    static int GetDeviceMemorySize();
    // Opened by the system (recorded by the engine stand-in); never through a shell.
    static void OpenURL(const std::string& url);
    // The keyboard height in UI units: UIHeight x the device's value / the display's
    // system height; 0 when the display height is 0 (headless).
    static float GetSoftKeyboardHeight();
    static void UpdateSoftKeyboard() {}
    static void TakePhotoUpload();
    static void PickPhotoUpload();
    static void GoogleLogin(int code);
    static void SwitchGoogleAccount(int code);
    static bool IsEditor() { return false; }
    static void SignInWithApple();
    static void RequestReview();
    static bool WechatExist();
    static void WechatLogin();
    static void WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                            const std::string& description);
    static void WechatPay(const std::string& appID, const std::string& mchID, const std::string& prepay_id,
                          const std::string& sign, const std::string& nonceStr, const std::string& timeStamp);
    static void Alipay(const std::string& orderInfo);
    static void FaceBookLogin();
    static void RegisterLowMemHandler(std::function<void()> cb);
    static bool IsEmulator();
    // An event name containing "firebase" (case-sensitive) carries an analytics event in
    // JSON for Firebase::AnalyticsLogEvent; any other goes to the device's Track.
    static void Track(const std::string& eventName, const std::string& properties);
    static void PlayRewardAd(const std::string& adpos);
    static void PlayInterAd();
    static void PlayBannerAd();
    static void JumpQQGroup(const std::string& qqGroup);
    // The device's AntiAddiction with name and ID number none.
    static void AntiAddiction();
    static void AalibrateTime(int64_t time);
    static bool IsPrivacySettingsButtonEnabled();
    static void SetUserProperties(const std::string& userJsonProperties, const std::string& type);
    static void ShowApplicationSetting();
    static bool CheckNotifyEnabled();
    static void ClearNotifications();
    // Clears pending notifications first, then registers.
    static void RegisterNotification(std::function<void(const std::string&)> cb);
    static void AddNotification(const std::string& title, const std::string& subTitle, int time,
                                const std::string& content, const std::string& sound, int badge,
                                const std::string& category, const std::string& thread);
    static std::optional<DeviceBase::NativeValue> InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                                     const std::vector<DeviceBase::NativeValue>& args);
    // InvokeNativeMethod with its result dropped.
    static void InvokeAndroidMethod(const std::optional<std::string>& methodName,
                                    const std::vector<DeviceBase::NativeValue>& args);
};
