#include "content/ResourceLocator.h"

#include <functional>

#include <cstring>

namespace content {

ResourceLocationMap::ResourceLocationMap(std::string id, size_t expectedKeys) : id_(std::move(id)) {
    entries_.reserve(expectedKeys);
    ranges_.reserve(expectedKeys);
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
    const Span* list = Find(key);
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
    for (const auto& e : entries_) keys.emplace_back(e.key);
    return keys;
}

void ResourceLocationMap::Add(std::string key, LocationPtr location) {
    LocationList list;
    list.push_back(std::move(location));
    Insert(key, list, &key);
}

void ResourceLocationMap::Add(std::string key, LocationList locations) {
    Insert(key, locations, &key);
}

void ResourceLocationMap::AdoptText(std::unique_ptr<char[]> text) {
    if (text) texts_.push_back(std::move(text));
}

void ResourceLocationMap::AddKeyInText(std::string_view key, LocationList& locations) {
    Insert(key, locations, nullptr);
}

void ResourceLocationMap::MoveKeysInto(char* to) {
    for (Entry& entry : entries_) {
        std::memcpy(to, entry.key.data(), entry.key.size());
        entry.key = std::string_view(to, entry.key.size());
        to += entry.key.size();
    }
}

void ResourceLocationMap::Reserve(size_t keys, size_t locations) {
    entries_.reserve(entries_.size() + keys);
    ranges_.reserve(ranges_.size() + keys);
    Grow(entries_.size() + keys);
    const LocationPtr* before = lists_.data();
    lists_.reserve(lists_.size() + locations);
    if (lists_.data() != before) Respan();
}

LocationPtr ResourceLocationMap::Take(const LocationPtr& slot) {
    const LocationPtr* at = &slot;
    const std::less<const LocationPtr*> before;
    if (lists_.empty() || before(at, lists_.data()) || !before(at, lists_.data() + lists_.size()))
        return slot;  // not one of ours: a copy
    return std::move(lists_[static_cast<size_t>(at - lists_.data())]);
}

void ResourceLocationMap::Respan() {
    for (size_t e = 0; e < entries_.size(); ++e)
        entries_[e].locations = Span(lists_.data() + ranges_[e].begin, ranges_[e].count);
}

// A new key is stored as `key` (text the map keeps) or, given `owned`, as a copy of it.
// The locations are moved out of `locations`.
void ResourceLocationMap::Insert(std::string_view key, LocationList& locations, std::string* owned) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow(entries_.size() + 1);
    const uint32_t hash = HashKey(key);
    const size_t at = FindSlot(key, hash);
    const LocationPtr* before = lists_.data();
    size_t entry = 0;
    if (slots_[at].entry != 0) {
        // A key given again: its list moves to the end, followed by the new locations.
        entry = slots_[at].entry - 1;
        Range& range = ranges_[entry];
        const Range old = range;
        range.begin = static_cast<uint32_t>(lists_.size());
        for (uint32_t i = 0; i < old.count; ++i) {
            LocationPtr copy = lists_[old.begin + i];  // may reallocate lists_: copied first
            lists_.push_back(std::move(copy));
        }
        for (auto& l : locations) lists_.push_back(std::move(l));
        range.count = static_cast<uint32_t>(lists_.size()) - range.begin;
    } else {
        if (owned) {
            ownedKeys_.push_back(std::move(*owned));
            key = ownedKeys_.back();
        }
        const auto begin = static_cast<uint32_t>(lists_.size());
        for (auto& l : locations) lists_.push_back(std::move(l));
        entries_.push_back({key, {}});
        ranges_.push_back({begin, static_cast<uint32_t>(lists_.size()) - begin});
        slots_[at] = Slot{hash, static_cast<uint32_t>(entries_.size())};
        entry = entries_.size() - 1;
    }
    locations.clear();
    if (lists_.data() != before) {
        Respan();
    } else {
        entries_[entry].locations = Span(lists_.data() + ranges_[entry].begin, ranges_[entry].count);
    }
}

const ResourceLocationMap::Span* ResourceLocationMap::Find(std::string_view key) const {
    if (entries_.empty()) return nullptr;
    const Slot& slot = slots_[FindSlot(key, HashKey(key))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].locations;
}

}  // namespace content
