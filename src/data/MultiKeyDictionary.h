#pragma once
// MultiKeyDictionary<K1, K2, V>: a map from K1 to maps from K2 to V. Reading the
// entry of a K1 creates an empty inner map when there is none.
#include <cstddef>
#include <unordered_map>

namespace Common::Template {

template <typename K1, typename K2, typename V>
class MultiKeyDictionary {
public:
    using Inner = std::unordered_map<K2, V>;

    // The inner map of `key1`, created empty when missing.
    Inner& operator[](const K1& key1) { return map_[key1]; }

    bool ContainsKey(const K1& key1) const { return map_.find(key1) != map_.end(); }
    // True only when both levels hold their key.
    bool ContainsKey(const K1& key1, const K2& key2) const {
        auto outer = map_.find(key1);
        return outer != map_.end() && outer->second.find(key2) != outer->second.end();
    }

    // The value under both keys, or nullptr; creates nothing.
    const V* Find(const K1& key1, const K2& key2) const {
        auto outer = map_.find(key1);
        if (outer == map_.end()) return nullptr;
        auto inner = outer->second.find(key2);
        return inner == outer->second.end() ? nullptr : &inner->second;
    }
    V* Find(const K1& key1, const K2& key2) {
        return const_cast<V*>(static_cast<const MultiKeyDictionary&>(*this).Find(key1, key2));
    }

    void Add(const K1& key1, const K2& key2, V value) { map_[key1].insert_or_assign(key2, std::move(value)); }
    bool Remove(const K1& key1) { return map_.erase(key1) > 0; }
    bool Remove(const K1& key1, const K2& key2) {
        auto outer = map_.find(key1);
        return outer != map_.end() && outer->second.erase(key2) > 0;
    }
    void Clear() { map_.clear(); }
    size_t Count() const { return map_.size(); }

    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }

private:
    std::unordered_map<K1, Inner> map_;
};

}  // namespace Common::Template
