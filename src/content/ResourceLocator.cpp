#include "content/ResourceLocator.h"

namespace content {

ResourceLocationMap::ResourceLocationMap(std::string id, size_t expectedKeys) : id_(std::move(id)) {
    entries_.reserve(expectedKeys);
    index_.reserve(expectedKeys);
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
    auto it = index_.find(key);
    if (it == index_.end()) {
        index_.emplace(key, entries_.size());
        entries_.push_back({std::move(key), {std::move(location)}});
    } else {
        entries_[it->second].locations.push_back(std::move(location));
    }
}

void ResourceLocationMap::Add(std::string key, LocationList locations) {
    auto it = index_.find(key);
    if (it == index_.end()) {
        index_.emplace(key, entries_.size());
        entries_.push_back({std::move(key), std::move(locations)});
    } else {
        auto& list = entries_[it->second].locations;
        list.insert(list.end(), locations.begin(), locations.end());
    }
}

const LocationList* ResourceLocationMap::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].locations;
}

}  // namespace content
