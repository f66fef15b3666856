#pragma once
// Game::ScrollItemPool: the idle row objects of one list template.
//
// A recycling list takes an object from the pool when a row scrolls into view and
// gives it back when the row leaves. Get() hands out an idle object, or asks the
// factory for a new one; Return() parks the object (the recycle action moves it under
// the list's pool node) while fewer than `capacity` are idle, and destroys it
// otherwise, so a list never keeps more idle objects than it can show at once.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class RectTransform;
}

namespace Game {

class ScrollItemPool {
  public:
    // Makes a new object for the row `index` (null when it cannot).
    using Factory = std::function<engine::RectTransform*(int index)>;
    // Parks a returned object.
    using RecycleAction = std::function<void(engine::RectTransform*)>;

    ScrollItemPool(std::string name, int capacity, Factory factory, RecycleAction recycle);
    ScrollItemPool(const ScrollItemPool&) = delete;
    ScrollItemPool& operator=(const ScrollItemPool&) = delete;

    // An idle object (objects destroyed while idle are skipped), else a new one.
    engine::RectTransform* Get(int index);
    // Parks `item`, or destroys it when `capacity` objects are idle already.
    void Return(engine::RectTransform* item);
    // Destroys every idle object.
    void Purge();

    const std::string& name() const { return name_; }
    int capacity() const { return capacity_; }
    size_t idleCount() const { return idle_.size(); }

  private:
    std::string name_;
    int capacity_;
    Factory factory_;
    RecycleAction recycle_;
    std::vector<engine::Handle<engine::RectTransform>> idle_;
};

}  // namespace Game
