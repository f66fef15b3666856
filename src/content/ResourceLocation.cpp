#include "content/ResourceLocation.h"

#include "base/Strings.h"

namespace content {

// The test is one-way: a Sprite request accepts Texture2D, but not the reverse. Arrays compare by
// element, so "Sprite[]" also accepts a plain "Texture2D".
bool ResourceType::Accepts(const content::ResourceType& declared) const {
    if (name_ == declared.name_ || name_ == "Object") return true;
    // A sprite can be cut from a texture; a texture-typed entry serves sprite requests.
    if (name_ == "Sprite" && declared.name_ == "Texture2D") return true;
    if (IsArray()) return Element().Accepts(declared.Element());
    return false;
}

int32_t HashString(std::string_view text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

// Order matters: Mix(1, 2) is 33 and Mix(2, 1) is 63. Unsigned arithmetic makes overflow wrap
// instead of being undefined.
static int32_t Mix(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * 31u + static_cast<uint32_t>(b));
}

int32_t DependencyHashOf(const LocationList& dependencies) {
    if (dependencies.empty()) return 0;
    int32_t h = 17;
    // A null entry still counts: one null dependency gives 17 * 31 + 0 = 527, not 0.
    for (const auto& d : dependencies) h = Mix(h, d ? d->Hash(d->ResourceType()) : 0);
    return h;
}

ResourceLocationBase::ResourceLocationBase(std::string name, std::string internalId, std::string providerId,
                                           content::ResourceType type, LocationList dependencies)
    : primaryKey_(std::move(name)),
      internalId_(std::move(internalId)),
      providerId_(std::make_shared<const std::string>(std::move(providerId))),
      type_(std::move(type)) {
    providerHash_ = HashString(*providerId_);
    SetDependencies(std::move(dependencies));
}

ResourceLocationBase::ResourceLocationBase(std::string_view name, std::string_view internalId,
                                           std::shared_ptr<const std::string> sharedProviderId,
                                           const content::ResourceType& type)
    : primaryKey_(name), providerId_(std::move(sharedProviderId)), type_(type) {
    if (internalId == name) idIsKey_ = true;
    else internalId_ = std::string(internalId);
    providerHash_ = HashString(*providerId_);
}

ResourceLocationBase::ResourceLocationBase(std::string_view name, std::string_view internalId,
                                           std::shared_ptr<const std::string> sharedProviderId, int32_t providerHash,
                                           const content::ResourceType* lastingType)
    : primaryKey_(name), providerId_(std::move(sharedProviderId)), sharedType_(lastingType) {
    if (internalId == name) idIsKey_ = true;
    else internalId_ = std::string(internalId);
    providerHash_ = providerHash;
}

int32_t ResourceLocationBase::HashCode() const {
    // Two threads that both find it missing compute the same value.
    if (hashKnown_.load(std::memory_order_acquire)) return hashCode_.load(std::memory_order_relaxed);
    const int32_t code = Mix(HashString(InternalId()), providerHash_);
    hashCode_.store(code, std::memory_order_relaxed);
    hashKnown_.store(true, std::memory_order_release);
    return code;
}

void ResourceLocationBase::SetDependencies(LocationList dependencies) {
    sharedDependencies_.reset();
    dependencies_ = std::move(dependencies);
    dependencyHash_ = DependencyHashOf(dependencies_);
}

void ResourceLocationBase::SetSharedDependencies(std::shared_ptr<const LocationList> dependencies,
                                                 int32_t dependencyHash) {
    dependencies_.clear();
    sharedDependencies_ = std::move(dependencies);
    dependencyHash_ = dependencyHash;
}

int32_t ResourceLocationBase::Hash(const content::ResourceType& type) const {
    return Mix(Mix(HashCode(), HashType(type)), dependencyHash_);
}

const AssetBundleRequestOptions* BundleOptions(const IResourceLocation& location) {
    if (const AssetBundleRequestOptions* inPlace = location.BundleOptionsInPlace()) return inPlace;
    return std::any_cast<AssetBundleRequestOptions>(&location.Data());
}

std::string BundleKeyWithoutHash(std::string_view primaryKey, std::string_view hash) {
    if (hash.empty()) return std::string(primaryKey);
    // Every "_" + hash, left to right and without overlaps, is taken out. Found from
    // the underscores (few in a key) in place: this runs for every bundle of a catalog.
    std::string out;
    out.reserve(primaryKey.size());
    size_t from = 0;
    for (size_t at = primaryKey.find('_'); at != std::string_view::npos; at = primaryKey.find('_', at + 1)) {
        if (at < from || primaryKey.substr(at + 1, hash.size()) != hash) continue;
        out.append(primaryKey.substr(from, at - from));
        from = at + 1 + hash.size();
        at = from - 1;
    }
    out.append(primaryKey.substr(from));
    return out;
}

}  // namespace content
