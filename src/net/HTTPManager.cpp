// HTTPManager: the shared default headers, the settings that bound every request, the
// engine's HTTP client and the routine runner the asynchronous calls use.
#include "net/HTTPManager.h"

#include <algorithm>

#include "common/CoroutineController.h"
#include "data/TimeHelper.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/DeviceInfo.h"

using engine::Log;

HTTPManager::HTTPManager() {
    headers_ = MakeTable({
        {"User-Agent", "Norvik client"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"Accept-Encoding", "gzip"},
        {"requestindex", "0"},
        {"Udid", "1"},
        {"sig", "sig"},
        {"Appid", DeviceInfo::GetAppBundleIdentifier()},
        {"resv", DeviceInfo::GetResVersion()},
        {"clientv", DeviceInfo::GetAppVersion()},
        {"Locale", "cn"},
        {"ENABLE_ENCRYPT", "1"},
        {"time-zone", Common::Utils::TimeHelper::GetSysTimeZone()},
    });
    debugLog_ = Game::GameDefine::VersionInfo::IsDebug();
    int64_t seconds = kDefaultSyncWaitSeconds;
    if (engine::Engine* current = engine::Engine::Current())
        seconds = current->settings().GetInt(kSyncWaitSetting, kDefaultSyncWaitSeconds);
    if (seconds <= 0) seconds = kDefaultSyncWaitSeconds;
    syncWaitLimit_ = std::chrono::seconds(seconds);
    if (engine::Engine* current = engine::Engine::Current()) {
        const int64_t reply = current->settings().GetInt(kMaxReplySetting, static_cast<int64_t>(kDefaultMaxReplyBytes));
        if (reply > 0) maxReplyBytes_ = static_cast<uint64_t>(reply);
        const int64_t limit = current->settings().GetInt(kRequestTimeoutSetting, kDefaultRequestTimeoutSeconds);
        if (limit > 0) requestTimeout_ = static_cast<int>(std::min<int64_t>(limit, 24 * 3600));
    }
}

void HTTPManager::Bound(const Request& request, int timeout) const {
    request->SetMaxBodyBytes(maxReplyBytes_);
    request->SetTimeout(timeout > 0 ? timeout : requestTimeout_);
}

// The routines receive the address of this client and do not own it, so it has to outlive the
// requests started with it.
engine::WebClient& HTTPManager::client() const {
    return client_ ? *client_ : engine::WebClient::Default();
}

// Returns the live table, not a copy. A change affects requests built afterwards; those already
// built have had their headers set.
HTTPManager::Table& HTTPManager::HEADERS() {
    return Instance()->headers_;
}

HTTPManager::Table HTTPManager::MakeTable(
    std::initializer_list<std::pair<std::string, std::string>> entries) {
    Table table;
    for (const auto& [key, value] : entries) table.Set(key, value);
    return table;
}

// On false the routine has not been handed over, so its callback will not come from there and the
// caller must report the failure itself.
bool HTTPManager::StartRoutine(engine::Routine routine) {
    auto* runner = Common::Utils::CoroutineController::Instance();
    if (!runner) {
        Log::Error("HTTPManager: there is no routine runner (no engine, or the application is quitting)");
        return false;
    }
    runner->StartCoroutine(std::move(routine));
    return true;
}

// Serves requests whose routine could not be started. The callback runs here directly, before the
// public method returns.
void HTTPManager::FailNow(const Request& request, const std::string& error, const HTTPResult& cb) {
    request->FailUnsent(error);
    if (cb) cb(request);
}

// Blocks the calling thread for at most about six seconds beyond the limit: one second of grace,
// then an abort and up to five seconds for it to take effect. A limit of 10 seconds thus gives at
// most about 16.
void HTTPManager::WaitBounded(const Request& request, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    if (request->isDone()) return;
    // The transfer's own timeout ends it first; the extra second covers the
    // client's bookkeeping. Past that the request is abandoned.
    if (!request->Wait(limit + 1s)) {
        request->Abort();
        request->Wait(5s);
    }
}

bool HTTPManager::Completed(const Request& request) {
    return request && request->isDone() && !request->isNetworkError() && request->responseCode() == 200;
}

