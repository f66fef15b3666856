/*
 * Turns the binary schema form into type and protocol lists that refer to each other by index, and
 * answers lookups on them. Loading runs in a fixed order: the group's two blocks are located, all
 * types are read, key fields are resolved against the finished types, then protocols are read,
 * sorted and indexed. Each step returns a status, and its caller puts the place of the error in
 * front, so a message reads from the outside in. Names are copied out of the input, so a loaded
 * schema does not depend on the buffer it came from.
 */
#include "scripting/sproto/Schema.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scripting/sproto/Wire.h"

namespace Framework::Lua::Sproto {

// Returns string literals, so the pointer stays valid for good and can be passed to a printf-style
// formatter, as the decoder does.
const char* CursorErrorText(CursorError e) {
    switch (e) {
        case CursorError::None: return "no error";
        case CursorError::Header: return "no room for the header";
        case CursorError::Entries: return "the entry table runs past the end";
        case CursorError::BlockLength: return "a block length runs past the end";
        case CursorError::Block: return "a block runs past the end";
    }
    return "malformed";
}

namespace {

// The digits of integer(N) must give a 10^N that int64 can hold.
constexpr int kMaxDecimals = 18;

// The meta-schema's struct values, read by tag: at most 7 slots.
struct MetaStruct {
    static constexpr int kSlots = 7;
    std::optional<Entry> slot[kSlots];
};

// Reads one struct of the binary schema form into slots by tag. It must use
// up `size` exactly; tags above maxTag are refused.
base::Status ReadMeta(const uint8_t* data, size_t size, int maxTag, MetaStruct& out) {
    EntryCursor cursor;
    if (!cursor.Open(data, size)) return base::Fail(CursorErrorText(cursor.error()));
    Entry e;
    while (cursor.Next(e)) {
        // This also guards the array index below: callers pass a maxTag of at most 6, which fits
        // the 7 slots.
        if (e.tag > maxTag) return base::Fail("unknown entry (tag " + std::to_string(e.tag) + ")");
        out.slot[e.tag] = e;
    }
    if (cursor.failed()) return base::Fail(CursorErrorText(cursor.error()));
    // The struct must fill its block; leftover bytes would mean that the length prefix and the
    // entry table disagree.
    if (cursor.used() != size) return base::Fail("trailing bytes after the struct");
    return base::Ok();
}

// The items of an array block, each a length-prefixed struct.
base::Result<std::vector<std::pair<const uint8_t*, uint32_t>>> ReadItems(const Entry& e) {
    // The pairs point into the input buffer and own nothing, so they are usable only while that
    // buffer lives.
    std::vector<std::pair<const uint8_t*, uint32_t>> items;
    ItemCursor cursor(e.data, e.size);
    const uint8_t* item = nullptr;
    uint32_t len = 0;
    while (cursor.Next(item, len)) items.emplace_back(item, len);
    // Next() returns false both at the end and on a bad length, so the two are told apart here,
    // after the loop.
    if (cursor.failed()) return base::Fail("an array item runs past the end of its block");
    return items;
}

std::optional<std::string> BlockText(const std::optional<Entry>& e) {
    // An absent entry and an inline one both give nullopt, so callers report either as a missing
    // name. An empty block is still a name, of length 0.
    if (!e || e->isInline) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

// A field or protocol struct: the name block at tag 0, every other value inline.
base::Status ReadNamedMeta(const uint8_t* data, size_t size, int maxTag, const char* what, MetaStruct& m,
                           std::string& name) {
    if (auto st = ReadMeta(data, size, maxTag, m); !st) return st;
    auto text = BlockText(m.slot[0]);
    if (!text) return base::Fail(std::string("a ") + what + " without a name");
    name = std::move(*text);
    // Once this loop has passed, a nullopt from Inline() on these slots can only mean that the
    // entry is absent, which lets the loaders treat it as "use the default".
    for (int i = 1; i <= maxTag; ++i)
        if (m.slot[i] && !m.slot[i]->isInline) return base::Fail(name + ": a value in the data part");
    return base::Ok();
}

std::optional<uint32_t> Inline(const std::optional<Entry>& e) {
    if (!e || !e->isInline) return std::nullopt;
    return e->value;
}

}  // namespace

// Fills a Schema through friendship. It stays outside the unnamed namespace because the friend
// declaration in Schema.h names a class of the enclosing namespace; a class of the same name in
// the unnamed one would be a different type without access.
class SchemaLoader {
public:
    explicit SchemaLoader(Schema& s) : s_(s) {}

    base::Status Load(std::string_view binary) {
        const auto* data = reinterpret_cast<const uint8_t*>(binary.data());
        EntryCursor cursor;
        if (!cursor.Open(data, binary.size())) return base::Fail(std::string("group: ") + CursorErrorText(cursor.error()));
        // Tag 0 holds the types and tag 1 the protocols; either may be missing.
        if (cursor.entryCount() > 2) return base::Fail("group: more than two entries");
        std::optional<Entry> slots[2];
        Entry e;
        int values = 0;
        while (cursor.Next(e)) {
            if (e.isInline) return base::Fail("group: an inline entry");
            if (e.tag > 1) return base::Fail("group: a skip entry");
            slots[e.tag] = e;
            ++values;
        }
        if (cursor.failed()) return base::Fail(std::string("group: ") + CursorErrorText(cursor.error()));
        // The cursor returns only entries that carry a value. If the header counts 2 entries and
        // just one came back, the other was a skip entry.
        if (values != cursor.entryCount()) return base::Fail("group: a skip entry");
        if (cursor.used() != binary.size()) return base::Fail("group: trailing bytes after the schema");

        std::vector<std::pair<const uint8_t*, uint32_t>> typeItems;
        if (slots[0]) {
            auto items = ReadItems(*slots[0]);
            if (!items) return base::Fail("types: " + items.error());
            typeItems = std::move(items.value());
        }
        // Fields and protocols refer to types by index, so the highest index is held to kMaxTag.
        if (typeItems.size() > static_cast<size_t>(kMaxTag) + 1) return base::Fail("types: too many types");
        // The full size is set before the first type is read: LoadField checks type indexes
        // against typeCount(), so a field may refer to a type that comes later, or to its own
        // type. It also keeps the reference handed to LoadType valid.
        s_.types_.resize(typeItems.size());
        for (size_t i = 0; i < typeItems.size(); ++i) {
            if (auto st = LoadType(typeItems[i].first, typeItems[i].second, s_.types_[i]); !st)
                return base::Fail("type #" + std::to_string(i) + ": " + st.error());
        }
        // A separate pass, because a main index may point into a type with a higher index, whose
        // fields are not there until the loop above ends.
        for (size_t i = 0; i < s_.types_.size(); ++i) {
            if (auto st = ResolveFields(s_.types_[i]); !st)
                return base::Fail("type " + s_.types_[i].name + ": " + st.error());
            // emplace keeps an existing entry, so of two types with the same name the lower index
            // is found.
            s_.typeIndex_.emplace(s_.types_[i].name, static_cast<int>(i));
        }

        if (slots[1]) {
            auto items = ReadItems(*slots[1]);
            if (!items) return base::Fail("protocols: " + items.error());
            for (size_t i = 0; i < items->size(); ++i) {
                Protocol p;
                if (auto st = LoadProtocol((*items)[i].first, (*items)[i].second, p); !st)
                    return base::Fail("protocol #" + std::to_string(i) + ": " + st.error());
                s_.protocols_.push_back(std::move(p));
            }
        }
        // Lookups by tag use binary search: keep them sorted whatever order they came in.
        std::stable_sort(s_.protocols_.begin(), s_.protocols_.end(),
                         [](const Protocol& a, const Protocol& b) { return a.tag < b.tag; });
        // After sorting, equal tags are neighbours, so comparing each protocol with the one before
        // it finds every duplicate. The name index stores positions and must therefore be built
        // after the sort.
        for (size_t i = 0; i < s_.protocols_.size(); ++i) {
            if (i > 0 && s_.protocols_[i].tag == s_.protocols_[i - 1].tag)
                return base::Fail("protocols " + s_.protocols_[i - 1].name + " and " + s_.protocols_[i].name +
                                  " share tag " + std::to_string(s_.protocols_[i].tag));
            s_.protocolIndex_.emplace(s_.protocols_[i].name, static_cast<int>(i));
        }
        return base::Ok();
    }

private:
    base::Status LoadType(const uint8_t* data, uint32_t size, Type& type) {
        EntryCursor cursor;
        // This cursor is opened only for its entry count; ReadMeta walks the same bytes again with
        // its own.
        if (!cursor.Open(data, size)) return base::Fail(CursorErrorText(cursor.error()));
        if (cursor.entryCount() < 1 || cursor.entryCount() > 2) return base::Fail("a type has one or two entries");
        MetaStruct m;
        if (auto st = ReadMeta(data, size, 1, m); !st) return st;
        for (const auto& slot : m.slot)
            if (slot && slot->isInline) return base::Fail("an inline entry in a type");
        auto name = BlockText(m.slot[0]);
        if (!name) return base::Fail("a type without a name");
        type.name = std::move(*name);
        // A type without a field block is valid and simply has no fields.
        if (!m.slot[1]) return base::Ok();
        auto items = ReadItems(*m.slot[1]);
        if (!items) return base::Fail(type.name + ": fields: " + items.error());
        for (const auto& [item, len] : *items) {
            Field f;
            if (auto st = LoadField(item, len, f); !st)
                return base::Fail(type.name + ": field #" + std::to_string(type.fields.size()) + ": " + st.error());
            // Tags must rise strictly, which rules out duplicates as well. The decoder depends on
            // this order, as it walks fields and message entries side by side and never steps
            // back.
            if (!type.fields.empty() && f.tag <= type.fields.back().tag)
                return base::Fail(type.name + "." + f.name + ": tag " + std::to_string(f.tag) + " does not follow tag " +
                                  std::to_string(type.fields.back().tag));
            // Numbering runs on across types: if the first type has 3 fields they get 1 to 3, and
            // the next type starts at 4. The decoder uses the number to fetch the field's name
            // from a Lua table, so changing the order means changing how that table is filled.
            f.nameSlot = ++s_.fieldCount_;
            type.fields.push_back(std::move(f));
        }
        return base::Ok();
    }

    base::Status LoadField(const uint8_t* data, uint32_t size, Field& f) {
        MetaStruct m;
        // Slots by tag: 0 name, 1 built-in kind, 2 type index or subtype, 3 tag, 4 array flag, 5
        // main index, 6 map flag.
        if (auto st = ReadNamedMeta(data, size, 6, "field", m, f.name); !st) return st;
        auto buildin = Inline(m.slot[1]);
        auto type = Inline(m.slot[2]);
        auto tag = Inline(m.slot[3]);
        if (!tag) return base::Fail(f.name + ": no tag");
        f.tag = static_cast<int>(*tag);
        f.array = Inline(m.slot[4]).value_or(0) != 0;
        f.map = Inline(m.slot[6]).value_or(0) != 0;
        // Key tag 0 is valid, so "no key" is the default -1 and tests must use >= 0.
        if (auto key = Inline(m.slot[5])) f.keyTag = static_cast<int>(*key);
        // Without a built-in kind, slot 2 is an index into the types. With one, the same slot is
        // the number of decimals for an integer or the binary flag for a string.
        if (!buildin) {
            if (!type) return base::Fail(f.name + ": a struct field without its type");
            if (*type >= typeCount()) return base::Fail(f.name + ": type index " + std::to_string(*type) + " out of range");
            f.kind = FieldKind::Struct;
            f.structType = static_cast<int>(*type);
        } else {
            switch (*buildin) {
                case 0:
                    f.kind = FieldKind::Integer;
                    if (type) {
                        if (*type > kMaxDecimals)
                            return base::Fail(f.name + ": integer(" + std::to_string(*type) + ") has too many digits");
                        // integer(2) gives decimals 2 and scale 100, so a stored 12345 decodes to
                        // 123.45. integer(0) also counts as a decimal field, with scale 1.
                        f.decimals = static_cast<int>(*type);
                        f.scale = std::pow(10.0, f.decimals);
                    }
                    break;
                case 1: f.kind = FieldKind::Boolean; break;
                case 2:
                    f.kind = FieldKind::String;
                    if (type && *type > 1) return base::Fail(f.name + ": unknown string subtype");
                    f.binary = type.value_or(0) == 1;
                    break;
                case 3: f.kind = FieldKind::Double; break;
                default: return base::Fail(f.name + ": unknown built-in type " + std::to_string(*buildin));
            }
            if (type && (f.kind == FieldKind::Boolean || f.kind == FieldKind::Double))
                return base::Fail(f.name + ": a type index on a boolean or double field");
        }
        // The decoder relies on this: a keyed field always has a valid structType whose elements
        // can be looked into for the key.
        if ((f.keyTag >= 0 || f.map) && !(f.array && f.kind == FieldKind::Struct))
            return base::Fail(f.name + ": a main index on a field that is not an array of structs");
        return base::Ok();
    }

    // Main indexes and maps name fields of another type: resolved once all are read.
    base::Status ResolveFields(Type& type) {
        for (Field& f : type.fields) {
            if (f.kind != FieldKind::Struct) continue;
            const Type& element = s_.types_[static_cast<size_t>(f.structType)];
            if (f.map) {
                if (element.fields.size() != 2)
                    return base::Fail(f.name + ": a map of " + element.name + ", which does not have exactly two fields");
                // A map goes by position, not by name: the field with the lower tag is the key and
                // the other the value. Any key tag read from the schema is overwritten.
                f.keyTag = element.fields[0].tag;
                f.keyField = 0;
            } else if (f.keyTag >= 0) {
                // Tags within a type are unique, so at most one field matches. With no match
                // keyField stays -1 and loading goes on; the decoder reports it when it meets an
                // element.
                for (size_t i = 0; i < element.fields.size(); ++i)
                    if (element.fields[i].tag == f.keyTag) f.keyField = static_cast<int>(i);
            }
        }
        return base::Ok();
    }

    base::Status LoadProtocol(const uint8_t* data, uint32_t size, Protocol& p) {
        MetaStruct m;
        if (auto st = ReadNamedMeta(data, size, 4, "protocol", m, p.name); !st) return st;
        auto tag = Inline(m.slot[1]);
        if (!tag) return base::Fail(p.name + ": no tag");
        p.tag = static_cast<int>(*tag);
        // Leaves out at its default of -1 when the slot is absent, which is how a protocol without
        // a request or response is represented.
        auto typeRef = [&](int slot, int& out) -> base::Status {
            if (auto v = Inline(m.slot[slot])) {
                if (*v >= typeCount()) return base::Fail(p.name + ": type index " + std::to_string(*v) + " out of range");
                out = static_cast<int>(*v);
            }
            return base::Ok();
        };
        if (auto st = typeRef(2, p.request); !st) return st;
        if (auto st = typeRef(3, p.response); !st) return st;
        // A response type wins over the confirm flag, so the two are never set together.
        p.confirm = p.response < 0 && Inline(m.slot[4]).value_or(0) != 0;
        return base::Ok();
    }

    uint32_t typeCount() const { return static_cast<uint32_t>(s_.types_.size()); }

    Schema& s_;
};

// The schema is built in full before anyone sees it and handed out as const. On failure the
// half-filled object is dropped with the local pointer.
base::Result<std::shared_ptr<const Schema>> Schema::Load(std::string_view binary) {
    auto schema = std::make_shared<Schema>();
    SchemaLoader loader(*schema);
    if (auto st = loader.Load(binary); !st) return base::Fail("invalid sproto schema: " + st.error());
    return std::shared_ptr<const Schema>(std::move(schema));
}

// The pointer goes into the schema's own vector, so it is valid only as long as the schema is
// held.
const Type* Schema::FindType(std::string_view name) const {
    auto it = typeIndex_.find(std::string(name));
    return it == typeIndex_.end() ? nullptr : &types_[static_cast<size_t>(it->second)];
}

// Compares in 64 bits, so a large tag is not cut down to a wrong match: 4294967297 finds nothing,
// where a cast to a 32-bit int would give 1.
const Protocol* Schema::FindProtocol(int64_t tag) const {
    auto it = std::lower_bound(protocols_.begin(), protocols_.end(), tag,
                               [](const Protocol& p, int64_t t) { return p.tag < t; });
    return it != protocols_.end() && it->tag == tag ? &*it : nullptr;
}

const Protocol* Schema::FindProtocol(std::string_view name) const {
    auto it = protocolIndex_.find(std::string(name));
    return it == protocolIndex_.end() ? nullptr : &protocols_[static_cast<size_t>(it->second)];
}

std::string Schema::Dump() const {
    // Indexed by the FieldKind value. Struct (4) has no entry here, so it must be handled before
    // the lookup.
    static const char* const kKinds[] = {"integer", "boolean", "string", "double"};
    std::string out;
    for (const Type& t : types_) {
        out += "." + t.name + " {\n";
        for (const Field& f : t.fields) {
            out += "\t" + f.name + " " + std::to_string(f.tag) + " : " + (f.array ? "*" : "");
            if (f.kind == FieldKind::Struct)
                out += types_[static_cast<size_t>(f.structType)].name;
            else if (f.kind == FieldKind::String && f.binary)
                out += "binary";
            else
                out += kKinds[static_cast<int>(f.kind)];
            if (f.IsDecimal()) out += "(" + std::to_string(f.decimals) + ")";
            if (f.map)
                out += "()";
            else if (f.keyTag >= 0) {
                const Type& element = types_[static_cast<size_t>(f.structType)];
                // A key tag that matched no field has no name to print, so the tag number is
                // shown, as in "*Person(tag 7)".
                out += "(" + (f.keyField >= 0 ? element.fields[static_cast<size_t>(f.keyField)].name
                                                : "tag " + std::to_string(f.keyTag)) +
                       ")";
            }
            out += "\n";
        }
        out += "}\n";
    }
    for (const Protocol& p : protocols_) {
        out += p.name + " " + std::to_string(p.tag) + " {";
        if (p.request >= 0) out += " request " + types_[static_cast<size_t>(p.request)].name;
        if (p.response >= 0) out += " response " + types_[static_cast<size_t>(p.response)].name;
        if (p.confirm) out += " response nil";
        out += " }\n";
    }
    return out;
}

}  // namespace Framework::Lua::Sproto
