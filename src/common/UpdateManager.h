#pragma once
// IUpdateable and UpdateManager: a per-frame call for plain (non-behaviour) objects.
//
//   struct Ticker : IUpdateable { void OnUpdate() override { ... } };
//   UpdateManager::Instance()->RegUpdate(&ticker);     // called every frame from now on
//   UpdateManager::Instance()->UnRegUpdate(&ticker);
//
// Every frame (in the manager's Update) the entries are called from the last
// registered to the first. An entry may unregister itself or any other entry during
// its call: removed entries that were not called yet are not called, and no entry is
// skipped or called twice. Entries registered during the walk are called from the
// next frame. The same object registered twice is called twice.
//
// An IUpdateable that is destroyed while registered is taken off the list, so the
// manager never calls a dead object.
#include <cstddef>
#include <vector>

#include "common/UGlobalSingleton.h"

class IUpdateable {
public:
    virtual ~IUpdateable();
    virtual void OnUpdate() = 0;

protected:
    IUpdateable() = default;
    IUpdateable(const IUpdateable&) = default;
    IUpdateable& operator=(const IUpdateable&) = default;
};

class UpdateManager : public Common::Template::UGlobalSingleton<UpdateManager> {
    STOREY_COMPONENT(UpdateManager)

public:
    // Appends `action` (null is ignored).
    void RegUpdate(IUpdateable* action);
    // Removes the first registration of `action`.
    void UnRegUpdate(IUpdateable* action);
    // Removes every registration of `action`.
    void UnRegAll(IUpdateable* action);

    // The registered entries in registration order.
    std::vector<IUpdateable*> UpdateActionList() const;
    size_t Count() const { return entries_.size() - removed_; }

protected:
    void Update() override;

private:
    struct Entry {
        IUpdateable* action;
        bool removed;
    };
    void Compact();

    std::vector<Entry> entries_;
    size_t removed_ = 0;
    int walking_ = 0;
};
