/*
 * Stores keys with their locations in a vector and finds them through a hash index from key to
 * vector position. Add changes both together, while Locate and Find read through the index. The
 * index views the vector's own strings, so it has to be rebuilt whenever the vector reallocates.
 */
#include "content/ResourceLocator.h"

namespace content {

ResourceLocationMap::ResourceLocationMap(std::string id, size_t expectedKeys) : id_(std::move(id)) {
    entries_.reserve(expectedKeys);
    index_.reserve(expectedKeys);
}

bool ResourceLocationMap::Locate(std::string_view key, const ResourceType& type, LocationList& out) const {
    const LocationList* list = Find(key);
    if (!list) return false;
    // The list may arrive with locations already in it, so only growth counts: 2 before and 2
    // after returns false.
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

void ResourceLocationMap::Reindex() {
    index_.clear();
    index_.reserve(entries_.capacity());
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

void ResourceLocationMap::Add(std::string key, LocationPtr location) {
    LocationList list;
    list.push_back(std::move(location));
    Add(std::move(key), std::move(list));
}

void ResourceLocationMap::Add(std::string key, LocationList locations) {
    auto it = index_.find(key);
    if (it == index_.end()) {
        const bool grows = entries_.size() == entries_.capacity();
        entries_.push_back({std::move(key), std::move(locations)});
        if (grows) Reindex();  // the keys moved: views must point at the new place
        else index_.emplace(entries_.back().key, entries_.size() - 1);
    } else {
        auto& list = entries_[it->second].locations;
        // A repeated key keeps its position, and its new locations go after the old ones,
        // duplicates included.
        list.insert(list.end(), locations.begin(), locations.end());
    }
}

// The pointer leads into entries_, so adding a new key can invalidate it.
const LocationList* ResourceLocationMap::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].locations;
}

}  // namespace content
