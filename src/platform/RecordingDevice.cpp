/*
 * Puts a journal entry in front of every device operation and then lets the default device carry
 * it out. Each override turns its arguments into text, hands them to one shared helper and
 * forwards the originals to the DeviceBase method of the same name, returning whatever that
 * returns. The entry comes first, so the order in the journal is the order of the calls, even when
 * the base work makes entries of its own. Results are not recorded. The class adds no fields: what
 * it has seen lives only in the journal.
 */
#include "platform/RecordingDevice.h"

#include <fmt/format.h>

#include <memory>

#include "platform/DeviceUtil.h"
#include "sdk/ServiceJournal.h"

namespace {

// The journal is fetched on each call, so an entry goes to whichever one is current then. The list
// is taken by value and moved on, which lets callers pass temporaries. The hidden flag is set by
// the three calls with payment or identity data.
void Note(const char* call, std::vector<std::string> args = {}, bool hidden = false) {
    Game::SDK::ServiceJournal::Current().Record("device", call, std::move(args), hidden);
}

// A missing value and the literal text "none" give the same result, so an entry cannot tell them
// apart. An empty string stays empty.
std::string Optional(const std::optional<std::string>& v) { return v ? *v : std::string("none"); }

// Tries the alternatives in turn; the last line throws std::bad_variant_access for anything that
// is not a string, so a new NativeValue type needs its own branch before it. Strings get no
// quotes: the integer 3 and the string "3" both read 3.
std::string Describe(const DeviceBase::NativeValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    // The shortest form that reads back as the same number: 0.5 gives "0.5", where std::to_string
    // would give "0.500000".
    if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
    return std::get<std::string>(v);
}

}  // namespace

RecordingDevice* RecordingDevice::Install() {
    auto device = std::make_unique<RecordingDevice>();
    // Taken before the move, which leaves the unique_ptr null. DeviceUtil owns the device from
    // then on; the caller gets a plain pointer and must not delete it.
    RecordingDevice* raw = device.get();
    DeviceUtil::SetDevice(std::move(device));
    return raw;
}

void RecordingDevice::Init() {
    Note("Init");
    DeviceBase::Init();
}
void RecordingDevice::CopyToClipboard(const std::string& text) {
    Note("CopyToClipboard", {text});
    DeviceBase::CopyToClipboard(text);
}
std::string RecordingDevice::PasteFromClipboard() {
    // Records only that the clipboard was read, not the text that came back; CopyToClipboard does
    // record its text.
    Note("PasteFromClipboard");
    return DeviceBase::PasteFromClipboard();
}
std::string RecordingDevice::GetDeviceUDID() {
    Note("GetDeviceUDID");
    return DeviceBase::GetDeviceUDID();
}
std::string RecordingDevice::GetDeviceIDFA() {
    Note("GetDeviceIDFA");
    return DeviceBase::GetDeviceIDFA();
}
int RecordingDevice::GetDeviceMemorySize() {
    Note("GetDeviceMemorySize");
    return DeviceBase::GetDeviceMemorySize();
}
void RecordingDevice::RegisterLowMemHandler(std::function<void()> cb) {
    // A function has no text form, so only its presence is recorded. This has to happen before cb
    // is moved from.
    Note("RegisterLowMemHandler", {cb ? "handler" : "none"});
    DeviceBase::RegisterLowMemHandler(std::move(cb));
}
int RecordingDevice::GetSoftKeyboardHeight() {
    Note("GetSoftKeyboardHeight");
    return DeviceBase::GetSoftKeyboardHeight();
}
void RecordingDevice::TakePhotoUpload() {
    Note("TakePhotoUpload");
    DeviceBase::TakePhotoUpload();
}
void RecordingDevice::PickPhotoUpload() {
    Note("PickPhotoUpload");
    DeviceBase::PickPhotoUpload();
}
void RecordingDevice::GoogleLogin(int code) {
    Note("GoogleLogin", {std::to_string(code)});
    DeviceBase::GoogleLogin(code);
}
void RecordingDevice::SwitchGoogleAccount(int code) {
    Note("SwitchGoogleAccount", {std::to_string(code)});
    DeviceBase::SwitchGoogleAccount(code);
}
int RecordingDevice::CheckGooglePlayServicesAvailable(bool showErrorDialog) {
    Note("CheckGooglePlayServicesAvailable", {showErrorDialog ? "true" : "false"});
    return DeviceBase::CheckGooglePlayServicesAvailable(showErrorDialog);
}
void RecordingDevice::SignInWithApple() {
    Note("SignInWithApple");
    DeviceBase::SignInWithApple();
}
void RecordingDevice::RequestReview() {
    Note("RequestReview");
    DeviceBase::RequestReview();
}
bool RecordingDevice::WechatExist() {
    Note("WechatExist");
    return DeviceBase::WechatExist();
}
void RecordingDevice::WechatLogin() {
    Note("WechatLogin");
    DeviceBase::WechatLogin();
}
void RecordingDevice::WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                                  const std::string& description) {
    Note("WechatShare", {SharType, url, title, description});
    DeviceBase::WechatShare(SharType, url, title, description);
}
void RecordingDevice::WechatPay(const std::string& appID, const std::string& mchID, const std::string& prepay_id,
                                const std::string& sign, const std::string& nonceStr, const std::string& timeStamp) {
    // The arguments keep the order of the parameters, which puts sign at args[3]; a test reads it
    // by that index.
    Note("WechatPay", {appID, mchID, prepay_id, sign, nonceStr, timeStamp}, true);
    DeviceBase::WechatPay(appID, mchID, prepay_id, sign, nonceStr, timeStamp);
}
void RecordingDevice::FaceBookLogin() {
    Note("FaceBookLogin");
    DeviceBase::FaceBookLogin();
}
void RecordingDevice::Alipay(const std::string& orderInfo) {
    Note("Alipay", {orderInfo}, true);
    DeviceBase::Alipay(orderInfo);
}
bool RecordingDevice::IsEmulator() {
    Note("IsEmulator");
    return DeviceBase::IsEmulator();
}
void RecordingDevice::Track(const std::string& eventName, const std::string& properties) {
    // Only events that DeviceUtil routes to the device arrive here; names containing "firebase" go
    // to analytics and leave no entry.
    Note("Track", {eventName, properties});
    DeviceBase::Track(eventName, properties);
}
void RecordingDevice::PlayRewardAd(const std::string& adpos) {
    Note("PlayRewardAd", {adpos});
    DeviceBase::PlayRewardAd(adpos);
}
void RecordingDevice::PlayInterAd() {
    Note("PlayInterAd");
    DeviceBase::PlayInterAd();
}
void RecordingDevice::PlayBannerAd() {
    Note("PlayBannerAd");
    DeviceBase::PlayBannerAd();
}
void RecordingDevice::JumpQQGroup(const std::string& key) {
    Note("JumpQQGroup", {key});
    DeviceBase::JumpQQGroup(key);
}
void RecordingDevice::AntiAddiction(const std::optional<std::string>& name, const std::optional<std::string>& idNum) {
    // With both values absent the entry reads AntiAddiction(none, none).
    Note("AntiAddiction", {Optional(name), Optional(idNum)}, true);
    DeviceBase::AntiAddiction(name, idNum);
}
void RecordingDevice::AalibrateTime(int64_t time) {
    Note("AalibrateTime", {std::to_string(time)});
    DeviceBase::AalibrateTime(time);
}
bool RecordingDevice::IsPrivacySettingsButtonEnabled() {
    Note("IsPrivacySettingsButtonEnabled");
    return DeviceBase::IsPrivacySettingsButtonEnabled();
}
void RecordingDevice::SetUserProperties(const std::string& userJsonProperties, const std::string& type) {
    Note("SetUserProperties", {userJsonProperties, type});
    DeviceBase::SetUserProperties(userJsonProperties, type);
}
void RecordingDevice::ShowApplicationSetting() {
    Note("ShowApplicationSetting");
    DeviceBase::ShowApplicationSetting();
}
bool RecordingDevice::CheckNotifyEnabled() {
    Note("CheckNotifyEnabled");
    return DeviceBase::CheckNotifyEnabled();
}
void RecordingDevice::ClearNotifications() {
    Note("ClearNotifications");
    DeviceBase::ClearNotifications();
}
void RecordingDevice::RegisterNotification(std::function<void(const std::string&)> cb) {
    // A null callback is recorded as "none", which lets a reader of the journal tell removing a
    // handler from setting one.
    Note("RegisterNotification", {cb ? "handler" : "none"});
    DeviceBase::RegisterNotification(std::move(cb));
}
void RecordingDevice::AddNotification(const std::string& title, const std::string& subTitle, int time,
                                      const std::string& content, const std::string& sound, int badge,
                                      const std::string& category, const std::string& thread) {
    // The order must follow the signature, since entries are compared as whole text; a time of 60
    // and a badge of 2 appear as the third and sixth items.
    Note("AddNotification",
         {title, subTitle, std::to_string(time), content, sound, std::to_string(badge), category, thread});
    DeviceBase::AddNotification(title, subTitle, time, content, sound, badge, category, thread);
}
std::optional<DeviceBase::NativeValue> RecordingDevice::InvokeNativeMethod(const std::optional<std::string>& methodName,
                                                                           const std::vector<NativeValue>& args) {
    // The method name is the first item and the arguments follow, so the entry holds one text more
    // than args has values. The base call below still gets the typed values.
    std::vector<std::string> text{Optional(methodName)};
    for (const auto& a : args) text.push_back(Describe(a));
    Note("InvokeNativeMethod", std::move(text));
    return DeviceBase::InvokeNativeMethod(methodName, args);
}
