#include "common/UpdateManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"

IUpdateable::~IUpdateable() {
    if (UpdateManager* manager = UpdateManager::InstanceIfExists()) manager->UnRegAll(this);
}

void UpdateManager::RegUpdate(IUpdateable* action) {
    if (action) entries_.push_back(Entry{action, false});
}

void UpdateManager::UnRegUpdate(IUpdateable* action) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.removed || e.action != action) continue;
        if (walking_ > 0) {
            // Indices must not move during the walk: leave a hole, compact afterwards.
            e.removed = true;
            ++removed_;
        } else {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

void UpdateManager::UnRegAll(IUpdateable* action) {
    for (Entry& e : entries_) {
        if (e.removed || e.action != action) continue;
        e.removed = true;
        ++removed_;
    }
    if (walking_ == 0) Compact();
}

std::vector<IUpdateable*> UpdateManager::UpdateActionList() const {
    std::vector<IUpdateable*> out;
    out.reserve(Count());
    for (const Entry& e : entries_)
        if (!e.removed) out.push_back(e.action);
    return out;
}

void UpdateManager::Update() {
    ++walking_;
    // Last registered first. Entries appended during the walk lie above the start and
    // wait for the next frame; removed ones stay as holes, so no index ever shifts.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (i >= entries_.size() || entries_[i].removed) continue;
        IUpdateable* action = entries_[i].action;
        try {
            action->OnUpdate();
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Exception, "UpdateManager: OnUpdate threw: {0}", e.what());
        } catch (...) {
            engine::Log::Error("UpdateManager: OnUpdate threw an unknown exception");
        }
    }
    --walking_;
    if (walking_ == 0 && removed_ > 0) Compact();
}

void UpdateManager::Compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    removed_ = 0;
}
