/*
 * Translates asset paths into the bundle and asset names of the legacy layout, and reads, writes
 * and queries the manifest that lists those bundles. Parse checks the whole JSON text before it
 * builds a manifest, so the queries can rely on unique names and on dependencies that exist.
 * LoadManifest ties this to bundles by registering Parse as a decoder and then loading the
 * manifest asset from the root bundle.
 */
#include "content/LegacyLayout.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <mutex>
#include <set>

#include "base/Strings.h"
#include "content/AssetBundle.h"

namespace content {

std::string NormaliseSeparators(std::string_view path) {
    // Doubled backslashes go first; otherwise each half of a pair would become its own slash and
    // leave an empty path part.
    return base::ReplaceAll(base::ReplaceAll(path, "\\\\", "/"), "\\", "/");
}

// Names the bundle after the asset's folder: "Assets/UI/Icons/a.png" loses everything through
// "Assets/", then its file name, and "UI/Icons" ends up as "ui_icons.pkg". A path with no slash
// left keeps its file name, so "Assets/a.png" gives "a.png.pkg".
std::string LegacyBundleName(std::string_view path) {
    std::string text = NormaliseSeparators(path);
    constexpr std::string_view kAssets = "Assets/";
    if (size_t at = text.find(kAssets); at != std::string::npos) text.erase(0, at + kAssets.size());
    if (size_t last = text.rfind('/'); last != std::string::npos) text.resize(last);
    for (char& c : text)
        if (c == '/') c = '_';
    // Names that begin with the root bundle's name return early, with no suffix and with their
    // case kept.
    if (base::StartsWith(text, kLegacyRootBundle)) return text;
    // The extension is tested on the original path because the file name has already been cut from
    // `text`.
    text += base::EndsWith(path, kSceneFileExtension) ? ".u3d" : ".pkg";
    return base::ToLower(text);
}

std::string LegacyAssetName(std::string_view path) {
    std::string text = NormaliseSeparators(path);
    size_t last = text.rfind('/');
    // Without a slash, or with the only one in front, the text is returned whole: "/a" stays "/a",
    // while "Assets/UI/a.png" gives "a.png".
    if (last == std::string::npos || last == 0) return text;
    return text.substr(last + 1);
}

bool IsPlainBundleName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (name.find("..") != std::string_view::npos) return false;
    // The byte must be unsigned: as a signed char, the bytes of non-ASCII UTF-8 text would be
    // negative and fail the control-character test.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
    return true;
}

AssetBundleManifest::AssetBundleManifest(std::vector<Entry> entries)
    : Asset(std::string(kLegacyManifestAsset)), entries_(std::move(entries)) {
    // Maps each name to its position in `entries_`, so that vector must not be reordered or
    // shortened afterwards. For a repeated name, emplace keeps the first position.
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].name, i);
}

namespace {

bool IsHexDigest(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Builds the location that opens an error text, such as "bundles[3].name", or "bundles[3]" when no
// field is given.
std::string Place(size_t index, std::string_view field = {}) {
    std::string out = "bundles[" + std::to_string(index) + "]";
    if (!field.empty()) out += "." + std::string(field);
    return out;
}

}  // namespace

// Works in two passes: the first reads and checks each bundle and collects the names, the second
// checks that dependencies exist. The first failure ends the parse, so no partly read manifest is
// returned.
base::Result<std::shared_ptr<AssetBundleManifest>> AssetBundleManifest::Parse(std::string_view json) {
    if (json.size() > kMaxTextBytes) return base::Fail("the manifest is larger than 16 MiB");
    rapidjson::Document doc;
    // Iterative parsing: nesting depth costs heap, not stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError())
        return base::Fail(std::string("the manifest is not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                          " at byte " + std::to_string(doc.GetErrorOffset()));
    if (!doc.IsObject()) return base::Fail("the manifest is not a JSON object");
    auto version = doc.FindMember("version");
    if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != 1)
        return base::Fail("version: must be 1");
    auto bundles = doc.FindMember("bundles");
    if (bundles == doc.MemberEnd() || !bundles->value.IsArray()) return base::Fail("bundles: must be an array");
    const auto& list = bundles->value;
    // Checked before the reserve below, so the count in the text cannot ask for unlimited memory.
    if (list.Size() > kMaxBundles) return base::Fail("bundles: more than 100000 bundles");

    std::vector<Entry> entries;
    entries.reserve(list.Size());
    std::set<std::string, std::less<>> names;
    size_t dependencyNames = 0;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const auto& b = list[i];
        if (!b.IsObject()) return base::Fail(Place(i) + ": must be an object");
        Entry entry;
        auto name = b.FindMember("name");
        if (name == b.MemberEnd() || !name->value.IsString()) return base::Fail(Place(i, "name") + ": must be text");
        // The explicit length keeps any NUL inside the JSON string, which IsPlainBundleName then
        // refuses; reading up to the NUL would quietly shorten the name.
        entry.name.assign(name->value.GetString(), name->value.GetStringLength());
        if (!IsPlainBundleName(entry.name) || entry.name == kLegacyRootBundle)
            return base::Fail(Place(i, "name") + ": not a bundle name");
        if (!names.insert(entry.name).second) return base::Fail(Place(i, "name") + ": listed twice");
        if (auto hash = b.FindMember("hash"); hash != b.MemberEnd()) {
            if (!hash->value.IsString()) return base::Fail(Place(i, "hash") + ": must be text");
            entry.hash.assign(hash->value.GetString(), hash->value.GetStringLength());
            // An empty hash is accepted just like an absent one. Other digests may come in either
            // case and are stored in lower case, so equal digests compare equal as text.
            if (!entry.hash.empty() && !IsHexDigest(entry.hash))
                return base::Fail(Place(i, "hash") + ": must be 32 hex digits");
            entry.hash = base::ToLower(entry.hash);
        }
        if (auto crc = b.FindMember("crc"); crc != b.MemberEnd()) {
            if (!crc->value.IsUint()) return base::Fail(Place(i, "crc") + ": must be a 32-bit unsigned number");
            entry.crc = crc->value.GetUint();
        }
        if (auto deps = b.FindMember("dependencies"); deps != b.MemberEnd()) {
            if (!deps->value.IsArray()) return base::Fail(Place(i, "dependencies") + ": must be an array");
            // The total runs across all bundles and is raised before repeats are dropped, so it
            // limits the work done and not just the names stored.
            dependencyNames += deps->value.Size();
            if (dependencyNames > kMaxDependencyNames)
                return base::Fail(Place(i, "dependencies") + ": more than 1000000 dependencies in all");
            std::set<std::string, std::less<>> seen;
            for (rapidjson::SizeType d = 0; d < deps->value.Size(); ++d) {
                const auto& dep = deps->value[d];
                const std::string where = Place(i, "dependencies") + "[" + std::to_string(d) + "]";
                if (!dep.IsString()) return base::Fail(where + ": must be text");
                std::string depName(dep.GetString(), dep.GetStringLength());
                if (depName == entry.name) return base::Fail(where + ": a bundle cannot depend on itself");
                // A repeated dependency is skipped without an error, and the rest keep the order
                // of their first mention. The insert copies the name, which leaves it free to be
                // moved afterwards.
                if (seen.insert(depName).second) entry.dependencies.push_back(std::move(depName));
            }
        }
        entries.push_back(std::move(entry));
    }
    // This has to wait until all names are known, because a bundle may depend on one listed after
    // it. Cycles such as a to b to a are accepted; GetAllDependencies copes with them.
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t d = 0; d < entries[i].dependencies.size(); ++d) {
            if (!names.count(entries[i].dependencies[d]))
                return base::Fail(Place(i, "dependencies") + ": no bundle named '" + entries[i].dependencies[d] + "'");
        }
    }
    return std::make_shared<AssetBundleManifest>(std::move(entries));
}

std::string AssetBundleManifest::ToJson() const {
    std::string out = "{\"version\": 1, \"bundles\": [";
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // The separator goes before each entry except the first, so there is no trailing comma,
        // which Parse would reject.
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + base::JsonQuoted(e.name) + ", \"hash\": " + base::JsonQuoted(e.hash) +
               ", \"crc\": " + std::to_string(e.crc) + ", \"dependencies\": [";
        for (size_t d = 0; d < e.dependencies.size(); ++d) {
            if (d) out += ", ";
            out += base::JsonQuoted(e.dependencies[d]);
        }
        out += "]}";
    }
    out += entries_.empty() ? "]}\n" : "\n]}\n";
    return out;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.name);
    return out;
}

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view name) const {
    auto it = index_.find(name);
    // The pointer refers into `entries_`, so it is valid only as long as the manifest is; an
    // unknown name gives null.
    return it == index_.end() ? nullptr : &entries_[it->second];
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view name) const {
    const Entry* e = Find(name);
    return e ? e->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view name) const {
    std::vector<std::string> out;
    const Entry* start = Find(name);
    if (!start) return out;
    // Depth first with an explicit stack (a long chain costs heap, not stack): each
    // frame is a bundle and the index of its next dependency.
    std::vector<bool> seen(entries_.size(), false);
    // Marking the start as seen keeps a bundle out of its own result when a cycle leads back to
    // it.
    seen[index_.find(name)->second] = true;
    std::vector<std::pair<const Entry*, size_t>> stack{{start, 0}};
    while (!stack.empty()) {
        // These references point into the stack, and the emplace_back at the end of the loop may
        // move its storage, so neither may be used after it.
        auto& [entry, next] = stack.back();
        if (next == entry->dependencies.size()) {
            stack.pop_back();
            continue;
        }
        // Advancing `next` before the push makes this frame resume at the following dependency. If
        // a needs b and c, and both need d, the result is b, d, c: each name once, in the order
        // first reached.
        const std::string& dep = entry->dependencies[next++];
        const size_t at = index_.find(dep)->second;  // Parse made sure every dependency is listed
        if (seen[at]) continue;
        seen[at] = true;
        out.push_back(dep);
        stack.emplace_back(&entries_[at], 0);
    }
    return out;
}

base::Result<std::shared_ptr<AssetBundleManifest>> LoadManifest(AssetBundle& root) {
    static std::once_flag once;
    // The decoder must be registered before the LoadAsset call below, and once per process is
    // enough.
    std::call_once(once, [] {
        AssetBundle::RegisterDecoder(
            kManifestType.name(),
            [](AssetBundle&, std::string_view, std::string bytes) -> base::Result<std::shared_ptr<engine::Object>> {
                auto manifest = AssetBundleManifest::Parse(bytes);
                if (!manifest) return base::Fail(manifest.error());
                return std::shared_ptr<engine::Object>(std::move(manifest).value());
            });
    });
    auto asset = root.LoadAsset(kLegacyManifestAsset, kManifestType);
    if (!asset) return base::Fail(asset.error());
    // The asset arrives as a general object, so the cast confirms that it really is a manifest
    // before it is handed out.
    auto manifest = std::dynamic_pointer_cast<AssetBundleManifest>(asset.value());
    if (!manifest) return base::Fail(std::string(kLegacyManifestAsset) + " is not a manifest");
    return manifest;
}

}  // namespace content
