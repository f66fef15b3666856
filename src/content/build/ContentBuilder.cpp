/*
 * Turns a source folder, with overlays laid over it, into the catalog, bundle, settings and
 * signature files an application and its content server read. The layout is parsed first, then
 * each file is assigned to one bundle, checked by decoding it, and packed into a zip whose hash,
 * CRC and size go into the catalog. Output collects in memory as pairs of relative path and bytes,
 * so bad source content stops the build before the output folder is touched. Signing, removal of
 * outdated files and writing come last, in that order, because each works from the collected list.
 */
#include "content/build/ContentBuilder.h"

#include <zip.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "content/AssetBundle.h"
#include "content/Assets.h"
#include "content/ContentCatalog.h"
#include "content/ContentSignature.h"
#include "content/LegacyLayout.h"
#include "content/Providers.h"
#include "engine/core/Log.h"

namespace content::build {

namespace fs = std::filesystem;

namespace {

// The name becomes a file name ("ui" gives "ui.bundle") and part of a load path, so separators,
// dots and upper case are refused. Length must be 1 to 100.
bool ValidBundleName(std::string_view name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

// The legacy layout's folder below OUT.
constexpr const char* kLegacyFolder = "legacy";

// Fixed entry time: 2000-01-01 00:00 UTC, so rebuilding gives the same bytes.
constexpr time_t kEntryTime = 946684800;

}  // namespace

// Stops at the first problem in the bundle list. The three top-level strings are lenient instead:
// a missing one, or one that is not text, keeps the default from the struct.
base::Result<Layout> Layout::Parse(std::string_view json) {
    rapidjson::Document doc;
    // The iterative flag makes RapidJSON parse without recursion, so deeply nested input cannot
    // exhaust the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return base::Fail("layout.json is not a JSON object");
    Layout layout;
    if (doc.HasMember("contentVersion") && doc["contentVersion"].IsString()) layout.contentVersion = doc["contentVersion"].GetString();
    if (doc.HasMember("buildTarget") && doc["buildTarget"].IsString()) layout.buildTarget = doc["buildTarget"].GetString();
    if (doc.HasMember("remoteLoadPath") && doc["remoteLoadPath"].IsString()) layout.remoteLoadPath = doc["remoteLoadPath"].GetString();
    if (!doc.HasMember("bundles") || !doc["bundles"].IsArray()) return base::Fail("layout.json has no bundles list");
    std::set<std::string> names;
    for (const auto& b : doc["bundles"].GetArray()) {
        if (!b.IsObject() || !b.HasMember("name") || !b["name"].IsString()) return base::Fail("layout bundle without a name");
        BundleLayout bl;
        bl.name = b["name"].GetString();
        if (!ValidBundleName(bl.name)) return base::Fail("bundle name must be [a-z0-9_-]+: " + bl.name);
        // Names must be unique because BuildContent keys its file lists and catalog indices by
        // bundle name; a second "ui" would share the first one's entries.
        if (!names.insert(bl.name).second) return base::Fail("bundle named twice in the layout: " + bl.name);
        if (b.HasMember("builtin") && b["builtin"].IsBool()) bl.builtin = b["builtin"].GetBool();
        if (!b.HasMember("folders") || !b["folders"].IsArray()) return base::Fail("bundle " + bl.name + " has no folders");
        for (const auto& f : b["folders"].GetArray()) {
            if (!f.IsString()) return base::Fail("bundle " + bl.name + " lists a folder that is not text");
            // Trailing slashes are dropped, so "Assets/UI//" and "Assets/UI" are stored as the
            // same folder.
            std::string folder = f.GetString();
            while (!folder.empty() && folder.back() == '/') folder.pop_back();
            if (!base::StartsWith(folder, "Assets") || folder.find("..") != std::string::npos)
                return base::Fail("bundle folders must lie under Assets/: " + folder);
            bl.folders.push_back(folder);
        }
        layout.bundles.push_back(std::move(bl));
    }
    return layout;
}

// Builds the archive in a growable memory source and reads it back once libzip has closed it. An
// empty string is never returned as success.
base::Result<std::string> MakeBundleBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) return base::Fail("cannot create a bundle buffer");
    // Closing the archive gives up libzip's reference to the source. This extra one keeps the
    // buffer alive so the finished bytes can still be read below.
    zip_source_keep(out);
    zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(out);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return base::Fail("cannot start a bundle: " + text);
    }
    zip_error_fini(&error);
    // Sorting makes the archive independent of the caller's order. The copy must also outlive
    // zip_close: the sources made from it point at its bytes without copying them, and libzip
    // reads them only when closing.
    auto sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [name, bytes] : sorted) {
        zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!src) {
            zip_discard(zip);
            zip_source_free(out);
            return base::Fail("cannot add " + name);
        }
        // On success the archive owns src; on failure it is still ours and must be freed here. No
        // overwrite flag is given, so a repeated entry name fails instead of replacing the first.
        zip_int64_t index = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            std::string text = zip_strerror(zip);
            zip_discard(zip);
            zip_source_free(out);
            return base::Fail("cannot add " + name + ": " + text);
        }
        auto i = static_cast<zip_uint64_t>(index);
        // A time that varied between builds would change the bundle's bytes, and with them its
        // hash and CRC in the catalog.
        zip_file_set_mtime(zip, i, kEntryTime, 0);
        zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 6);
        // The Unix file mode sits in the upper 16 bits: 0100644 (a regular file, rw-r--r--) is
        // 0x81A4, which gives 0x81A40000.
        zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    // Compression and writing happen here. A failed close leaves the archive open, so it has to be
    // discarded; a successful one has already freed it.
    if (zip_close(zip) != 0) {
        std::string text = zip_strerror(zip);
        zip_discard(zip);
        zip_source_free(out);
        return base::Fail("cannot finish a bundle: " + text);
    }
    // A failed open, stat or short read leaves this empty, so the single check at the end catches
    // them all.
    std::string bytes;
    if (zip_source_open(out) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(out, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            bytes.resize(static_cast<size_t>(st.size));
            zip_int64_t got = bytes.empty() ? 0 : zip_source_read(out, bytes.data(), bytes.size());
            if (got < 0 || static_cast<size_t>(got) != bytes.size()) bytes.clear();
        }
        zip_source_close(out);
    }
    zip_source_free(out);
    if (bytes.empty()) return base::Fail("bundle came out empty");
    return bytes;
}

namespace {

// What the catalog needs to know about one asset: the key it is loaded by, its type name and the
// id of the provider that loads it.
struct AssetInfo {
    std::string address;
    std::string type;
    std::string provider;
};

// Checks that an asset decodes, and names its catalog type.
base::Result<AssetInfo> DescribeAsset(const std::string& address, const std::string& bytes,
                                      const std::set<std::string>& bundleAddresses) {
    // The type starts from the extension and the provider from the bundled-asset default. Scenes
    // then override both, ignoring case, so "Assets/Main.SCENE" counts as a scene.
    AssetInfo info{address, AssetBundle::TypeForExtension(address), kBundledAssetProvider};
    std::string lower = base::ToLower(address);
    if (base::EndsWith(lower, ".scene")) {
        info.type = "SceneInstance";
        info.provider = kSceneProvider;
    }
    // Decoded values are thrown away; decoding here only makes a broken asset fail the build
    // instead of a later load. Types without a branch below pass through unchecked.
    if (info.type == "Texture2D") {
        auto tex = DecodeTexture(address, bytes);
        if (!tex) return base::Fail(tex.error());
    } else if (info.type == "AudioClip") {
        auto clip = AudioClip::Decode(address, bytes);
        if (!clip) return base::Fail(clip.error());
    } else if (info.type == "Material") {
        auto mat = MaterialRecord::Parse(address, bytes);
        if (!mat) return base::Fail(mat.error());
    } else if (info.type == "Mesh") {
        auto mesh = ParseMesh(address, bytes);
        if (!mesh) return base::Fail(mesh.error());
    } else if (info.type == "SpriteAtlas") {
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("sprites") || !doc["sprites"].IsArray())
            return base::Fail("sprite atlas " + address + " is not an atlas record");
        // An asset's catalog entry depends on its own bundle alone, so a sprite packed elsewhere
        // might not be loaded along with the atlas.
        for (const auto& s : doc["sprites"].GetArray()) {
            if (!s.IsString() || !bundleAddresses.count(s.GetString()))
                return base::Fail("sprite atlas " + address + " names a sprite outside its bundle");
        }
    } else if (info.type == "GameObject" || info.type == "SceneInstance") {
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
        if (doc.HasParseError()) return base::Fail(address + " is not a JSON object tree");
    }
    return info;
}

// Leaves a file with equal bytes untouched, so its modification time survives a rebuild. An error
// from creating the folders is not examined; the result is that of the write.
base::Status WriteIfChanged(const fs::path& path, std::string_view bytes) {
    auto old = base::ReadFile(path);
    if (old && old.value() == bytes) return base::Ok();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return base::WriteFileAtomic(path, bytes);
}

}  // namespace

base::Result<BuildReport> BuildContent(const fs::path& source, const fs::path& output,
                                       const std::vector<fs::path>& overlays) {
    // No signing key and no legacy layout: this form makes an unsigned build, which also deletes
    // signatures left beside the catalogs and version records.
    return BuildContent(source, output, BuildOptions{overlays, nullptr});
}

base::Result<BuildReport> BuildContent(const fs::path& source, const fs::path& output, const BuildOptions& options) {
    const std::vector<fs::path>& overlays = options.overlays;
    // Later overlays win; the source is the base.
    std::vector<fs::path> roots(overlays.rbegin(), overlays.rend());
    // Search order is highest priority first: overlays {A, B} give B, A, source.
    roots.push_back(source);
    auto readTop = [&](const std::string& rel) -> base::Result<std::string> {
        for (const auto& r : roots) {
            std::error_code ec;
            // The first root holding the file decides. If reading it fails, that error is returned
            // rather than falling back to an older copy in a lower root.
            if (fs::is_regular_file(r / rel, ec)) return base::ReadFile(r / rel);
        }
        return base::Fail("no " + rel);
    };
    auto layoutText = readTop("layout.json");
    if (!layoutText) return base::Fail("no layout.json in " + source.string());
    auto layout = Layout::Parse(layoutText.value());
    if (!layout) return base::Fail(layout.error());

    // Assign every file to its bundle; a file claimed twice is an error.
    std::map<std::string, std::string> owner;  // address -> bundle
    std::map<std::string, std::vector<std::string>> files;  // bundle -> addresses
    for (const auto& b : layout->bundles) {
        for (const auto& folder : b.folders) {
            // A folder needs to exist in only one root, so an overlay can hold just its changes or
            // bring a new folder.
            bool any = false;
            for (const auto& root : roots) {
            fs::path dir = root / folder;
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) continue;
            any = true;
            for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                if (!it->is_regular_file()) continue;
                // The address is relative to the root, so an overlay's copy and the source's copy
                // of "Assets/UI/a.png" get the same address and count as one asset.
                std::string rel = base::Generic(fs::relative(it->path(), root));
                std::string file = it->path().filename().string();
                if (file.empty() || file[0] == '.') continue;
                // Meeting a file again within one bundle is normal, through an overlay or
                // overlapping folders, and it is listed once. Across bundles it is an error:
                // "Assets/UI" in one and "Assets/UI/Icons" in another clash on the first icon
                // found.
                auto [pos, fresh] = owner.emplace(rel, b.name);
                if (!fresh && pos->second != b.name)
                    return base::Fail(rel + " is in two bundles: " + pos->second + " and " + b.name);
                if (fresh) files[b.name].push_back(rel);
            }
            }
            if (!any) return base::Fail("bundle " + b.name + ": no folder " + folder);
        }
    }

    ContentCatalogData catalog;
    BuildReport report;
    std::vector<std::pair<std::string, std::string>> writes;  // relative output path -> bytes
    std::map<std::string, int> bundleIndex;
    std::vector<AssetInfo> assets;
    std::map<std::string, std::string> assetBundle;
    std::vector<std::pair<std::string, std::string>> legacyAssets;  // address -> bytes, for the legacy layout
    for (const auto& b : layout->bundles) {
        auto& list = files[b.name];
        // Directory iteration has no guaranteed order, so the list is sorted before anything is
        // derived from it.
        std::sort(list.begin(), list.end());
        std::vector<std::pair<std::string, std::string>> entries;
        std::set<std::string> addresses(list.begin(), list.end());
        for (const auto& address : list) {
            // Looks the address up again through the roots, so the overlay with the highest
            // priority supplies the bytes whichever root the walk met first.
            auto bytes = readTop(address);
            if (!bytes) return base::Fail("cannot read " + address);
            auto info = DescribeAsset(address, bytes.value(), addresses);
            if (!info) return base::Fail(info.error());
            assets.push_back(info.value());
            assetBundle[address] = b.name;
            // This copy must come before the next line, which moves the bytes away.
            if (options.legacyLayout) legacyAssets.emplace_back(address, bytes.value());
            entries.emplace_back(address, std::move(bytes.value()));
        }
        auto zip = MakeBundleBytes(entries);
        if (!zip) return base::Fail("bundle " + b.name + ": " + zip.error());
        BuiltBundle built{b.name, base::Md5Hex(zip.value()), base::Crc32(zip.value()),
                          static_cast<int64_t>(zip.value().size()), b.builtin, list};
        std::string file = b.name + ".bundle";
        // From here to the end of the loop body this name hides the build options parameter; build
        // settings have to be read above this line.
        AssetBundleRequestOptions options;
        options.Hash = built.hash;
        options.Crc = built.crc;
        options.BundleName = b.name;
        options.BundleSize = built.size;
        // With the default remote path, "ui" gets "{Game.GameDefine.ASSETS_CDN_URL}/ui.bundle"; a
        // built-in bundle gets the runtime path token in braces instead.
        std::string id = (b.builtin ? "{" + std::string(kRuntimePathToken) + "}" : layout->remoteLoadPath) + "/" + file;
        // Taken before the push, so it is the index the new entry is about to get. Assets refer to
        // their bundle by this number, so entries must not be reordered afterwards.
        bundleIndex[b.name] = static_cast<int>(catalog.entries.size());
        // The key contains the content hash while the file name does not, so changed content gets
        // a new key under the same path.
        catalog.entries.push_back({b.name + "_" + built.hash + ".bundle", id, kAssetBundleProvider,
                                   types::AssetBundle.name(), options, {}});
        writes.emplace_back("server/" + file, zip.value());
        if (b.builtin) writes.emplace_back("aa/" + file, zip.value());
        report.bundles.push_back(std::move(built));
    }
    std::sort(assets.begin(), assets.end(), [](const AssetInfo& a, const AssetInfo& b) { return a.address < b.address; });
    for (const auto& a : assets) {
        int idx = static_cast<int>(catalog.entries.size());
        // The last field lists dependencies by entry index. With bundles "ui" at 0 and "audio" at
        // 1, the first asset becomes entry 2, and an asset from "audio" depends on {1}.
        catalog.entries.push_back({a.address, a.address, a.provider, a.type, std::nullopt, {bundleIndex[assetBundle[a.address]]}});
        catalog.keys.push_back({a.address, {idx}});
    }
    for (const auto& [name, idx] : bundleIndex) catalog.keys.push_back({catalog.entries[static_cast<size_t>(idx)].primaryKey, {idx}});
    report.assetCount = assets.size();

    std::string catalogJson = catalog.ToJson();
    // Hashes the very text written as catalog.json on both sides; changing that text after this
    // point would make catalog.hash disagree with it.
    report.catalogHash = base::Md5Hex(catalogJson);
    // The settings point at the catalog shipped under the runtime path and at the hash file under
    // the remote load path.
    std::string settings = WriteRuntimeSettings(
        layout->buildTarget, layout->contentVersion,
        {{"RemoteCatalogHash", layout->remoteLoadPath + "/catalog.hash", kTextDataProvider, types::String.name()},
         {"MainContentCatalog", "{" + std::string(kRuntimePathToken) + "}/catalog.json", kContentCatalogProvider,
          types::ResourceLocator.name()}});
    for (const char* side : {"aa/", "server/"}) {
        writes.emplace_back(std::string(side) + "catalog.json", catalogJson);
        writes.emplace_back(std::string(side) + "catalog.hash", report.catalogHash);
    }
    writes.emplace_back("aa/settings.json", settings);
    // The version record is optional; without one in any root, none is written or signed.
    if (auto version = readTop("version.txt")) {
        writes.emplace_back("aa/version.txt", version.value());
        writes.emplace_back("server/version.txt", version.value());
    }

    if (options.legacyLayout) {
        auto legacy = MakeLegacyLayout(legacyAssets, options.signingKey);
        if (!legacy) return base::Fail("legacy layout: " + legacy.error());
        for (auto& [name, bytes] : legacy->files) writes.emplace_back(std::string(kLegacyFolder) + "/" + name, std::move(bytes));
        if (legacy->signedRoot) report.signedFiles.push_back(std::string(kLegacyFolder) + "/" + std::string(kLegacyRootBundle));
        else {
            std::error_code ec;
            // An unsigned root bundle must not keep a signature from an earlier signed build,
            // which would belong to other bytes.
            fs::remove(output / kLegacyFolder / (std::string(kLegacyRootBundle) + std::string(kSignatureSuffix)), ec);
        }
        report.legacyBundles = std::move(legacy->bundles);
    }

    // The catalogs and version records, signed over their exact bytes.
    std::vector<std::string> stale;
    // The count is fixed up front because the loop appends signatures to the list it walks.
    // Elements are reached by index since an append may reallocate and leave a held reference
    // dangling.
    for (size_t i = 0, n = writes.size(); i < n; ++i) {
        const std::string name = fs::path(writes[i].first).filename().string();
        if (name != "catalog.json" && name != "version.txt") continue;
        const std::string signature = writes[i].first + std::string(kSignatureSuffix);
        if (!options.signingKey) {
            stale.push_back(signature);
            continue;
        }
        // The signature covers the content bytes exactly; the newline is added only to the
        // signature file's own text.
        std::string text = options.signingKey->Sign(writes[i].second);
        if (text.empty()) return base::Fail("cannot sign " + writes[i].first);
        writes.emplace_back(signature, text + "\n");
        report.signedFiles.push_back(writes[i].first);
    }
    for (const std::string& rel : stale) {
        std::error_code ec;
        fs::remove(output / rel, ec);
    }

    // Bundles of an earlier build that this one no longer makes are removed.
    std::set<std::string> keep;
    // Built after the signatures and legacy files are added, so it names everything this build
    // writes.
    for (const auto& [rel, bytes] : writes) keep.insert(rel);
    for (const char* side : {"aa", "server"}) {
        std::error_code ec;
        for (fs::directory_iterator it(output / side, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            // The side is part of the comparison: a bundle that stops being built in loses
            // "aa/ui.bundle" but keeps "server/ui.bundle". Files without the bundle extension are
            // left alone.
            if (base::EndsWith(name, ".bundle") && !keep.count(std::string(side) + "/" + name)) fs::remove(it->path(), ec);
        }
    }
    // Old legacy bundles are cleared only when the legacy layout is being built; otherwise that
    // folder is not touched.
    if (options.legacyLayout) {
        std::error_code ec;
        for (fs::directory_iterator it(output / kLegacyFolder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            const bool bundleFile = base::EndsWith(name, ".pkg") || base::EndsWith(name, ".u3d");
            if (bundleFile && !keep.count(std::string(kLegacyFolder) + "/" + name)) fs::remove(it->path(), ec);
        }
    }
    // Files are replaced one at a time, and the first failure ends the build with the earlier ones
    // already in place.
    for (const auto& [rel, bytes] : writes) {
        base::Status st = WriteIfChanged(output / rel, bytes);
        if (!st) return base::Fail(st.error());
    }
    return report;
}

}  // namespace content::build
