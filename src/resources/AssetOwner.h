#pragma once
// AssetOwner: the value content loads are registered under and released by.
//
// Any value can own loads: nil (no owner), a string, number or boolean (by
// value: two strings with the same text are one owner, 1 and 1.0 too), a
// native object (the object, whether it comes from C++ or from a script), a
// Lua table (the table itself) or a shared load record. Script values follow
// the bridge's LuaValue equality. A record is identified by its id, which is
// never reused, so a new record at the address of a freed one never reaches
// the old one's handles.
//
//     ResManager::Instance()->AUnload(this);            // a native object
//     ResManager::Instance()->AUnload("Assets/x.txt");  // a string
//     ResManager::Instance()->AUnload(ownerFromLua);    // a LuaValue
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "scripting/LuaValue.h"

class AddressedAssetInfo;

// An owner looked up in place, without making an AssetOwner: a table, string or
// integer on a Lua stack (the binding's fast path). Hashes and compares like
// the AssetOwner of the same value.
struct AssetOwnerProbe {
    enum class Kind { Table, String, Integer };
    Kind kind = Kind::String;
    const void* identity = nullptr;  // Table: lua_topointer
    lua_State* main = nullptr;       // Table: the environment's main state
    std::string_view text;           // String
    int64_t integer = 0;             // Integer
    size_t hash = 0;
};

class AssetOwner {
  public:
    AssetOwner() = default;        // no owner
    AssetOwner(std::nullptr_t) {}  // NOLINT: implicit, like every other owner value
    // A script value. A record that came back from a script is keyed by its id.
    AssetOwner(Framework::Lua::LuaValue value);  // NOLINT
    // A shared load record as the owner of its own handles.
    AssetOwner(const AddressedAssetInfo* record);                          // NOLINT
    AssetOwner(const AddressedAssetInfo& record) : AssetOwner(&record) {}  // NOLINT
    // Anything else a LuaValue holds: strings, numbers, booleans, native objects.
    template <typename V>
    requires(!std::is_same_v<std::remove_cvref_t<V>, AssetOwner> &&
             !std::is_same_v<std::remove_cvref_t<V>, Framework::Lua::LuaValue> &&
             !std::is_convertible_v<V, const AddressedAssetInfo*> &&
             std::constructible_from<Framework::Lua::LuaValue, V>) AssetOwner(V&& value)
        : value_(std::forward<V>(value)) {}  // NOLINT

    static AssetOwner ForRecord(uint64_t recordId);

    bool IsNil() const { return record_ == 0 && value_.IsNil(); }
    explicit operator bool() const { return !IsNil(); }
    bool IsRecord() const { return record_ != 0; }
    uint64_t RecordId() const { return record_; }
    // The record itself while it lives (null for other owners and for ForRecord).
    std::shared_ptr<AddressedAssetInfo> LockRecord() const { return recordRef_.lock(); }
    // The script value (nil for a record owner).
    const Framework::Lua::LuaValue& Value() const { return value_; }

    friend bool operator==(const AssetOwner& a, const AssetOwner& b) {
        if (a.record_ != 0 || b.record_ != 0) return a.record_ == b.record_;
        return a.value_ == b.value_;
    }
    bool Matches(const AssetOwnerProbe& probe) const;
    size_t Hash() const;
    // For logs: the value's text, or "AddressedAssetInfo#<id>".
    std::string ToString() const;

  private:
    Framework::Lua::LuaValue value_;
    Framework::Lua::LuaRef ref_;  // tables: the reference, for probes (identity and environment)
    std::weak_ptr<AddressedAssetInfo> recordRef_;
    uint64_t record_ = 0;
};

struct AssetOwnerHash {
    using is_transparent = void;
    size_t operator()(const AssetOwner& owner) const { return owner.Hash(); }
    size_t operator()(const AssetOwnerProbe& probe) const { return probe.hash; }
};

struct AssetOwnerEqual {
    using is_transparent = void;
    bool operator()(const AssetOwner& a, const AssetOwner& b) const { return a == b; }
    bool operator()(const AssetOwner& a, const AssetOwnerProbe& b) const { return a.Matches(b); }
    bool operator()(const AssetOwnerProbe& a, const AssetOwner& b) const { return b.Matches(a); }
};
