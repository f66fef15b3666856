#pragma once
// Typed JSON records: a record type names its fields once,
//
//   struct ResourceServer {
//       std::string addrId, address, port, path;
//       static void DeclareJsonFields(Common::Utils::JsonFields<ResourceServer>& f) {
//           f.Add("addrId", &ResourceServer::addrId).Add("address", &ResourceServer::address)
//            .Add("port", &ResourceServer::port).Add("path", &ResourceServer::path);
//       }
//   };
//
// and ParseJsonRecord<ResourceServer>(text) fills one from a JSON object.
// Members are matched to fields by exact name. A missing member, a null, or a
// value of another type than the field's leaves the field at its default (a
// server that sends "code": "200" for an int field gets 0, not a failure).
// Field types: std::string, bool, integers (out-of-range values are left out),
// floating point, std::optional<V> (stays empty unless a V is read), std::vector<V>
// (elements that do not convert are skipped) and nested records.
//
// Text that is not JSON, or JSON that is neither an object nor null, is an
// error. Empty text and "null" give no record. Parsing is iterative, so a
// deeply nested reply cannot exhaust the stack.
#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace Common::Utils {

template <typename T>
class JsonFields;

template <typename T>
concept JsonRecordType = requires(JsonFields<T>& fields) {
    T::DeclareJsonFields(fields);
};

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename V>
bool ReadJsonValue(const rapidjson::Value& in, V& out);

// Parses `text` into `doc`. Sets `none` for empty text and a JSON null.
base::Status ParseJsonText(std::string_view text, rapidjson::Document& doc, bool& none);

}  // namespace detail

template <typename T>
class JsonFields {
  public:
    template <typename V>
    JsonFields& Add(std::string name, V T::*member) {
        fields_.push_back(Field{std::move(name), [member](const rapidjson::Value& in, T& record) {
                                    V value{};
                                    if (detail::ReadJsonValue(in, value)) record.*member = std::move(value);
                                }});
        return *this;
    }

    // Fills the fields of `record` from the members of `object` (a JSON object).
    void Read(const rapidjson::Value& object, T& record) const {
        for (const auto& field : fields_) {
            auto member = object.FindMember(rapidjson::Value(rapidjson::StringRef(
                field.name.data(), static_cast<rapidjson::SizeType>(field.name.size()))));
            if (member == object.MemberEnd() || member->value.IsNull()) continue;
            field.read(member->value, record);
        }
    }

    // The field list of T, built once.
    static const JsonFields& Of() {
        static const JsonFields fields = [] {
            JsonFields f;
            T::DeclareJsonFields(f);
            return f;
        }();
        return fields;
    }

  private:
    struct Field {
        std::string name;
        std::function<void(const rapidjson::Value&, T&)> read;
    };
    std::vector<Field> fields_;
};

namespace detail {

template <typename V>
bool ReadJsonValue(const rapidjson::Value& in, V& out) {
    if constexpr (std::is_same_v<V, std::string>) {
        if (!in.IsString()) return false;
        out.assign(in.GetString(), in.GetStringLength());
        return true;
    } else if constexpr (std::is_same_v<V, bool>) {
        if (!in.IsBool()) return false;
        out = in.GetBool();
        return true;
    } else if constexpr (std::is_integral_v<V>) {
        if constexpr (std::is_signed_v<V>) {
            if (!in.IsInt64()) return false;
            const int64_t v = in.GetInt64();
            if (v < static_cast<int64_t>(std::numeric_limits<V>::min()) ||
                v > static_cast<int64_t>(std::numeric_limits<V>::max()))
                return false;
            out = static_cast<V>(v);
        } else {
            if (!in.IsUint64()) return false;
            const uint64_t v = in.GetUint64();
            if (v > static_cast<uint64_t>(std::numeric_limits<V>::max())) return false;
            out = static_cast<V>(v);
        }
        return true;
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!in.IsNumber()) return false;
        out = static_cast<V>(in.GetDouble());
        return true;
    } else if constexpr (IsOptional<V>::value) {
        typename V::value_type value{};
        if (in.IsNull() || !ReadJsonValue(in, value)) return false;
        out = std::move(value);
        return true;
    } else if constexpr (IsVector<V>::value) {
        if (!in.IsArray()) return false;
        out.clear();
        out.reserve(in.Size());
        for (const auto& element : in.GetArray()) {
            typename V::value_type value{};
            if (ReadJsonValue(element, value)) out.push_back(std::move(value));
        }
        return true;
    } else if constexpr (JsonRecordType<V>) {
        if (!in.IsObject()) return false;
        JsonFields<V>::Of().Read(in, out);
        return true;
    } else {
        static_assert(sizeof(V) == 0, "no JSON reading for this field type");
        return false;
    }
}

}  // namespace detail

// A record from JSON text: the record, none (empty text or null), or the parse error.
template <JsonRecordType T>
base::Result<std::optional<T>> ParseJsonRecord(std::string_view text) {
    rapidjson::Document doc;
    bool none = false;
    if (auto status = detail::ParseJsonText(text, doc, none); !status) return base::Fail(status.error());
    if (none) return std::optional<T>();
    T record{};
    JsonFields<T>::Of().Read(doc, record);
    return std::optional<T>(std::move(record));
}

}  // namespace Common::Utils
