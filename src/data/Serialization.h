/*
 * Turns vectors and ordered maps into JSON text and back through RapidJSON. Reading parses the
 * text into a document, then ReadArray converts each array element with the JsonCodec picked by
 * the element type; writing streams through the same codecs straight into a string buffer. Codecs
 * answer only true or false on reading, and the layer above turns a refusal into a message with
 * the member name and position. In the two-type form the map is the working data and the two
 * vectors are its stored image, so they are refilled before writing and the map is rebuilt after
 * reading.
 */
#pragma once
// Serialization: the JSON list record {"target": [...]} (Serialization<T>) and
// the key/value record {"keys": [...], "values": [...]} (Serialization<K, V>)
// that the script map, the frame groups and the text tables are stored in.
//
// Elements may be strings, booleans, integers or floating point numbers; other
// types can specialise Common::Template::JsonCodec<T>.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "data/OrderedMap.h"

namespace Common::Template {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Left undefined on purpose, so an element type without a codec stops the build. `Enable` is the
// slot through which the partial specialisations below select whole families of types.
template <typename T, typename Enable = void>
struct JsonCodec;

template <>
struct JsonCodec<std::string> {
    static void Write(JsonWriter& out, const std::string& value) {
        // The length is passed along, so a string with an embedded zero byte is written whole.
        out.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    static bool Read(const rapidjson::Value& in, std::string& value) {
        if (!in.IsString()) return false;
        value.assign(in.GetString(), in.GetStringLength());
        return true;
    }
};

template <>
struct JsonCodec<bool> {
    static void Write(JsonWriter& out, bool value) { out.Bool(value); }
    static bool Read(const rapidjson::Value& in, bool& value) {
        if (!in.IsBool()) return false;
        value = in.GetBool();
        return true;
    }
};

// The type traits count bool as integral; leaving it out here keeps it with its own codec, which
// accepts true and false but not 0 and 1.
template <typename T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Write(JsonWriter& out, T value) {
        if constexpr (std::is_signed_v<T>) {
            out.Int64(value);
        } else {
            out.Uint64(value);
        }
    }
    static bool Read(const rapidjson::Value& in, T& value) {
        if constexpr (std::is_signed_v<T>) {
            if (!in.IsInt64()) return false;
            int64_t v = in.GetInt64();
            // The range is checked before the cast. For an int8_t, 200 passes IsInt64() but
            // exceeds 127 and is refused; the cast alone would turn it into -56.
            if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
                return false;
            }
            value = static_cast<T>(v);
        } else {
            // Negative numbers fail here, as do numbers written with a fraction, such as 3.0,
            // which RapidJSON holds as doubles.
            if (!in.IsUint64()) return false;
            uint64_t v = in.GetUint64();
            // Same guard for the unsigned side: 300 for a uint8_t is refused instead of becoming
            // 44.
            if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            value = static_cast<T>(v);
        }
        return true;
    }
};

template <typename T>
struct JsonCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Write(JsonWriter& out, T value) { out.Double(static_cast<double>(value)); }
    static bool Read(const rapidjson::Value& in, T& value) {
        // Integers pass as well, so an element written as 3 reads as 3.0.
        if (!in.IsNumber()) return false;
        value = static_cast<T>(in.GetDouble());
        return true;
    }
};

namespace detail {

inline base::Result<rapidjson::Document> ParseJsonObject(std::string_view json) {
    rapidjson::Document doc;
    // Iterative: the records come with content; nesting cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    // Text left over after the root value also counts as a parse error. The offset in the message
    // is a byte position in `json`.
    if (doc.HasParseError()) {
        return base::Fail(std::string("invalid JSON at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                          rapidjson::GetParseError_En(doc.GetParseError()));
    }
    if (!doc.IsObject()) return base::Fail("the JSON record is not an object");
    return doc;
}

// Reads the array member `name`; a missing member gives an empty list.
template <typename T>
base::Status ReadArray(const rapidjson::Value& object, const char* name, std::vector<T>& out) {
    // Cleared before any check, so an absent member cannot leave old elements behind. After a
    // failure `out` still holds the elements read before the bad one; both FromJson methods drop
    // the whole record then.
    out.clear();
    auto member = object.FindMember(name);
    // An explicit null is treated like an absent member, not like a wrong type.
    if (member == object.MemberEnd() || member->value.IsNull()) return base::Ok();
    if (!member->value.IsArray()) return base::Fail(std::string("\"") + name + "\" is not an array");
    out.reserve(member->value.Size());
    for (rapidjson::SizeType i = 0; i < member->value.Size(); ++i) {
        T item{};
        // One bad element fails the whole array. Positions count from 0: in [1, 2, "x"] read as
        // integers, the message names entry 2.
        if (!JsonCodec<T>::Read(member->value[i], item)) {
            return base::Fail(std::string("\"") + name + "\" entry " + std::to_string(i) + " has the wrong type");
        }
        out.push_back(std::move(item));
    }
    return base::Ok();
}

template <typename T>
void WriteArray(JsonWriter& out, const char* name, const std::vector<T>& list) {
    out.Key(name);
    out.StartArray();
    for (const auto& item : list) JsonCodec<T>::Write(out, item);
    out.EndArray();
}

}  // namespace detail

// Only the one-type and two-type forms below are defined; any other number of types does not
// compile.
template <typename... Ts>
class Serialization;

// {"target": [...]}
template <typename T>
class Serialization<T> {
public:
    std::vector<T> target;

    Serialization() = default;
    explicit Serialization(std::vector<T> list) : target(std::move(list)) {}

    const std::vector<T>& ToList() const { return target; }
    std::vector<T>& ToList() { return target; }

    std::string ToJson() const {
        rapidjson::StringBuffer buffer;
        JsonWriter out(buffer);
        out.StartObject();
        detail::WriteArray(out, "target", target);
        out.EndObject();
        return std::string(buffer.GetString(), buffer.GetSize());
    }

    // A missing "target" gives an empty list; malformed JSON or elements of the
    // wrong type are errors.
    static base::Result<Serialization> FromJson(std::string_view json) {
        auto doc = detail::ParseJsonObject(json);
        if (!doc) return base::Fail(doc.error());
        Serialization record;
        if (auto status = detail::ReadArray(*doc, "target", record.target); !status) return base::Fail(status.error());
        return record;
    }
};

// {"keys": [...], "values": [...]}, read into a map in array order.
template <typename TKey, typename TValue>
class Serialization<TKey, TValue> {
public:
    using Map = Common::Utils::OrderedMap<TKey, TValue>;

    // The map is what callers edit. Changes made directly to `keys` or `values` are lost at the
    // next ToJson(), which refills both from here.
    Map target;
    // After FromJson() these still hold the arrays as read, including repeated keys and entries
    // without a partner, so they can be longer than the map.
    std::vector<TKey> keys;
    std::vector<TValue> values;

    Serialization() = default;
    explicit Serialization(Map map) : target(std::move(map)) {}

    const Map& ToDictionary() const { return target; }
    Map& ToDictionary() { return target; }

    // Fills `keys` and `values` from the map (in map order), then writes them.
    std::string ToJson() {
        // This refill is why ToJson() is not const: it replaces the contents of both vectors.
        OnBeforeSerialize();
        rapidjson::StringBuffer buffer;
        JsonWriter out(buffer);
        out.StartObject();
        detail::WriteArray(out, "keys", keys);
        detail::WriteArray(out, "values", values);
        out.EndObject();
        return std::string(buffer.GetString(), buffer.GetSize());
    }

    // The map holds the first min(keys, values) pairs; of repeated keys the first wins.
    static base::Result<Serialization> FromJson(std::string_view json) {
        auto doc = detail::ParseJsonObject(json);
        if (!doc) return base::Fail(doc.error());
        Serialization record;
        if (auto status = detail::ReadArray(*doc, "keys", record.keys); !status) return base::Fail(status.error());
        if (auto status = detail::ReadArray(*doc, "values", record.values); !status) return base::Fail(status.error());
        // Runs only once both arrays are in, since the pairing needs both lengths.
        record.OnAfterDeserialize();
        return record;
    }

    // Emptying both vectors first lets ToJson() be called repeatedly without piling up entries.
    // Pushing one key and one value per map entry keeps the arrays equally long and aligned by
    // position.
    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        keys.reserve(target.size());
        values.reserve(target.size());
        for (const auto& [key, value] : target) {
            keys.push_back(key);
            values.push_back(value);
        }
    }

    // Pairs by position up to the shorter array, and TryAdd refuses a key already present. Keys
    // ["a", "b", "a"] with values [1, 2, 3, 4] give n = 3 and the map a=1, b=2; the second "a" and
    // the 4 do not reach it. Elements are copied, so the vectors stay as read.
    void OnAfterDeserialize() {
        target.Clear();
        const size_t n = keys.size() < values.size() ? keys.size() : values.size();
        for (size_t i = 0; i < n; ++i) target.TryAdd(keys[i], values[i]);
    }
};

}  // namespace Common::Template
