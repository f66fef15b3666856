#pragma once
// A map that keeps its entries in insertion order: the order in which the
// Lua-table text and the key/value records were read is the order in which
// they are written back. Small maps (the common case in data files) are
// searched linearly; past a few entries an open-addressing index of entry
// positions is kept beside them (no second copy of the keys). With `Inline`
// above 0, that many entries are held inside the map itself before any heap
// block is needed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/InlineVector.h"

namespace Common::Utils {

template <typename K, typename V, size_t Inline = 0>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

private:
    using Storage = std::conditional_t<Inline == 0, std::vector<Entry>, InlineVector<Entry, Inline>>;

public:
    using const_iterator = typename Storage::const_iterator;
    using iterator = typename Storage::iterator;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }

    // Finds by anything comparable with K (a string_view or literal for string keys).
    template <typename Q>
    const V* Find(const Q& key) const {
        size_t at = IndexOf(key);
        return at == npos ? nullptr : &entries_[at].second;
    }
    template <typename Q>
    V* Find(const Q& key) {
        size_t at = IndexOf(key);
        return at == npos ? nullptr : &entries_[at].second;
    }
    template <typename Q>
    bool Contains(const Q& key) const {
        return IndexOf(key) != npos;
    }

    // Adds the entry when the key is new; returns false (and changes nothing) otherwise.
    bool TryAdd(K key, V value) {
        if (IndexOf(key) != npos) return false;
        Append(std::move(key), std::move(value));
        return true;
    }

    // Replaces the value of an existing key in place, or appends a new entry.
    void Set(K key, V value) {
        size_t at = IndexOf(key);
        if (at != npos) {
            entries_[at].second = std::move(value);
            return;
        }
        Append(std::move(key), std::move(value));
    }

    // Where a key would be added: found (the key is there already) or the place
    // of the new entry in the index. Valid until the map changes.
    struct Spot {
        bool found;
        size_t slot;
    };
    template <typename Q>
    Spot Locate(const Q& key) const {
        if (slots_.empty()) return {IndexOf(key) != npos, npos};
        const size_t mask = slots_.size() - 1;
        for (size_t slot = HashOf(key) & mask;; slot = (slot + 1) & mask) {
            const uint32_t at = slots_[slot];
            if (at == kEmpty) return {false, slot};
            if (SameKey(entries_[at].first, key)) return {true, slot};
        }
    }
    // Adds a new entry where Locate() said it goes (its key not found), with one
    // look-up in all.
    template <typename KeyArg, typename... ValueArgs>
    void EmplaceAt(const Spot& place, KeyArg&& key, ValueArgs&&... value) {
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<KeyArg>(key)),
                              std::forward_as_tuple(std::forward<ValueArgs>(value)...));
        if (place.slot == npos || entries_.size() * 2 > slots_.size()) {
            Indexed();
        } else {
            slots_[place.slot] = static_cast<uint32_t>(entries_.size() - 1);
        }
    }

    // Appends without looking: for callers that have just checked Contains().
    void AddNew(K key, V value) { Append(std::move(key), std::move(value)); }
    // The same, building the key from `key` and the value from `value...` in place.
    template <typename KeyArg, typename... ValueArgs>
    void EmplaceNew(KeyArg&& key, ValueArgs&&... value) {
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<KeyArg>(key)),
                              std::forward_as_tuple(std::forward<ValueArgs>(value)...));
        Indexed();
    }

    template <typename Q>
    bool Remove(const Q& key) {
        size_t at = IndexOf(key);
        if (at == npos) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        Reindex();
        return true;
    }

    void Clear() {
        entries_.clear();
        slots_.clear();
    }

    // Makes room for `count` entries in all, so that adding up to that many
    // neither moves the entries nor rebuilds the index.
    void Reserve(size_t count) {
        if (count <= entries_.size()) return;
        entries_.reserve(count);
        if (count > kLinearLimit && SlotsFor(count) > slots_.size()) Reindex(count);
    }

    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(entries_.size());
        for (const auto& entry : entries_) keys.push_back(entry.first);
        return keys;
    }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t kLinearLimit = 8;
    static constexpr uint32_t kEmpty = UINT32_MAX;

    template <typename Q>
    static size_t HashOf(const Q& key) {
        if constexpr (std::is_convertible_v<const Q&, std::string_view>) {
            return std::hash<std::string_view>{}(std::string_view(key));
        } else {
            return std::hash<K>{}(key);
        }
    }

    // Key equality; text keys compare their length and first byte before the
    // rest (keys in one map mostly differ early).
    template <typename Q>
    static bool SameKey(const K& stored, const Q& key) {
        if constexpr (std::is_convertible_v<const K&, std::string_view> &&
                      std::is_convertible_v<const Q&, std::string_view>) {
            const std::string_view a(stored), b(key);
            return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
        } else {
            return stored == key;
        }
    }

    template <typename Q>
    size_t IndexOf(const Q& key) const {
        if (slots_.empty()) {
            for (size_t i = 0; i < entries_.size(); ++i) {
                if (SameKey(entries_[i].first, key)) return i;
            }
            return npos;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t slot = HashOf(key) & mask;; slot = (slot + 1) & mask) {
            uint32_t at = slots_[slot];
            if (at == kEmpty) return npos;
            if (SameKey(entries_[at].first, key)) return at;
        }
    }

    void Append(K key, V value) {
        entries_.emplace_back(std::move(key), std::move(value));
        Indexed();
    }

    // Brings the index up to date after an entry was appended.
    void Indexed() {
        if (slots_.empty()) {
            if (entries_.size() > kLinearLimit) Reindex();
        } else if (entries_.size() * 2 > slots_.size()) {
            Reindex();
        } else {
            Place(entries_.size() - 1);
        }
    }

    void Place(size_t at) {
        const size_t mask = slots_.size() - 1;
        size_t slot = HashOf(entries_[at].first) & mask;
        while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<uint32_t>(at);
    }

    // Index size for `count` entries: at most a quarter full, so it stays at most
    // half full until the next rebuild.
    static size_t SlotsFor(size_t count) {
        size_t size = 16;
        while (size < count * 4) size *= 2;
        return size;
    }

    // Rebuilds the index, sized for at least `forCount` entries; small maps
    // without a reservation go without one.
    void Reindex(size_t forCount = 0) {
        slots_.clear();
        const size_t count = std::max(entries_.size(), forCount);
        if (count <= kLinearLimit) return;
        slots_.assign(SlotsFor(count), kEmpty);
        for (size_t i = 0; i < entries_.size(); ++i) Place(i);
    }

    Storage entries_;
    std::vector<uint32_t> slots_;  // positions into entries_, kEmpty where free
};

}  // namespace Common::Utils
