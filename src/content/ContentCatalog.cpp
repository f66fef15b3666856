#include "content/ContentCatalog.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unordered_map>

#include "base/Strings.h"
#include "content/CatalogReader.h"

namespace content {

namespace {

using Value = rapidjson::Value;

AssetBundleRequestOptions OptionsOf(const detail::RawBundle& raw) {
    AssetBundleRequestOptions o;
    o.Hash = std::string(raw.hash);
    o.Crc = raw.crc;
    o.BundleName = std::string(raw.bundleName);
    o.BundleSize = raw.bundleSize;
    o.UseCrcForCachedBundle = raw.useCrcForCachedBundle;
    o.Timeout = raw.timeout;
    o.RetryCount = raw.retryCount;
    return o;
}

std::string StringMember(const Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// The fields every written location starts with (catalog entries and the runtime
// settings' catalog locations).
template <class Entry>
void WriteLocationFields(rapidjson::Writer<rapidjson::StringBuffer>& w, const Entry& e) {
    w.Key("primaryKey");
    w.String(e.primaryKey);
    w.Key("internalId");
    w.String(e.internalId);
    w.Key("provider");
    w.String(e.providerId);
    w.Key("type");
    w.String(e.type);
}

}  // namespace

base::Result<ContentCatalogData> ContentCatalogData::Parse(std::string_view json) {
    auto read = detail::ReadCatalog(json);
    if (!read) return base::Fail(read.error());
    const detail::CatalogText& text = read.value();
    ContentCatalogData data;
    if (!text.locatorId.empty()) data.locatorId = std::string(text.locatorId);
    data.entries.reserve(text.locations.size());
    for (const detail::RawLocation& l : text.locations) {
        CatalogEntry e{std::string(l.primaryKey), std::string(l.internalId), std::string(l.provider),
                       std::string(l.type), std::nullopt, {}};
        if (l.bundle) e.bundle = OptionsOf(*l.bundle);
        for (uint32_t d : text.Dependencies(l)) e.dependencies.push_back(static_cast<int>(d));
        data.entries.push_back(std::move(e));
    }
    data.keys.reserve(text.keys.size());
    for (const detail::RawKey& k : text.keys) {
        std::vector<int> idx;
        for (uint32_t i : text.Indices(k)) idx.push_back(static_cast<int>(i));
        data.keys.emplace_back(std::string(k.key), std::move(idx));
    }
    return data;
}

std::string ContentCatalogData::ToJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("version");
    w.Int(kCatalogFormatVersion);
    w.Key("locatorId");
    w.String(locatorId);
    w.Key("locations");
    w.StartArray();
    for (const auto& e : entries) {
        w.StartObject();
        WriteLocationFields(w, e);
        if (e.bundle) {
            w.Key("data");
            w.StartObject();
            w.Key("Hash");
            w.String(e.bundle->Hash);
            w.Key("Crc");
            w.Uint(e.bundle->Crc);
            w.Key("BundleName");
            w.String(e.bundle->BundleName);
            w.Key("BundleSize");
            w.Int64(e.bundle->BundleSize);
            if (e.bundle->UseCrcForCachedBundle) {
                w.Key("UseCrcForCachedBundle");
                w.Bool(true);
            }
            if (e.bundle->Timeout) {
                w.Key("Timeout");
                w.Int(e.bundle->Timeout);
            }
            if (e.bundle->RetryCount) {
                w.Key("RetryCount");
                w.Int(e.bundle->RetryCount);
            }
            w.EndObject();
        }
        if (!e.dependencies.empty()) {
            w.Key("dependencies");
            w.StartArray();
            for (int d : e.dependencies) w.Int(d);
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();
    w.Key("keys");
    w.StartObject();
    for (const auto& [key, idx] : keys) {
        w.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        w.StartArray();
        for (int i : idx) w.Int(i);
        w.EndArray();
    }
    w.EndObject();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {

// Makes the locations of a catalog as read, each at most once, the first time it
// is wanted: a locator wants them all, the bundle-key locator only those its keys
// name. Type names and provider ids are shared between locations (a catalog has
// a handful of each), as are dependency lists (every asset of a bundle depends
// on the same one), to keep allocations low.
class LocationFactory {
public:
    LocationFactory(const detail::CatalogText& text, std::string_view suffix)
        : text_(text), suffix_(suffix), made_(text.locations.size()) {}

    const std::shared_ptr<ResourceLocationBase>& Get(uint32_t index) {
        std::shared_ptr<ResourceLocationBase>& slot = made_[index];
        if (slot) return slot;
        const detail::RawLocation& raw = text_.locations[index];
        const Provider& provider = InternProvider(raw.provider);
        slot = std::make_shared<ResourceLocationBase>(raw.primaryKey, raw.internalId, provider.id, provider.hash,
                                                      InternType(raw.type));
        if (raw.bundle) slot->SetData(OptionsOf(*raw.bundle));
        if (raw.HasDependencies()) {
            const SharedList& deps = InternDependencies(text_.Dependencies(raw));
            slot->SetSharedDependencies(deps.list, deps.hash);
        }
        return slot;
    }

private:
    struct Provider {
        std::shared_ptr<const std::string> id;
        int32_t hash = 0;
    };
    struct SharedList {
        std::shared_ptr<const LocationList> list;
        int32_t hash = 0;
    };
    struct Hasher {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const ResourceType& InternType(std::string_view name) {
        auto it = types_.find(name);
        if (it == types_.end()) it = types_.emplace(std::string(name), ResourceType(std::string(name))).first;
        return it->second;
    }
    const Provider& InternProvider(std::string_view id) {
        auto it = providers_.find(id);
        if (it == providers_.end()) {
            auto text = std::make_shared<const std::string>(std::string(id) + suffix_);
            const int32_t hash = HashString(*text);
            it = providers_.emplace(std::string(id), Provider{std::move(text), hash}).first;
        }
        return it->second;
    }
    // Dependencies point at locations without dependencies of their own (the reader
    // checked), so making them here never comes back to this function.
    const SharedList& InternDependencies(std::span<const uint32_t> indices) {
        std::string key(reinterpret_cast<const char*>(indices.data()), indices.size_bytes());
        auto it = lists_.find(key);
        if (it != lists_.end()) return it->second;
        LocationList list;
        list.reserve(indices.size());
        for (uint32_t d : indices) list.push_back(Get(d));
        const int32_t hash = DependencyHashOf(list);
        return lists_.emplace(std::move(key), SharedList{std::make_shared<const LocationList>(std::move(list)), hash})
            .first->second;
    }

    const detail::CatalogText& text_;
    std::string suffix_;
    std::vector<std::shared_ptr<ResourceLocationBase>> made_;
    std::unordered_map<std::string, ResourceType, Hasher, std::equal_to<>> types_;
    std::unordered_map<std::string, Provider, Hasher, std::equal_to<>> providers_;
    std::unordered_map<std::string, SharedList, Hasher, std::equal_to<>> lists_;
};

// The locator of a catalog as read, with the keys `keep` accepts, in the order written.
template <typename Keep>
std::shared_ptr<ResourceLocationMap> BuildLocator(const detail::CatalogText& text, std::string_view suffix,
                                                  Keep&& keep) {
    LocationFactory factory(text, suffix);
    auto map = std::make_shared<ResourceLocationMap>(
        text.locatorId.empty() ? std::string("MainContentCatalog") : std::string(text.locatorId), text.keys.size());
    for (const detail::RawKey& key : text.keys) {
        if (!keep(key.key)) continue;
        const auto indices = text.Indices(key);
        LocationList list;
        list.reserve(indices.size());
        for (uint32_t i : indices) list.push_back(factory.Get(i));
        map->Add(std::string(key.key), std::move(list));
    }
    return map;
}

}  // namespace

base::Result<std::shared_ptr<ResourceLocationMap>> ContentCatalogData::CreateLocator(std::string_view providerSuffix) const {
    return LoadCatalogLocator(ToJson(), providerSuffix);
}

base::Result<std::shared_ptr<ResourceLocationMap>> LoadCatalogLocator(std::string_view json, std::string_view providerSuffix) {
    auto text = detail::ReadCatalog(json);
    if (!text) return base::Fail(text.error());
    return BuildLocator(text.value(), providerSuffix, [](std::string_view) { return true; });
}

base::Result<std::shared_ptr<ResourceLocationMap>> LoadCatalogBundleLocator(std::string_view json) {
    auto text = detail::ReadCatalog(json);
    if (!text) return base::Fail(text.error());
    return BuildLocator(text.value(), {}, [](std::string_view key) { return base::EndsWith(key, ".bundle"); });
}

base::Result<RuntimeData> RuntimeData::Parse(std::string_view json) {
    rapidjson::Document doc;
    // Iterative: the nesting of the text cannot exhaust the stack; only known members are read.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return base::Fail("settings.json is not a JSON object");
    RuntimeData data;
    data.buildTarget = StringMember(doc, "buildTarget");
    data.contentVersion = StringMember(doc, "contentVersion");
    auto list = doc.FindMember("catalogLocations");
    if (list != doc.MemberEnd()) {
        if (!list->value.IsArray()) return base::Fail("settings.json catalogLocations is not a list");
        for (const auto& l : list->value.GetArray()) {
            if (!l.IsObject()) return base::Fail("settings.json catalog location is not an object");
            std::string id = StringMember(l, "internalId");
            std::string provider = StringMember(l, "provider");
            if (id.empty() || provider.empty()) return base::Fail("settings.json catalog location lacks internalId or provider");
            std::string pk = StringMember(l, "primaryKey");
            std::string type = StringMember(l, "type");
            data.CatalogLocations.push_back(std::make_shared<ResourceLocationBase>(
                pk.empty() ? id : pk, std::move(id), std::move(provider), ResourceType(type.empty() ? "Object" : type)));
        }
    }
    return data;
}

std::string RuntimeData::ToString() const {
    std::vector<std::string> ids;
    for (const auto& l : CatalogLocations) ids.push_back(l->InternalId());
    return "RuntimeData{buildTarget=" + buildTarget + ", contentVersion=" + contentVersion + ", catalogs=[" +
           base::Join(ids, ", ") + "]}";
}

std::string WriteRuntimeSettings(std::string_view buildTarget, std::string_view contentVersion,
                                 const std::vector<RuntimeSettingsEntry>& catalogLocations) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("version");
    w.Int(kCatalogFormatVersion);
    w.Key("buildTarget");
    w.String(buildTarget.data(), static_cast<rapidjson::SizeType>(buildTarget.size()));
    w.Key("contentVersion");
    w.String(contentVersion.data(), static_cast<rapidjson::SizeType>(contentVersion.size()));
    w.Key("catalogLocations");
    w.StartArray();
    for (const auto& e : catalogLocations) {
        w.StartObject();
        WriteLocationFields(w, e);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace content
