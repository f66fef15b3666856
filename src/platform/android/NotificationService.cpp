/*
 * Keeps channels and sent notifications in memory and journals every registration, send and
 * cancel. Nothing moves an entry from scheduled to shown: both queries filter the same list by the
 * wall clock at the moment they are asked.
 */
#include "platform/android/NotificationService.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace Game::Plat {

namespace {
constexpr const char* kService = "notifications";
}

void RecordingNotifications::RegisterNotificationChannel(const AndroidNotificationChannel& channel) {
    journal_->Record(kService, "RegisterNotificationChannel",
                     {channel.id, channel.name, channel.description, std::to_string(channel.importance)});
    // A channel with a known id is replaced in place, so ids stay unique and the channel keeps its
    // position.
    auto same = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channel.id; });
    if (same != channels_.end())
        *same = channel;
    else
        channels_.push_back(channel);
}

int RecordingNotifications::SendNotification(const AndroidNotification& notification, const std::string& channelId) {
    const auto now = engine::WallClock::Now();
    // Used for the journal text only; the entry keeps the exact time. 60 seconds ahead reads
    // "+60s", 5 seconds past "-5s".
    const auto delay = std::chrono::round<std::chrono::seconds>(notification.fireTime - now).count();
    journal_->Record(kService, "SendNotification",
                     {channelId, notification.title, notification.text, fmt::format("{:+}s", delay)});
    // Ids start at 1 and go on counting after a cancel, so a cancelled id is not handed out again.
    const int id = nextId_++;
    entries_.push_back({id, channelId, notification, now});
    return id;
}

void RecordingNotifications::CancelAllNotifications() {
    journal_->Record(kService, "CancelAllNotifications");
    entries_.clear();
}

std::vector<RecordingNotifications::Entry> RecordingNotifications::Scheduled() const {
    const auto now = engine::WallClock::Now();
    std::vector<Entry> out;
    for (const Entry& e : entries_)
        if (e.notification.fireTime > now) out.push_back(e);
    return out;
}

std::vector<RecordingNotifications::Entry> RecordingNotifications::Shown() const {
    const auto now = engine::WallClock::Now();
    std::vector<Entry> out;
    // A fire time equal to now counts as shown, the exact complement of the test in Scheduled().
    for (const Entry& e : entries_)
        if (e.notification.fireTime <= now) out.push_back(e);
    return out;
}

}  // namespace Game::Plat
