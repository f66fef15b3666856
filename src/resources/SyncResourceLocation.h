#pragma once
// SyncResourceLocation: a location of the framework's own, used to send a
// location to the synchronous providers.
//
// A copy of a package location keeps its primary key, internal id, data and
// dependency hash, takes another provider id and its own dependency list, and
// hashes like its source (Hash(t) is the source's), so the package treats the
// copy and its source as the same resource. A location made from plain values
// hashes its own values with the package's string hash (deterministic).
#include <any>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/ResourceLocation.h"

namespace Common::Extend {

// A required argument was missing or empty; `ParamName()` names it.
class ArgumentMissingError : public std::invalid_argument {
  public:
    explicit ArgumentMissingError(std::string paramName)
        : std::invalid_argument("Value cannot be null. Parameter name: " + paramName),
          param_(std::move(paramName)) {}
    const std::string& ParamName() const { return param_; }

  private:
    std::string param_;
};

class SyncResourceLocation : public content::IResourceLocation {
  public:
    // A copy of `rawLocation` for the provider `providerId`, with `dependencies` as its list.
    SyncResourceLocation(content::LocationPtr rawLocation, std::string providerId,
                         content::LocationList dependencies);
    // From plain values. An empty primaryKey, internalId or providerId (checked in that
    // order) throws ArgumentMissingError naming it. A default type is the root object type.
    SyncResourceLocation(std::string primaryKey, std::string internalId, std::string providerId,
                         std::any data, int32_t depHash, content::ResourceType type,
                         content::LocationList dependencies);

    std::string ToString() const override { return m_InternalId; }
    const std::string& InternalId() const override { return m_InternalId; }
    const std::string& ProviderId() const override { return m_ProviderId; }
    const content::LocationList& Dependencies() const override { return m_Dependencies; }
    int32_t Hash(const content::ResourceType& type) const override;
    int32_t DependencyHashCode() const override { return m_DependencyHashCode; }
    bool HasDependencies() const override { return !m_Dependencies.empty(); }
    const std::any& Data() const override { return m_Data; }
    void SetData(std::any data) override { m_Data = std::move(data); }
    const std::string& PrimaryKey() const override { return m_PrimaryKey; }
    void SetPrimaryKey(std::string key) override { m_PrimaryKey = std::move(key); }
    const content::ResourceType& ResourceType() const override { return m_Type; }

    // Adds one dependency (the dependency hash stays the source's).
    void AddDependency(content::LocationPtr dependency) { m_Dependencies.push_back(std::move(dependency)); }
    // Never set; stays empty.
    const std::string& Name() const { return m_Name; }
    const content::LocationPtr& RawLocation() const { return m_RawLocation; }
    int32_t HashCode() const { return m_HashCode; }

  private:
    std::string m_Name;
    std::string m_InternalId;
    std::string m_ProviderId;
    std::any m_Data;
    int32_t m_DependencyHashCode = 0;
    int32_t m_HashCode = 0;
    content::ResourceType m_Type;
    content::LocationList m_Dependencies;
    std::string m_PrimaryKey;
    content::LocationPtr m_RawLocation;
};

}  // namespace Common::Extend
