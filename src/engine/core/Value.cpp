/*
 * Converts between JSON text and a Value tree, and gives typed access to that tree. Parsing goes
 * through a rapidjson document, whose nesting is checked before it is copied recursively into
 * Values; writing walks the tree into a rapidjson writer. Read accessors never fail on a wrong
 * kind but return a fallback, an empty container or null, while the mutable ones replace the
 * content with the kind asked for. An object reference travels through JSON as an object whose
 * single member is "$ref".
 */
#include "engine/core/Value.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Shared empties that let the accessors return a const reference even when the Value holds another
// kind.
const std::string kEmptyString;
const Value::Array kEmptyArray;
const Value::Members kEmptyMembers;

// A plain scalar counts as 0, [] as 1 and [[1]] as 2.
int Depth(const rapidjson::Value& v) {
    // Iterative: the depth of the deepest array/object.
    struct Item {
        const rapidjson::Value* v;
        int depth;
    };
    std::vector<Item> stack{{&v, 1}};
    int deepest = 0;
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        if (!item.v->IsArray() && !item.v->IsObject()) continue;
        deepest = std::max(deepest, item.depth);
        // Stops at the first level past the limit; the caller only needs to know that it was
        // exceeded.
        if (deepest > Value::kMaxDepth) return deepest;
        if (item.v->IsArray())
            for (const auto& child : item.v->GetArray()) stack.push_back({&child, item.depth + 1});
        else
            for (const auto& m : item.v->GetObject()) stack.push_back({&m.value, item.depth + 1});
    }
    return deepest;
}

Value FromRapid(const rapidjson::Value& v) {
    switch (v.GetType()) {
        case rapidjson::kNullType: return Value();
        case rapidjson::kFalseType: return Value(false);
        case rapidjson::kTrueType: return Value(true);
        case rapidjson::kNumberType:
            // Whole numbers that fit stay exact integers. Those above the int64_t maximum become
            // doubles and may lose low digits.
            if (v.IsInt64()) return Value(v.GetInt64());
            if (v.IsUint64()) return Value(static_cast<double>(v.GetUint64()));
            return Value(v.GetDouble());
        // The explicit length keeps any zero characters inside the string.
        case rapidjson::kStringType: return Value(std::string(v.GetString(), v.GetStringLength()));
        case rapidjson::kArrayType: {
            Value::Array out;
            out.reserve(v.Size());
            for (const auto& item : v.GetArray()) out.push_back(FromRapid(item));
            return Value(std::move(out));
        }
        case rapidjson::kObjectType: {
            // Only a single-member object with a string "$ref" is a reference. {"$ref": "a", "x":
            // 1} stays an ordinary object.
            if (v.MemberCount() == 1) {
                const auto& m = *v.MemberBegin();
                if (std::string_view(m.name.GetString(), m.name.GetStringLength()) == "$ref" && m.value.IsString()) {
                    ObjectRef ref;
                    ref.path.assign(m.value.GetString(), m.value.GetStringLength());
                    ref.fromPath = true;
                    return Value(std::move(ref));
                }
            }
            // Members keep their order in the text, and repeated keys are all kept; Find then
            // returns the first.
            Value::Members out;
            out.reserve(v.MemberCount());
            for (const auto& m : v.GetObject())
                out.emplace_back(std::string(m.name.GetString(), m.name.GetStringLength()), FromRapid(m.value));
            return Value(std::move(out));
        }
    }
    return Value();
}

// A template because rapidjson's writer methods are not virtual: through a base reference, the
// pretty writer would lose its formatting.
template <typename Writer>
void WriteValue(Writer& w, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: w.Null(); break;
        case Value::Kind::Bool: w.Bool(v.AsBool()); break;
        case Value::Kind::Int: w.Int64(v.AsInt()); break;
        case Value::Kind::Float: {
            double d = v.AsDouble();
            if (std::isfinite(d))
                w.Double(d);
            else
                w.Null();  // JSON has no NaN or infinity
            break;
        }
        case Value::Kind::String: {
            const std::string& s = v.AsString();
            w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
            break;
        }
        case Value::Kind::Array:
            w.StartArray();
            for (const auto& item : v.AsArray()) WriteValue(w, item);
            w.EndArray();
            break;
        case Value::Kind::Object:
            w.StartObject();
            for (const auto& [key, item] : v.AsObject()) {
                w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
                WriteValue(w, item);
            }
            w.EndObject();
            break;
        case Value::Kind::Ref: {
            const ObjectRef* ref = v.AsRef();
            // Only a reference that came from a path has a text form; others are written as null
            // and do not survive a round trip.
            if (!ref->fromPath) {
                w.Null();
                break;
            }
            // Matches the shape that FromRapid recognises.
            w.StartObject();
            w.Key("$ref");
            w.String(ref->path.data(), static_cast<rapidjson::SizeType>(ref->path.size()));
            w.EndObject();
            break;
        }
    }
}
}  // namespace

bool Value::AsBool(bool fallback) const {
    // Numbers are not converted: an Int of 1 still gives the fallback.
    if (const bool* b = std::get_if<bool>(&data_)) return *b;
    return fallback;
}

int64_t Value::AsInt(int64_t fallback) const {
    if (const int64_t* i = std::get_if<int64_t>(&data_)) return *i;
    if (const double* d = std::get_if<double>(&data_)) {
        // The bound lies just below 2^63 (about 9.22e18), because casting a double outside the
        // int64_t range is undefined.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return fallback;
        // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(*d);
    }
    return fallback;
}

double Value::AsDouble(double fallback) const {
    if (const double* d = std::get_if<double>(&data_)) return *d;
    if (const int64_t* i = std::get_if<int64_t>(&data_)) return static_cast<double>(*i);
    return fallback;
}

const std::string& Value::AsString() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    return kEmptyString;
}

const Value::Array& Value::AsArray() const {
    if (const auto* a = std::get_if<Array>(&data_)) return *a;
    return kEmptyArray;
}

const Value::Members& Value::AsObject() const {
    if (const auto* m = std::get_if<Members>(&data_)) return *m;
    return kEmptyMembers;
}

const ObjectRef* Value::AsRef() const { return std::get_if<ObjectRef>(&data_); }

// An existing array is kept. Any other content is discarded, so a null Value can be filled
// directly.
Value::Array& Value::MutableArray() {
    if (!IsArray()) data_ = Array{};
    return std::get<Array>(data_);
}

Value::Members& Value::MutableObject() {
    if (!IsObject()) data_ = Members{};
    return std::get<Members>(data_);
}

// A linear search in which the first match wins. A Value that is not an object acts as an empty
// one and gives null. The pointer refers into the member list, so it should not be held while
// members are added.
const Value* Value::Find(std::string_view key) const {
    for (const auto& [k, v] : AsObject())
        if (k == key) return &v;
    return nullptr;
}

// Replaces an existing key in place, keeping its position, or appends a new one. A Value of
// another kind loses its content and becomes an object first.
Value& Value::Set(std::string_view key, Value value) {
    Members& members = MutableObject();
    for (auto& [k, v] : members)
        if (k == key) return v = std::move(value);
    members.emplace_back(std::string(key), std::move(value));
    return members.back().second;
}

// Counts elements or members only; a string gives 0, whatever its length.
size_t Value::size() const {
    if (IsArray()) return AsArray().size();
    if (IsObject()) return AsObject().size();
    return 0;
}

bool operator==(const Value& a, const Value& b) {
    // Numbers are compared before the kinds are, so an Int 1 equals a Float 1.0.
    if (a.IsNumber() && b.IsNumber()) return a.AsDouble() == b.AsDouble();
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::Null: return true;
        case Value::Kind::Bool: return a.AsBool() == b.AsBool();
        case Value::Kind::String: return a.AsString() == b.AsString();
        case Value::Kind::Array: return a.AsArray() == b.AsArray();
        // Compares members in order, so {"a": 1, "b": 2} differs from {"b": 2, "a": 1}.
        case Value::Kind::Object: return a.AsObject() == b.AsObject();
        case Value::Kind::Ref: {
            const ObjectRef* x = a.AsRef();
            const ObjectRef* y = b.AsRef();
            // Two references match only if their origin, path and object all agree.
            return x->fromPath == y->fromPath && x->path == y->path && x->object == y->object;
        }
        default: return false;
    }
}

base::Result<Value> Value::ParseJson(std::string_view text) {
    rapidjson::Document doc;
    // The iterative flag keeps the parser from recursing, so deeply nested text can't exhaust the
    // call stack before the depth is checked.
    doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        return base::Fail(std::string("JSON parse error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                          rapidjson::GetParseError_En(doc.GetParseError()));
    }
    // Must come before FromRapid, which recurses once per level and relies on this limit.
    if (Depth(doc) > kMaxDepth) return base::Fail("JSON nested too deeply");
    return FromRapid(doc);
}

std::string Value::ToJson(bool pretty) const {
    rapidjson::StringBuffer buffer;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
        w.SetIndent(' ', 2);
        WriteValue(w, *this);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        WriteValue(w, *this);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace engine
