#include "content/ResourceLocator.h"

namespace content {

ResourceLocationMap::ResourceLocationMap(std::string id, size_t expectedKeys) : id_(std::move(id)) {
    entries_.reserve(expectedKeys);
    Grow(expectedKeys);
}

uint32_t ResourceLocationMap::HashKey(std::string_view key) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

// The slot holding `key`, or the empty slot where it would go.
size_t ResourceLocationMap::FindSlot(std::string_view key, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry == 0) return i;
        if (slot.hash == hash && entries_[slot.entry - 1].key == key) return i;
    }
}

// Makes room for `wanted` keys at a load of at most one half.
void ResourceLocationMap::Grow(size_t wanted) {
    size_t size = 16;
    while (size < wanted * 2) size *= 2;
    if (size <= slots_.size()) return;
    slots_.assign(size, Slot{});
    const size_t mask = size - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
        const uint32_t hash = HashKey(entries_[e].key);
        size_t i = hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = Slot{hash, static_cast<uint32_t>(e + 1)};
    }
}

bool ResourceLocationMap::Locate(std::string_view key, const ResourceType& type, LocationList& out) const {
    const LocationList* list = Find(key);
    if (!list) return false;
    size_t before = out.size();
    for (const auto& loc : *list) {
        if (loc && type.Accepts(loc->ResourceType())) out.push_back(loc);
    }
    return out.size() > before;
}

std::vector<std::string> ResourceLocationMap::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& e : entries_) keys.push_back(e.key);
    return keys;
}

void ResourceLocationMap::Add(std::string key, LocationPtr location) {
    LocationList list;
    list.push_back(std::move(location));
    Add(std::move(key), std::move(list));
}

void ResourceLocationMap::Add(std::string key, LocationList locations) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow(entries_.size() + 1);
    const uint32_t hash = HashKey(key);
    const size_t at = FindSlot(key, hash);
    if (slots_[at].entry != 0) {
        auto& list = entries_[slots_[at].entry - 1].locations;
        list.insert(list.end(), locations.begin(), locations.end());
        return;
    }
    entries_.push_back({std::move(key), std::move(locations)});
    slots_[at] = Slot{hash, static_cast<uint32_t>(entries_.size())};
}

const LocationList* ResourceLocationMap::Find(std::string_view key) const {
    if (entries_.empty()) return nullptr;
    const Slot& slot = slots_[FindSlot(key, HashKey(key))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].locations;
}

}  // namespace content
