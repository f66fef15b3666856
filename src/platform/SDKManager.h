#pragma once
// SDKManager: the one singleton through which the framework and the scripts start the
// outside services and call them.
//
//   SDKManager::Instance()->InitAll();                    // the game scheduler, after DeviceUtil::Init
//   SDKManager::Instance()->Track("wa,init", R"({"init_id":1,"init_desc":"..."})");
//   SDKManager::Instance()->PlayAd(1, "shop");            // 1 reward, 2 interstitial, 3 banner
//
// Track routes like DeviceUtil::Track: names containing "firebase" carry an analytics
// event for Firebase, all others go to the device. Calls before InitAll are accepted
// (start-up milestones are tracked from the first frame).
//
// Main thread only.
#include <string>

#include "common/Singleton.h"

class SDKManager : public Common::Template::Singleton<SDKManager> {
public:
    SDKManager() = default;

    // Starts analytics (Firebase::Start), then the offer wall (Tapjoy::Start).
    void InitAll();
    void Track(const std::string& eventName, const std::string& properties);
    // 1: DeviceUtil::PlayRewardAd(adPos); 2: PlayInterAd; 3: PlayBannerAd; any other: nothing.
    void PlayAd(int type, const std::string& adPos);
    void JumpQQGroup(const std::string& key);
    void CrashlyticsTester();
    void ShowTapjoyOfferWall(const std::string& name);
    void ShowDefaultEarnedCurrencyAlert();

    // Kept for the scripts that call them; they do nothing.
    void Login(int /*loginType*/) {}
    void LogOut(int /*logOutType*/) {}
    void Share(int /*sharetype*/, const std::string& /*uri*/, const std::string& /*title*/,
               const std::string& /*desc*/, const std::string& /*picUri*/) {}
    void TrackEvent(int /*trackType*/, const std::string& /*eventName*/) {}
    void ReportException(const std::string& /*id*/, const std::string& /*time*/, const std::string& /*content*/) {}

protected:
    void Init() override {}
};
