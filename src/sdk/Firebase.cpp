/*
 * Brings the analytics client up and feeds it events parsed from JSON text. A dependency check's
 * answer travels through a mutex-guarded mailbox and a frame hook back to the main thread, where
 * collection and session timeout are set before the ready flag is raised. Event logging runs
 * separately: attribution keys are renamed, the text is parsed, the event is counted for the run
 * summary and then sent. Both paths meet in one per-engine state, whose ready flag decides whether
 * event values become parameters.
 */
#include "sdk/Firebase.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Strings.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "sdk/FirebaseEvent.h"
#include "sdk/SdkServices.h"

namespace Game::SDK {

namespace {

using engine::Log;
using engine::LogLevel;

// Work handed from the client's worker threads to the main thread.
class Mailbox {
public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    // Swaps the whole queue out under the lock, so the caller runs the work with the mutex free
    // and a worker can post meanwhile.
    std::vector<std::function<void()>> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(items_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> items_;
};

struct FirebaseState {
    uint64_t engineSerial = 0;
    std::atomic<bool> initialized{false};
    // Shared with the pending checks: answers to an earlier engine's state land in its
    // own mailbox, which nobody reads any more.
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    engine::FrameHook pump;
};

// Rebuilds the state whenever the current engine's serial differs from the stored one; without an
// engine the serial counts as 0. A rebuild destroys the old state, so a reference from here must
// not be kept across a change of engine.
FirebaseState& State() {
    static std::unique_ptr<FirebaseState> state;
    engine::Engine* current = engine::Engine::Current();
    const uint64_t serial = current ? current->serial() : 0;
    if (!state || state->engineSerial != serial) {
        state = std::make_unique<FirebaseState>();
        state->engineSerial = serial;
    }
    return *state;
}

// True for an empty string as well, so callers rule out empty input first.
bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "^\d+\.\d+$" with ASCII digits.
bool IsDecimal(std::string_view s) {
    // Splits at the first dot and needs digits on both sides: "0.99" passes, while ".5", "5." and
    // "-1.5" fail. "1.2.3" fails too, because its second part "2.3" still holds a dot.
    const size_t dot = s.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == s.size()) return false;
    return AllDigits(s.substr(0, dot)) && AllDigits(s.substr(dot + 1));
}

constexpr std::string_view kPurchaseEvent = "af_purchase";
constexpr const char* kTestException = "test exception please ignore";

}  // namespace

void Firebase::Start() {
    DebugLog("Start");
    FirebaseState& s = State();
    // A second Start in the same engine finds the hook active and adds no other, though it does
    // ask for another check.
    if (engine::Engine* e = engine::Engine::Current(); e && !s.pump.active())
        s.pump = e->AddFrameHook(engine::FramePhase::EarlyUpdate, [] { Firebase::DeliverPending(); });
    // The worker gets its own share of the mailbox because State() may replace the static state
    // and has no lock; it must not be called from that thread.
    std::shared_ptr<Mailbox> mailbox = s.mailbox;
    SdkServices::Analytics()->CheckAndFixDependenciesAsync([mailbox](DependencyStatus status) {
        // On the client's worker thread: only hand the answer over.
        mailbox->Post([status] { Firebase::OnDependencyCheck(status); });
    });
}

void Firebase::DeliverPending() {
    // Work posted while this loop runs lands in the emptied queue and waits for the next delivery.
    for (auto& work : State().mailbox->Take()) work();
}

void Firebase::OnDependencyCheck(DependencyStatus status) {
    if (status == DependencyStatus::Available) {
        InitializeFirebase();
        SdkServices::Analytics()->GetDefaultInstance();
    } else {
        Log::Format(LogLevel::Error, "Could not resolve all Firebase dependencies: {0}", DependencyStatusName(status));
    }
}

void Firebase::InitializeFirebase() {
    DebugLog("InitializeFirebase");
    InitAnalytics();
    InitCrashlytics();
    // Raised last, so parameters are not built until collection and timeout are set. The release
    // store pairs with the acquire load in firebaseInitialized.
    State().initialized.store(true, std::memory_order_release);
}

void Firebase::InitAnalytics() {
    DebugLog("InitAnalytics");
    auto analytics = SdkServices::Analytics();
    analytics->SetAnalyticsCollectionEnabled(true);
    DebugLog("Set user properties.");
    analytics->SetSessionTimeoutDuration(std::chrono::minutes(30));
}

void Firebase::InitCrashlytics() {
    // Crash reports need no set-up beyond the client's own.
    DebugLog("InitCrashlytics");
}

void Firebase::DebugLog(std::string_view s) {
    // The log switch is tested first, so the version record isn't read while logging is off.
    if (!Log::Enabled() || !GameDefine::VersionInfo::IsDebug()) return;
    Log::Info("-----> AnalyticsLogEvent " + std::string(s));
}

bool Firebase::firebaseInitialized() { return State().initialized.load(std::memory_order_acquire); }

std::optional<AnalyticsParameter> Firebase::AnalyticsGetEventParam(std::string_view eventKey,
                                                                  std::string_view eventValue) {
    if (!firebaseInitialized() || eventKey.empty() || eventValue.empty()) return std::nullopt;
    DebugLog("AnalyticsGetEventParam " + std::string(eventKey) + " " + std::string(eventValue));
    std::string key(eventKey);
    // Up to 8 digits always fit; longer digit runs (ids, phone numbers) stay text.
    if (eventValue.size() <= 8 && AllDigits(eventValue)) {
        int64_t number = 0;
        std::from_chars(eventValue.data(), eventValue.data() + eventValue.size(), number);
        DebugLog("AnalyticsGetEventParam IsInteger");
        return AnalyticsParameter{std::move(key), number};
    }
    if (IsDecimal(eventValue)) {
        double number = 0;
        const auto [end, ec] = std::from_chars(eventValue.data(), eventValue.data() + eventValue.size(), number);
        // A decimal too large for a double fails here and falls through to the text form, so the
        // entry is kept.
        if (ec == std::errc() && end == eventValue.data() + eventValue.size() && std::isfinite(number)) {
            DebugLog("AnalyticsGetEventParam IsNumber");
            return AnalyticsParameter{std::move(key), number};
        }
    }
    DebugLog("AnalyticsGetEventParam string");
    return AnalyticsParameter{std::move(key), std::string(eventValue)};
}

namespace {

// The events logged, for the run's summary line: "analytics logged 2 events (lobby_open, dialogue_end)".
void ReportEvent(const std::string& name) {
    struct Logged {
        int count = 0;
        std::string names;  // each name once, in the order first logged
        std::vector<std::string> seen;
    };
    // Held per engine, so the count and names start afresh with a new one.
    static engine::EngineLocal<Logged> state;
    Logged& l = state.get();
    // Repeats raise the count but not the name list: a, b, a gives "3 events (a, b)".
    ++l.count;
    if (std::find(l.seen.begin(), l.seen.end(), name) == l.seen.end()) {
        l.seen.push_back(name);
        l.names += (l.names.empty() ? "" : ", ") + name;
    }
    engine::RunReport::Summary("analytics", "analytics logged " + std::to_string(l.count) +
                                                (l.count == 1 ? " event (" : " events (") + l.names + ")");
}

}  // namespace

base::Status Firebase::AnalyticsLogEvent(std::string_view json) {
    // Plain text replacement over the whole JSON before parsing, so event names, keys and values
    // are all affected. An event named "af_rv_ad_view" with "af_revenue" set to "0.01" goes out as
    // "Ad_Impression_Revenue" with "value" as the double 0.01.
    std::string text = base::ReplaceAll(json, "af_revenue", "value");
    text = base::ReplaceAll(text, "af_currency", "currency");
    text = base::ReplaceAll(text, "af_rv_ad_view", "Ad_Impression_Revenue");
    DebugLog(text);
    auto event = FirebaseEvent::FromJson(text);
    if (!event) {
        Log::Format(LogLevel::Error, "AnalyticsLogEvent failed! err = {0}", event.error());
        return base::Fail("AnalyticsLogEvent: " + event.error());
    }
    // Tested before ReportEvent, so a dropped purchase is missing from the run summary too.
    if (event->name == kPurchaseEvent) return base::Ok();  // purchases are reported elsewhere
    DebugLog(event->name);
    ReportEvent(event->name);
    // Comes back empty when the service isn't ready or every value is empty; the event is then
    // sent by name alone.
    std::vector<AnalyticsParameter> parameters = event->GetParameter();
    auto analytics = SdkServices::Analytics();
    if (!parameters.empty())
        analytics->LogEvent(event->name, parameters);
    else
        analytics->LogEvent(event->name);
    return base::Ok();
}

void Firebase::CrashlyticsTester() {
    Log::Write(LogLevel::Exception, kTestException);
    SdkServices::CrashReports()->RecordException(kTestException);
}

}  // namespace Game::SDK
