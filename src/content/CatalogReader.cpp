#include "content/CatalogReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <limits>

#include "base/Paths.h"
#include "base/Strings.h"
#include "content/BundleCache.h"
#include "content/ContentCatalog.h"
#include "content/ResourceLocation.h"

namespace content::detail {

std::string QuoteForError(std::string_view text) {
    constexpr size_t kShown = 48;
    if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

namespace {

// Whether the key without "_" + hash (BundleKeyWithoutHash) is a plain file name,
// without making that text: taking the hash out adds no separator, so only a result
// of at most two characters ("", ".", "..") needs a closer look.
bool NamesPlainFile(std::string_view key, std::string_view hash) {
    if (key.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    size_t left = key.size();
    if (!hash.empty() && hash.size() < 64) {
        // "_" + hash, found left to right without overlaps, as BundleKeyWithoutHash removes it.
        char buffer[65];
        buffer[0] = '_';
        std::memcpy(buffer + 1, hash.data(), hash.size());
        const std::string_view needle(buffer, hash.size() + 1);
        for (size_t at = key.find(needle); at != std::string_view::npos; at = key.find(needle, at + needle.size()))
            left -= needle.size();
    } else if (!hash.empty()) {
        return base::IsPlainFileName(BundleKeyWithoutHash(key, hash));
    }
    if (left > 2) return true;
    return base::IsPlainFileName(BundleKeyWithoutHash(key, hash));
}

// The SAX handler: a small state machine over the catalog's fixed shape. Strings
// arrive as views into the buffer being parsed in place.
class Handler {
public:
    explicit Handler(CatalogText& out) : out_(out) {}

    const std::string& error() const { return error_; }

    // ---- scalars ----
    bool Null() {
        if (state_ == State::LocationData) return EndData(true);  // "data": null is no bundle
        return Scalar("null");
    }
    bool Bool(bool b) {
        if (state_ == State::DataValue && field_ == Field::UseCrc) {
            bundle_.useCrcForCachedBundle = b;
            state_ = State::Data;
            return true;
        }
        return Scalar("a boolean");
    }
    bool Int(int i) { return Integer(i < 0, static_cast<uint64_t>(i < 0 ? -static_cast<int64_t>(i) : i)); }
    bool Uint(unsigned u) { return Integer(false, u); }
    bool Int64(int64_t i) {
        return Integer(i < 0, i < 0 ? static_cast<uint64_t>(-(i + 1)) + 1 : static_cast<uint64_t>(i));
    }
    bool Uint64(uint64_t u) { return Integer(false, u); }
    bool Double(double) { return Scalar("a fraction"); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return Scalar("a number"); }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        const std::string_view text(s, length);
        switch (state_) {
            case State::RootValue:
                if (field_ == Field::LocatorId) {
                    out_.locatorId = text;
                    state_ = State::Root;
                    return true;
                }
                break;
            case State::LocationValue:
                switch (field_) {
                    case Field::PrimaryKey: location_.primaryKey = text; break;
                    case Field::InternalId: location_.internalId = text; break;
                    case Field::Provider: location_.provider = text; break;
                    case Field::Type: location_.type = text; break;
                    default: return Scalar("a text");
                }
                state_ = State::Location;
                return true;
            case State::DataValue:
                if (field_ == Field::Hash) bundle_.hash = text;
                else if (field_ == Field::BundleName) bundle_.bundleName = text;
                else return Scalar("a text");
                state_ = State::Data;
                return true;
            default:
                break;
        }
        return Scalar("a text");
    }

    // ---- structure ----
    bool StartObject() {
        switch (state_) {
            case State::Start:
                state_ = State::Root;
                return true;
            case State::RootValue:
                if (field_ == Field::Keys) {
                    sawKeys_ = true;
                    state_ = State::Keys;
                    return true;
                }
                break;
            case State::Locations:
                location_ = RawLocation{};
                location_.type = "Object";
                location_.depBegin = location_.depEnd = static_cast<uint32_t>(out_.indices.size());
                sawDeps_ = false;
                state_ = State::Location;
                return true;
            case State::LocationData:
                bundle_ = RawBundle{};
                state_ = State::Data;
                return true;
            case State::Skip:
                return Deeper();
            default:
                break;
        }
        return Scalar("an object");
    }
    bool EndObject(rapidjson::SizeType) {
        switch (state_) {
            case State::Root:
                state_ = State::Done;
                return true;
            case State::Location:
                return EndLocation();
            case State::Data:
                return EndData(false);
            case State::Keys:
                state_ = State::Root;
                return true;
            case State::Skip:
                return Shallower();
            default:
                return Fail("unexpected end of an object");
        }
    }
    bool StartArray() {
        switch (state_) {
            case State::RootValue:
                if (field_ == Field::Locations) {
                    sawLocations_ = true;
                    state_ = State::Locations;
                    return true;
                }
                break;
            case State::LocationValue:
                if (field_ == Field::Dependencies) {
                    if (sawDeps_) return Fail(Where() + ".dependencies: given twice");
                    sawDeps_ = true;
                    location_.depBegin = static_cast<uint32_t>(out_.indices.size());
                    state_ = State::Dependencies;
                    return true;
                }
                break;
            case State::KeyValue:
                key_.begin = static_cast<uint32_t>(out_.indices.size());
                state_ = State::KeyList;
                return true;
            case State::Skip:
                return Deeper();
            default:
                break;
        }
        return Scalar("a list");
    }
    bool EndArray(rapidjson::SizeType) {
        switch (state_) {
            case State::Locations:
                state_ = State::Root;
                return true;
            case State::Dependencies:
                location_.depEnd = static_cast<uint32_t>(out_.indices.size());
                state_ = State::Location;
                return true;
            case State::KeyList:
                key_.end = static_cast<uint32_t>(out_.indices.size());
                out_.keys.push_back(key_);
                state_ = State::Keys;
                return true;
            case State::Skip:
                return Shallower();
            default:
                return Fail("unexpected end of a list");
        }
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        const std::string_view name(s, length);
        switch (state_) {
            case State::Root:
                if (name == "version") field_ = Field::Version;
                else if (name == "locatorId") field_ = Field::LocatorId;
                else if (name == "locations") field_ = Field::Locations;
                else if (name == "keys") field_ = Field::Keys;
                else return SkipValue(State::Root);
                if ((field_ == Field::Locations && sawLocations_) || (field_ == Field::Keys && sawKeys_))
                    return Fail(std::string(name) + ": given twice");
                state_ = State::RootValue;
                return true;
            case State::Location:
                field_ = LocationField(name);
                if (field_ == Field::None) {
                    if (name == "data") {
                        state_ = State::LocationData;
                        return true;
                    }
                    return SkipValue(State::Location);
                }
                state_ = State::LocationValue;
                return true;
            case State::Data:
                if (name == "Hash") field_ = Field::Hash;
                else if (name == "Crc") field_ = Field::Crc;
                else if (name == "BundleName") field_ = Field::BundleName;
                else if (name == "BundleSize") field_ = Field::BundleSize;
                else if (name == "UseCrcForCachedBundle") field_ = Field::UseCrc;
                else if (name == "Timeout") field_ = Field::Timeout;
                else if (name == "RetryCount") field_ = Field::RetryCount;
                else return SkipValue(State::Data);
                state_ = State::DataValue;
                return true;
            case State::Keys:
                key_ = RawKey{};
                key_.key = name;
                state_ = State::KeyValue;
                return true;
            case State::Skip:
                return true;
            default:
                return Fail("unexpected member " + QuoteForError(name));
        }
    }

    // After the parse: what must have been there, and every index in range.
    bool Finish() {
        if (state_ != State::Done) return Fail("the catalog is not one JSON object");
        if (!sawVersion_) return Fail("version: missing (the format version is " + std::to_string(kCatalogFormatVersion) + ")");
        if (!sawLocations_) return Fail("locations: missing");
        if (!sawKeys_) return Fail("keys: missing");
        const size_t count = out_.locations.size();
        for (size_t i = 0; i < count; ++i) {
            const RawLocation& l = out_.locations[i];
            for (uint32_t k = l.depBegin; k < l.depEnd; ++k) {
                const uint32_t d = out_.indices[k];
                const std::string where = "locations[" + std::to_string(i) + "].dependencies[" +
                                          std::to_string(k - l.depBegin) + "]";
                if (d >= count) return Fail(where + ": " + std::to_string(d) + " is not a location index");
                // Dependencies may only point at entries without any (bundles): no chains, no cycles.
                if (out_.locations[d].HasDependencies())
                    return Fail(where + ": location " + std::to_string(d) + " has dependencies of its own");
            }
        }
        for (const RawKey& key : out_.keys) {
            for (uint32_t k = key.begin; k < key.end; ++k) {
                if (out_.indices[k] >= count)
                    return Fail("keys[" + QuoteForError(key.key) + "][" + std::to_string(k - key.begin) + "]: " +
                                std::to_string(out_.indices[k]) + " is not a location index");
            }
        }
        return true;
    }

private:
    enum class State {
        Start,
        Root,
        RootValue,
        Locations,
        Location,
        LocationValue,
        LocationData,
        Data,
        DataValue,
        Dependencies,
        Keys,
        KeyValue,
        KeyList,
        Skip,
        Done,
    };
    enum class Field {
        None,
        Version,
        LocatorId,
        Locations,
        Keys,
        PrimaryKey,
        InternalId,
        Provider,
        Type,
        Dependencies,
        Hash,
        Crc,
        BundleName,
        BundleSize,
        UseCrc,
        Timeout,
        RetryCount,
    };

    // The member of a location object, told apart by length first (the common case is
    // one comparison).
    static Field LocationField(std::string_view name) {
        switch (name.size()) {
            case 4: return name == "type" ? Field::Type : Field::None;
            case 8: return name == "provider" ? Field::Provider : Field::None;
            case 10:
                if (name == "primaryKey") return Field::PrimaryKey;
                return name == "internalId" ? Field::InternalId : Field::None;
            case 12: return name == "dependencies" ? Field::Dependencies : Field::None;
            default: return Field::None;
        }
    }

    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    // Where the reader is, as a field path ("locations[3]").
    std::string Where() const { return "locations[" + std::to_string(out_.locations.size()) + "]"; }
    std::string FieldPath() const {
        switch (field_) {
            case Field::Version: return "version";
            case Field::LocatorId: return "locatorId";
            case Field::Locations: return "locations";
            case Field::Keys: return "keys";
            case Field::PrimaryKey: return Where() + ".primaryKey";
            case Field::InternalId: return Where() + ".internalId";
            case Field::Provider: return Where() + ".provider";
            case Field::Type: return Where() + ".type";
            case Field::Dependencies: return Where() + ".dependencies";
            case Field::Hash: return Where() + ".data.Hash";
            case Field::Crc: return Where() + ".data.Crc";
            case Field::BundleName: return Where() + ".data.BundleName";
            case Field::BundleSize: return Where() + ".data.BundleSize";
            case Field::UseCrc: return Where() + ".data.UseCrcForCachedBundle";
            case Field::Timeout: return Where() + ".data.Timeout";
            case Field::RetryCount: return Where() + ".data.RetryCount";
            case Field::None: break;
        }
        return "the catalog";
    }

    // A value of the wrong kind for where it stands.
    bool Scalar(const char* what) {
        switch (state_) {
            case State::Start: return Fail(std::string("the catalog is ") + what + ", not a JSON object");
            case State::RootValue:
            case State::LocationValue:
            case State::DataValue: return Fail(FieldPath() + ": " + what + " where " + Expected() + " belongs");
            case State::LocationData: return Fail(Where() + ".data: " + what + " where an object or null belongs");
            case State::Locations: return Fail(Where() + ": " + what + " where a location object belongs");
            case State::Dependencies:
                return Fail(Where() + ".dependencies[" + std::to_string(out_.indices.size() - location_.depBegin) +
                            "]: " + what + " where a location index belongs");
            case State::KeyValue: return Fail("keys[" + QuoteForError(key_.key) + "]: " + what + " where a list belongs");
            case State::KeyList:
                return Fail("keys[" + QuoteForError(key_.key) + "][" + std::to_string(out_.indices.size() - key_.begin) +
                            "]: " + what + " where a location index belongs");
            case State::Skip: return SkipScalar();
            default: return Fail(std::string("unexpected ") + what);
        }
    }
    std::string Expected() const {
        switch (field_) {
            case Field::Version: return "the number " + std::to_string(kCatalogFormatVersion);
            case Field::LocatorId:
            case Field::PrimaryKey:
            case Field::InternalId:
            case Field::Provider:
            case Field::Type:
            case Field::Hash:
            case Field::BundleName: return "a text";
            case Field::Locations:
            case Field::Dependencies: return "a list";
            case Field::Keys: return "an object";
            case Field::Crc: return "a 32-bit unsigned number";
            case Field::BundleSize: return "a size in bytes";
            case Field::UseCrc: return "true or false";
            case Field::Timeout: return "a number of seconds";
            case Field::RetryCount: return "a count";
            case Field::None: break;
        }
        return "something else";
    }

    bool Integer(bool negative, uint64_t magnitude) {
        switch (state_) {
            case State::RootValue:
                if (field_ == Field::Version) {
                    if (negative || magnitude != static_cast<uint64_t>(kCatalogFormatVersion))
                        return Fail("version: " + std::string(negative ? "-" : "") + std::to_string(magnitude) +
                                    " is not the format version " + std::to_string(kCatalogFormatVersion));
                    sawVersion_ = true;
                    state_ = State::Root;
                    return true;
                }
                break;
            case State::DataValue: {
                const auto inIntRange = [&] {
                    return !negative && magnitude <= static_cast<uint64_t>(std::numeric_limits<int>::max());
                };
                switch (field_) {
                    case Field::Crc:
                        if (negative || magnitude > std::numeric_limits<uint32_t>::max()) break;
                        bundle_.crc = static_cast<uint32_t>(magnitude);
                        state_ = State::Data;
                        return true;
                    case Field::BundleSize:
                        if (negative || magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) break;
                        bundle_.bundleSize = static_cast<int64_t>(magnitude);
                        state_ = State::Data;
                        return true;
                    case Field::Timeout:
                        if (!inIntRange()) break;
                        bundle_.timeout = static_cast<int>(magnitude);
                        state_ = State::Data;
                        return true;
                    case Field::RetryCount:
                        if (!inIntRange()) break;
                        bundle_.retryCount = static_cast<int>(magnitude);
                        state_ = State::Data;
                        return true;
                    default:
                        break;
                }
                return Fail(FieldPath() + ": " + std::string(negative ? "-" : "") + std::to_string(magnitude) +
                            " is not " + Expected());
            }
            case State::Dependencies:
            case State::KeyList:
                if (negative || magnitude > std::numeric_limits<uint32_t>::max() - 1) break;
                out_.indices.push_back(static_cast<uint32_t>(magnitude));
                return true;
            default:
                break;
        }
        return Scalar(negative ? "a negative number" : "a number");
    }

    bool EndLocation() {
        RawLocation& l = location_;
        if (!sawDeps_) l.depBegin = l.depEnd = static_cast<uint32_t>(out_.indices.size());
        const char* missing = l.primaryKey.empty() ? "primaryKey" : l.internalId.empty() ? "internalId"
                              : l.provider.empty() ? "provider" : nullptr;
        if (missing) return Fail(Where() + "." + missing + ": missing or empty");
        if (const RawBundle* bundle = out_.BundleOf(l); bundle && base::EndsWith(l.primaryKey, ".bundle")) {
            // The name a bundle key gives (its file inside the application and on the
            // server) is joined to folders: one plain file name only.
            if (!NamesPlainFile(l.primaryKey, bundle->hash))
                return Fail(Where() + ".primaryKey: " + QuoteForError(l.primaryKey) + " does not name a bundle file");
        }
        out_.locations.push_back(l);
        state_ = State::Locations;
        return true;
    }

    bool EndData(bool none) {
        if (!none) {
            if (!BundleCache::IsValidHash(bundle_.hash))
                return Fail(Where() + ".data.Hash: " + QuoteForError(bundle_.hash) +
                            " is not a hash (1 to 64 hexadecimal digits)");
            if (!BundleCache::IsValidName(bundle_.bundleName))
                return Fail(Where() + ".data.BundleName: " + QuoteForError(bundle_.bundleName) +
                            " is not a bundle name (letters, digits, '_', '-' and '.', at most 200)");
            location_.bundle = static_cast<uint32_t>(out_.bundles.size());
            out_.bundles.push_back(bundle_);
        } else {
            location_.bundle = RawLocation::kNoBundle;
        }
        state_ = State::Location;
        return true;
    }

    // ---- members the reader does not know: skipped, nesting bounded ----
    bool SkipValue(State back) {
        skipBack_ = back;
        skipDepth_ = 0;
        state_ = State::Skip;
        return true;
    }
    bool SkipScalar() {
        if (skipDepth_ == 0) state_ = skipBack_;
        return true;
    }
    bool Deeper() {
        if (++skipDepth_ > kMaxCatalogDepth)
            return Fail("a member nests deeper than " + std::to_string(kMaxCatalogDepth) + " levels");
        return true;
    }
    bool Shallower() {
        if (--skipDepth_ == 0) state_ = skipBack_;
        return true;
    }

    CatalogText& out_;
    std::string error_;
    State state_ = State::Start;
    Field field_ = Field::None;
    RawLocation location_;
    RawBundle bundle_;
    RawKey key_;
    bool sawDeps_ = false;
    bool sawVersion_ = false;
    bool sawLocations_ = false;
    bool sawKeys_ = false;
    State skipBack_ = State::Root;
    int skipDepth_ = 0;
};

}  // namespace

base::Result<CatalogText> ReadCatalog(std::string_view json) {
    CatalogText out;
    // The text and a NUL, with room behind it for the reader's 16-byte loads.
    out.buffer = std::unique_ptr<char[]>(new char[json.size() + 17]);
    std::memcpy(out.buffer.get(), json.data(), json.size());
    std::memset(out.buffer.get() + json.size(), 0, 17);
    // A rough guess of the entry count keeps the vectors from growing many times.
    const size_t guess = json.size() / 160;
    out.locations.reserve(guess);
    out.bundles.reserve(guess / 8 + 1);
    out.keys.reserve(guess);
    out.indices.reserve(guess * 2);

    Handler handler(out);
    rapidjson::InsituStringStream stream(out.buffer.get());
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag;
    const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, handler);
    if (parsed.IsError()) {
        if (!handler.error().empty()) return base::Fail(handler.error());
        // A NUL inside the text ends the in-place parse early: say where.
        return base::Fail(std::string("catalog JSON error at offset ") + std::to_string(parsed.Offset()) + ": " +
                          rapidjson::GetParseError_En(parsed.Code()));
    }
    if (stream.Tell() != json.size()) {
        return base::Fail("catalog JSON error at offset " + std::to_string(stream.Tell()) +
                          ": the text holds a NUL character");
    }
    if (!handler.Finish()) return base::Fail(handler.error());
    return out;
}

}  // namespace content::detail
