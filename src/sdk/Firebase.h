#pragma once
// Game::SDK::Firebase: the analytics and crash-report service, class-wide.
//
//   Firebase::Start();                        // once, from SDKManager::InitAll
//   Firebase::AnalyticsLogEvent(R"({"name":"level_up","arameter":{"level":"3"}})");
//
// Start asks the analytics client to check its dependencies; the client answers on a
// worker thread and the answer is handed to the main thread, where (when the verdict
// is Available) InitializeFirebase runs and the service becomes ready. The hand-over
// is delivered by a frame hook every frame (DeliverPending, also callable directly).
// Until then events are accepted and go out by name alone: parameters need the
// service to be ready.
//
// State belongs to the running engine (a new engine starts uninitialised).
// Main thread only; the client's workers only hand their answer over.
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "sdk/Services.h"

namespace Game::SDK {

class Firebase {
public:
    static void Start();
    static void InitializeFirebase();
    static void InitAnalytics();
    static void InitCrashlytics();

    // Logs "-----> AnalyticsLogEvent " + s when the version record's debug flag is on.
    static void DebugLog(std::string_view s);

    // The typed parameter for one entry, or none (service not ready, empty key or value).
    static std::optional<AnalyticsParameter> AnalyticsGetEventParam(std::string_view eventKey,
                                                                    std::string_view eventValue);

    // Renames the attribution keys, reads the event and logs it to the analytics client.
    // Text that is not a valid event is logged as an error and returned as one; nothing
    // reaches the service then. An "af_purchase" event is dropped (not an error).
    static base::Status AnalyticsLogEvent(std::string_view json);

    // Reports the crash reporter's test error "test exception please ignore".
    static void CrashlyticsTester();

    // True once the service is ready (only ever goes from false to true).
    static bool firebaseInitialized();

    // Runs the answers handed over from the client's worker threads (main thread).
    static void DeliverPending();

private:
    static void OnDependencyCheck(DependencyStatus status);
};

}  // namespace Game::SDK
