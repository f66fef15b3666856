#pragma once
// engine::UIEvent<Args...>: the listener list of a UI control's event (a button's
// click, a slider's value change ...).
//
//   button->onClick.AddListener([] { ... });          // returns an id
//   slider->onValueChanged.RemoveAllListeners();
//   toggle->onValueChanged.Invoke(true);
//
// Listeners run in the order they were added. A listener may add or remove
// listeners (or clear the list) while the event runs: removed ones that have not run
// yet are skipped, added ones run from the next Invoke. An exception escaping a
// listener is logged and the remaining listeners still run.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

template <typename... Args>
class UIEvent {
  public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    UIEvent() = default;
    // Copying a control copies no listeners (they belong to the original's owners).
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    ListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        const ListenerId id = ++nextId_;
        entries_.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), false}));
        return id;
    }
    // False when there is no listener with that id.
    bool RemoveListener(ListenerId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    size_t GetListenerCount() const { return entries_.size(); }

    void Invoke(Args... args) {
        if (entries_.empty()) return;
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->removed) continue;
            try {
                e->fn(args...);
            } catch (const std::exception& ex) {
                Log::Format(LogLevel::Exception, "UI event listener failed: {0}", ex.what());
            } catch (...) {
                Log::Write(LogLevel::Exception, "UI event listener failed");
            }
        }
    }

  private:
    struct Entry {
        ListenerId id;
        Listener fn;
        bool removed;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    ListenerId nextId_ = 0;
};

}  // namespace engine
