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

void ResManager::BuildAssetBundleMap(const content::ResourceLocationMap* source) {
    m_assetBundleMap.emplace();
    if (!source) return;
    size_t bundles = 0;
    for (const auto& entry : source->Locations()) bundles += base::EndsWith(entry.key, ".bundle") ? 1 : 0;
    m_assetBundleMap->reserve(bundles);
    for (const auto& entry : source->Locations()) {
        if (!base::EndsWith(entry.key, ".bundle")) continue;
        for (const auto& location : entry.locations) {
            if (!location) continue;
            const content::AssetBundleRequestOptions* options = content::BundleOptions(*location);
            std::string name = content::BundleKeyWithoutHash(entry.key, options ? options->Hash : std::string());
            // The name is joined to the runtime path by the redirect rule: plain file names only.
            if (!base::IsPlainFileName(name)) continue;
            // The map tells the redirect rule which bundles ship inside the application;
            // a catalog also lists bundles that only the content server holds.
            if (!IsShipped(*location)) continue;
            (*m_assetBundleMap)[std::move(name)] = location;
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
