#pragma once
// The outside services the framework talks to, as small interfaces of ours: the
// analytics client, the crash-report client and the offer-wall client. On a phone each
// is the service's own library; here the recording stand-ins (RecordingServices.h)
// keep every call in the journal and let tests and scripts play the service's side.
// Firebase and Tapjoy reach whichever implementation SdkServices holds.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Game::SDK {

// One typed parameter of an analytics event.
struct AnalyticsParameter {
    std::string name;
    std::variant<int64_t, double, std::string> value;

    bool IsInteger() const { return std::holds_alternative<int64_t>(value); }
    bool IsDouble() const { return std::holds_alternative<double>(value); }
    bool IsString() const { return std::holds_alternative<std::string>(value); }
    // "level:int=3", "value:double=0.99", "currency:string=USD"
    std::string Describe() const;
    friend bool operator==(const AnalyticsParameter&, const AnalyticsParameter&) = default;
};

// The analytics client's verdict on its own dependencies.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name);

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // Checks and repairs what the client needs. `done` runs exactly once, on a worker
    // thread of the client (never inside this call), unless the client is torn down first.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    virtual void GetDefaultInstance() = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void SetSessionTimeoutDuration(std::chrono::seconds timeout) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

class ICrashReportService {
public:
    virtual ~ICrashReportService() = default;
    // Records an error as the crash reporter does for one raised by the game.
    virtual void RecordException(const std::string& message) = 0;
};

// The offer wall's notifications. Each may be empty; they run on the main thread.
struct OfferWallHandlers {
    std::function<void()> onConnectSuccess;
    std::function<void()> onConnectFailure;
    std::function<void(const std::string& currency, int64_t balance)> onGetCurrencyBalanceResponse;
    std::function<void(const std::string& error)> onGetCurrencyBalanceFailure;
    std::function<void(const std::string& currency, int64_t balance)> onSpendCurrencyResponse;
    std::function<void(const std::string& error)> onSpendCurrencyFailure;
    std::function<void(const std::string& currency, int64_t amount)> onEarnedCurrency;
    std::function<void(const std::string& placement)> onRequestSuccess;
    std::function<void(const std::string& placement, const std::string& error)> onRequestFailure;
    std::function<void(const std::string& placement)> onContentReady;
    std::function<void(const std::string& placement)> onContentShow;
    std::function<void(const std::string& placement)> onContentDismiss;
};

class IOfferWallService {
public:
    virtual ~IOfferWallService() = default;
    // Replaces the handlers of every notification.
    virtual void Subscribe(OfferWallHandlers handlers) = 0;
    virtual bool IsConnected() = 0;
    // Placements are named offer-wall slots.
    virtual void CreatePlacement(const std::string& placement) = 0;
    virtual void RequestContent(const std::string& placement) = 0;
    virtual bool IsContentAvailable(const std::string& placement) = 0;
    virtual void ShowContent(const std::string& placement) = 0;
    virtual void GetCurrencyBalance() = 0;
    virtual void SpendCurrency(int64_t amount) = 0;
    virtual void ShowDefaultEarnedCurrencyAlert() = 0;
};

}  // namespace Game::SDK
