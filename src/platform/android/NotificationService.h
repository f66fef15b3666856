#pragma once
// Game::Plat::INotificationService: the engine's Android notification service as the
// framework uses it: channels, scheduling one notification for a wall-clock time,
// and cancelling everything the application scheduled or showed.
//
// On a phone it is the platform's notification manager; on Linux
// RecordingNotifications keeps every channel and notification, and tells scheduled
// ones from shown ones by the engine's wall clock (engine::WallClock, which tests fix).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WallClock.h"
#include "sdk/ServiceJournal.h"

namespace Game::Plat {

struct AndroidNotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // 4: high
};

struct AndroidNotification {
    std::string title;
    std::string text;
    engine::WallClock::TimePoint fireTime;
};

class INotificationService {
public:
    virtual ~INotificationService() = default;
    // Registers the channel, or updates the one with the same id.
    virtual void RegisterNotificationChannel(const AndroidNotificationChannel& channel) = 0;
    // Schedules `notification` on `channelId`; returns its id.
    virtual int SendNotification(const AndroidNotification& notification, const std::string& channelId) = 0;
    // Cancels every scheduled notification and removes every shown one.
    virtual void CancelAllNotifications() = 0;
};

class RecordingNotifications final : public INotificationService {
public:
    struct Entry {
        int id = 0;
        std::string channel;
        AndroidNotification notification;
        engine::WallClock::TimePoint scheduledAt;  // when SendNotification was called
    };

    explicit RecordingNotifications(std::shared_ptr<SDK::ServiceJournal> journal) : journal_(std::move(journal)) {}

    void RegisterNotificationChannel(const AndroidNotificationChannel& channel) override;
    int SendNotification(const AndroidNotification& notification, const std::string& channelId) override;
    void CancelAllNotifications() override;

    const std::vector<AndroidNotificationChannel>& Channels() const { return channels_; }
    // Notifications whose fire time is still ahead of the wall clock, in the order sent.
    std::vector<Entry> Scheduled() const;
    // Notifications whose fire time has come (shown until cancelled).
    std::vector<Entry> Shown() const;

private:
    std::shared_ptr<SDK::ServiceJournal> journal_;
    std::vector<AndroidNotificationChannel> channels_;
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

}  // namespace Game::Plat
