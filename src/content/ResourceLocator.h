#pragma once
// Locators map keys (addresses, bundle keys, labels) to resource locations.
// A loaded catalog becomes a ResourceLocationMap, the package's one kind of locator.
#include <memory>
#include <string>
#include <string_view>
#include <cstdint>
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
    // The key index: open addressing over a power-of-two table of (hash, entry + 1)
    // slots, so a catalog of thousands of keys costs no allocation per key.
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0;  // entry index + 1; 0: empty
    };
    static uint32_t HashKey(std::string_view key);
    size_t FindSlot(std::string_view key, uint32_t hash) const;
    void Grow(size_t wanted);

    std::string id_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

}  // namespace content
