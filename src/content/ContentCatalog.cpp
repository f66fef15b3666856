#include "content/ContentCatalog.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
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

// Gives an empty string both for a missing member and for one that is not a string, so callers
// test for emptiness where a value is required. `object` must be a JSON object, because FindMember
// asserts that. Passing the length keeps a NUL character inside the text from cutting it short.
std::string StringMember(const Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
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
        if (const detail::RawBundle* bundle = text.BundleOf(l)) e.bundle = OptionsOf(*bundle);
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

// Makes the locations of a catalog as read, each at most once, the first time it
// is wanted: a locator wants them all, the bundle-key locator only those its keys
// name. Type names and provider ids are shared between locations (a catalog has
// a handful of each), as are dependency lists (every asset of a bundle depends
// on the same one), to keep allocations low.
// Memory for the locations of one catalog, handed out in large blocks and given
// back all at once, when the last location made from it goes. Counted by hand:
// each location's block (the location with its shared count) is one reference,
// taken when it is allocated and given back when it is freed, and the factory
// holds one while it makes them. A shared_ptr to the arena in every allocator
// copy cost several atomic counts per location instead of one.
class LocationArena {
public:
    // A new arena, with the caller's reference.
    static LocationArena* Make() { return std::make_unique<LocationArena>().release(); }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::unique_ptr<LocationArena> last(this);  // the last reference: the arena goes
        }
    }

    void* Allocate(size_t bytes, size_t align) {
        size_t at = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || at + bytes > blockSize_) {
            blockSize_ = std::max(kBlock, bytes);
            // new[] aligns for every fundamental type, which is all a location needs.
            blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[blockSize_]));
            at = 0;
        }
        used_ = at + bytes;
        return blocks_.back().get() + at;
    }

    // Values that live as long as the arena (provider ids and types the locations share).
    const std::string& Keep(std::string text) { return texts_.emplace_back(std::move(text)); }
    const ResourceType* KeepType(std::string name) { return &types_.emplace_back(std::move(name)); }

private:
    static constexpr size_t kBlock = 256 * 1024;
    std::deque<std::string> texts_;
    std::deque<ResourceType> types_;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    size_t blockSize_ = 0;
    size_t used_ = 0;
    std::atomic<size_t> refs_{1};
};

// A catalog bundle's location. Its options live in the location itself (in the
// catalog's arena, like the rest of it) rather than in a box of their own inside
// the data; Data() makes that boxed copy only when something asks for it.
class CatalogBundleLocation final : public ResourceLocationBase {
public:
    CatalogBundleLocation(std::string_view name, std::string_view internalId,
                          std::shared_ptr<const std::string> providerId, int32_t providerHash,
                          const content::ResourceType* type, AssetBundleRequestOptions options)
        : ResourceLocationBase(name, internalId, std::move(providerId), providerHash, type),
          options_(std::move(options)) {}

    const std::any& Data() const override {
        std::call_once(boxed_, [this] {
            if (!replaced_) data_ = options_;
        });
        return data_;
    }
    void SetData(std::any data) override {
        std::call_once(boxed_, [] {});
        data_ = std::move(data);
        replaced_ = true;
    }
    const AssetBundleRequestOptions* BundleOptionsInPlace() const override { return replaced_ ? nullptr : &options_; }

private:
    AssetBundleRequestOptions options_;
    mutable std::once_flag boxed_;
    mutable std::any data_;
    bool replaced_ = false;  // SetData gave other data: the options no longer count
};

// Each allocation is a reference to the arena, given back by its deallocation (the
// arena frees its memory as a whole, with its last reference); copies count nothing.
template <typename T>
struct ArenaAllocator {
    using value_type = T;
    LocationArena* arena;

    explicit ArenaAllocator(LocationArena* a) : arena(a) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n) {
        T* at = static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T)));
        arena->AddRef();
        return at;
    }
    // The last thing done with a location's block, so the arena may go with it.
    void deallocate(T*, size_t) { arena->Release(); }
    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const { return arena == other.arena; }
};

class LocationFactory {
public:
    LocationFactory(const detail::CatalogText& text, std::string_view suffix)
        : text_(text),
          suffix_(suffix),
          made_(text.locations.size()),
          keyUses_(text.locations.size(), 0),
          dependedOn_(text.locations.size(), false),
          arena_(LocationArena::Make()) {
        for (const detail::RawKey& key : text.keys)
            for (uint32_t i : text.Indices(key)) ++keyUses_[i];
        for (const detail::RawLocation& l : text.locations)
            for (uint32_t d : text.Dependencies(l)) dependedOn_[d] = true;
    }
    // The locations made keep the arena alive; the factory lets go of its own reference.
    ~LocationFactory() { arena_->Release(); }
    LocationFactory(const LocationFactory&) = delete;
    LocationFactory& operator=(const LocationFactory&) = delete;

    // The location for one use under a key: the last such use of a location that no
    // dependency list needs takes the factory's reference instead of copying it.
    LocationPtr TakeForKey(uint32_t index) {
        Get(index);
        if (--keyUses_[index] == 0 && !dependedOn_[index]) return std::move(made_[index]);
        return made_[index];
    }

private:
    const std::shared_ptr<ResourceLocationBase>& Get(uint32_t index) {
        std::shared_ptr<ResourceLocationBase>& slot = made_[index];
        if (slot) return slot;
        const detail::RawLocation& raw = text_.locations[index];
        const Provider& provider = InternProvider(raw.provider);
        if (const detail::RawBundle* bundle = text_.BundleOf(raw))
            slot = std::allocate_shared<CatalogBundleLocation>(ArenaAllocator<CatalogBundleLocation>(arena_),
                                                               raw.primaryKey, raw.internalId, provider.id,
                                                               provider.hash, InternType(raw.type), OptionsOf(*bundle));
        else
            slot = std::allocate_shared<ResourceLocationBase>(ArenaAllocator<ResourceLocationBase>(arena_),
                                                              raw.primaryKey, raw.internalId, provider.id,
                                                              provider.hash, InternType(raw.type));
        if (raw.HasDependencies()) {
            const SharedList& deps = InternDependencies(text_.Dependencies(raw));
            slot->SetSharedDependencies(deps.list, deps.hash);
        }
        return slot;
    }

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

    // Neighbouring locations mostly share their type and provider: the last one found
    // is checked before the table.
    const ResourceType* InternType(std::string_view name) {
        if (lastType_ && lastTypeName_ == name) return lastType_;
        auto it = types_.find(name);
        if (it == types_.end()) it = types_.emplace(std::string(name), arena_->KeepType(std::string(name))).first;
        lastTypeName_ = it->first;
        lastType_ = it->second;
        return it->second;
    }
    const Provider& InternProvider(std::string_view id) {
        if (lastProvider_ && lastProviderName_ == id) return *lastProvider_;
        auto it = providers_.find(id);
        if (it == providers_.end()) {
            // The text lives in the arena, which outlives every location made here (each
            // one's control block holds the arena): the locations share it without counting.
            const std::string& text = arena_->Keep(std::string(id) + suffix_);
            it = providers_.emplace(std::string(id), Provider{std::shared_ptr<const std::string>(std::shared_ptr<void>(), &text),
                                                            HashString(text)})
                     .first;
        }
        lastProviderName_ = it->first;
        lastProvider_ = &it->second;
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
    std::vector<uint32_t> keyUses_;
    std::vector<bool> dependedOn_;
    LocationArena* arena_;  // the factory's reference
    // Node-based maps: the names and values found stay where they are.
    std::string_view lastTypeName_;
    const ResourceType* lastType_ = nullptr;
    std::string_view lastProviderName_;
    const Provider* lastProvider_ = nullptr;
    std::unordered_map<std::string, const ResourceType*, Hasher, std::equal_to<>> types_;
    std::unordered_map<std::string, Provider, Hasher, std::equal_to<>> providers_;
    std::unordered_map<std::string, SharedList, Hasher, std::equal_to<>> lists_;
};

// The locator of a catalog as read, with the keys `keep` accepts, in the order written.
// The map keeps the catalog's text: its keys are views into it.
template <typename Keep>
std::shared_ptr<ResourceLocationMap> BuildLocator(detail::CatalogText& text, std::string_view suffix, Keep&& keep) {
    auto map = std::make_shared<ResourceLocationMap>(
        text.locatorId.empty() ? std::string("MainContentCatalog") : std::string(text.locatorId), text.keys.size());
    {
        size_t total = 0;
        for (const detail::RawKey& key : text.keys)
            if (keep(key.key)) total += key.end - key.begin;
        map->Reserve(text.keys.size(), total);
        LocationFactory factory(text, suffix);
        LocationList list;  // reused for every key
        for (const detail::RawKey& key : text.keys) {
            if (!keep(key.key)) continue;
            for (uint32_t i : text.Indices(key)) list.push_back(factory.TakeForKey(i));
            map->AddKeyInText(key.key, list);
        }
    }
    // The keys' text, one after another in a buffer the map keeps (the reader's goes).
    size_t bytes = 0;
    for (const auto& entry : map->Locations()) bytes += entry.key.size();
    auto keys = std::unique_ptr<char[]>(new char[bytes + 1]);
    map->MoveKeysInto(keys.get());
    map->AdoptText(std::move(keys));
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
