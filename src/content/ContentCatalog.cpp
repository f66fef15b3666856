#include "content/ContentCatalog.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unordered_map>

#include "base/Strings.h"

namespace content {

namespace {

using Value = rapidjson::Value;

std::string StringMember(const Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool IsHex(std::string_view text) {
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

base::Result<AssetBundleRequestOptions> ParseBundleData(const Value& data, size_t index) {
    auto where = [&] { return " (catalog entry " + std::to_string(index) + ")"; };
    if (!data.IsObject()) return base::Fail("bundle data is not an object" + where());
    AssetBundleRequestOptions o;
    o.Hash = StringMember(data, "Hash");
    o.BundleName = StringMember(data, "BundleName");
    if (!IsHex(o.Hash)) return base::Fail("bundle hash is not hexadecimal" + where());
    if (auto it = data.FindMember("Crc"); it != data.MemberEnd()) {
        if (!it->value.IsUint()) return base::Fail("bundle Crc is not a 32-bit number" + where());
        o.Crc = it->value.GetUint();
    }
    if (auto it = data.FindMember("BundleSize"); it != data.MemberEnd()) {
        if (!it->value.IsInt64() || it->value.GetInt64() < 0) return base::Fail("bundle size is not a size" + where());
        o.BundleSize = it->value.GetInt64();
    }
    if (auto it = data.FindMember("UseCrcForCachedBundle"); it != data.MemberEnd() && it->value.IsBool())
        o.UseCrcForCachedBundle = it->value.GetBool();
    if (auto it = data.FindMember("Timeout"); it != data.MemberEnd() && it->value.IsInt())
        o.Timeout = it->value.GetInt();
    if (auto it = data.FindMember("RetryCount"); it != data.MemberEnd() && it->value.IsInt())
        o.RetryCount = it->value.GetInt();
    return o;
}

// Shared walk over the parsed document: calls `entry` per location and `key` per key.
template <typename OnEntry, typename OnKey>
base::Status WalkCatalog(const rapidjson::Document& doc, OnEntry&& entry, OnKey&& key, std::string& locatorId) {
    if (!doc.IsObject()) return base::Fail("catalog is not a JSON object");
    auto version = doc.FindMember("version");
    if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != kCatalogFormatVersion)
        return base::Fail("catalog format version is not " + std::to_string(kCatalogFormatVersion));
    locatorId = StringMember(doc, "locatorId");
    auto locations = doc.FindMember("locations");
    if (locations == doc.MemberEnd() || !locations->value.IsArray()) return base::Fail("catalog has no locations array");
    const auto& list = locations->value;
    const size_t count = list.Size();
    // Which entries have dependencies: dependencies may only point at entries without any.
    std::vector<char> hasDeps(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const Value& l = list[static_cast<rapidjson::SizeType>(i)];
        if (!l.IsObject()) return base::Fail("catalog entry " + std::to_string(i) + " is not an object");
        auto d = l.FindMember("dependencies");
        if (d != l.MemberEnd() && d->value.IsArray() && !d->value.Empty()) hasDeps[i] = 1;
    }
    for (size_t i = 0; i < count; ++i) {
        const Value& l = list[static_cast<rapidjson::SizeType>(i)];
        std::vector<int> deps;
        if (auto d = l.FindMember("dependencies"); d != l.MemberEnd()) {
            if (!d->value.IsArray()) return base::Fail("dependencies of catalog entry " + std::to_string(i) + " are not a list");
            deps.reserve(d->value.Size());
            for (const auto& v : d->value.GetArray()) {
                if (!v.IsInt() || v.GetInt() < 0 || static_cast<size_t>(v.GetInt()) >= count)
                    return base::Fail("catalog entry " + std::to_string(i) + " has a dependency index out of range");
                if (hasDeps[static_cast<size_t>(v.GetInt())])
                    return base::Fail("catalog entry " + std::to_string(i) + " depends on an entry that has dependencies");
                deps.push_back(v.GetInt());
            }
        }
        auto pk = l.FindMember("primaryKey");
        auto id = l.FindMember("internalId");
        auto pr = l.FindMember("provider");
        if (pk == l.MemberEnd() || !pk->value.IsString() || id == l.MemberEnd() || !id->value.IsString() ||
            pr == l.MemberEnd() || !pr->value.IsString() || pk->value.GetStringLength() == 0 ||
            id->value.GetStringLength() == 0 || pr->value.GetStringLength() == 0)
            return base::Fail("catalog entry " + std::to_string(i) + " lacks primaryKey, internalId or provider");
        std::optional<AssetBundleRequestOptions> bundle;
        if (auto d = l.FindMember("data"); d != l.MemberEnd() && !d->value.IsNull()) {
            auto parsed = ParseBundleData(d->value, i);
            if (!parsed) return base::Fail(parsed.error());
            bundle = std::move(parsed.value());
        }
        auto ty = l.FindMember("type");
        std::string_view type = (ty != l.MemberEnd() && ty->value.IsString())
                                    ? std::string_view(ty->value.GetString(), ty->value.GetStringLength())
                                    : std::string_view("Object");
        base::Status st = entry(i, std::string_view(pk->value.GetString(), pk->value.GetStringLength()),
                                std::string_view(id->value.GetString(), id->value.GetStringLength()),
                                std::string_view(pr->value.GetString(), pr->value.GetStringLength()), type,
                                std::move(bundle), std::move(deps));
        if (!st) return st;
    }
    auto keys = doc.FindMember("keys");
    if (keys == doc.MemberEnd() || !keys->value.IsObject()) return base::Fail("catalog has no keys object");
    for (const auto& m : keys->value.GetObject()) {
        if (!m.value.IsArray()) return base::Fail("catalog key entry is not a list");
        std::vector<int> idx;
        idx.reserve(m.value.Size());
        for (const auto& v : m.value.GetArray()) {
            if (!v.IsInt() || v.GetInt() < 0 || static_cast<size_t>(v.GetInt()) >= count)
                return base::Fail("catalog key " + std::string(m.name.GetString()) + " names a location out of range");
            idx.push_back(v.GetInt());
        }
        key(std::string(m.name.GetString(), m.name.GetStringLength()), std::move(idx));
    }
    return base::Ok();
}

base::Result<rapidjson::Document> ParseDocument(std::string_view json) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError())
        return base::Fail(std::string("catalog JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                          rapidjson::GetParseError_En(doc.GetParseError()));
    return doc;
}

}  // namespace

base::Result<ContentCatalogData> ContentCatalogData::Parse(std::string_view json) {
    auto doc = ParseDocument(json);
    if (!doc) return base::Fail(doc.error());
    ContentCatalogData data;
    base::Status st = WalkCatalog(
        doc.value(),
        [&](size_t, std::string_view pk, std::string_view id, std::string_view pr, std::string_view type,
            std::optional<AssetBundleRequestOptions> bundle, std::vector<int> deps) {
            data.entries.push_back({std::string(pk), std::string(id), std::string(pr), std::string(type),
                                    std::move(bundle), std::move(deps)});
            return base::Ok();
        },
        [&](std::string key, std::vector<int> idx) { data.keys.emplace_back(std::move(key), std::move(idx)); },
        data.locatorId);
    if (!st) return base::Fail(st.error());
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
        w.Key("primaryKey");
        w.String(e.primaryKey);
        w.Key("internalId");
        w.String(e.internalId);
        w.Key("provider");
        w.String(e.providerId);
        w.Key("type");
        w.String(e.type);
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

// Builds locations in catalog order; dependencies point at earlier or later
// entries, so locations are made first and linked afterwards.
class LocatorBuilder {
public:
    LocatorBuilder(std::string_view suffix, size_t count) : suffix_(suffix) { locations_.reserve(count); }

    void Add(std::string_view pk, std::string_view id, std::string_view pr, std::string_view type,
             std::optional<AssetBundleRequestOptions> bundle, std::vector<int> deps) {
        std::string provider(pr);
        if (!suffix_.empty()) provider += suffix_;
        auto loc = std::make_shared<ResourceLocationBase>(std::string(pk), std::string(id), std::move(provider),
                                                          InternType(type));
        if (bundle) loc->SetData(std::move(*bundle));
        locations_.push_back(std::move(loc));
        deps_.push_back(std::move(deps));
    }

    std::vector<std::shared_ptr<ResourceLocationBase>>& Link() {
        for (size_t i = 0; i < locations_.size(); ++i) {
            if (deps_[i].empty()) continue;
            LocationList list;
            list.reserve(deps_[i].size());
            for (int d : deps_[i]) list.push_back(locations_[static_cast<size_t>(d)]);
            locations_[i]->SetDependencies(std::move(list));
        }
        return locations_;
    }

private:
    const ResourceType& InternType(std::string_view name) {
        auto it = types_.find(std::string(name));
        if (it == types_.end()) it = types_.emplace(std::string(name), ResourceType(std::string(name))).first;
        return it->second;
    }
    std::string suffix_;
    std::vector<std::shared_ptr<ResourceLocationBase>> locations_;
    std::vector<std::vector<int>> deps_;
    std::unordered_map<std::string, ResourceType> types_;
};

}  // namespace

base::Result<std::shared_ptr<ResourceLocationMap>> ContentCatalogData::CreateLocator(std::string_view providerSuffix) const {
    LocatorBuilder builder(providerSuffix, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        for (int d : e.dependencies)
            if (d < 0 || static_cast<size_t>(d) >= entries.size() || !entries[static_cast<size_t>(d)].dependencies.empty())
                return base::Fail("catalog entry " + std::to_string(i) + " has a bad dependency");
        builder.Add(e.primaryKey, e.internalId, e.providerId, e.type, e.bundle, e.dependencies);
    }
    auto& locations = builder.Link();
    auto map = std::make_shared<ResourceLocationMap>(locatorId, keys.size());
    for (const auto& [key, idx] : keys) {
        LocationList list;
        list.reserve(idx.size());
        for (int i : idx) {
            if (i < 0 || static_cast<size_t>(i) >= locations.size()) return base::Fail("catalog key " + key + " is out of range");
            list.push_back(locations[static_cast<size_t>(i)]);
        }
        map->Add(key, std::move(list));
    }
    return map;
}

base::Result<std::shared_ptr<ResourceLocationMap>> LoadCatalogLocator(std::string_view json, std::string_view providerSuffix) {
    auto doc = ParseDocument(json);
    if (!doc) return base::Fail(doc.error());
    const auto& d = doc.value();
    size_t count = 0;
    if (d.IsObject()) {
        auto l = d.FindMember("locations");
        if (l != d.MemberEnd() && l->value.IsArray()) count = l->value.Size();
    }
    LocatorBuilder builder(providerSuffix, count);
    std::vector<std::pair<std::string, std::vector<int>>> keys;
    std::string locatorId;
    base::Status st = WalkCatalog(
        d,
        [&](size_t, std::string_view pk, std::string_view id, std::string_view pr, std::string_view type,
            std::optional<AssetBundleRequestOptions> bundle, std::vector<int> deps) {
            builder.Add(pk, id, pr, type, std::move(bundle), std::move(deps));
            return base::Ok();
        },
        [&](std::string key, std::vector<int> idx) { keys.emplace_back(std::move(key), std::move(idx)); }, locatorId);
    if (!st) return base::Fail(st.error());
    auto& locations = builder.Link();
    auto map = std::make_shared<ResourceLocationMap>(locatorId.empty() ? "MainContentCatalog" : locatorId, keys.size());
    for (auto& [key, idx] : keys) {
        LocationList list;
        list.reserve(idx.size());
        for (int i : idx) list.push_back(locations[static_cast<size_t>(i)]);
        map->Add(std::move(key), std::move(list));
    }
    return map;
}

base::Result<RuntimeData> RuntimeData::Parse(std::string_view json) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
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
        w.Key("primaryKey");
        w.String(e.primaryKey);
        w.Key("internalId");
        w.String(e.internalId);
        w.Key("provider");
        w.String(e.providerId);
        w.Key("type");
        w.String(e.type);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace content
