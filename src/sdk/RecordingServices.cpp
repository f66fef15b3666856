/*
 * Plays the analytics, crash-report and offer-wall services without contacting them: framework
 * calls write a journal entry and, where a value is read back later, keep it in a member. Each
 * dependency check runs on its own thread, so the analytics state sits behind mutex_, and cv_
 * signals changes to the hold, the stop flag and the count of unfinished checks. The crash
 * recorder and the offer wall take no lock of their own. Offer-wall answers come only from the
 * Notify* calls, which reach the framework through the handlers that Subscribe stored.
 */
#include "sdk/RecordingServices.h"

#include <utility>

namespace Game::SDK {

namespace {
constexpr const char* kAnalytics = "analytics";
constexpr const char* kCrash = "crashlytics";
constexpr const char* kOfferWall = "offerwall";

// Runs a copy of the handler, so a handler that subscribes anew cannot pull itself away.
template <typename F, typename... A>
void Raise(const F& handler, A&&... args) {
    // Calling an empty std::function throws std::bad_function_call. Before Subscribe every handler
    // is empty, so a Notify* call then does nothing beyond its own state change.
    if (!handler) return;
    F copy = handler;
    copy(std::forward<A>(args)...);
}
}  // namespace

// ---- RecordingAnalytics -------------------------------------------------------------

RecordingAnalytics::RecordingAnalytics(std::shared_ptr<ServiceJournal> journal) : journal_(std::move(journal)) {}

RecordingAnalytics::~RecordingAnalytics() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker that has just tested its wait condition cannot go to
        // sleep and miss the notification below.
        stopping_ = true;
    }
    cv_.notify_all();
    // Joined without holding mutex_, because a waking worker must take it to finish. A callback
    // that is already running is waited for.
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
}

void RecordingAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    // Journalled before mutex_ is taken, here and in the other analytics calls, so the journal's
    // lock is not nested inside this one.
    journal_->Record(kAnalytics, "CheckAndFixDependenciesAsync");
    std::lock_guard lock(mutex_);
    // Counted here and not in the worker, so WaitForDependencyChecks called straight afterwards
    // sees the check even if its thread has not begun.
    ++running_;
    // The worker first needs mutex_, which this function holds until it returns, so the callback
    // cannot run inside this call. Finished threads stay in workers_ until the destructor joins
    // them.
    workers_.emplace_back([this, done = std::move(done)] {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !hold_ || stopping_; });
        // Tested before anything is answered: a check woken by the destructor ends without calling
        // done, even if the hold was lifted too.
        if (stopping_) {
            --running_;
            cv_.notify_all();
            return;
        }
        // The verdict is read on release, not when the check started, so a status set while the
        // check was held is the one reported.
        const DependencyStatus status = status_;
        // done runs unlocked so that it may call back into this object, for example LogEvent;
        // std::mutex is not recursive and would deadlock.
        lock.unlock();
        if (done) done(status);
        lock.lock();
        // Lowered only after done has returned, so a count of zero means the callbacks have
        // finished too, not merely been started.
        --running_;
        cv_.notify_all();
    });
}

void RecordingAnalytics::GetDefaultInstance() { journal_->Record(kAnalytics, "GetDefaultInstance"); }

void RecordingAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    journal_->Record(kAnalytics, "SetAnalyticsCollectionEnabled", {enabled ? "true" : "false"});
    std::lock_guard lock(mutex_);
    collectionEnabled_ = enabled;
}

void RecordingAnalytics::SetSessionTimeoutDuration(std::chrono::seconds timeout) {
    journal_->Record(kAnalytics, "SetSessionTimeoutDuration", {std::to_string(timeout.count())});
    std::lock_guard lock(mutex_);
    sessionTimeout_ = timeout;
}

void RecordingAnalytics::LogEvent(const std::string& name) {
    journal_->Record(kAnalytics, "LogEvent", {name});
    std::lock_guard lock(mutex_);
    // The false flag keeps an event logged by name apart from one logged with an empty parameter
    // list, which stores true.
    events_.push_back({name, {}, false});
}

void RecordingAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    std::vector<std::string> args{name};
    // The journal gets text, such as "level_up" followed by "level:int=3", while events_ below
    // keeps the typed values.
    for (const auto& p : parameters) args.push_back(p.Describe());
    journal_->Record(kAnalytics, "LogEvent", std::move(args));
    std::lock_guard lock(mutex_);
    events_.push_back({name, parameters, true});
}

void RecordingAnalytics::SetDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void RecordingAnalytics::HoldDependencyChecks(bool hold) {
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
    }
    // Needed for both values: lifting the hold wakes the workers, and setting it wakes
    // WaitForDependencyChecks, which gives up once checks are held.
    cv_.notify_all();
}

// Sets verdict and release under one lock, so no released worker can answer with the previous
// status.
void RecordingAnalytics::CompleteDependencyChecks(DependencyStatus status) {
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        hold_ = false;
    }
    cv_.notify_all();
}

bool RecordingAnalytics::WaitForDependencyChecks(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // A hold ends the wait at once, since held checks could not finish. The result depends on the
    // count alone: two held checks give false, but a hold with nothing started gives true.
    cv_.wait_for(lock, limit, [this] { return running_ == 0 || hold_; });
    return running_ == 0;
}

// Includes a check whose callback is still running, not just those waiting on the hold.
size_t RecordingAnalytics::PendingChecks() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::vector<RecordingAnalytics::LoggedEvent> RecordingAnalytics::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

bool RecordingAnalytics::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collectionEnabled_;
}

std::chrono::seconds RecordingAnalytics::SessionTimeout() const {
    std::lock_guard lock(mutex_);
    return sessionTimeout_;
}

// ---- RecordingCrashReports ----------------------------------------------------------

void RecordingCrashReports::RecordException(const std::string& message) {
    journal_->Record(kCrash, "RecordException", {message});
    exceptions_.push_back(message);
}

// ---- RecordingOfferWall -------------------------------------------------------------

void RecordingOfferWall::Subscribe(OfferWallHandlers handlers) {
    journal_->Record(kOfferWall, "Subscribe");
    handlers_ = std::move(handlers);
    subscribed_ = true;
}

bool RecordingOfferWall::IsConnected() {
    journal_->Record(kOfferWall, "IsConnected");
    return connected_;
}

void RecordingOfferWall::CreatePlacement(const std::string& placement) {
    journal_->Record(kOfferWall, "CreatePlacement", {placement});
}

// Only records the request. The answer comes when a test or script calls NotifyRequestSuccess or
// NotifyRequestFailure.
void RecordingOfferWall::RequestContent(const std::string& placement) {
    journal_->Record(kOfferWall, "RequestContent", {placement});
}

bool RecordingOfferWall::IsContentAvailable(const std::string& placement) {
    journal_->Record(kOfferWall, "IsContentAvailable", {placement});
    // Looked up with find, so asking about an unknown placement answers false without adding it to
    // the map.
    auto it = contentAvailable_.find(placement);
    return it != contentAvailable_.end() && it->second;
}

void RecordingOfferWall::ShowContent(const std::string& placement) {
    journal_->Record(kOfferWall, "ShowContent", {placement});
}

void RecordingOfferWall::GetCurrencyBalance() { journal_->Record(kOfferWall, "GetCurrencyBalance"); }

void RecordingOfferWall::SpendCurrency(int64_t amount) {
    journal_->Record(kOfferWall, "SpendCurrency", {std::to_string(amount)});
}

void RecordingOfferWall::ShowDefaultEarnedCurrencyAlert() {
    journal_->Record(kOfferWall, "ShowDefaultEarnedCurrencyAlert");
}

void RecordingOfferWall::NotifyConnectSuccess() {
    // Updated before the handler runs, so a handler that asks IsConnected already gets the new
    // answer.
    connected_ = true;
    Raise(handlers_.onConnectSuccess);
}
void RecordingOfferWall::NotifyConnectFailure() {
    connected_ = false;
    Raise(handlers_.onConnectFailure);
}
void RecordingOfferWall::SetContentAvailable(const std::string& placement, bool available) {
    // Changes only what IsContentAvailable answers; no handler runs. Set it before
    // NotifyRequestSuccess if the handler is to find content.
    contentAvailable_[placement] = available;
}
void RecordingOfferWall::NotifyRequestSuccess(const std::string& placement) {
    Raise(handlers_.onRequestSuccess, placement);
}
void RecordingOfferWall::NotifyRequestFailure(const std::string& placement, const std::string& error) {
    Raise(handlers_.onRequestFailure, placement, error);
}
void RecordingOfferWall::NotifyContentReady(const std::string& placement) { Raise(handlers_.onContentReady, placement); }
void RecordingOfferWall::NotifyContentShow(const std::string& placement) { Raise(handlers_.onContentShow, placement); }
void RecordingOfferWall::NotifyContentDismiss(const std::string& placement) {
    Raise(handlers_.onContentDismiss, placement);
}
void RecordingOfferWall::NotifyCurrencyBalance(const std::string& currency, int64_t balance) {
    Raise(handlers_.onGetCurrencyBalanceResponse, currency, balance);
}
void RecordingOfferWall::NotifyCurrencyBalanceFailure(const std::string& error) {
    Raise(handlers_.onGetCurrencyBalanceFailure, error);
}
void RecordingOfferWall::NotifySpendCurrency(const std::string& currency, int64_t balance) {
    Raise(handlers_.onSpendCurrencyResponse, currency, balance);
}
void RecordingOfferWall::NotifySpendCurrencyFailure(const std::string& error) {
    Raise(handlers_.onSpendCurrencyFailure, error);
}
void RecordingOfferWall::NotifyEarnedCurrency(const std::string& currency, int64_t amount) {
    Raise(handlers_.onEarnedCurrency, currency, amount);
}

}  // namespace Game::SDK
