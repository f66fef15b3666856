#pragma once
// Game::SDK::Tapjoy: the offer wall, class-wide.
//
//   Tapjoy::Start();                     // once, from SDKManager::InitAll
//   Tapjoy::ShowOfferWall("offerwall");  // scripts, through SDKManager
//
// The scripts hear back through their event dispatcher:
//   "FS_ON_TAPJOY_CONTENT_SHOW"                        the wall is on screen
//   "FS_ON_TAPJOY_CONTENT_DISMISS"                     it went away, or could not be shown
//                                                      (not connected: no payload; no content:
//                                                      the placement; request failed: the
//                                                      placement and the error text)
//   "FS_ON_TAPJOY_REWARD_REQUEST", currency, amount    currency was earned (amount above 0)
// Every dismissal asks for the balance and spends all of it on the service side: the
// scripts grant what was earned, so the service keeps nothing back.
//
// State belongs to the running engine. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

namespace Game::SDK {

class Tapjoy {
public:
    // Template of the service's own persistent scene object in the built-in resources.
    static constexpr const char* kTemplatePath = "Tapjoy/TapjoyOfferWall";

    static void Start();
    static void ShowOfferWall(const std::string& name);
    static void ShowDefaultEarnedCurrencyAlert();

    // The placement last requested (none before the first request).
    static std::optional<std::string> p();
    static bool showAlert();
    static void SetShowAlert(bool show);

    // The service's notifications.
    static void HandleConnectSuccess();
    static void HandleConnectFailure();
    static void HandlePlacementRequestSuccess(const std::string& placement);
    static void HandlePlacementRequestFailure(const std::string& placement, const std::string& error);
    static void HandlePlacementContentReady(const std::string& placement);
    static void HandlePlacementContentShow(const std::string& placement);
    static void HandlePlacementContentDismiss(const std::string& placement);
    static void HandleGetCurrencyBalanceResponse(const std::string& currencyName, int64_t balance);
    static void HandleGetCurrencyBalanceResponseFailure(const std::string& error);
    static void HandleSpendCurrencyResponse(const std::string& currencyName, int64_t balance);
    static void HandleSpendCurrencyResponseFailure(const std::string& error);
    static void HandleEarnedCurrency(const std::string& currencyName, int64_t amount);
};

}  // namespace Game::SDK
