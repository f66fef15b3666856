/*
 * Fills a location from another one or from plain values, and computes its hash from internal id,
 * provider id, type and dependency hash. A copy keeps its source and passes Hash on to it, so
 * changing the provider does not change that result.
 */
#include "resources/SyncResourceLocation.h"

namespace Common::Extend {

namespace {
// a * 31 + b in wrapping 32-bit arithmetic.
int32_t Mix(int32_t a, int32_t b) {
    // Signed overflow is undefined in C++, so the sum is done unsigned: Mix(2, 3) is 65, and
    // Mix(2147483647, 0) wraps to 2147483617.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * 31u + static_cast<uint32_t>(b));
}
}  // namespace

SyncResourceLocation::SyncResourceLocation(content::LocationPtr rawLocation, std::string providerId,
                                           content::LocationList dependencies)
    : m_ProviderId(std::move(providerId)),
      m_Dependencies(std::move(dependencies)),
      m_RawLocation(std::move(rawLocation)) {
    // Tests the member, because the parameter was already moved from in the initializer list.
    if (!m_RawLocation) throw ArgumentMissingError("rawLocation");
    m_PrimaryKey = m_RawLocation->PrimaryKey();
    m_InternalId = m_RawLocation->InternalId();
    m_Data = m_RawLocation->Data();
    m_DependencyHashCode = m_RawLocation->DependencyHashCode();
    // Uses the new provider id, so HashCode() can differ from the source's although Hash(type)
    // does not.
    m_HashCode = Mix(content::HashString(m_InternalId), content::HashString(m_ProviderId));
    m_Type = m_RawLocation->ResourceType();
    if (m_Type.name().empty()) m_Type = content::types::Object;
}

SyncResourceLocation::SyncResourceLocation(std::string primaryKey, std::string internalId,
                                           std::string providerId, std::any data, int32_t depHash,
                                           content::ResourceType type, content::LocationList dependencies) {
    if (primaryKey.empty()) throw ArgumentMissingError("primaryKey");
    if (internalId.empty()) throw ArgumentMissingError("internalId");
    if (providerId.empty()) throw ArgumentMissingError("providerId");
    m_PrimaryKey = std::move(primaryKey);
    m_InternalId = std::move(internalId);
    m_ProviderId = std::move(providerId);
    m_Data = std::move(data);
    m_DependencyHashCode = depHash;
    m_HashCode = Mix(content::HashString(m_InternalId), content::HashString(m_ProviderId));
    m_Type = type.name().empty() ? content::types::Object : std::move(type);
    m_Dependencies = std::move(dependencies);
}

int32_t SyncResourceLocation::Hash(const content::ResourceType& type) const {
    if (m_RawLocation) return m_RawLocation->Hash(type);
    return Mix(Mix(m_HashCode, content::HashType(type)), m_DependencyHashCode);
}

}  // namespace Common::Extend
