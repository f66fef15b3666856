/*
 * Opens zip archives from a byte string in memory and turns their entries into engine objects on
 * request. A load goes from ReadBundleFile through ZipArchive::Open to a new AssetBundle, which
 * Track enters in a process-wide list of weak pointers; the asynchronous request runs the first
 * two steps on its own thread and leaves the last two to TakeResult. LoadAsset then finds the type
 * name, looks in the bundle's cache and calls Decode on a miss; Decode may come back to LoadAsset
 * for atlas sprites and material textures. One mutex guards the bundle list and the decoder table,
 * so it must not be held while decoding.
 */
#include "content/AssetBundle.h"

#include <zip.h>

#include <rapidjson/document.h>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Strings.h"
#include "content/LegacyLayout.h"
#include "engine/core/Log.h"

namespace content {

namespace fs = std::filesystem;

// A zip archive held in memory, indexed by entry name.
class ZipArchive {
public:
    // Builds the object first and opens the archive on its bytes_ member, since libzip reads from
    // that buffer for as long as the archive is open. On failure the half-built object is
    // destroyed with a null zip_, which the destructor allows for.
    static base::Result<std::unique_ptr<ZipArchive>> Open(std::string bytes) {
        auto archive = std::unique_ptr<ZipArchive>(new ZipArchive(std::move(bytes)));
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip not to free the buffer; bytes_ keeps ownership.
        zip_source_t* src = zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
        if (!src) {
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return base::Fail("cannot read bundle: " + text);
        }
        archive->zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive->zip_) {
            std::string text = zip_error_strerror(&error);
            // A successful open takes over the source, so it is freed by hand only on this path.
            zip_source_free(src);
            zip_error_fini(&error);
            return base::Fail("not a bundle archive: " + text);
        }
        zip_error_fini(&error);
        zip_int64_t n = zip_get_num_entries(archive->zip_, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* name = zip_get_name(archive->zip_, static_cast<zip_uint64_t>(i), 0);
            // Names that libzip cannot give are left out. With duplicate names emplace keeps the
            // first index, so later entries of that name cannot be reached.
            if (name) archive->index_.emplace(name, static_cast<zip_uint64_t>(i));
        }
        return archive;
    }
    // Runs before the members are destroyed, so the archive is closed while bytes_ still exists.
    ~ZipArchive() {
        if (zip_) zip_discard(zip_);
    }
    // Needs no lock, because index_ does not change once Open has returned.
    bool Contains(std::string_view name) const { return index_.find(name) != index_.end(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& [n, i] : index_) out.push_back(n);
        return out;
    }
    base::Result<std::string> Read(std::string_view name) {
        auto it = index_.find(name);
        if (it == index_.end()) return base::Fail("no asset named " + std::string(name));
        // Reading goes through the shared zip_t handle, which libzip does not guard against
        // concurrent use, so reads of one archive take turns.
        std::lock_guard lock(mutex_);
        zip_stat_t st;
        if (zip_stat_index(zip_, it->second, 0, &st) != 0) return base::Fail("cannot stat " + std::string(name));
        zip_file_t* f = zip_fopen_index(zip_, it->second, 0);
        if (!f) return base::Fail("cannot open " + std::string(name) + ": " + zip_strerror(zip_));
        std::string out;
        out.resize(static_cast<size_t>(st.size));
        // An empty entry skips the read and counts as zero bytes, which passes the size check
        // below and gives an empty string rather than an error.
        zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
        zip_fclose(f);
        // Covers both a read error (negative) and a short read: an entry listed with 100 bytes
        // that yields 60 is refused, not returned cut off.
        if (got < 0 || static_cast<size_t>(got) != out.size()) return base::Fail("damaged asset " + std::string(name));
        return out;
    }

private:
    explicit ZipArchive(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
    zip_t* zip_ = nullptr;
    std::map<std::string, zip_uint64_t, std::less<>> index_;
    std::mutex mutex_;
};

namespace {

// Not recursive: code that holds it must not call Track, GetAllLoadedAssetBundles or
// RegisterDecoder.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
// Weak pointers, so being listed does not keep a bundle alive.
std::vector<std::weak_ptr<AssetBundle>>& Loaded() {
    static std::vector<std::weak_ptr<AssetBundle>> list;
    return list;
}
std::map<std::string, AssetBundle::Decoder>& Decoders() {
    static std::map<std::string, AssetBundle::Decoder> decoders;
    return decoders;
}

// Drops the entries of destroyed bundles on each call, which keeps the list from growing over many
// loads. Bundles that are unloaded but still referenced stay listed, and GetAllLoadedAssetBundles
// filters them out.
void Track(const std::shared_ptr<AssetBundle>& bundle) {
    std::lock_guard lock(RegistryMutex());
    auto& list = Loaded();
    std::erase_if(list, [](const auto& w) { return w.expired(); });
    list.push_back(bundle);
}

}  // namespace

base::Result<std::string> ReadBundleFile(const fs::path& path, uint32_t crc) {
    auto bytes = base::ReadFile(path);
    if (!bytes) return base::Fail("cannot read bundle file " + path.string());
    if (crc != 0) {
        uint32_t actual = base::Crc32(bytes.value());
        if (actual != crc)
            return base::Fail("CRC mismatch for bundle " + path.string() + ": expected " + std::to_string(crc) +
                              ", file has " + std::to_string(actual));
    }
    return std::move(bytes.value());
}

AssetBundle::AssetBundle(std::string name, std::unique_ptr<ZipArchive> archive)
    : name_(std::move(name)), archive_(std::move(archive)) {}

// Defined here because destroying the unique_ptr needs the complete ZipArchive, which the header
// only declares.
AssetBundle::~AssetBundle() = default;

base::Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromMemory(std::string name, std::string bytes, uint32_t crc) {
    if (crc != 0 && base::Crc32(bytes) != crc) return base::Fail("CRC mismatch for bundle " + name);
    auto archive = ZipArchive::Open(std::move(bytes));
    if (!archive) return base::Fail(archive.error() + " (" + name + ")");
    // The constructor is private, so make_shared cannot be used.
    auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle(std::move(name), std::move(archive.value())));
    Track(bundle);
    return bundle;
}

base::Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromFile(const fs::path& path, uint32_t crc) {
    auto bytes = ReadBundleFile(path, crc);
    if (!bytes) return base::Fail(bytes.error());
    // The checksum was already verified on the file's bytes, so 0 keeps it from being computed a
    // second time. The bundle's name is the file name without its folder.
    return LoadFromMemory(path.filename().string(), std::move(bytes.value()), 0);
}

// Returns owning pointers, so callers can walk the result after the lock is gone even if a bundle
// is unloaded or released meanwhile.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::lock_guard lock(RegistryMutex());
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (const auto& w : Loaded())
        if (auto b = w.lock(); b && b->loaded()) out.push_back(b);
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Works on the copied list, so the registry mutex is free while Unload runs.
    for (auto& b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

bool AssetBundle::Contains(std::string_view assetName) const { return archive_ && archive_->Contains(assetName); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const { return archive_ ? archive_->Names() : std::vector<std::string>{}; }

base::Result<std::string> AssetBundle::ReadEntry(std::string_view assetName) const {
    if (!archive_) return base::Fail("bundle " + name_ + " is unloaded");
    return archive_->Read(assetName);
}

// Dropping the archive is what makes loaded() false and later reads fail. With false the cached
// objects stay referenced until the bundle itself is destroyed, but LoadAsset no longer hands them
// out, as it checks the archive before the cache.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    archive_.reset();
    if (unloadAllLoadedObjects) loadedAssets_.clear();
}

void AssetBundle::RegisterDecoder(std::string typeName, Decoder decoder) {
    std::lock_guard lock(RegistryMutex());
    // Registering a type name again replaces its earlier decoder.
    Decoders()[std::move(typeName)] = std::move(decoder);
}

// Compares in lower case, so "Bg.PNG" gives Texture2D. A name with an unlisted extension, or with
// none, becomes a TextAsset.
std::string AssetBundle::TypeForExtension(std::string_view assetName) {
    std::string lower = base::ToLower(assetName);
    auto ends = [&](std::string_view ext) { return base::EndsWith(lower, ext); };
    if (ends(".png") || ends(".jpg") || ends(".jpeg") || ends(".tga") || ends(".bmp")) return "Texture2D";
    if (ends(".wav") || ends(".ogg") || ends(".flac") || ends(".aiff")) return "AudioClip";
    if (ends(".spriteatlas")) return "SpriteAtlas";
    if (ends(".mat")) return "Material";
    if (ends(".mesh")) return "Mesh";
    if (ends(".prefab")) return "GameObject";
    return "TextAsset";
}

// Reads the entry's bytes, then picks a branch by type name. The built-in types come first, so a
// registered decoder is reached only for names not handled here, such as GameObject. Results are
// not cached at this level; LoadAsset does that.
base::Result<std::shared_ptr<engine::Object>> AssetBundle::Decode(std::string_view assetName, const std::string& typeName) {
    auto bytes = ReadEntry(assetName);
    if (!bytes) return base::Fail(bytes.error());
    std::string name = AssetBaseName(assetName);
    if (typeName == "TextAsset" || typeName == "String") {
        return std::shared_ptr<engine::Object>(std::make_shared<TextAsset>(std::move(name), std::move(bytes.value())));
    }
    if (typeName == "Texture2D" || typeName == "Sprite") {
        // Takes a copy of the name, because the sprite branch below still needs it.
        auto tex = DecodeTexture(name, bytes.value());
        if (!tex) return base::Fail(tex.error());
        if (typeName == "Texture2D") return std::shared_ptr<engine::Object>(tex.value());
        return std::shared_ptr<engine::Object>(WholeTextureSprite(std::move(name), std::move(tex).value()));
    }
    if (typeName == "AudioClip") {
        auto clip = AudioClip::Decode(name, bytes.value());
        if (!clip) return base::Fail(clip.error());
        return std::shared_ptr<engine::Object>(clip.value());
    }
    if (typeName == "Material") {
        auto record = MaterialRecord::Parse(assetName, bytes.value());
        if (!record) return base::Fail(record.error());
        // A texture lies in this bundle or in one of its dependencies, which load first.
        auto lookup = [this](const std::string& address) {
            // The search goes through LoadAsset, so a texture not decoded yet is decoded and
            // cached now. A null result does not fail the material: MakeMaterial logs it and
            // leaves the property unset.
            return std::dynamic_pointer_cast<Texture2D>(FindLoadedAsset(address, types::Texture2D, this));
        };
        return std::shared_ptr<engine::Object>(MakeMaterial(std::move(name), record.value(), lookup));
    }
    if (typeName == "Mesh") {
        auto mesh = ParseMesh(std::string(assetName), bytes.value());
        if (!mesh) return base::Fail(mesh.error());
        return std::shared_ptr<engine::Object>(mesh.value());
    }
    if (typeName == "SpriteAtlas") {
        // {"sprites": ["Assets/Res/Icons/Coin.png", ...]}: images in the same bundle.
        rapidjson::Document doc;
        // The iterative parser keeps deeply nested input from using up the call stack.
        doc.Parse<rapidjson::kParseIterativeFlag>(bytes.value().data(), bytes.value().size());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("sprites") || !doc["sprites"].IsArray())
            return base::Fail("sprite atlas " + std::string(assetName) + " is not an atlas record");
        auto atlas = std::make_shared<SpriteAtlas>(name);
        for (const auto& s : doc["sprites"].GetArray()) {
            if (!s.IsString()) continue;
            // Goes through the cache, so the atlas shares its sprite objects with direct Sprite
            // requests for the same image. One image that fails to load fails the whole atlas,
            // while list items that are not strings are skipped.
            auto sprite = LoadAsset(s.GetString(), types::Sprite);
            if (!sprite) return base::Fail("sprite atlas " + std::string(assetName) + ": " + sprite.error());
            atlas->Add(std::static_pointer_cast<Sprite>(sprite.value()));
        }
        return std::shared_ptr<engine::Object>(atlas);
    }
    Decoder decoder;
    {
        // The decoder is copied out and called after the lock ends, since it receives the bundle
        // and may load further assets, and that can take the same mutex.
        std::lock_guard lock(RegistryMutex());
        auto it = Decoders().find(typeName);
        if (it != Decoders().end()) decoder = it->second;
    }
    if (decoder) return decoder(*this, assetName, std::move(bytes.value()));
    return base::Fail("no decoder for type " + typeName + " (asset " + std::string(assetName) + ")");
}

// Settles the type name before looking in the cache, so asking for "Bg.png" as Object and as
// Texture2D gives one object. Asking for it as Sprite uses another key and decodes the image
// again.
base::Result<std::shared_ptr<engine::Object>> AssetBundle::LoadAsset(std::string_view assetName, const ResourceType& type) {
    if (!archive_) return base::Fail("bundle " + name_ + " is unloaded");
    if (!archive_->Contains(assetName)) return base::Fail("bundle " + name_ + " has no asset " + std::string(assetName));
    std::string typeName = type.name() == "Object" ? TypeForExtension(assetName) : type.name();
    // The key is the type name, a separator character and the entry name, for example Texture2D
    // and Bg.png.
    std::string cacheKey = typeName + '\x1f' + std::string(assetName);
    if (auto it = loadedAssets_.find(cacheKey); it != loadedAssets_.end()) return it->second;
    auto asset = Decode(assetName, typeName);
    // Failures are not cached, so the next call tries the decode again.
    if (!asset) return asset;
    loadedAssets_.emplace(std::move(cacheKey), asset.value());
    return asset;
}

// Looks in first, then in the other loaded bundles, and returns the first asset that loads.
std::shared_ptr<engine::Object> AssetBundle::FindLoadedAsset(const std::string& address, const ResourceType& type,
                                                             AssetBundle* first) {
    const std::string legacyBundle = LegacyBundleName(address), legacyEntry = LegacyAssetName(address);
    auto from = [&](AssetBundle& bundle) -> std::shared_ptr<engine::Object> {
        std::string_view entry = address;
        if (!bundle.Contains(entry)) {
            // The short legacy name is tried only in the bundle whose name matches the address's
            // folder, as the same file name may well occur in other bundles.
            if (bundle.name() != legacyBundle || !bundle.Contains(legacyEntry)) return nullptr;
            entry = legacyEntry;
        }
        auto found = bundle.LoadAsset(entry, type);
        // A bundle that has the entry but cannot decode it as this type counts as a miss: the
        // error is dropped and the search goes on.
        return found ? found.value() : nullptr;
    };
    if (first)
        if (auto own = from(*first)) return own;
    for (const auto& other : GetAllLoadedAssetBundles())
        if (other.get() != first)
            if (auto found = from(*other)) return found;
    return nullptr;
}

base::Result<std::vector<std::shared_ptr<engine::Object>>> AssetBundle::LoadAssetWithSubAssets(std::string_view assetName,
                                                                                              const ResourceType& elementType) {
    std::vector<std::shared_ptr<engine::Object>> out;
    // Only a Sprite request on an atlas gives several objects, or none when the atlas is empty.
    // Other requests return the single asset under that name.
    if (elementType.name() == "Sprite" && base::EndsWith(base::ToLower(assetName), ".spriteatlas")) {
        auto atlas = LoadAsset(assetName, types::SpriteAtlas);
        if (!atlas) return base::Fail(atlas.error());
        for (auto& s : std::static_pointer_cast<SpriteAtlas>(atlas.value())->GetSprites()) out.push_back(s);
        return out;
    }
    auto one = LoadAsset(assetName, elementType);
    if (!one) return base::Fail(one.error());
    out.push_back(one.value());
    return out;
}

AssetBundleCreateRequest::AssetBundleCreateRequest(fs::path path, uint32_t crc) : path_(std::move(path)) {
    // The thread writes archive_ and error_, and other members must not read them before Wait has
    // joined it.
    worker_ = std::thread([this, crc] {
        try {
            auto bytes = ReadBundleFile(path_, crc);
            if (!bytes) {
                error_ = bytes.error();
            } else {
                auto archive = ZipArchive::Open(std::move(bytes.value()));
                if (archive) archive_ = std::move(archive.value());
                else error_ = archive.error() + " (" + path_.string() + ")";
            }
        } catch (const std::exception& e) {
            // An exception that left the thread function would end the process, so it is turned
            // into an error text.
            error_ = std::string("bundle load failed: ") + e.what();
        }
        // Stored last, with release order, so a caller that sees IsDone() return true also sees
        // the result written above.
        done_.store(true, std::memory_order_release);
    });
}

AssetBundleCreateRequest::~AssetBundleCreateRequest() {
    // The thread uses this object's members, and destroying a joinable std::thread terminates the
    // process, so destruction blocks until the load ends.
    if (worker_.joinable()) worker_.join();
}

void AssetBundleCreateRequest::Wait() {
    if (worker_.joinable()) worker_.join();
}

// Blocks if the load is still running. The result can be taken once: after a failure too, a second
// call reports that it was taken, not the first error.
base::Result<std::shared_ptr<AssetBundle>> AssetBundleCreateRequest::TakeResult() {
    Wait();
    if (taken_) return base::Fail("bundle request already taken");
    taken_ = true;
    if (!archive_) return base::Fail(error_);
    auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle(path_.filename().string(), std::move(archive_)));
    // The bundle becomes visible to GetAllLoadedAssetBundles only here, so a finished request that
    // nobody takes leaves nothing in the list.
    Track(bundle);
    return bundle;
}

}  // namespace content
