// Package: text fetches (catalog, hash, runtime data, text by URL) from the device or
// over the transport, within their time and size limits.
#include "content/Package.h"

#include <algorithm>
#include <mutex>

#include "base/Files.h"
#include "base/Paths.h"
#include "engine/core/Engine.h"

namespace content {

namespace fs = std::filesystem;

namespace {
// Limits of text fetches (catalog, ".hash", runtime data, text assets by URL): a
// server that accepts the connection and then says nothing, or that sends without
// end, fails the fetch instead of holding it open or filling memory.
constexpr int kDefaultTextTimeoutSeconds = 30;
constexpr int64_t kDefaultMaxTextBytes = 8ll << 20;
constexpr int64_t kDefaultMaxCatalogBytes = 32ll << 20;

int64_t PositiveSetting(std::string_view key, int64_t fallback, int64_t ceiling) {
    engine::Engine* current = engine::Engine::Current();
    const int64_t value = current ? current->settings().GetInt(key, fallback) : fallback;
    // 0 would mean "no limit" further down: a non-positive value falls back to the default.
    if (value <= 0) return fallback;
    return std::min(value, ceiling);
}
}  // namespace

int Package::DefaultTextTimeoutSeconds() {
    return static_cast<int>(PositiveSetting("content.text_timeout_seconds", kDefaultTextTimeoutSeconds, 24 * 3600));
}

uint64_t Package::DefaultMaxTextBytes() {
    return static_cast<uint64_t>(PositiveSetting("content.max_text_bytes", kDefaultMaxTextBytes, 4ll << 30));
}

uint64_t Package::MaxCatalogBytes() {
    return static_cast<uint64_t>(PositiveSetting("content.max_catalog_bytes", kDefaultMaxCatalogBytes, 4ll << 30));
}

void Package::FetchText(const std::string& id, std::function<void(base::Result<std::string>)> done,
                        TextLimits limits) {
    const uint64_t maxBytes = limits.maxBytes > 0 ? limits.maxBytes : DefaultMaxTextBytes();
    if (!IsRemote(id)) {
        auto path = CheckLocalPath(id);
        if (!path) {
            done(base::Fail(path.error()));
            return;
        }
        std::error_code ec;
        const auto size = fs::file_size(path.value(), ec);
        if (!ec && size > maxBytes) {
            done(base::Fail(base::Generic(path.value()) + " is larger than the limit of " + std::to_string(maxBytes) +
                            " bytes"));
            return;
        }
        auto text = base::ReadFile(path.value());
        if (!text) {
            done(base::Fail("cannot read " + base::Generic(path.value())));
            return;
        }
        done(std::move(text.value()));
        return;
    }
    if (!transport_) {
        done(base::Fail("no HTTP transport to fetch " + id));
        return;
    }
    struct State {
        std::mutex mutex;
        std::string body;
        int status = 0;
    };
    auto state = std::make_shared<State>();
    TransferEvents events;
    events.onResponse = [state](int status, const std::vector<std::pair<std::string, std::string>>&) {
        std::lock_guard lock(state->mutex);
        state->status = status;
        return true;
    };
    events.onData = [state](const char* data, size_t size) {
        std::lock_guard lock(state->mutex);
        state->body.append(data, size);
        return true;
    };
    // The transport may outlive the package: a reply that arrives after it is gone is dropped.
    std::weak_ptr<bool> alive = alive_;
    events.onDone = [state, id, alive, done = std::move(done)](bool networkOk, int status, std::string error) {
        if (alive.expired()) return;
        if (!networkOk) {
            done(base::Fail("cannot fetch " + id + ": " + error));
            return;
        }
        if (status != 200) {
            done(base::Fail("HTTP " + std::to_string(status) + " for " + id));
            return;
        }
        std::lock_guard lock(state->mutex);
        done(std::move(state->body));
    };
    TransferRequest request;
    request.url = id;
    request.timeoutSeconds = limits.timeoutSeconds > 0 ? limits.timeoutSeconds : DefaultTextTimeoutSeconds();
    request.maxBytes = maxBytes;
    transport_->Start(std::move(request), std::move(events));
}

}  // namespace content
