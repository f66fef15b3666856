/*
 * Finds the legacy bundle that holds an asset path, chooses between its downloaded and its
 * application copy, and loads the bundle or the asset, at once or over frames. Init has to read
 * the root bundle's manifest first, because GetAssetBundleInfo takes dependencies and the right to
 * use a downloaded copy from it. Path-based calls turn the path into a bundle name, fetch the
 * shared record from one of two maps and run the record's routine through StartOnRunner. When no
 * routine can be started, they report null to the callback themselves.
 */
#include "resources/AssetsBundleManager.h"

#include <filesystem>
#include <source_location>

#include "base/Strings.h"
#include "common/CoroutineController.h"
#include "content/AssetLoadRequest.h"
#include "content/BundleRegistry.h"
#include "content/ContentSignature.h"
#include "content/EngineIntegration.h"
#include "data/ReflectionHelper.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "resources/SafeCall.h"
#include "scripting/ScriptPaths.h"

namespace fs = std::filesystem;
using resources_detail::CallSafely;

namespace {

// The class a log line comes from (the caller's), for the "[<class>]: " prefix.
std::string ClassName(std::source_location where = std::source_location::current()) {
    return Common::Utils::ReflectionHelper::GetCurrentClassName(where);
}

// The asset named by `path` from a loaded bundle, or null (logged).
engine::Object* AssetFrom(content::AssetBundle& bundle, const std::string& path,
                          std::source_location where = std::source_location::current()) {
    auto asset = bundle.LoadAsset(content::LegacyAssetName(path), content::types::Object);
    if (!asset) {
        // Passes `where` on so that the line names the class that called AssetFrom; calling
        // ClassName() without it would report this helper instead.
        engine::Log::Error(engine::Log::Render("[{0}]: {1}", ClassName(where), asset.error()));
        return nullptr;
    }
    return asset.value().get();
}

// The per-path records' view of the manager.
class ManagerSource final : public IAssetBundleSource {
  public:
    engine::Object* LoadAssetSync(const std::string& path) override {
        // Asks for the instance on each call and keeps no pointer, so this object holds no state
        // that could go stale.
        return AssetsBundleManager::Instance()->LoadAssetSync(path);
    }
    void LoadAssetAsync(const std::string& path, Loaded loaded, Progress progress) override {
        AssetsBundleManager::Instance()->LoadAssetAsync(path, std::move(loaded), std::move(progress));
    }
};

}  // namespace

IAssetBundleSource& AssetsBundleManager::Source() {
    static ManagerSource source;
    return source;
}

// On false the routine was not given to the runner and its callbacks will not come from there, so
// the caller has to report the failure. LoadCoroutine and LoadAsync do this by calling `_loaded`
// with null.
bool AssetsBundleManager::StartOnRunner(engine::Routine routine) {
    if (!engine::Engine::Current()) {
        engine::Log::Error("No engine to run the bundle routine on");
        return false;
    }
    auto* runner = Common::Utils::CoroutineController::Instance();
    if (!runner) {
        engine::Log::Error("No routine runner for the bundle routine (the application is quitting)");
        return false;
    }
    runner->StartCoroutine(std::move(routine));
    return true;
}

void AssetsBundleManager::Init() {
    engine::Log::Info(engine::Log::Render("[{0}]: AssetsBundleManager init!", ClassName()));
    content::RegisterEngineAssetTypes();  // prefabs in bundles decode to templates
    // Only the bundles an earlier manager loaded: other loaders keep theirs.
    content::BundleRegistry::Current().UnloadAll(kLoaderName, true);
    // Records and manifest are dropped before the root is requested below, so that the request
    // builds a new record and does not read dependencies from an old manifest.
    m_cacheAssetsBundle.clear();
    m_localAssetsBundle.clear();
    m_rootAssetBundle.reset();
    m_rootManifest.reset();

    // Made while m_rootManifest is still null, so the root's own record gets no dependency list.
    AssetBundleInfoPtr root = GetAssetBundleInfo(std::string(content::kLegacyRootBundle));
    if (root && root->AssetBundle()) m_rootAssetBundle = root->SharedBundle();
    if (!m_rootAssetBundle) {
        engine::Log::Warning(engine::Log::Render(
            "[{0}]: no root bundle {1}: bundles load without a manifest", ClassName(), content::kLegacyRootBundle));
        // Leaves m_rootManifest null. From then on PersistentCopyCrc rejects downloaded bundles
        // other than the root, and their records use the streaming-assets copy.
        return;
    }
    auto manifest = content::LoadManifest(*m_rootAssetBundle);
    if (!manifest) {
        engine::Log::Error(engine::Log::Render("[{0}]: {1} not loaded: {2}", ClassName(),
                                               content::kLegacyManifestAsset, manifest.error()));
        return;
    }
    m_rootManifest = std::move(manifest).value();
}

bool AssetsBundleManager::RootCopyVerifies(const std::string& file) const {
    engine::Engine* engine = engine::Engine::Current();
    const std::string key = engine ? engine->settings().GetString(kPublicKeySetting, "") : std::string();
    if (key.empty()) return true;  // this player does not check content signatures
    // A key that cannot be parsed ends as a failed status, just like a bad signature: a configured
    // but malformed key refuses the downloaded root instead of skipping the check.
    auto verifier = content::SignatureVerifier::FromPublicKey(key);
    base::Status verified = verifier ? verifier->VerifyFile(file, fs::path(file).parent_path() / kRootSignatureFile)
                                     : base::Status(base::Fail(verifier.error()));
    if (verified) return true;
    engine::Log::Error(engine::Log::Render("[{0}]: {1} signature refused ({2}): using the application's copy",
                                           ClassName(), file, verified.error()));
    return false;
}

// An empty result means the downloaded copy must not be used. A value, even 0, means it may be, so
// callers have to test the optional and not the number.
std::optional<uint32_t> AssetsBundleManager::PersistentCopyCrc(const std::string& name, const std::string& file) const {
    std::error_code ec;
    // The error_code overload does not throw; a missing or unreadable file simply counts as no
    // downloaded copy.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    // Once links are followed the file must still lie in the application's folders.
    auto inside = Framework::Lua::ResolveScriptPath(file, Framework::Lua::PathAccess::Read,
                                                    Framework::Lua::ScriptRoots::Current());
    if (!inside) return std::nullopt;
    if (name == content::kLegacyRootBundle) {
        // The manifest lies inside the root, so it cannot supply the root's checksum. The 0 is the
        // same value GetAssetBundleInfo gives the application's copy.
        if (RootCopyVerifies(file)) return 0;
        return std::nullopt;
    }
    const content::AssetBundleManifest::Entry* entry = m_rootManifest ? m_rootManifest->Find(name) : nullptr;
    // Without a manifest, or when the manifest does not list the name, nothing vouches for the
    // file and it is passed over.
    if (!entry) return std::nullopt;
    return entry->crc;
}

AssetBundleInfoPtr AssetsBundleManager::GetAssetBundleInfo(const std::string& _assetBundleName) {
    if (!content::IsPlainBundleName(_assetBundleName)) {
        engine::Log::Error(engine::Log::Render("[{0}]: refused bundle name {1}", ClassName(),
                                               Framework::Lua::PathForLog(_assetBundleName)));
        return nullptr;
    }
    // Both maps are keyed by the lower-case name, so "Res_UI_Login.pkg" and "res_ui_login.pkg"
    // share one record. The root name contains capitals and must keep them, since it is also the
    // file name and is compared exactly in PersistentCopyCrc.
    const std::string name =
        _assetBundleName == content::kLegacyRootBundle ? _assetBundleName : base::ToLower(_assetBundleName);
    AssetBundleInfoPtr record;
    // A record for a downloaded copy is final: once it is in this map, later requests do not check
    // the file or its signature again.
    if (auto cached = m_cacheAssetsBundle.find(name); cached != m_cacheAssetsBundle.end()) {
        record = cached->second;
    } else {
        const std::string persistentFile = engine::Application::persistentDataPath() + "/" + name;
        const std::string localFile = engine::Application::streamingAssetsPath() + "/" + name;
        // Runs before the local map is searched, so a bundle downloaded after its local record was
        // made is picked up by the next request. Callers that already hold the local record keep
        // it, and the name then has an entry in both maps.
        if (std::optional<uint32_t> crc = PersistentCopyCrc(name, persistentFile)) {
            record = std::make_shared<AssetBundleInfo>(persistentFile, name, GetAllDependencies(name));
            // A downloaded copy that does not load (damaged, another version) falls
            // back to the application's copy.
            record->SetSources({{persistentFile, *crc}, {localFile, 0}});
            m_cacheAssetsBundle.emplace(name, record);
        } else if (auto local = m_localAssetsBundle.find(name); local != m_localAssetsBundle.end()) {
            record = local->second;
        } else {
            std::error_code ec;
            // Reached only when a local record is first made, so the warning is not repeated on
            // later requests for the same name.
            if (fs::is_regular_file(persistentFile, ec))
                engine::Log::Warning(engine::Log::Render(
                    "[{0}]: {1} in the persistent data folder is not vouched for by the manifest; using {2}",
                    ClassName(), name, localFile));
            record = std::make_shared<AssetBundleInfo>(localFile, name, GetAllDependencies(name));
            m_localAssetsBundle.emplace(name, record);
        }
    }
    // Counts requests, including the ones made internally by Load and the asynchronous calls;
    // nothing here lowers it.
    record->SetRefCount(record->RefCount() + 1);
    return record;
}

AssetBundleInfoPtr AssetsBundleManager::GetAssetBundleInfo(const std::string& _assetBundleName, const Loaded&) {
    return GetAssetBundleInfo(_assetBundleName);
}

AssetBundleInfoPtr AssetsBundleManager::GetAssetBundleInfoByPath(const std::string& _path) {
    return GetAssetBundleInfo(_GenerateAssetBundleName(_path));
}

AssetBundleInfoPtr AssetsBundleManager::GetAssetBundleInfoByPath(const std::string& _path, const Loaded&) {
    return GetAssetBundleInfoByPath(_path);
}

std::optional<std::vector<std::string>> AssetsBundleManager::GetAllDependencies(const std::string& name) const {
    // An empty optional says that no manifest is loaded, which differs from a manifest that
    // returns an empty list.
    if (!m_rootManifest) return std::nullopt;
    return m_rootManifest->GetAllDependencies(name);
}

content::AssetBundle* AssetsBundleManager::Load(const std::string& _path) {
    AssetBundleInfoPtr record = GetAssetBundleInfoByPath(_path);
    return record ? record->AssetBundle() : nullptr;
}

void AssetsBundleManager::LoadCoroutine(const std::string& _path, Loaded _loaded) {
    AssetBundleInfoPtr record = GetAssetBundleInfoByPath(_path);
    // `_loaded` is copied into the routine and not moved, because it is still needed here if the
    // runner refuses the routine.
    if (!record || !StartOnRunner(record->LoadCoroutine(_loaded))) CallSafely(_loaded, nullptr);
}

void AssetsBundleManager::LoadAsync(const std::string& _path, Loaded _loaded) {
    LoadAsync(_path, std::move(_loaded), nullptr);
}

void AssetsBundleManager::LoadAsync(const std::string& _path, Loaded _loaded,
                                    AssetBundleInfo::RequestProgress _progress) {
    AssetBundleInfoPtr record = GetAssetBundleInfoByPath(_path);
    if (!record || !StartOnRunner(record->LoadAsync(_loaded, std::move(_progress)))) CallSafely(_loaded, nullptr);
}

std::shared_ptr<AssetBundleInfoLoadResult> AssetsBundleManager::LoadAsyncEx(const std::string& _path, Loaded _loaded,
                                                                            AssetBundleInfo::ResultProgress _progress) {
    // The routine's first callback writes the progress record into this slot. The slot is shared
    // because the callback is stored in the routine and may outlive this call.
    auto handedOut = std::make_shared<std::shared_ptr<AssetBundleInfoLoadResult>>();
    if (AssetBundleInfoPtr record = GetAssetBundleInfoByPath(_path)) {
        StartOnRunner(record->LoadAsyncEx(
            [handedOut](std::shared_ptr<AssetBundleInfoLoadResult> r) { *handedOut = std::move(r); }, _loaded,
            _progress));
    }
    // Read right after the start, so this relies on the routine reaching its first callback before
    // StartCoroutine returns. If it suspended earlier, the code below would report a failure for a
    // load that is still running.
    if (*handedOut) return *handedOut;
    // Nothing to load (a refused name, no routine runner): a record that is done with no bundle.
    UpdateAssetBundleInfoLoadResult update;
    auto result = AssetBundleInfoLoadResult::Create(0, update);
    update(0, 0, true, nullptr);
    // Progress goes first: LoadAssetAsync acts on the finished record passed here and ignores the
    // bundle callback.
    CallSafely(_progress, result);
    CallSafely(_loaded, nullptr);
    return result;
}

engine::Object* AssetsBundleManager::LoadAssetSync(const std::string& _path) {
    content::AssetBundle* bundle = Load(_path);
    return bundle ? AssetFrom(*bundle, _path) : nullptr;
}

void AssetsBundleManager::LoadAssetCoroutine(const std::string& _path, AssetLoaded _loaded) {
    LoadCoroutine(_path, [_path, _loaded = std::move(_loaded)](content::AssetBundle* bundle) {
        // With no callback the bundle has been loaded by now, and reading the asset from it is
        // skipped.
        if (!_loaded) return;
        _loaded(bundle ? AssetFrom(*bundle, _path) : nullptr);
    });
}

std::shared_ptr<AssetBundleInfoLoadResult> AssetsBundleManager::LoadAssetAsync(const std::string& _path,
                                                                               AssetLoaded _loaded,
                                                                               AssetProgress _progress) {
    // The asset loads once the bundle's record is done (also without a progress
    // callback); a record that is done with no bundle gives `_loaded` null.
    auto started = std::make_shared<bool>(false);
    auto onRecord = [_path, _loaded, _progress, started](const std::shared_ptr<AssetBundleInfoLoadResult>& record) {
        if (*started) return;
        if (!record->IsDone()) {
            const auto total = static_cast<float>(record->TotalCount());
            // Bundles fill all but the last of total + 1 equal parts. With 3 bundles at half
            // progress this gives 0.5 * 3 / 4 = 0.375, and with a total of 0 it stays at 0.
            CallSafely(_progress, record->Progress() * total / (total + 1));
            return;
        }
        *started = true;
        if (!StartOnRunner(LoadAssetAsyncHelper(_path, _loaded, _progress, record))) CallSafely(_loaded, nullptr);
    };
    // The bundle callback is deliberately empty: success and failure both reach `_loaded` through
    // onRecord, which keeps it to one call.
    return LoadAsyncEx(_path, [](content::AssetBundle*) {}, std::move(onRecord));
}

// Static and with parameters by value, so the path, callbacks and record live in the coroutine
// frame and survive the waits.
engine::Routine AssetsBundleManager::LoadAssetAsyncHelper(std::string _path, AssetLoaded _loaded,
                                                          AssetProgress _progress,
                                                          std::shared_ptr<AssetBundleInfoLoadResult> _abilr) {
    std::shared_ptr<content::AssetBundle> bundle = _abilr->SharedBundle();
    // The record can be done without a bundle, or its bundle may no longer be loaded; both end
    // here with null.
    if (!bundle || !bundle->loaded()) {
        CallSafely(_loaded, nullptr);
        co_return;
    }
    const std::string assetName = _GetAssetNameFromPath(_path);
    content::AssetLoadRequest request(bundle, assetName, content::types::Object);
    const auto total = static_cast<float>(_abilr->TotalCount());
    while (!request.IsDone()) {
        // Continues where the bundle phase stopped. With 3 bundles and the asset half read, this
        // is (0.5 + 3) / 4 = 0.875.
        CallSafely(_progress, (request.progress() + total) / (total + 1));
        co_await engine::NextFrame();
    }
    CallSafely(_progress, 1.0f);
    engine::Object* asset = request.asset();
    if (asset)
        engine::Log::Info(engine::Log::Render("[{0}]: {1} async load asset {2} success!", ClassName(), bundle->name(),
                                              assetName));
    else
        engine::Log::Error(engine::Log::Render("[{0}]: {1} async load asset {2} failed: {3}", ClassName(),
                                               bundle->name(), assetName, request.error()));
    CallSafely(_loaded, asset);
    // The request and the shared bundle pointer are locals of this frame, so they are held for one
    // more frame after the callback has received the raw asset pointer.
    co_await engine::NextFrame();
}
