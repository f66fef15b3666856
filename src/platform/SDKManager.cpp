/*
 * Forwards each call without keeping state: starting the services, the crash test and the offer
 * wall go straight to the Firebase and Tapjoy statics, while tracking, ads and the QQ group go
 * through DeviceUtil.
 */
#include "platform/SDKManager.h"

#include "platform/DeviceUtil.h"
#include "sdk/Firebase.h"
#include "sdk/Tapjoy.h"

void SDKManager::InitAll() {
    Game::SDK::Firebase::Start();
    Game::SDK::Tapjoy::Start();
}

void SDKManager::Track(const std::string& eventName, const std::string& properties) {
    DeviceUtil::Track(eventName, properties);
}

void SDKManager::PlayAd(int type, const std::string& adPos) {
    switch (type) {
        case 1: DeviceUtil::PlayRewardAd(adPos); break;
        // adPos counts for type 1 only: PlayAd(2, "shop") drops "shop".
        case 2: DeviceUtil::PlayInterAd(); break;
        case 3: DeviceUtil::PlayBannerAd(); break;
        default: break;
    }
}

void SDKManager::JumpQQGroup(const std::string& key) { DeviceUtil::JumpQQGroup(key); }
void SDKManager::CrashlyticsTester() { Game::SDK::Firebase::CrashlyticsTester(); }
void SDKManager::ShowTapjoyOfferWall(const std::string& name) { Game::SDK::Tapjoy::ShowOfferWall(name); }
void SDKManager::ShowDefaultEarnedCurrencyAlert() { Game::SDK::Tapjoy::ShowDefaultEarnedCurrencyAlert(); }
