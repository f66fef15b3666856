/*
 * Holds the current engine's journal and services in one lazily built state, which each accessor
 * reaches through State(). A changed engine serial replaces the whole set on the next access.
 * Services are made on first request and share the state's journal.
 */
#include "sdk/SdkServices.h"

#include <cstdint>

#include "engine/core/Engine.h"

namespace Game::SDK {

namespace {

struct ServicesState {
    // Zero stands for no current engine, so services used before an engine exists are dropped once
    // one with another serial is seen.
    uint64_t engineSerial = 0;
    std::shared_ptr<ServiceJournal> journal = std::make_shared<ServiceJournal>();
    std::shared_ptr<IAnalyticsService> analytics;
    std::shared_ptr<ICrashReportService> crash;
    std::shared_ptr<IOfferWallService> offerWall;
};

// The reference holds only until a call under a different serial: going from engine 1 to engine 2
// destroys the first state. Fetch it anew instead of keeping it.
ServicesState& State() {
    static std::unique_ptr<ServicesState> state;
    engine::Engine* current = engine::Engine::Current();
    const uint64_t serial = current ? current->serial() : 0;
    if (!state || state->engineSerial != serial) {
        state.reset();  // the old services go first (a recording client joins its workers)
        state = std::make_unique<ServicesState>();
        state->engineSerial = serial;
    }
    return *state;
}

}  // namespace

ServiceJournal& SdkServices::Journal() { return *State().journal; }
std::shared_ptr<ServiceJournal> SdkServices::JournalPtr() { return State().journal; }

std::shared_ptr<IAnalyticsService> SdkServices::Analytics() {
    ServicesState& s = State();
    // An empty slot means "make a recorder now", which is also how installing null brings back a
    // fresh one.
    if (!s.analytics) s.analytics = std::make_shared<RecordingAnalytics>(s.journal);
    return s.analytics;
}

std::shared_ptr<ICrashReportService> SdkServices::CrashReports() {
    ServicesState& s = State();
    if (!s.crash) s.crash = std::make_shared<RecordingCrashReports>(s.journal);
    return s.crash;
}

std::shared_ptr<IOfferWallService> SdkServices::OfferWall() {
    ServicesState& s = State();
    if (!s.offerWall) s.offerWall = std::make_shared<RecordingOfferWall>(s.journal);
    return s.offerWall;
}

void SdkServices::InstallAnalytics(std::shared_ptr<IAnalyticsService> service) { State().analytics = std::move(service); }
void SdkServices::InstallCrashReports(std::shared_ptr<ICrashReportService> service) {
    State().crash = std::move(service);
}
void SdkServices::InstallOfferWall(std::shared_ptr<IOfferWallService> service) { State().offerWall = std::move(service); }

// Goes through Analytics(), so an empty slot is filled first and null means that a different
// implementation is installed. The pointer is not owning; a new install or engine can end its
// target.
RecordingAnalytics* SdkServices::RecordingAnalyticsOrNull() {
    return dynamic_cast<RecordingAnalytics*>(Analytics().get());
}
RecordingCrashReports* SdkServices::RecordingCrashReportsOrNull() {
    return dynamic_cast<RecordingCrashReports*>(CrashReports().get());
}
RecordingOfferWall* SdkServices::RecordingOfferWallOrNull() {
    return dynamic_cast<RecordingOfferWall*>(OfferWall().get());
}

}  // namespace Game::SDK
