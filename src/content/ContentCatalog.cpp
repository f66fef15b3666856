/*
 * Turns catalog and settings JSON into location objects and writes the same formats back. Catalog
 * reading runs through WalkCatalog, which validates the document and hands first the locations,
 * then the keys, to callbacks. ContentCatalogData::Parse uses it to fill plain data, which
 * CreateLocator later checks again and turns into a map; LoadCatalogLocator feeds the callbacks
 * straight into LocatorBuilder. On both routes the builder must have received the last location
 * before Link runs, and keys are resolved against the linked list.
 */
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

// Gives an empty string both for a missing member and for one that is not a string, so callers
// test for emptiness where a value is required. `object` must be a JSON object, because FindMember
// asserts that. Passing the length keeps a NUL character inside the text from cutting it short.
std::string StringMember(const Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Takes both letter cases and checks no length: "0aF" passes, "0x1" fails at the x. Empty text
// passes too, so bundle data without a Hash member gets through.
bool IsHex(std::string_view text) {
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

// `index` serves the error text. A Crc or BundleSize of the wrong type refuses the catalog, while
// a wrongly typed UseCrcForCachedBundle, Timeout or RetryCount is ignored. A missing member leaves
// the default of AssetBundleRequestOptions in place.
base::Result<AssetBundleRequestOptions> ParseBundleData(const Value& data, size_t index) {
    auto where = [&] { return " (catalog entry " + std::to_string(index) + ")"; };
    if (!data.IsObject()) return base::Fail("bundle data is not an object" + where());
    AssetBundleRequestOptions o;
    o.Hash = StringMember(data, "Hash");
    o.BundleName = StringMember(data, "BundleName");
    if (!IsHex(o.Hash)) return base::Fail("bundle hash is not hexadecimal" + where());
    if (auto it = data.FindMember("Crc"); it != data.MemberEnd()) {
        // IsUint takes 0 to 4294967295, so -1, 1.5 and 4294967296 are refused here instead of
        // being cut to 32 bits.
        if (!it->value.IsUint()) return base::Fail("bundle Crc is not a 32-bit number" + where());
        o.Crc = it->value.GetUint();
    }
    if (auto it = data.FindMember("BundleSize"); it != data.MemberEnd()) {
        // The type test comes first because GetInt64 asserts on other values. A size of 0 passes,
        // -1 does not.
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
    // Callbacks may already have run when a later check fails, so a caller has to throw away what
    // it collected if the status is an error. Keys are reported after the last location has
    // passed.
    if (!doc.IsObject()) return base::Fail("catalog is not a JSON object");
    auto version = doc.FindMember("version");
    // Tested before the other members are read, so a catalog of another format gets this message
    // and not a puzzling one about its fields.
    if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != kCatalogFormatVersion)
        return base::Fail("catalog format version is not " + std::to_string(kCatalogFormatVersion));
    // Overwrites the caller's value, with empty text if the member is absent or not a string.
    // LoadCatalogLocator then puts in a default name.
    locatorId = StringMember(doc, "locatorId");
    auto locations = doc.FindMember("locations");
    if (locations == doc.MemberEnd() || !locations->value.IsArray()) return base::Fail("catalog has no locations array");
    const auto& list = locations->value;
    const size_t count = list.Size();
    // One walk over each entry's members (catalogs are large; no repeated lookups).
    struct Fields {
        const Value* pk = nullptr;
        const Value* id = nullptr;
        const Value* pr = nullptr;
        const Value* type = nullptr;
        const Value* data = nullptr;
        const Value* deps = nullptr;
    };
    // Filled for the whole list before the checks start, since the dependency check has to look at
    // entries further down. The pointers lead into `doc` and stay null for absent members.
    std::vector<Fields> fields(count);
    for (size_t i = 0; i < count; ++i) {
        const Value& l = list[static_cast<rapidjson::SizeType>(i)];
        if (!l.IsObject()) return base::Fail("catalog entry " + std::to_string(i) + " is not an object");
        Fields& f = fields[i];
        for (const auto& m : l.GetObject()) {
            std::string_view name(m.name.GetString(), m.name.GetStringLength());
            // Unknown names are skipped. When a name occurs twice in one entry, the later value
            // replaces the earlier one.
            if (name == "primaryKey") f.pk = &m.value;
            else if (name == "internalId") f.id = &m.value;
            else if (name == "provider") f.pr = &m.value;
            else if (name == "type") f.type = &m.value;
            else if (name == "data") f.data = &m.value;
            else if (name == "dependencies") f.deps = &m.value;
        }
    }
    // A dependency member that is not an array counts as none here; it is refused when the loop
    // below reaches its own entry.
    auto hasDeps = [&](size_t i) { return fields[i].deps && fields[i].deps->IsArray() && !fields[i].deps->Empty(); };
    for (size_t i = 0; i < count; ++i) {
        const Fields& f = fields[i];
        const Value* deps = nullptr;
        if (f.deps) {
            if (!f.deps->IsArray()) return base::Fail("dependencies of catalog entry " + std::to_string(i) + " are not a list");
            for (const auto& v : f.deps->GetArray()) {
                // With 3 locations, indices 0 to 2 pass. This has to come before the hasDeps test,
                // which uses the number to index `fields`. An entry that names itself passes here
                // but fails that next test, as its own list is not empty.
                if (!v.IsInt() || v.GetInt() < 0 || static_cast<size_t>(v.GetInt()) >= count)
                    return base::Fail("catalog entry " + std::to_string(i) + " has a dependency index out of range");
                // Dependencies may only point at entries without any (bundles): no chains, no cycles.
                if (hasDeps(static_cast<size_t>(v.GetInt())))
                    return base::Fail("catalog entry " + std::to_string(i) + " depends on an entry that has dependencies");
            }
            deps = f.deps;
        }
        // Presence and type are tested before the lengths, because GetStringLength needs a string.
        // Empty text counts as missing.
        if (!f.pk || !f.pk->IsString() || !f.id || !f.id->IsString() || !f.pr || !f.pr->IsString() ||
            f.pk->GetStringLength() == 0 || f.id->GetStringLength() == 0 || f.pr->GetStringLength() == 0)
            return base::Fail("catalog entry " + std::to_string(i) + " lacks primaryKey, internalId or provider");
        std::optional<AssetBundleRequestOptions> bundle;
        // A "data" of null means the same as no data: a location without bundle options.
        if (f.data && !f.data->IsNull()) {
            auto parsed = ParseBundleData(*f.data, i);
            if (!parsed) return base::Fail(parsed.error());
            bundle = std::move(parsed.value());
        }
        // A missing or wrongly typed result type is no error; it becomes "Object", the same
        // default that CatalogEntry has.
        std::string_view type = (f.type && f.type->IsString())
                                    ? std::string_view(f.type->GetString(), f.type->GetStringLength())
                                    : std::string_view("Object");
        // The views point into the document's text, so a callback must copy what it wants to keep
        // after the document is gone. An error from the callback ends the walk.
        base::Status st = entry(i, std::string_view(f.pk->GetString(), f.pk->GetStringLength()),
                                std::string_view(f.id->GetString(), f.id->GetStringLength()),
                                std::string_view(f.pr->GetString(), f.pr->GetStringLength()), type,
                                std::move(bundle), deps);
        if (!st) return st;
    }
    auto keys = doc.FindMember("keys");
    if (keys == doc.MemberEnd() || !keys->value.IsObject()) return base::Fail("catalog has no keys object");
    for (const auto& m : keys->value.GetObject()) {
        if (!m.value.IsArray()) return base::Fail("catalog key entry is not a list");
        for (const auto& v : m.value.GetArray()) {
            // Checked before the list is handed over, so the key callback and later code can call
            // GetInt and index the locations without testing again. An empty list is accepted.
            if (!v.IsInt() || v.GetInt() < 0 || static_cast<size_t>(v.GetInt()) >= count)
                return base::Fail("catalog key " + std::string(m.name.GetString()) + " names a location out of range");
        }
        key(std::string_view(m.name.GetString(), m.name.GetStringLength()), m.value);
    }
    return base::Ok();
}

// Expects numbers that WalkCatalog has already checked, because GetInt asserts on anything else. A
// null pointer stands for a location without a dependency member and gives an empty list.
std::vector<int> Indices(const Value* array) {
    std::vector<int> out;
    if (!array) return out;
    out.reserve(array->Size());
    for (const auto& v : array->GetArray()) out.push_back(v.GetInt());
    return out;
}

// Parse copies the strings into the document's own memory, so `json` need not outlive the result.
base::Result<rapidjson::Document> ParseDocument(std::string_view json) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError())
        return base::Fail(std::string("catalog JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                          rapidjson::GetParseError_En(doc.GetParseError()));
    return doc;
}

// The fields every written location starts with (catalog entries and the runtime
// settings' catalog locations).
template <class Entry>
void WriteLocationFields(rapidjson::Writer<rapidjson::StringBuffer>& w, const Entry& e) {
    // The fixed order of these members is part of what makes the written text repeatable. The
    // names must match those WalkCatalog and RuntimeData::Parse look for; note that providerId is
    // stored as "provider".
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

// The callbacks copy the views into strings and integer vectors, because the parsed document is
// destroyed on return. On failure the partly filled `data` is dropped and the error alone is
// returned.
base::Result<ContentCatalogData> ContentCatalogData::Parse(std::string_view json) {
    auto doc = ParseDocument(json);
    if (!doc) return base::Fail(doc.error());
    ContentCatalogData data;
    base::Status st = WalkCatalog(
        doc.value(),
        [&](size_t, std::string_view pk, std::string_view id, std::string_view pr, std::string_view type,
            std::optional<AssetBundleRequestOptions> bundle, const Value* deps) {
            data.entries.push_back({std::string(pk), std::string(id), std::string(pr), std::string(type),
                                    std::move(bundle), Indices(deps)});
            return base::Ok();
        },
        [&](std::string_view key, const Value& idx) { data.keys.emplace_back(std::string(key), Indices(&idx)); },
        data.locatorId);
    if (!st) return base::Fail(st.error());
    return data;
}

// Indices are written as held, without a check, and refer to positions in `entries`, so reordering
// the entries means renumbering dependencies and keys. With a bundle at 0 and an asset at 1 that
// needs it, the second location gets "dependencies":[0] and the asset's key is written as
// "hero":[1].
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
        // Hash, Crc, BundleName and BundleSize are written even when empty or zero. The three
        // settings after them are left out when false or zero, and the reader then keeps the
        // struct's defaults.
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
        // Left out when empty; WalkCatalog reads a missing list as no dependencies.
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
// entries, so locations are made first and linked afterwards. Dependency
// indices are kept in one flat list, and type names and provider ids are shared
// between locations (a catalog has a handful of each), to keep allocations low.
class LocatorBuilder {
public:
    // `count` just sizes the reservations; a different number of Add calls still works.
    LocatorBuilder(std::string_view suffix, size_t count) : suffix_(suffix) {
        locations_.reserve(count);
        depRanges_.reserve(count);
    }

    // `deps` is either a JSON array pointer or a vector of ints, and overloading picks the
    // matching AppendDeps. The start is noted before appending, so the pair is a half-open range:
    // adding lists {}, {0}, {0,1} gives flatDeps_ 0,0,1 and ranges (0,0), (0,1), (1,3).
    template <typename Deps>
    void Add(std::string_view pk, std::string_view id, std::string_view pr, std::string_view type,
             std::optional<AssetBundleRequestOptions> bundle, const Deps& deps) {
        auto loc = std::make_shared<ResourceLocationBase>(pk, id, InternProvider(pr), InternType(type));
        if (bundle) loc->SetData(std::move(*bundle));
        locations_.push_back(std::move(loc));
        size_t begin = flatDeps_.size();
        AppendDeps(deps);
        depRanges_.emplace_back(begin, flatDeps_.size());
    }

    // Call it after the last Add, with indices already range-checked, since none are tested here.
    // The result refers to the builder's own vector, so the builder must stay alive while it is
    // used.
    std::vector<std::shared_ptr<ResourceLocationBase>>& Link() {
        for (size_t i = 0; i < locations_.size(); ++i) {
            auto [b, e] = depRanges_[i];
            // An empty range means no dependencies, so that location gets no SetDependencies call.
            if (b == e) continue;
            LocationList list;
            list.reserve(e - b);
            for (size_t k = b; k < e; ++k) list.push_back(locations_[static_cast<size_t>(flatDeps_[k])]);
            locations_[i]->SetDependencies(std::move(list));
        }
        return locations_;
    }

private:
    void AppendDeps(const Value* deps) {
        if (!deps) return;
        for (const auto& v : deps->GetArray()) flatDeps_.push_back(v.GetInt());
    }
    void AppendDeps(const std::vector<int>& deps) { flatDeps_.insert(flatDeps_.end(), deps.begin(), deps.end()); }

    // Together with std::equal_to<> this lets find take a string_view, so a lookup that hits
    // builds no temporary std::string.
    struct Hasher {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The returned reference stays valid while more types are added, because unordered_map does
    // not move its elements when it rehashes.
    const ResourceType& InternType(std::string_view name) {
        auto it = types_.find(name);
        if (it == types_.end()) it = types_.emplace(std::string(name), ResourceType(std::string(name))).first;
        return it->second;
    }
    // The table is keyed by the id without the suffix, while the stored text has it: with suffix
    // "_a", id "P" is found under "P" and yields "P_a". The suffix is thus joined once per
    // distinct id.
    const std::shared_ptr<const std::string>& InternProvider(std::string_view id) {
        auto it = providers_.find(id);
        if (it == providers_.end()) {
            auto text = std::make_shared<const std::string>(std::string(id) + suffix_);
            it = providers_.emplace(std::string(id), std::move(text)).first;
        }
        return it->second;
    }
    std::string suffix_;
    std::vector<std::shared_ptr<ResourceLocationBase>> locations_;
    // One [begin, end) pair into flatDeps_ per location, at the same index as in locations_. Add
    // must grow both together, or Link would give a location the wrong dependencies.
    std::vector<std::pair<size_t, size_t>> depRanges_;
    std::vector<int> flatDeps_;
    std::unordered_map<std::string, ResourceType, Hasher, std::equal_to<>> types_;
    std::unordered_map<std::string, std::shared_ptr<const std::string>, Hasher, std::equal_to<>> providers_;
};

}  // namespace

// Works on a const object and copies the bundle options into the locations, so the data can be
// used again, for instance with another suffix.
base::Result<std::shared_ptr<ResourceLocationMap>> ContentCatalogData::CreateLocator(std::string_view providerSuffix) const {
    LocatorBuilder builder(providerSuffix, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // Checked again because `entries` is public and may have been filled without Parse. The
        // last test also refuses an entry that depends on itself, and Link relies on the range
        // test.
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
            // Key lists can be filled by hand too. One bad index drops the whole map, including
            // the keys already added.
            if (i < 0 || static_cast<size_t>(i) >= locations.size()) return base::Fail("catalog key " + key + " is out of range");
            list.push_back(locations[static_cast<size_t>(i)]);
        }
        map->Add(key, std::move(list));
    }
    return map;
}

base::Result<std::shared_ptr<ResourceLocationMap>> LoadCatalogLocator(std::string_view json, std::string_view providerSuffix) {
    // Parsed in place on a private copy: strings stay in the buffer instead of being copied out.
    std::string buffer(json);
    // Declared after `buffer` so that it is destroyed first: its strings lie inside that buffer,
    // which must not be changed or resized from here on.
    rapidjson::Document doc;
    doc.ParseInsitu(buffer.data());
    if (doc.HasParseError())
        return base::Fail(std::string("catalog JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                          rapidjson::GetParseError_En(doc.GetParseError()));
    const auto& d = doc;
    // Just a reservation size, read before validation because the builder needs it at
    // construction. A document of the wrong shape leaves it at 0 and is then refused by
    // WalkCatalog.
    size_t count = 0;
    if (d.IsObject()) {
        auto l = d.FindMember("locations");
        if (l != d.MemberEnd() && l->value.IsArray()) count = l->value.Size();
    }
    LocatorBuilder builder(providerSuffix, count);
    // Holds views and pointers into `buffer` and `doc`, which both live until the function
    // returns. The keys wait here until the locations are linked and the number of keys is known
    // for the map.
    std::vector<std::pair<std::string_view, const Value*>> keys;
    std::string locatorId;
    base::Status st = WalkCatalog(
        d,
        [&](size_t, std::string_view pk, std::string_view id, std::string_view pr, std::string_view type,
            std::optional<AssetBundleRequestOptions> bundle, const Value* deps) {
            builder.Add(pk, id, pr, type, std::move(bundle), deps);
            return base::Ok();
        },
        [&](std::string_view key, const Value& idx) { keys.emplace_back(key, &idx); }, locatorId);
    if (!st) return base::Fail(st.error());
    auto& locations = builder.Link();
    auto map = std::make_shared<ResourceLocationMap>(locatorId.empty() ? "MainContentCatalog" : locatorId, keys.size());
    for (const auto& [key, idx] : keys) {
        LocationList list;
        list.reserve(idx->Size());
        // No range test is needed, as WalkCatalog checked these indices against the same number of
        // locations that the builder now holds.
        for (const auto& v : idx->GetArray()) list.push_back(locations[static_cast<size_t>(v.GetInt())]);
        map->Add(std::string(key), std::move(list));
    }
    return map;
}

// Missing buildTarget or contentVersion gives empty text and no error. The locations made here get
// neither bundle data nor dependencies.
base::Result<RuntimeData> RuntimeData::Parse(std::string_view json) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return base::Fail("settings.json is not a JSON object");
    RuntimeData data;
    data.buildTarget = StringMember(doc, "buildTarget");
    data.contentVersion = StringMember(doc, "contentVersion");
    auto list = doc.FindMember("catalogLocations");
    // An absent list is accepted and leaves CatalogLocations empty, so callers must not assume a
    // first element. A member of another type is an error.
    if (list != doc.MemberEnd()) {
        if (!list->value.IsArray()) return base::Fail("settings.json catalogLocations is not a list");
        for (const auto& l : list->value.GetArray()) {
            if (!l.IsObject()) return base::Fail("settings.json catalog location is not an object");
            std::string id = StringMember(l, "internalId");
            std::string provider = StringMember(l, "provider");
            // These two are required; the type falls back to "Object" when it is empty.
            if (id.empty() || provider.empty()) return base::Fail("settings.json catalog location lacks internalId or provider");
            std::string pk = StringMember(l, "primaryKey");
            std::string type = StringMember(l, "type");
            data.CatalogLocations.push_back(std::make_shared<ResourceLocationBase>(
                pk.empty() ? id : pk, std::move(id), std::move(provider), ResourceType(type.empty() ? "Object" : type)));
        }
    }
    return data;
}

// Ids are listed in order: two catalogs x and y end the text with catalogs=[x, y]}, and no
// catalogs give catalogs=[]}.
std::string RuntimeData::ToString() const {
    std::vector<std::string> ids;
    for (const auto& l : CatalogLocations) ids.push_back(l->InternalId());
    return "RuntimeData{buildTarget=" + buildTarget + ", contentVersion=" + contentVersion + ", catalogs=[" +
           base::Join(ids, ", ") + "]}";
}

// The counterpart of RuntimeData::Parse. Entries are written unchecked and in the given order, so
// one with an empty internalId or providerId produces text that Parse refuses.
std::string WriteRuntimeSettings(std::string_view buildTarget, std::string_view contentVersion,
                                 const std::vector<RuntimeSettingsEntry>& catalogLocations) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("version");
    w.Int(kCatalogFormatVersion);
    w.Key("buildTarget");
    // The length is passed because a string_view need not end in a NUL character.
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
