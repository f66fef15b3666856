/*
 * Hands out parked row objects newest first and holds them by handle, so one destroyed while idle
 * is noticed and dropped when its turn comes.
 */
#include "ui/scroll/ScrollItemPool.h"

#include <utility>

#include "engine/core/GameObject.h"

namespace Game {

ScrollItemPool::ScrollItemPool(std::string name, int capacity, Factory factory, RecycleAction recycle)
    : name_(std::move(name)), capacity_(capacity), factory_(std::move(factory)), recycle_(std::move(recycle)) {}

engine::RectTransform* ScrollItemPool::Get(int index) {
    while (!idle_.empty()) {
        engine::RectTransform* item = idle_.back().get();
        // Popped before the test, so a dead handle leaves the pool for good and the loop ends once
        // nothing is idle.
        idle_.pop_back();
        if (item && !item->IsDestroyPending()) return item;
    }
    return factory_ ? factory_(index) : nullptr;
}

void ScrollItemPool::Return(engine::RectTransform* item) {
    if (!item) return;
    if (static_cast<int>(idle_.size()) >= capacity_) {
        engine::Destroy(item->gameObject());
        return;
    }
    if (recycle_) recycle_(item);
    idle_.emplace_back(item);
}

void ScrollItemPool::Purge() {
    for (const auto& h : idle_)
        if (engine::RectTransform* item = h.get()) engine::Destroy(item->gameObject());
    idle_.clear();
}

}  // namespace Game
