#pragma once
// The engine's asset-bundle services: a bundle is a zip archive of assets, read
// whole into memory when it is loaded (synchronously or on a worker thread),
// with an optional CRC-32 check of the file. Assets are decoded on demand by
// type and kept by the bundle until it is unloaded.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Result.h"
#include "content/Assets.h"
#include "content/ResourceLocation.h"

namespace content {

class ZipArchive;

class AssetBundle : public engine::Object {
public:
    ~AssetBundle() override;
    const char* TypeName() const override { return "AssetBundle"; }

    // Loads a bundle file. `crc` 0: no check; otherwise the file's CRC-32 must match.
    static base::Result<std::shared_ptr<AssetBundle>> LoadFromFile(const std::filesystem::path& path, uint32_t crc = 0);
    static base::Result<std::shared_ptr<AssetBundle>> LoadFromMemory(std::string name, std::string bytes, uint32_t crc = 0);

    // Bundles currently loaded (not yet unloaded) in this process.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    const std::string& name() const { return name_; }
    bool loaded() const { return archive_ != nullptr; }
    bool Contains(std::string_view assetName) const;
    std::vector<std::string> GetAllAssetNames() const;

    // Raw bytes of one entry.
    base::Result<std::string> ReadEntry(std::string_view assetName) const;
    // Decodes the named asset as `type` (by the entry's extension for "Object"). The
    // same name and type give the same object until the bundle is unloaded.
    base::Result<std::shared_ptr<engine::Object>> LoadAsset(std::string_view assetName, const ResourceType& type);
    // The asset at a content address in a loaded bundle, `first` asked before the others:
    // under the address itself in a catalog bundle, or under its file name in the legacy
    // bundle its folder names. Null when no loaded bundle holds it.
    static std::shared_ptr<engine::Object> FindLoadedAsset(const std::string& address, const ResourceType& type,
                                                          AssetBundle* first = nullptr);
    // Every asset of the element type stored under the name (a sprite atlas gives its sprites).
    base::Result<std::vector<std::shared_ptr<engine::Object>>> LoadAssetWithSubAssets(std::string_view assetName,
                                                                                        const ResourceType& elementType);

    // Closes the archive. With `unloadAllLoadedObjects` the bundle also drops the
    // assets it handed out (holders keep their own references).
    void Unload(bool unloadAllLoadedObjects);

    // Decoders per type name, for types other modules bring (prefabs: object trees).
    using Decoder = std::function<base::Result<std::shared_ptr<engine::Object>>(AssetBundle& bundle,
                                                                              std::string_view assetName,
                                                                              std::string bytes)>;
    static void RegisterDecoder(std::string typeName, Decoder decoder);
    // The type an entry decodes to when "Object" is asked for, from its extension.
    static std::string TypeForExtension(std::string_view assetName);

private:
    friend class AssetBundleCreateRequest;
    AssetBundle(std::string name, std::unique_ptr<ZipArchive> archive);
    base::Result<std::shared_ptr<engine::Object>> Decode(std::string_view assetName, const std::string& typeName);

    std::string name_;
    std::unique_ptr<ZipArchive> archive_;
    std::map<std::string, std::shared_ptr<engine::Object>, std::less<>> loadedAssets_;
};

// An asynchronous bundle load: reading, CRC check and archive index run on a
// worker thread; the bundle object is made on the main thread when asked for.
class AssetBundleCreateRequest {
public:
    AssetBundleCreateRequest(std::filesystem::path path, uint32_t crc);
    ~AssetBundleCreateRequest();
    AssetBundleCreateRequest(const AssetBundleCreateRequest&) = delete;
    AssetBundleCreateRequest& operator=(const AssetBundleCreateRequest&) = delete;

    bool IsDone() const { return done_.load(std::memory_order_acquire); }
    float progress() const { return IsDone() ? 1.0f : 0.0f; }
    void Wait();
    // Main thread, once done: the bundle, or the error.
    base::Result<std::shared_ptr<AssetBundle>> TakeResult();

private:
    std::filesystem::path path_;
    std::unique_ptr<ZipArchive> archive_;
    std::string error_;
    std::atomic<bool> done_{false};
    bool taken_ = false;
    std::thread worker_;
};

// Reads `path` and checks its CRC-32 (0: no check).
base::Result<std::string> ReadBundleFile(const std::filesystem::path& path, uint32_t crc);

}  // namespace content
