/*
 * Builds the keys that loads are registered under and matches them against values still on a Lua
 * stack. An owner is either a record, marked by a nonzero id, or a script value. The id takes
 * precedence in both matching and hashing.
 */
#include "resources/AssetOwner.h"

#include "resources/AddressedAssetInfo.h"

AssetOwner::AssetOwner(Framework::Lua::LuaValue value) {
    // A record handed to a script and back is the same owner as the record itself.
    if (const auto* record = value.AsObject<AddressedAssetInfoPtr>()) {
        if (*record) {
            record_ = (*record)->Id();
            recordRef_ = *record;
            return;
        }
    }
    if (value.IsTable()) ref_ = value.AsTable();
    value_ = std::move(value);
}

AssetOwner::AssetOwner(const AddressedAssetInfo* record) {
    if (!record) return;
    record_ = record->Id();
    recordRef_ = std::const_pointer_cast<AddressedAssetInfo>(record->weak_from_this().lock());
}

bool AssetOwner::Matches(const AssetOwnerProbe& probe) const {
    if (record_ != 0) return false;
    switch (probe.kind) {
        case AssetOwnerProbe::Kind::Table:
            // The address alone is not enough, since tables of different Lua environments are told
            // apart by their main state.
            return ref_.identity() == probe.identity && ref_.state() == probe.main && probe.main != nullptr;
        case AssetOwnerProbe::Kind::String:
            return value_.IsString() && value_.AsString() == probe.text;
        case AssetOwnerProbe::Kind::Integer:
            return value_.IsInteger() && value_.AsInteger() == probe.integer;
    }
    return false;
}

// Enough to find a record's entries, because equality and hash use the id and ignore recordRef_.
AssetOwner AssetOwner::ForRecord(uint64_t recordId) {
    AssetOwner owner;
    owner.record_ = recordId;
    return owner;
}

size_t AssetOwner::Hash() const {
    if (record_ != 0) return std::hash<uint64_t>{}(record_) ^ 0x9e3779b97f4a7c15ull;
    return value_.Hash();
}

std::string AssetOwner::ToString() const {
    if (record_ != 0) return "AddressedAssetInfo#" + std::to_string(record_);
    return value_.ToString();
}
