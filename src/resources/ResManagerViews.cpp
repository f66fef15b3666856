// ResManager: the views of what is loaded: the bundle map of shipped bundles, the
// records and the counts per owner.
#include "resources/ResManager.h"

#include "base/Paths.h"
#include "base/Strings.h"
#include "content/InternalIdResolver.h"

namespace {

// True when a bundle location names a file inside the application (the runtime path).
bool IsShipped(const content::IResourceLocation& location) {
    const std::string& id = location.InternalId();
    static const std::string kRuntimeFolder = "{" + std::string(content::kRuntimePathToken) + "}/";
    if (base::StartsWith(id, kRuntimeFolder)) return true;
    content::Package* package = content::Package::Current();
    if (!package) return false;
    const std::string resolved = package->ResolveInternalId(id);
    // A token nobody has registered yet (the content server address) is no local folder.
    if (content::Package::IsRemote(resolved) || resolved.find('{') != std::string::npos) return false;
    auto path = package->CheckLocalPath(resolved);
    return path && base::IsInside(package->RuntimePath(), path.value());
}

}  // namespace

// ---- views ----

const ResManager::AssetBundleMapType& ResManager::AssetBundleMap() {
    if (!m_assetBundleMap) {
        const content::ResourceLocationMap* source = nullptr;
        if (content::Package* package = content::Package::Current()) {
            for (const auto& locator : package->ResourceLocators()) {
                if ((source = dynamic_cast<const content::ResourceLocationMap*>(locator.get()))) break;
            }
        }
        BuildAssetBundleMap(source);
    }
    return *m_assetBundleMap;
}

void ResManager::BuildAssetBundleMap(const content::ResourceLocationMap* source,
                                     content::ResourceLocationMap* takeFrom) {
    size_t bundles = 0;
    if (source)
        for (const auto& entry : source->Locations()) bundles += base::EndsWith(entry.key, ".bundle") ? 1 : 0;
    // One block for every node and the buckets (a node: the name, the pointer, the
    // hash and the link, about 80 bytes); more come from the heap if needed.
    m_assetBundleMap.reset();
    m_assetBundleMapMemory = std::make_unique<std::pmr::monotonic_buffer_resource>(bundles * 96 + 1024);
    m_assetBundleMap.emplace(m_assetBundleMapMemory.get());
    if (!source) return;
    m_assetBundleMap->reserve(bundles);
    for (const auto& entry : source->Locations()) {
        if (!base::EndsWith(entry.key, ".bundle")) continue;
        for (const auto& location : entry.locations) {
            if (!location) continue;
            const content::AssetBundleRequestOptions* options = content::BundleOptions(*location);
            // A view of the hash: the conditional with a temporary text would copy it.
            const std::string_view hash = options ? std::string_view(options->Hash) : std::string_view();
            std::string name = content::BundleKeyWithoutHash(entry.key, hash);
            // The name is joined to the runtime path by the redirect rule: plain file names only.
            if (!base::IsPlainFileName(name)) continue;
            // The map tells the redirect rule which bundles ship inside the application;
            // a catalog also lists bundles that only the content server holds.
            if (!IsShipped(*location)) continue;
            m_assetBundleMap->insert_or_assign(std::move(name), takeFrom ? takeFrom->Take(location) : location);
        }
    }
}

AddressedAssetInfoPtr ResManager::GetAddressedAssetInfo(const std::string& path) const {
    const AddressedAssetInfoPtr* found = m_dictAddressedAssetInfo.Find(path);
    return found ? *found : nullptr;
}

size_t ResManager::ReferAssetInfoCount(const AssetOwner& refer) const {
    auto it = m_dictOwnerAssets.find(refer);
    return it == m_dictOwnerAssets.end() ? 0 : it->second.records.requests;
}

size_t ResManager::ObjectAssetCount(const AssetOwner& refer) const {
    if (refer.IsRecord()) {
        if (AddressedAssetInfoPtr record = refer.LockRecord()) return record->ownHandles_.size();
    }
    auto it = m_dictOwnerAssets.find(refer);
    return it == m_dictOwnerAssets.end() ? 0 : it->second.handles.size();
}
