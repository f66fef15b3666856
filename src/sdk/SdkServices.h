#pragma once
// Game::SDK::SdkServices: which implementation of each outside service is in use.
//
// By default the recording stand-ins (RecordingServices.h); a platform build or a test
// installs its own. Each engine has its own set (a new engine starts with fresh
// recording services and an empty journal), so tests never see an earlier one's calls.
//
//   auto* wall = Game::SDK::SdkServices::RecordingOfferWallOrNull();
//   wall->NotifyConnectSuccess();
//
// Main thread only (the services themselves may call back from their own threads).
#include <memory>

#include "sdk/RecordingServices.h"
#include "sdk/ServiceJournal.h"
#include "sdk/Services.h"

namespace Game::SDK {

class SdkServices {
public:
    static ServiceJournal& Journal();
    static std::shared_ptr<ServiceJournal> JournalPtr();

    static std::shared_ptr<IAnalyticsService> Analytics();
    static std::shared_ptr<ICrashReportService> CrashReports();
    static std::shared_ptr<IOfferWallService> OfferWall();

    // Null puts back a fresh recording stand-in.
    static void InstallAnalytics(std::shared_ptr<IAnalyticsService> service);
    static void InstallCrashReports(std::shared_ptr<ICrashReportService> service);
    static void InstallOfferWall(std::shared_ptr<IOfferWallService> service);

    // The recording stand-in in use, or null when another implementation is installed.
    static RecordingAnalytics* RecordingAnalyticsOrNull();
    static RecordingCrashReports* RecordingCrashReportsOrNull();
    static RecordingOfferWall* RecordingOfferWallOrNull();
};

}  // namespace Game::SDK
