#pragma once
// Resource locations: where one piece of content lives and how to load it.
//
// A location names its primary key (the address or bundle key it was found
// under), its internal id (a path, URL or asset name, possibly with {tokens}),
// the id of the provider that loads it, the type it loads as, optional data
// (for bundles: AssetBundleRequestOptions) and the locations it depends on
// (the bundles an asset lives in). Locations are shared, immutable values
// except for the setters the interface names.
#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// The type an operation produces. Plain names ("TextAsset", "GameObject"...);
// "T[]" asks for every sub-asset of element type T. "Object" accepts any asset.
class ResourceType {
public:
    ResourceType() : name_("Object") {}
    explicit ResourceType(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool IsArray() const { return name_.size() > 2 && name_.ends_with("[]"); }
    ResourceType Element() const { return IsArray() ? ResourceType(name_.substr(0, name_.size() - 2)) : *this; }

    // True when a location declared as `declared` can satisfy a request for this type.
    bool Accepts(const ResourceType& declared) const;

    friend bool operator==(const ResourceType& a, const ResourceType& b) { return a.name_ == b.name_; }

private:
    std::string name_;
};

// The type names the package's providers know.
namespace types {
inline const ResourceType Object{"Object"};
inline const ResourceType String{"String"};
inline const ResourceType TextAsset{"TextAsset"};
inline const ResourceType GameObject{"GameObject"};
inline const ResourceType Texture2D{"Texture2D"};
inline const ResourceType Sprite{"Sprite"};
inline const ResourceType AudioClip{"AudioClip"};
inline const ResourceType SpriteAtlas{"SpriteAtlas"};
inline const ResourceType Material{"Material"};
inline const ResourceType Mesh{"Mesh"};
inline const ResourceType SceneInstance{"SceneInstance"};
inline const ResourceType AssetBundle{"IAssetBundleResource"};
inline const ResourceType ResourceLocator{"IResourceLocator"};
inline const ResourceType RuntimeData{"ResourceManagerRuntimeData"};
inline const ResourceType JsonRecord{"JsonRecord"};
}  // namespace types

// Stable 32-bit string hash (FNV-1a), the package's hash for ids and type names.
int32_t HashString(std::string_view text);
inline int32_t HashType(const ResourceType& type) { return HashString(type.name()); }

// Data of a bundle location: what the bundle must be, and what it costs to fetch.
struct AssetBundleRequestOptions {
    std::string Hash;        // hex MD5 of the bundle file
    uint32_t Crc = 0;        // CRC-32 of the bundle file (0: do not check)
    std::string BundleName;  // cache name of the bundle (its key without "_" + Hash and extension)
    int64_t BundleSize = 0;  // bytes of the bundle file
    bool UseCrcForCachedBundle = false;  // check the CRC again when loading from the cache
    int Timeout = 0;                     // seconds per transfer; 0: no limit
    int RetryCount = 0;                  // extra attempts after a failed transfer
};

// Data of a text location (a remote hash file, a record by URL): the most the fetch
// may read and how long it may take. 0 leaves the package's default for either.
struct TextRequestOptions {
    uint64_t MaxBytes = 0;
    int Timeout = 0;  // seconds
};

class IResourceLocation;
using LocationPtr = std::shared_ptr<IResourceLocation>;
using LocationList = std::vector<LocationPtr>;

class IResourceLocation {
public:
    virtual ~IResourceLocation() = default;
    virtual std::string ToString() const { return InternalId(); }
    virtual const std::string& InternalId() const = 0;
    virtual const std::string& ProviderId() const = 0;
    virtual const LocationList& Dependencies() const = 0;
    // Identity of the resource for the operation cache: locations with the same
    // hash, primary key and type share one operation.
    virtual int32_t Hash(const ResourceType& type) const = 0;
    virtual int32_t DependencyHashCode() const = 0;
    virtual bool HasDependencies() const { return !Dependencies().empty(); }
    virtual const std::any& Data() const = 0;
    virtual void SetData(std::any data) = 0;
    // The bundle options, when the location keeps them itself in place of a boxed
    // copy in its data (a catalog's bundles do); null otherwise. BundleOptions()
    // asks this first.
    virtual const AssetBundleRequestOptions* BundleOptionsInPlace() const { return nullptr; }
    virtual const std::string& PrimaryKey() const = 0;
    virtual void SetPrimaryKey(std::string key) = 0;
    virtual const content::ResourceType& ResourceType() const = 0;
};

// The package's own location.
class ResourceLocationBase : public IResourceLocation {
public:
    // Empty name, id or provider id are the caller's mistake: the location is made
    // anyway (errors surface when it is provided) so catalog loading never throws.
    ResourceLocationBase(std::string name, std::string internalId, std::string providerId,
                         content::ResourceType type, LocationList dependencies = {});
    // For catalogs: the provider id text is shared between many locations, and an
    // internal id equal to the name is stored once.
    ResourceLocationBase(std::string_view name, std::string_view internalId,
                         std::shared_ptr<const std::string> sharedProviderId, const content::ResourceType& type);
    // The same with the provider id's HashString already known (a catalog computes it
    // once per provider) and a type that outlives the location (kept by the catalog's
    // storage), which the location refers to instead of copying.
    ResourceLocationBase(std::string_view name, std::string_view internalId,
                         std::shared_ptr<const std::string> sharedProviderId, int32_t providerHash,
                         const content::ResourceType* lastingType);

    const std::string& InternalId() const override { return idIsKey_ ? primaryKey_ : internalId_; }
    const std::string& ProviderId() const override { return *providerId_; }
    const LocationList& Dependencies() const override { return sharedDependencies_ ? *sharedDependencies_ : dependencies_; }
    int32_t Hash(const content::ResourceType& type) const override;
    int32_t DependencyHashCode() const override { return dependencyHash_; }
    const std::any& Data() const override { return data_; }
    void SetData(std::any data) override { data_ = std::move(data); }
    const std::string& PrimaryKey() const override { return primaryKey_; }
    void SetPrimaryKey(std::string key) override {
        if (idIsKey_) {
            internalId_ = primaryKey_;  // the id stays what it was
            idIsKey_ = false;
        }
        primaryKey_ = std::move(key);
    }
    const content::ResourceType& ResourceType() const override { return sharedType_ ? *sharedType_ : type_; }

    // Dependencies are set once while a catalog is assembled.
    void SetDependencies(LocationList dependencies);
    // A list several locations share (every asset of one bundle depends on the same
    // list); `dependencyHash` is DependencyHashOf(*dependencies).
    void SetSharedDependencies(std::shared_ptr<const LocationList> dependencies, int32_t dependencyHash);

private:
    std::string primaryKey_;
    std::string internalId_;
    std::shared_ptr<const std::string> providerId_;
    content::ResourceType type_;
    const content::ResourceType* sharedType_ = nullptr;  // in place of type_ when set
    bool idIsKey_ = false;
    LocationList dependencies_;
    std::shared_ptr<const LocationList> sharedDependencies_;  // in place of dependencies_ when set
    std::any data_;
    // hash(internal id) * 31 + hash(provider id), made on first use: a catalog makes
    // thousands of locations and most are never asked for their hash.
    int32_t HashCode() const;
    int32_t providerHash_ = 0;
    mutable std::atomic<int32_t> hashCode_{0};
    mutable std::atomic<bool> hashKnown_{false};
    int32_t dependencyHash_ = 0;
};

// The bundle options of a location, or null when its data is something else.
const AssetBundleRequestOptions* BundleOptions(const IResourceLocation& location);

// Computes the dependency hash the way ResourceLocationBase does (for other location kinds).
int32_t DependencyHashOf(const LocationList& dependencies);

// "<name>_<hash>.bundle" -> "<name>.bundle": the key with "_" + hash removed.
std::string BundleKeyWithoutHash(std::string_view primaryKey, std::string_view hash);

}  // namespace content
