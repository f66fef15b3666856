#pragma once
// ClassEvent<A...>: a class-wide event with a list of handlers. Handlers run in the
// order they were added, synchronously; a handler may add, replace or clear handlers
// (the change applies from the next raise). A native handler that throws is logged and
// the others still run.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine::dialogue {

template <typename... A>
class ClassEvent {
  public:
    using Handler = std::function<void(A...)>;

    explicit ClassEvent(std::string name = "event") : name_(std::move(name)) {}

    // Adds a handler (an empty one is ignored); those already there stay.
    void Add(Handler handler) {
        if (!handler) return;
        auto next = std::make_shared<List>(*handlers_);
        next->push_back(std::move(handler));
        handlers_ = std::move(next);
    }
    // Makes `handler` the only one (none when it is empty).
    void Set(Handler handler) {
        auto next = std::make_shared<List>();
        if (handler) next->push_back(std::move(handler));
        handlers_ = std::move(next);
    }
    void Clear() { handlers_ = std::make_shared<List>(); }

    bool empty() const { return handlers_->empty(); }
    size_t size() const { return handlers_->size(); }
    const std::string& name() const { return name_; }

    void Invoke(A... args) const {
        // The list as it is now: handlers changing it do not disturb this raise.
        const std::shared_ptr<const List> list = handlers_;
        for (const Handler& h : *list) {
            try {
                h(args...);
            } catch (const std::exception& e) {
                Log::Error("Dialogue " + name_ + " handler failed: " + e.what());
            } catch (...) {
                Log::Error("Dialogue " + name_ + " handler failed");
            }
        }
    }

  private:
    using List = std::vector<Handler>;
    std::string name_;
    std::shared_ptr<const List> handlers_ = std::make_shared<List>();
};

}  // namespace engine::dialogue
