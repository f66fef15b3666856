#pragma once
// A map that keeps its entries in insertion order: the order in which the
// Lua-table text and the key/value records were read is the order in which
// they are written back. Small maps (the common case in data files) are
// searched linearly; a hash index is built once a map grows past a few entries.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Common::Utils {

namespace detail {
struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <typename K>
struct IndexTraits {
    using Hash = std::hash<K>;
    using Equal = std::equal_to<K>;
};
template <>
struct IndexTraits<std::string> {
    using Hash = TransparentStringHash;
    using Equal = std::equal_to<>;
};
}  // namespace detail

template <typename K, typename V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }

    // Finds by anything comparable with K (a string_view for string keys).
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

    // Appends without looking: for callers that have just checked Contains().
    void AddNew(K key, V value) { Append(std::move(key), std::move(value)); }

    template <typename Q>
    bool Remove(const Q& key) {
        size_t at = IndexOf(key);
        if (at == npos) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        index_.clear();
        if (entries_.size() > kLinearLimit) Reindex();
        return true;
    }

    void Clear() {
        entries_.clear();
        index_.clear();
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

    template <typename Q>
    size_t IndexOf(const Q& key) const {
        if (entries_.size() <= kLinearLimit) {
            for (size_t i = 0; i < entries_.size(); ++i) {
                if (entries_[i].first == key) return i;
            }
            return npos;
        }
        auto it = index_.find(key);
        return it == index_.end() ? npos : it->second;
    }

    void Append(K key, V value) {
        entries_.emplace_back(std::move(key), std::move(value));
        if (entries_.size() > kLinearLimit) {
            if (index_.empty()) {
                Reindex();
            } else {
                index_.emplace(entries_.back().first, entries_.size() - 1);
            }
        }
    }

    void Reindex() {
        index_.clear();
        index_.reserve(entries_.size() * 2);
        for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }

    std::vector<Entry> entries_;
    std::unordered_map<K, size_t, typename detail::IndexTraits<K>::Hash, typename detail::IndexTraits<K>::Equal> index_;
};

}  // namespace Common::Utils
