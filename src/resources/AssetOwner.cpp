#include "resources/AssetOwner.h"

#include "resources/AddressedAssetInfo.h"

AssetOwner::AssetOwner(Framework::Lua::LuaValue value) {
    // A record handed to a script and back is the same owner as the record itself.
    if (const auto* record = value.AsObject<AddressedAssetInfoPtr>()) {
        if (*record) {
            record_ = (*record)->Id();
            return;
        }
    }
    value_ = std::move(value);
}

AssetOwner::AssetOwner(const AddressedAssetInfo* record) {
    if (record) record_ = record->Id();
}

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
