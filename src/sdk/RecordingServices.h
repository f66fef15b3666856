#pragma once
// Recording stand-ins of the outside services. Every call the framework makes is kept
// in the journal (and in typed lists where tests need the values); the "service side"
// members let tests and scripts answer as the real service would: the dependency
// check's verdict, connection, placement results, content shown and dismissed,
// balances and earned currency.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/ServiceJournal.h"
#include "sdk/Services.h"

namespace Game::SDK {

class RecordingAnalytics final : public IAnalyticsService {
public:
    struct LoggedEvent {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
        bool withParameters = false;  // logged with a parameter list (else by name alone)
    };

    explicit RecordingAnalytics(std::shared_ptr<ServiceJournal> journal);
    // Checks still waiting are dropped without an answer; the workers are joined.
    ~RecordingAnalytics() override;
    RecordingAnalytics(const RecordingAnalytics&) = delete;
    RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void GetDefaultInstance() override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void SetSessionTimeoutDuration(std::chrono::seconds timeout) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    // ---- the service's side
    // The verdict checks report (default Available).
    void SetDependencyStatus(DependencyStatus status);
    // While held, checks wait on their worker; releasing lets them answer.
    void HoldDependencyChecks(bool hold);
    // Sets the verdict and releases the held checks.
    void CompleteDependencyChecks(DependencyStatus status);
    // Waits until every started check has answered. False when checks are held or the
    // limit passed first.
    bool WaitForDependencyChecks(std::chrono::milliseconds limit = std::chrono::seconds(10));
    size_t PendingChecks() const;

    std::vector<LoggedEvent> Events() const;
    bool CollectionEnabled() const;
    std::chrono::seconds SessionTimeout() const;

private:
    std::shared_ptr<ServiceJournal> journal_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    DependencyStatus status_ = DependencyStatus::Available;
    bool hold_ = false;
    bool stopping_ = false;
    size_t running_ = 0;
    std::vector<std::thread> workers_;
    std::vector<LoggedEvent> events_;
    bool collectionEnabled_ = false;
    std::chrono::seconds sessionTimeout_{0};
};

class RecordingCrashReports final : public ICrashReportService {
public:
    explicit RecordingCrashReports(std::shared_ptr<ServiceJournal> journal) : journal_(std::move(journal)) {}
    void RecordException(const std::string& message) override;
    std::vector<std::string> Exceptions() const { return exceptions_; }

private:
    std::shared_ptr<ServiceJournal> journal_;
    std::vector<std::string> exceptions_;
};

// Main thread only.
class RecordingOfferWall final : public IOfferWallService {
public:
    explicit RecordingOfferWall(std::shared_ptr<ServiceJournal> journal) : journal_(std::move(journal)) {}

    void Subscribe(OfferWallHandlers handlers) override;
    bool IsConnected() override;
    void CreatePlacement(const std::string& placement) override;
    void RequestContent(const std::string& placement) override;
    bool IsContentAvailable(const std::string& placement) override;
    void ShowContent(const std::string& placement) override;
    void GetCurrencyBalance() override;
    void SpendCurrency(int64_t amount) override;
    void ShowDefaultEarnedCurrencyAlert() override;

    // ---- the service's side: each Notify* runs the subscribed handler (if any) at once.
    bool Subscribed() const { return subscribed_; }
    void NotifyConnectSuccess();  // connected from now on
    void NotifyConnectFailure();  // not connected
    void SetContentAvailable(const std::string& placement, bool available);
    void NotifyRequestSuccess(const std::string& placement);
    void NotifyRequestFailure(const std::string& placement, const std::string& error);
    void NotifyContentReady(const std::string& placement);
    void NotifyContentShow(const std::string& placement);
    void NotifyContentDismiss(const std::string& placement);
    void NotifyCurrencyBalance(const std::string& currency, int64_t balance);
    void NotifyCurrencyBalanceFailure(const std::string& error);
    void NotifySpendCurrency(const std::string& currency, int64_t balance);
    void NotifySpendCurrencyFailure(const std::string& error);
    void NotifyEarnedCurrency(const std::string& currency, int64_t amount);

private:
    std::shared_ptr<ServiceJournal> journal_;
    OfferWallHandlers handlers_;
    bool subscribed_ = false;
    bool connected_ = false;
    std::map<std::string, bool, std::less<>> contentAvailable_;
};

}  // namespace Game::SDK
