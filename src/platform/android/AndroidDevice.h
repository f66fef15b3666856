#pragma once
// AndroidDevice: the device object on Android. It forwards the device operations to
// the game's native Android part, the Java class
// "com.harlowmint.stage.StageActivityDelegate", through the Java bridge, and
// schedules notifications with the Android notification service. What the native
// part answers later arrives as messages to Game::Plat::AndroidWapper.
//
// Making one creates the delegate object (no constructor arguments), calls its
// instance method "init", then takes the AndroidWapper singleton and calls its
// InitWapper. Every other call is a static method of the delegate with string
// arguments, in the order of the DeviceBase operation:
//
//   GetDeviceUDID, GetDeviceIDFA  "getSysUdid" -> String
//   GetSoftKeyboardHeight         "getSoftKeyboardHeight" -> int h; returns the display's
//                                 system height - h, at least 0
//   IsEmulator                    "IsEmulator" -> boolean
//   IsPrivacySettingsButtonEnabled "QuarnelPrivacySettingsButtonEnable" -> boolean
//   WechatExist, CheckNotifyEnabled  the same names -> boolean
//   RequestReview                 "StoreReview"
//   SetUserProperties             "setUserProperties" (userJsonProperties, type)
//   Track, PlayRewardAd, PlayInterAd, PlayBannerAd, JumpQQGroup, WechatLogin,
//   WechatShare, WechatPay, AntiAddiction (name, idNum; none is Java null),
//   FaceBookLogin, ShowApplicationSetting   the same names
//   InvokeNativeMethod            the named method with the given values; none without a
//                                 name (nothing is called) and always none as result
//
// Notifications: ClearNotifications cancels all; RegisterNotification registers the
// channel "d_channel" (high importance); AddNotification with a time above 0 schedules
// title and content on it for now + time seconds, with 0 or less nothing.
//
// A bridge failure is raised as Game::Plat::JavaException (a Lua error for scripts);
// nothing here catches it. The rest (clipboard, memory, low-memory handler, photo,
// Google, Apple, Alipay, time calibration) is DeviceBase's.
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceBase.h"
#include "platform/android/JavaBridge.h"

class AndroidDevice : public DeviceBase {
public:
    static constexpr const char* kDelegateClass = "com.harlowmint.stage.StageActivityDelegate";

    // On the bridge in use (Game::Plat::AndroidPlatform::JavaBridge()).
    AndroidDevice();
    explicit AndroidDevice(Game::Plat::IJavaBridge& bridge);

    // Makes an AndroidDevice DeviceUtil's device and returns it.
    static AndroidDevice* Install();

    std::string GetDeviceUDID() override;
    std::string GetDeviceIDFA() override;
    int GetSoftKeyboardHeight() override;
    bool IsEmulator() override;
    void Track(const std::string& eventName, const std::string& properties) override;
    void PlayRewardAd(const std::string& adPos) override;
    void PlayInterAd() override;
    void PlayBannerAd() override;
    void JumpQQGroup(const std::string& key) override;
    bool IsPrivacySettingsButtonEnabled() override;
    void SetUserProperties(const std::string& userJsonProperties, const std::string& type) override;
    void WechatLogin() override;
    void WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                     const std::string& description) override;
    void WechatPay(const std::string& appID, const std::string& mchID, const std::string& prepay_id,
                   const std::string& sign, const std::string& nonceStr, const std::string& timeStamp) override;
    void AntiAddiction(const std::optional<std::string>& name, const std::optional<std::string>& idNum) override;
    bool WechatExist() override;
    void FaceBookLogin() override;
    void RequestReview() override;
    void ShowApplicationSetting() override;
    bool CheckNotifyEnabled() override;
    void ClearNotifications() override;
    void RegisterNotification(std::function<void(const std::string&)> cb) override;
    void AddNotification(const std::string& title, const std::string& subTitle, int time, const std::string& content,
                         const std::string& sound, int badge, const std::string& category,
                         const std::string& thread) override;
    std::optional<NativeValue> InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                  const std::vector<NativeValue>& args) override;

private:
    Game::Plat::JavaValue CallStatic(const std::string& method, Game::Plat::JavaType returns,
                                     const std::vector<Game::Plat::JavaValue>& args = {});
    void CallVoid(const std::string& method, const std::vector<Game::Plat::JavaValue>& args = {});
    // A call without arguments whose answer must be a T (std::string, int32_t or bool).
    template <typename T>
    T CallFor(const std::string& method, Game::Plat::JavaType returns);
    bool CallBool(const std::string& method);

    // The delegate object: lives as long as the device.
    std::unique_ptr<Game::Plat::IJavaObject> m_ajc;
};
