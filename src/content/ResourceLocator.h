#pragma once
// Locators map keys (addresses, bundle keys, labels) to resource locations.
// A loaded catalog becomes a ResourceLocationMap, the package's one kind of locator.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/ResourceLocation.h"

namespace content {

class IResourceLocator {
public:
    virtual ~IResourceLocator() = default;
    virtual const std::string& LocatorId() const = 0;
    // Fills `out` with the locations of `key` that can serve `type`; false when there are none.
    virtual bool Locate(std::string_view key, const ResourceType& type, LocationList& out) const = 0;
    virtual std::vector<std::string> Keys() const = 0;
};
using LocatorPtr = std::shared_ptr<IResourceLocator>;

class ResourceLocationMap : public IResourceLocator {
public:
    explicit ResourceLocationMap(std::string id, size_t expectedKeys = 0);

    const std::string& LocatorId() const override { return id_; }
    bool Locate(std::string_view key, const ResourceType& type, LocationList& out) const override;
    std::vector<std::string> Keys() const override;

    // Appends a location under a key (a key may list several locations).
    void Add(std::string key, LocationPtr location);
    void Add(std::string key, LocationList locations);

    // The whole map: key -> locations, in the order keys were first added.
    struct Entry {
        std::string key;
        LocationList locations;
    };
    const std::vector<Entry>& Locations() const { return entries_; }
    const LocationList* Find(std::string_view key) const;

private:
    struct Hasher {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::string id_;
    std::vector<Entry> entries_;
    // Views into entries_' keys; rebuilt if entries_ ever grows past its reserve.
    std::unordered_map<std::string_view, size_t, Hasher, std::equal_to<>> index_;
    void Reindex();
};

}  // namespace content
