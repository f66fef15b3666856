#pragma once
// RecordingDevice: a DeviceBase that writes every operation into the service journal
// (service "device") before doing what DeviceBase does. Tests and scripts install it
// to see what reached the device:
//
//   RecordingDevice::Install();     // DeviceUtil's device from now on
//   DeviceUtil::Track("wa,init", "{}");
//   // journal: device.Track(wa,init, {})
//
// Payment orders and identity data (WechatPay, Alipay, AntiAddiction) are journalled
// with their arguments but never written to the log.
#include "platform/DeviceBase.h"

class RecordingDevice : public DeviceBase {
public:
    // Makes a RecordingDevice DeviceUtil's device and returns it.
    static RecordingDevice* Install();

    void Init() override;
    void CopyToClipboard(const std::string& text) override;
    std::string PasteFromClipboard() override;
    std::string GetDeviceUDID() override;
    std::string GetDeviceIDFA() override;
    int GetDeviceMemorySize() override;
    void RegisterLowMemHandler(std::function<void()> cb) override;
    int GetSoftKeyboardHeight() override;
    void TakePhotoUpload() override;
    void PickPhotoUpload() override;
    void GoogleLogin(int code) override;
    void SwitchGoogleAccount(int code) override;
    int CheckGooglePlayServicesAvailable(bool showErrorDialog) override;
    void SignInWithApple() override;
    void RequestReview() override;
    bool WechatExist() override;
    void WechatLogin() override;
    void WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                     const std::string& description) override;
    void WechatPay(const std::string& appID, const std::string& mchID, const std::string& prepay_id,
                   const std::string& sign, const std::string& nonceStr, const std::string& timeStamp) override;
    void FaceBookLogin() override;
    void Alipay(const std::string& orderInfo) override;
    bool IsEmulator() override;
    void Track(const std::string& eventName, const std::string& properties) override;
    void PlayRewardAd(const std::string& adpos) override;
    void PlayInterAd() override;
    void PlayBannerAd() override;
    void JumpQQGroup(const std::string& key) override;
    void AntiAddiction(const std::optional<std::string>& name, const std::optional<std::string>& idNum) override;
    void AalibrateTime(int64_t time) override;
    bool IsPrivacySettingsButtonEnabled() override;
    void SetUserProperties(const std::string& userJsonProperties, const std::string& type) override;
    void ShowApplicationSetting() override;
    bool CheckNotifyEnabled() override;
    void ClearNotifications() override;
    void RegisterNotification(std::function<void(const std::string&)> cb) override;
    void AddNotification(const std::string& title, const std::string& subTitle, int time, const std::string& content,
                         const std::string& sound, int badge, const std::string& category,
                         const std::string& thread) override;
    std::optional<NativeValue> InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                  const std::vector<NativeValue>& args) override;
};
