/*
 * Keeps one process-wide list of atlas handlers and, on a request, passes the tag and the caller's
 * action to each handler in subscription order.
 */
#include "content/SpriteAtlasManager.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace content {

namespace {
struct Subscribers {
    // Ids start at 1 because AddAtlasRequested returns 0 for an empty handler, so 0 never names a
    // subscription.
    uint64_t next = 1;
    std::vector<std::pair<uint64_t, SpriteAtlasManager::AtlasRequested>> handlers;
};
Subscribers& TheSubscribers() {
    static Subscribers subscribers;
    return subscribers;
}
}  // namespace

uint64_t SpriteAtlasManager::AddAtlasRequested(AtlasRequested handler) {
    if (!handler) return 0;
    Subscribers& s = TheSubscribers();
    const uint64_t id = s.next++;
    s.handlers.emplace_back(id, std::move(handler));
    return id;
}

void SpriteAtlasManager::RemoveAtlasRequested(uint64_t id) {
    std::erase_if(TheSubscribers().handlers, [id](const auto& h) { return h.first == id; });
}

bool SpriteAtlasManager::RequestAtlas(const std::string& tag, const AtlasAction& action) {
    // A handler may subscribe or unsubscribe while it runs: call a copy.
    auto handlers = TheSubscribers().handlers;
    for (auto& [id, handler] : handlers) {
        try {
            handler(tag, action);
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Exception, "Sprite atlas request for {0} failed: {1}", tag,
                                e.what());
        }
    }
    // True means somebody was subscribed when the request began, even if every handler threw and
    // the action was never called.
    return !handlers.empty();
}

}  // namespace content
