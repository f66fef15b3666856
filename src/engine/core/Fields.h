#pragma once
// Declared fields: how a component type (or a plain record inside one) says,
// once, which of its values are data. The same declaration loads the values
// from an object tree (JSON) and copies them when an object is instantiated.
//
//   class Speaker : public engine::Behaviour {
//       STOREY_COMPONENT(Speaker)
//   public:
//       std::string text;
//       float volume = 1;
//       std::vector<Cue> cues;                 // Cue declares its own fields, see below
//       engine::Handle<engine::Transform> target;  // a reference: {"$ref": "Path/To/Target"}
//       static void DeclareFields(engine::FieldList& f) {
//           Behaviour::DeclareFields(f);       // keep the base's fields
//           f.Add("text", &Speaker::text);
//           f.Add("volume", &Speaker::volume);
//           f.Add("cues", &Speaker::cues);
//           f.Add("target", &Speaker::target);
//           f.AddProperty("loud", &Speaker::loud, &Speaker::SetLoud);  // getter/setter pair
//       }
//   };
//   struct Cue {
//       std::string Key; float Value = 0;
//       static void DeclareFields(engine::RecordFields<Cue>& f) {
//           f.Add("Key", &Cue::Key);
//           f.Add("Value", &Cue::Value);
//       }
//   };
//
// Supported field types: bool, integers, floats, std::string, enums (as integers),
// Vector2/3/4, Quaternion (4 numbers, or 3 Euler degrees), Color (3 or 4 numbers, or
// "#RRGGBB[AA]"), Rect ([x, y, width, height]), std::vector of any of these, records
// with DeclareFields, and Handle<T> references (engine/core/GameObject.h). Another
// type is supported by specialising engine::FieldCodec<T>.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace engine {

class Component;

// Resolves object references while fields are loaded.
class FieldLoadContext {
public:
    virtual ~FieldLoadContext() = default;
    // The object a reference stands for, or null.
    virtual Object* Resolve(const ObjectRef& ref) const {
        return ref.fromPath ? nullptr : ref.object;
    }
};

template <typename T, typename Enable = void>
struct FieldCodec;  // static Value Save(const T&); static bool Load(const Value&, T&, const FieldLoadContext&);

template <typename Base>
class FieldListOf;

template <typename T>
using RecordFields = FieldListOf<T>;
using FieldList = FieldListOf<Component>;

template <typename T>
concept HasRecordFields = requires(RecordFields<T>& f) { T::DeclareFields(f); };

template <typename T>
concept HasFieldCodec = requires(const T& t, T& m, const Value& v, const FieldLoadContext& c) {
    { FieldCodec<T>::Save(t) } -> std::same_as<Value>;
    { FieldCodec<T>::Load(v, m, c) } -> std::same_as<bool>;
};

template <typename Base>
class FieldListOf {
public:
    struct Field {
        std::string name;
        std::function<Value(const Base&)> save;
        std::function<bool(Base&, const Value&, const FieldLoadContext&)> load;
    };

    // A data member of Base or of a class derived from it.
    template <typename C, typename M>
        requires std::is_base_of_v<Base, C>
    FieldListOf& Add(std::string_view name, M C::*member) {
        static_assert(HasFieldCodec<M>, "no engine::FieldCodec for this field type");
        Replace(Field{std::string(name),
                      [member](const Base& b) { return FieldCodec<M>::Save(static_cast<const C&>(b).*member); },
                      [member](Base& b, const Value& v, const FieldLoadContext& c) {
                          return FieldCodec<M>::Load(v, static_cast<C&>(b).*member, c);
                      }});
        return *this;
    }

    // A getter/setter pair (the setter runs on load, so it may update derived state).
    template <typename C, typename R, typename P>
        requires std::is_base_of_v<Base, C>
    FieldListOf& AddProperty(std::string_view name, R (C::*getter)() const, void (C::*setter)(P)) {
        using V = std::remove_cvref_t<R>;
        static_assert(HasFieldCodec<V>, "no engine::FieldCodec for this property type");
        Replace(Field{std::string(name),
                      [getter](const Base& b) { return FieldCodec<V>::Save((static_cast<const C&>(b).*getter)()); },
                      [getter, setter](Base& b, const Value& v, const FieldLoadContext& c) {
                          V value = (static_cast<const C&>(b).*getter)();
                          if (!FieldCodec<V>::Load(v, value, c)) return false;
                          (static_cast<C&>(b).*setter)(std::move(value));
                          return true;
                      }});
        return *this;
    }

    const std::vector<Field>& fields() const { return fields_; }
    const Field* Find(std::string_view name) const {
        for (const auto& f : fields_)
            if (f.name == name) return &f;
        return nullptr;
    }
    bool empty() const { return fields_.empty(); }

    // All fields as an object value, in declaration order.
    Value SaveAll(const Base& object) const {
        Value out = Value::MakeObject();
        for (const auto& f : fields_) out.Set(f.name, f.save(object));
        return out;
    }

    // Loads the members of `values` in declaration order. Keys that are not fields
    // go to `unknown`, fields whose value does not fit go to `failed` (both optional).
    void LoadAll(Base& object, const Value& values, const FieldLoadContext& context,
                 std::vector<std::string>* unknown = nullptr, std::vector<std::string>* failed = nullptr) const {
        for (const auto& f : fields_) {
            if (const Value* v = values.Find(f.name)) {
                if (!f.load(object, *v, context) && failed) failed->push_back(f.name);
            }
        }
        if (unknown) {
            for (const auto& [key, v] : values.AsObject())
                if (!Find(key)) unknown->push_back(key);
        }
    }

private:
    void Replace(Field field) {
        for (auto& f : fields_)
            if (f.name == field.name) {
                f = std::move(field);  // a derived declaration overrides the base's
                return;
            }
        fields_.push_back(std::move(field));
    }
    std::vector<Field> fields_;
};

// ---- codecs ------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static Value Save(bool v) { return Value(v); }
    static bool Load(const Value& v, bool& out, const FieldLoadContext&) {
        if (v.IsBool()) return out = v.AsBool(), true;
        if (v.IsNumber()) return out = v.AsDouble() != 0.0, true;
        return false;
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Value Save(T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t))
            return Value(static_cast<double>(v));
        else
            return Value(static_cast<int64_t>(v));
    }
    static bool Load(const Value& v, T& out, const FieldLoadContext&) {
        if (!v.IsNumber()) return false;
        const double d = v.AsDouble();
        if (d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        out = v.IsInt() ? static_cast<T>(v.AsInt()) : static_cast<T>(d);
        return true;
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Value Save(T v) { return Value(static_cast<double>(v)); }
    static bool Load(const Value& v, T& out, const FieldLoadContext&) {
        if (!v.IsNumber()) return false;
        out = static_cast<T>(v.AsDouble());
        return true;
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static Value Save(T v) { return FieldCodec<U>::Save(static_cast<U>(v)); }
    static bool Load(const Value& v, T& out, const FieldLoadContext& c) {
        U u{};
        if (!FieldCodec<U>::Load(v, u, c)) return false;
        out = static_cast<T>(u);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static Value Save(const std::string& v) { return Value(v); }
    static bool Load(const Value& v, std::string& out, const FieldLoadContext&) {
        if (!v.IsString()) return false;
        out = v.AsString();
        return true;
    }
};

namespace detail {
// Reads up to `n` numbers of an array into `out`; needs at least `minimum`.
inline bool ReadFloats(const Value& v, float* out, size_t minimum, size_t n) {
    const auto& a = v.AsArray();
    if (!v.IsArray() || a.size() < minimum || a.size() > n) return false;
    for (const auto& item : a)
        if (!item.IsNumber()) return false;
    for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<float>(a[i].AsDouble());
    return true;
}
inline Value Floats(std::initializer_list<float> values) {
    Value out = Value::MakeArray();
    for (float f : values) out.Push(Value(static_cast<double>(f)));
    return out;
}
}  // namespace detail

template <>
struct FieldCodec<Vector2> {
    static Value Save(Vector2 v) { return detail::Floats({v.x, v.y}); }
    static bool Load(const Value& v, Vector2& out, const FieldLoadContext&) {
        float f[2] = {0, 0};
        if (!detail::ReadFloats(v, f, 2, 2)) return false;
        out = {f[0], f[1]};
        return true;
    }
};

template <>
struct FieldCodec<Vector3> {
    static Value Save(Vector3 v) { return detail::Floats({v.x, v.y, v.z}); }
    static bool Load(const Value& v, Vector3& out, const FieldLoadContext&) {
        float f[3] = {0, 0, 0};
        if (!detail::ReadFloats(v, f, 2, 3)) return false;  // [x, y] leaves z at 0
        out = {f[0], f[1], f[2]};
        return true;
    }
};

template <>
struct FieldCodec<Vector4> {
    static Value Save(Vector4 v) { return detail::Floats({v.x, v.y, v.z, v.w}); }
    static bool Load(const Value& v, Vector4& out, const FieldLoadContext&) {
        float f[4] = {0, 0, 0, 0};
        if (!detail::ReadFloats(v, f, 4, 4)) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

template <>
struct FieldCodec<Quaternion> {
    static Value Save(Quaternion q) { return detail::Floats({q.x, q.y, q.z, q.w}); }
    static bool Load(const Value& v, Quaternion& out, const FieldLoadContext&) {
        float f[4] = {0, 0, 0, 1};
        if (!detail::ReadFloats(v, f, 3, 4)) return false;
        out = v.AsArray().size() == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion{f[0], f[1], f[2], f[3]};
        return true;
    }
};

template <>
struct FieldCodec<Color> {
    static Value Save(Color c) { return detail::Floats({c.r, c.g, c.b, c.a}); }
    static bool Load(const Value& v, Color& out, const FieldLoadContext&) {
        if (v.IsString()) return Color::TryParseHtml(v.AsString(), out);
        float f[4] = {0, 0, 0, 1};
        if (!detail::ReadFloats(v, f, 3, 4)) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

template <>
struct FieldCodec<Rect> {
    static Value Save(const Rect& r) { return detail::Floats({r.x, r.y, r.width, r.height}); }
    static bool Load(const Value& v, Rect& out, const FieldLoadContext&) {
        float f[4] = {0, 0, 0, 0};
        if (!detail::ReadFloats(v, f, 4, 4)) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

template <typename T>
struct FieldCodec<std::vector<T>> {
    static Value Save(const std::vector<T>& items) {
        Value out = Value::MakeArray();
        for (const auto& item : items) out.Push(FieldCodec<T>::Save(item));
        return out;
    }
    static bool Load(const Value& v, std::vector<T>& out, const FieldLoadContext& c) {
        if (!v.IsArray()) return false;
        std::vector<T> items;
        items.reserve(v.size());
        for (const auto& item : v.AsArray()) {
            T value{};
            if (!FieldCodec<T>::Load(item, value, c)) return false;
            items.push_back(std::move(value));
        }
        out = std::move(items);
        return true;
    }
};

// Records: plain structs with `static void DeclareFields(engine::RecordFields<T>&)`.
template <typename T>
    requires HasRecordFields<T>
struct FieldCodec<T> {
    static const RecordFields<T>& Fields() {
        static const RecordFields<T> fields = [] {
            RecordFields<T> f;
            T::DeclareFields(f);
            return f;
        }();
        return fields;
    }
    static Value Save(const T& record) { return Fields().SaveAll(record); }
    static bool Load(const Value& v, T& out, const FieldLoadContext& c) {
        if (!v.IsObject()) return false;
        std::vector<std::string> failed;
        Fields().LoadAll(out, v, c, nullptr, &failed);
        return failed.empty();
    }
};

}  // namespace engine
