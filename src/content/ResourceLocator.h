#pragma once
// Locators map keys (addresses, bundle keys, labels) to resource locations.
// A loaded catalog becomes a ResourceLocationMap, the package's one kind of locator.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <cstdint>
#include <deque>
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

    // For catalogs: the map keeps `text` for as long as it lives, and AddKeyInText
    // takes keys that lie inside it without copying them; the locations are moved
    // out of `locations`, which is left empty for the next key.
    void AdoptText(std::unique_ptr<char[]> text);
    void AddKeyInText(std::string_view key, LocationList& locations);
    // Copies the text of every key added with AddKeyInText, one after another, to
    // `to` (room for all of them) and points the keys there; for a text the map then
    // keeps with AdoptText.
    void MoveKeysInto(char* to);
    // Room for `keys` keys and `locations` locations in all, before a catalog is added.
    void Reserve(size_t keys, size_t locations);

    // The locations of one key: a view into the map, valid until the map changes.
    using Span = std::span<const LocationPtr>;
    // The whole map: key -> locations, in the order keys were first added. A key's
    // text lives as long as the map.
    struct Entry {
        std::string_view key;
        Span locations;
    };
    const std::vector<Entry>& Locations() const { return entries_; }
    // The locations of `key`, or null.
    const Span* Find(std::string_view key) const;
    // For a map about to be dropped by its only holder: moves out the location in
    // `slot`, one of the slots of Locations()' spans, and leaves the slot empty (so
    // that the caller keeps the reference without counting it up and down again).
    LocationPtr Take(const LocationPtr& slot);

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

    void Insert(std::string_view key, LocationList& locations, std::string* owned);
    // Points every entry's view at the list storage again (after it moved).
    void Respan();

    std::string id_;
    std::vector<Entry> entries_;
    // The locations of every key, one after another; entries_ hold views into it.
    struct Range {
        uint32_t begin = 0;
        uint32_t count = 0;
    };
    std::vector<LocationPtr> lists_;
    std::vector<Range> ranges_;  // parallel to entries_
    std::vector<Slot> slots_;
    std::deque<std::string> ownedKeys_;  // keys given as strings (a deque keeps them in place)
    std::vector<std::unique_ptr<char[]>> texts_;
};

}  // namespace content
