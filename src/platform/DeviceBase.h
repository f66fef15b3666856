#pragma once
// DeviceBase: the device object behind DeviceUtil, with what each operation does when
// no platform bridge takes it over. A platform's device (the Android one) derives from
// it, replaces the operations its bridge serves and inherits the rest.
//
// Neutral answers: WechatExist, IsPrivacySettingsButtonEnabled and CheckNotifyEnabled
// are true, IsEmulator false, CheckGooglePlayServicesAvailable 0, InvokeNativeMethod
// none. Ads post their end events to the scripts at once, as if each ad had been
// watched to the end:
//   PlayRewardAd   "EVENT_AD_END" 1 40000, then "FS_ON_ANDROID_MSG" {"ad_reward_start_success":1}
//   PlayInterAd    "EVENT_AD_END" 2
//   PlayBannerAd   "EVENT_AD_END" 3
// JumpQQGroup opens the QQ group-join page (base address: setting
// "platform.qq_group_base_url", default "https://qm.qq.com").
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class DeviceBase {
public:
    // A value passed to or returned from a raw call into the platform bridge.
    using NativeValue = std::variant<bool, int64_t, double, std::string>;

    DeviceBase() = default;
    // Takes its low-memory handler off the engine.
    virtual ~DeviceBase();
    DeviceBase(const DeviceBase&) = delete;
    DeviceBase& operator=(const DeviceBase&) = delete;

    virtual void Init() {}
    virtual void CopyToClipboard(const std::string& text);
    virtual std::string PasteFromClipboard();
    virtual std::string GetDeviceUDID();
    virtual std::string GetDeviceIDFA();
    // System memory in megabytes.
    virtual int GetDeviceMemorySize();
    // With a callback: registers it for the engine's low-memory notification unless a
    // handler is registered already (then the new one is ignored). With none (an empty
    // function): takes the registered handler off, so a later call can register anew.
    virtual void RegisterLowMemHandler(std::function<void()> cb);
    // The on-screen keyboard's height in display pixels: its area's height in screen
    // pixels (truncated) x the display's system height / the screen height, in integers;
    // 0 for a screen height of 0.
    virtual int GetSoftKeyboardHeight();
    virtual void TakePhotoUpload() {}
    virtual void PickPhotoUpload() {}
    virtual void GoogleLogin(int /*code*/) {}
    virtual void SwitchGoogleAccount(int /*code*/) {}
    virtual int CheckGooglePlayServicesAvailable(bool /*showErrorDialog*/) { return 0; }
    virtual void SignInWithApple() {}
    virtual void RequestReview() {}
    virtual bool WechatExist() { return true; }
    virtual void WechatLogin() {}
    virtual void WechatShare(const std::string& /*SharType*/, const std::string& /*url*/, const std::string& /*title*/,
                             const std::string& /*description*/) {}
    virtual void WechatPay(const std::string& /*appID*/, const std::string& /*mchID*/, const std::string& /*prepay_id*/,
                           const std::string& /*sign*/, const std::string& /*nonceStr*/,
                           const std::string& /*timeStamp*/) {}
    virtual void FaceBookLogin() {}
    virtual void Alipay(const std::string& /*orderInfo*/) {}
    virtual bool IsEmulator() { return false; }
    virtual void Track(const std::string& /*eventName*/, const std::string& /*properties*/) {}
    virtual void PlayRewardAd(const std::string& adpos);
    virtual void PlayInterAd();
    virtual void PlayBannerAd();
    virtual void JumpQQGroup(const std::string& key);
    virtual void AntiAddiction(const std::optional<std::string>& /*name*/, const std::optional<std::string>& /*idNum*/) {}
    virtual void AalibrateTime(int64_t /*time*/) {}
    virtual bool IsPrivacySettingsButtonEnabled() { return true; }
    virtual void SetUserProperties(const std::string& /*userJsonProperties*/, const std::string& /*type*/) {}
    virtual void ShowApplicationSetting() {}
    virtual bool CheckNotifyEnabled() { return true; }
    virtual void ClearNotifications() {}
    virtual void RegisterNotification(std::function<void(const std::string&)> /*cb*/) {}
    virtual void AddNotification(const std::string& /*title*/, const std::string& /*subTitle*/, int /*time*/,
                                 const std::string& /*content*/, const std::string& /*sound*/, int /*badge*/,
                                 const std::string& /*category*/, const std::string& /*thread*/) {}
    // A raw call of a platform method by name; none without a bridge.
    virtual std::optional<NativeValue> InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                          const std::vector<NativeValue>& args);

    // The QQ group-join address for a group key: base + "/cgi-bin/qm/qr?k=" + the key,
    // percent-encoded, + "&jump_from=webapi".
    static std::string QQGroupUrl(const std::string& key);

    // True while a low-memory handler is registered.
    bool HasLowMemHandler() const { return lowMenoryDelegate.has_value(); }

private:
    struct LowMemoryHandler {
        uint64_t engineSerial = 0;
        uint64_t listenerId = 0;
    };
    void RemoveLowMemHandler();

    // The handler registered with the engine's low-memory notification, or none.
    std::optional<LowMemoryHandler> lowMenoryDelegate;
};
