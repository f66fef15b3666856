/*
 * Turns the JSON text of a catalog into flat tables: locations, bundles, keys and one shared list
 * of indices. ReadCatalog parses the text, then a Walker checks each field it knows while copying
 * it into the tables. Dependencies and keys are stored as half-open ranges into the shared index
 * list, and these indices are compared with the location count only after the whole document is
 * read. Texts stay views into the parser's memory, so the result takes the parser along. A failed
 * check ends the read with a message that names the place.
 */
#include "content/CatalogReader.h"

#include <simdjson.h>

#include <cstring>
#include <limits>

#include "base/Paths.h"
#include "base/Strings.h"
#include "content/BundleCache.h"
#include "content/ContentCatalog.h"
#include "content/ResourceLocation.h"

namespace content::detail {

// Text of up to 48 bytes is quoted whole; longer text is cut and its full size added. The cut
// steps back over UTF-8 continuation bytes: if a two-byte character fills bytes 47 and 48, the cut
// moves from 48 to 47 and the character is left out entirely.
std::string QuoteForError(std::string_view text) {
    constexpr size_t kShown = 48;
    if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Whether the key without "_" + hash (BundleKeyWithoutHash) is a plain file name,
// without making that text: taking the hash out adds no separator, so only a result
// of at most two characters ("", ".", "..") needs a closer look.
bool NamesPlainFile(std::string_view key, std::string_view hash) {
    for (char c : key)
        if (c == '/' || c == '\\' || c == '\0') return false;
    // Counts the length that would remain. For key "pack_ab12.bundle" and hash "ab12", 16 bytes
    // less the 5 of "_ab12" leave 11, so the name is accepted without building it.
    size_t left = key.size();
    // The stack buffer serves hashes of up to 63 characters; longer ones take the slower path
    // below, which builds the text.
    if (!hash.empty() && hash.size() < 64) {
        // "_" + hash, found left to right without overlaps, as BundleKeyWithoutHash removes it.
        char buffer[65];
        buffer[0] = '_';
        // The hash is a view with no terminator to rely on, so its length is passed along with the
        // copy.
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

// Words for error messages. Signed and unsigned integers share one, since the difference is the
// parser's and not something the catalog's writer chose.
const char* KindOf(const element& e) {
    switch (e.type()) {
        case element_type::ARRAY: return "a list";
        case element_type::OBJECT: return "an object";
        case element_type::INT64:
        case element_type::UINT64: return "a number";
        case element_type::DOUBLE: return "a fraction";
        case element_type::STRING: return "a text";
        case element_type::BOOL: return "a boolean";
        case element_type::NULL_VALUE: return "null";
    }
    return "a value";
}

// Walks the parsed document: a fixed shape, every field checked where it is read.
// The first error found is kept; the walk stops there.
class Walker {
public:
    // Fills the caller's tables in place, so they must outlive the walker. After a failure they
    // hold whatever was read up to that point and are not fit for use.
    explicit Walker(CatalogText& out) : out_(out) {}

    const std::string& error() const { return error_; }

    bool Catalog(const element& root) {
        object members;
        // simdjson's get returns an error code, so a true condition here and in the checks below
        // means the value has another type.
        if (root.get_object().get(members)) return Fail(std::string("the catalog is ") + KindOf(root) + ", not a JSON object");
        bool sawVersion = false, sawLocations = false, sawKeys = false;
        for (auto [name, value] : members) {
            if (name == "version") {
                uint64_t version = 0;
                // The read fails for a negative number, a fraction or a text, and the comparison
                // is then skipped.
                if (value.get_uint64().get(version) || version != static_cast<uint64_t>(kCatalogFormatVersion))
                    return Fail("version: " + Shown(value) + " is not the format version " +
                                std::to_string(kCatalogFormatVersion));
                sawVersion = true;
            } else if (name == "locatorId") {
                if (value.get_string().get(out_.locatorId)) return Wrong("locatorId", value, "a text");
            } else if (name == "locations") {
                // The flag is set before the list is read, so a second list is refused even when
                // the first was empty. Appending it would shift the positions that indices refer
                // to.
                if (sawLocations) return Fail("locations: given twice");
                sawLocations = true;
                if (!Locations(value)) return false;
            } else if (name == "keys") {
                if (sawKeys) return Fail("keys: given twice");
                sawKeys = true;
                if (!Keys(value)) return false;
            }
            // Members the format does not name are passed over.
        }
        if (!sawVersion) return Fail("version: missing (the format version is " + std::to_string(kCatalogFormatVersion) + ")");
        if (!sawLocations) return Fail("locations: missing");
        if (!sawKeys) return Fail("keys: missing");
        // Has to come last: "keys" may stand before "locations", so the location count is known
        // only once all members are read.
        return CheckIndices();
    }

private:
    // Returns false so that a check can record its message and leave in one statement.
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    bool Wrong(const std::string& field, const element& value, const char* expected) {
        return Fail(field + ": " + KindOf(value) + " where " + expected + " belongs");
    }
    // Tries signed before unsigned, so -1 is shown as "-1" and a number beyond the signed range
    // still appears in digits. Other values are shown by kind, such as "a fraction".
    static std::string Shown(const element& value) {
        int64_t i = 0;
        uint64_t u = 0;
        if (!value.get_int64().get(i)) return std::to_string(i);
        if (!value.get_uint64().get(u)) return std::to_string(u);
        return KindOf(value);
    }
    // A location is appended only once it is complete, so the current count is the index of the
    // one being read: with three stored, errors name locations[3].
    std::string Where() const { return "locations[" + std::to_string(out_.locations.size()) + "]"; }

    bool Locations(const element& value) {
        array list;
        if (value.get_array().get(list)) return Wrong("locations", value, "a list");
        out_.locations.reserve(list.size());
        for (element item : list)
            if (!Location(item)) return false;
        return true;
    }

    bool Text(const element& value, const char* field, std::string_view& into) {
        if (value.get_string().get(into)) return Wrong(Where() + "." + field, value, "a text");
        return true;
    }

    bool Location(const element& item) {
        object members;
        if (item.get_object().get(members)) return Fail(Where() + ": " + KindOf(item) + " where a location object belongs");
        // Collected in a local first, because the members may come in any order and can be judged
        // together only after the loop.
        RawLocation l;
        l.type = "Object";
        // An empty range at the current end of the index list stands for a location that has no
        // "dependencies" member.
        l.depBegin = l.depEnd = static_cast<uint32_t>(out_.indices.size());
        bool sawDeps = false;
        for (auto [name, value] : members) {
            // Choosing by length first spares most string comparisons. A newly supported member
            // must go under the case of its own length, or it is silently passed over.
            switch (name.size()) {
                case 4:
                    if (name == "type" && !Text(value, "type", l.type)) return false;
                    if (name == "data" && !Data(value, l)) return false;
                    break;
                case 8:
                    if (name == "provider" && !Text(value, "provider", l.provider)) return false;
                    break;
                case 10:
                    if (name == "primaryKey" && !Text(value, "primaryKey", l.primaryKey)) return false;
                    if (name == "internalId" && !Text(value, "internalId", l.internalId)) return false;
                    break;
                case 12:
                    if (name == "dependencies") {
                        // A location has room for one range, so a second list would replace the
                        // first.
                        if (sawDeps) return Fail(Where() + ".dependencies: given twice");
                        sawDeps = true;
                        if (!Dependencies(value, l)) return false;
                    }
                    break;
                default:
                    break;
            }
        }
        // Empty text counts as missing, and the first gap in this order is the one reported. The
        // type is not checked here because it starts out as "Object".
        const char* missing = l.primaryKey.empty() ? "primaryKey" : l.internalId.empty() ? "internalId"
                              : l.provider.empty() ? "provider" : nullptr;
        if (missing) return Fail(Where() + "." + missing + ": missing or empty");
        // Waits until after the loop because it needs both the key and the bundle's hash,
        // whichever came first.
        if (const RawBundle* bundle = out_.BundleOf(l); bundle && base::EndsWith(l.primaryKey, ".bundle")) {
            // The name a bundle key gives (its file inside the application and on the
            // server) is joined to folders: one plain file name only.
            if (!NamesPlainFile(l.primaryKey, bundle->hash))
                return Fail(Where() + ".primaryKey: " + QuoteForError(l.primaryKey) + " does not name a bundle file");
        }
        // Must stay the last step: Where() takes the index from the size of this table.
        out_.locations.push_back(l);
        return true;
    }

    bool Dependencies(const element& value, RawLocation& l) {
        array list;
        if (value.get_array().get(list)) return Wrong(Where() + ".dependencies", value, "a list");
        // Nothing else is appended while this list is read, so its indices lie side by side. With
        // 5 indices stored, the list [2, 7] becomes the range 5 to 7, the end not included.
        l.depBegin = static_cast<uint32_t>(out_.indices.size());
        uint32_t n = 0;
        for (element d : list) {
            uint64_t index = 0;
            // The bound makes the cast below lossless. Whether the location exists cannot be told
            // yet, as a dependency may point to one further down.
            if (d.get_uint64().get(index) || index >= std::numeric_limits<uint32_t>::max())
                return Fail(Where() + ".dependencies[" + std::to_string(n) + "]: " + Shown(d) +
                            " where a location index belongs");
            out_.indices.push_back(static_cast<uint32_t>(index));
            ++n;
        }
        l.depEnd = static_cast<uint32_t>(out_.indices.size());
        return true;
    }

    // A number field of the bundle data no larger than `most`.
    bool Number(const element& value, const char* field, uint64_t most, uint64_t& into, const char* expected) {
        // The limit is compared only when the read succeeded, and it lets callers narrow the
        // number to their field's type without loss.
        if (value.get_uint64().get(into) || into > most)
            return Fail(Where() + ".data." + field + ": " + Shown(value) + " is not " + expected);
        return true;
    }

    bool Data(const element& value, RawLocation& l) {
        // An explicit null means the same as no bundle, so nothing is added to the bundle table.
        if (value.is_null()) {
            l.bundle = RawLocation::kNoBundle;
            return true;
        }
        object members;
        if (value.get_object().get(members)) return Fail(Where() + ".data: " + KindOf(value) + " where an object or null belongs");
        RawBundle b;
        for (auto [name, field] : members) {
            uint64_t n = 0;
            if (name == "Hash") {
                if (field.get_string().get(b.hash)) return Wrong(Where() + ".data.Hash", field, "a text");
            } else if (name == "BundleName") {
                if (field.get_string().get(b.bundleName)) return Wrong(Where() + ".data.BundleName", field, "a text");
            } else if (name == "Crc") {
                if (!Number(field, "Crc", std::numeric_limits<uint32_t>::max(), n, "a 32-bit unsigned number")) return false;
                b.crc = static_cast<uint32_t>(n);
            } else if (name == "BundleSize") {
                // The limit is the largest signed 64-bit number; a bigger one would turn negative
                // in the cast below.
                if (!Number(field, "BundleSize", static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), n,
                            "a size in bytes"))
                    return false;
                b.bundleSize = static_cast<int64_t>(n);
            } else if (name == "Timeout") {
                if (!Number(field, "Timeout", std::numeric_limits<int>::max(), n, "a number of seconds")) return false;
                b.timeout = static_cast<int>(n);
            } else if (name == "RetryCount") {
                if (!Number(field, "RetryCount", std::numeric_limits<int>::max(), n, "a count")) return false;
                b.retryCount = static_cast<int>(n);
            } else if (name == "UseCrcForCachedBundle") {
                if (field.get_bool().get(b.useCrcForCachedBundle))
                    return Wrong(Where() + ".data.UseCrcForCachedBundle", field, "true or false");
            }
        }
        // Checked after the loop rather than at the member, so a data object that leaves out Hash
        // or BundleName is tested as well.
        if (!BundleCache::IsValidHash(b.hash))
            return Fail(Where() + ".data.Hash: " + QuoteForError(b.hash) + " is not a hash (1 to 64 hexadecimal digits)");
        if (!BundleCache::IsValidName(b.bundleName))
            return Fail(Where() + ".data.BundleName: " + QuoteForError(b.bundleName) +
                        " is not a bundle name (letters, digits, '_', '-' and '.', at most 200)");
        // Takes the index before the append: it is the position the bundle is about to get.
        l.bundle = static_cast<uint32_t>(out_.bundles.size());
        out_.bundles.push_back(b);
        return true;
    }

    bool Keys(const element& value) {
        object members;
        if (value.get_object().get(members)) return Wrong("keys", value, "an object");
        out_.keys.reserve(members.size());
        for (auto [name, list] : members) {
            array indices;
            if (list.get_array().get(indices))
                return Fail("keys[" + QuoteForError(name) + "]: " + KindOf(list) + " where a list belongs");
            RawKey key;
            key.key = name;
            // Key lists go into the same index table as dependencies, each as its own range, so no
            // key needs a vector of its own.
            key.begin = static_cast<uint32_t>(out_.indices.size());
            uint32_t n = 0;
            for (element i : indices) {
                uint64_t index = 0;
                if (i.get_uint64().get(index) || index >= std::numeric_limits<uint32_t>::max())
                    return Fail("keys[" + QuoteForError(name) + "][" + std::to_string(n) + "]: " + Shown(i) +
                                " where a location index belongs");
                out_.indices.push_back(static_cast<uint32_t>(index));
                ++n;
            }
            key.end = static_cast<uint32_t>(out_.indices.size());
            out_.keys.push_back(key);
        }
        return true;
    }

    // Every index names a location, and dependencies point only at locations without
    // dependencies of their own (bundles): no chains, no cycles.
    bool CheckIndices() {
        const size_t count = out_.locations.size();
        for (size_t i = 0; i < count; ++i) {
            const RawLocation& l = out_.locations[i];
            for (uint32_t k = l.depBegin; k < l.depEnd; ++k) {
                const uint32_t d = out_.indices[k];
                // The bounds test must come first, as it guards the lookup after it. A location
                // that lists itself is refused here too, since it has dependencies.
                if (d < count && !out_.locations[d].HasDependencies()) continue;
                // Built only for a failing index, so a valid catalog costs no string work here.
                // Subtracting the range's start gives the position within the location's own list.
                const std::string where =
                    "locations[" + std::to_string(i) + "].dependencies[" + std::to_string(k - l.depBegin) + "]";
                if (d >= count) return Fail(where + ": " + std::to_string(d) + " is not a location index");
                return Fail(where + ": location " + std::to_string(d) + " has dependencies of its own");
            }
        }
        for (const RawKey& key : out_.keys) {
            for (uint32_t k = key.begin; k < key.end; ++k) {
                if (out_.indices[k] < count) continue;
                return Fail("keys[" + QuoteForError(key.key) + "][" + std::to_string(k - key.begin) + "]: " +
                            std::to_string(out_.indices[k]) + " is not a location index");
            }
        }
        return true;
    }

    CatalogText& out_;
    std::string error_;
};

}  // namespace

// Gives either complete, checked tables or a single error message; a partly filled result is not
// handed out.
base::Result<CatalogText> ReadCatalog(std::string_view json) {
    // simdjson reads text without NULs; one inside a catalog is refused by name.
    if (const size_t nul = json.find('\0'); nul != std::string_view::npos)
        return base::Fail("catalog JSON error at offset " + std::to_string(nul) + ": the text holds a NUL character");
    CatalogText out;
    // Held by shared pointer because the parser must outlive this call: its buffers hold the texts
    // that the tables refer to.
    auto parser = std::make_shared<simdjson::dom::parser>();
    // The document's depth is bounded: members the format does not name may nest up to
    // kMaxCatalogDepth levels below the catalog's own. simdjson's parse keeps no call
    // stack per level, so no input can exhaust the stack.
    constexpr size_t kDepth = kMaxCatalogDepth + 4;
    // Buffers and depth limit are set before parsing. The four levels added to the limit are the
    // catalog's own: the root object, the locations list, a location and its data object.
    if (auto error = parser->allocate(json.size(), kDepth); error)
        return base::Fail(std::string("catalog JSON error: ") + simdjson::error_message(error));
    element root;
    {
        // This padded copy may go at the end of the block, since the parser keeps the strings in
        // buffers of its own.
        const simdjson::padded_string padded(json);  // the reader wants room behind the text
        if (auto error = parser->parse(padded).get(root); error) {
            if (error == simdjson::DEPTH_ERROR)
                return base::Fail("catalog JSON error: a member nests deeper than " + std::to_string(kMaxCatalogDepth) +
                                  " levels");
            return base::Fail(std::string("catalog JSON error: ") + simdjson::error_message(error));
        }
    }
    // A rough guess of the entry count keeps the vectors from growing many times.
    const size_t guess = json.size() / 160;
    // For a text of 1,600,000 bytes the guess is 10,000 entries, which reserves room for 1,251
    // bundles and 20,000 indices. A wrong guess costs only memory or some regrowth.
    out.bundles.reserve(guess / 8 + 1);
    out.indices.reserve(guess * 2);
    Walker walker(out);
    if (!walker.Catalog(root)) return base::Fail(walker.error());
    // Moving the pointer leaves the parser where it is in memory, so the views stay valid for as
    // long as the storage is held.
    out.storage = std::move(parser);  // the texts read are views into the reader's buffers
    return out;
}

}  // namespace content::detail
