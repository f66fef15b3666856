#pragma once
// Blackboards: the named, typed variables a dialogue graph reads and writes, and
// Param<T>, a node's value that is either fixed or bound to a blackboard variable.
//
//   Blackboard bb;
//   bb.SetVariableValue("playerName", VarValue("Ann"));    // adds a String variable
//   Param<int> uid = Param<int>::Bound("chatUid");         // reads bb's "chatUid" once bound
//   uid.Bind(&bb);
//   uid.SetValue(7);                                       // writes (adds) the variable
//
// Variables keep the type they were made with: a value of another type is converted
// when that is lossless (an integer for a Float, a whole Float for an Int, a scene
// object for a Transform reference), otherwise refused with a warning.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Transform;
}

namespace engine::dialogue {

// The order matches the alternatives of VarValue::Storage.
enum class VarType : uint8_t { None, Bool, Int, Float, String, StringList, Vector3, Object };

const char* VarTypeName(VarType type);
std::optional<VarType> ParseVarType(std::string_view name);

struct VarValue {
    using Storage = std::variant<std::monostate, bool, int, float, std::string, std::vector<std::string>,
                                 engine::Vector3, Handle<Object>>;
    Storage data;

    VarValue() = default;
    VarValue(bool b) : data(b) {}  // NOLINT: values convert implicitly, like script values
    template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) VarValue(I i)
        : data(static_cast<int>(i)) {}  // NOLINT
    template <typename F>
    requires std::is_floating_point_v<F> VarValue(F f) : data(static_cast<float>(f)) {}  // NOLINT
    VarValue(const char* s) : data(std::string(s ? s : "")) {}                           // NOLINT
    VarValue(std::string s) : data(std::move(s)) {}                                      // NOLINT
    VarValue(std::string_view s) : data(std::string(s)) {}                               // NOLINT
    VarValue(std::vector<std::string> list) : data(std::move(list)) {}                   // NOLINT
    VarValue(engine::Vector3 v) : data(v) {}                                             // NOLINT
    VarValue(Handle<Object> object) : data(object) {}                                    // NOLINT
    VarValue(Object* object) : data(Handle<Object>(object)) {}                           // NOLINT

    VarType type() const { return static_cast<VarType>(data.index()); }
    bool IsNone() const { return type() == VarType::None; }
    // The text a statement shows for it: true/false, 12, 1.5, the text, "a, b",
    // "(x, y, z)", an object's name; "" for none or a destroyed object.
    std::string ToText() const;
    // This value as `type`, when the conversion is lossless; none otherwise.
    std::optional<VarValue> ConvertTo(VarType type) const;

    friend bool operator==(const VarValue& a, const VarValue& b) { return a.data == b.data; }
};

class Variable final : public Object {
  public:
    Variable(std::string name, VarType type, VarValue value);

    const std::string& name() const { return name_; }
    VarType varType() const { return type_; }
    const VarValue& value() const { return value_; }
    // Sets the value (converted to the variable's type); false, with a warning, when
    // it does not convert. A Object variable takes none as "no object".
    bool SetValue(const VarValue& value);

    const char* TypeName() const override { return "Variable"; }

  private:
    std::string name_;
    VarType type_;
    VarValue value_;
};

class Blackboard final : public Object {
  public:
    Blackboard() = default;

    // The variable of that name, or null.
    Variable* GetVariable(std::string_view name) const;
    // Adds a variable (replacing one of the same name) and returns it. A None type
    // takes the value's type.
    Variable* AddVariable(std::string name, VarType type, VarValue value);
    // Sets the variable `name`, adding one of the value's type when there is none.
    // Returns the variable, or null when the value was refused (logged).
    Variable* SetVariableValue(std::string_view name, const VarValue& value);
    const std::vector<std::unique_ptr<Variable>>& variables() const { return variables_; }

    const char* TypeName() const override { return "Blackboard"; }

  private:
    std::vector<std::unique_ptr<Variable>> variables_;
};

// How a parameter's C++ type maps to a variable's.
template <typename T>
struct VarCodec;
template <>
struct VarCodec<bool> {
    static constexpr VarType kType = VarType::Bool;
    static std::optional<bool> From(const VarValue& v);
    static VarValue To(bool v) { return VarValue(v); }
};
template <>
struct VarCodec<int> {
    static constexpr VarType kType = VarType::Int;
    static std::optional<int> From(const VarValue& v);
    static VarValue To(int v) { return VarValue(v); }
};
template <>
struct VarCodec<float> {
    static constexpr VarType kType = VarType::Float;
    static std::optional<float> From(const VarValue& v);
    static VarValue To(float v) { return VarValue(v); }
};
template <>
struct VarCodec<std::string> {
    static constexpr VarType kType = VarType::String;
    static std::optional<std::string> From(const VarValue& v);
    static VarValue To(const std::string& v) { return VarValue(v); }
};
template <>
struct VarCodec<std::vector<std::string>> {
    static constexpr VarType kType = VarType::StringList;
    static std::optional<std::vector<std::string>> From(const VarValue& v);
    static VarValue To(const std::vector<std::string>& v) { return VarValue(v); }
};
template <>
struct VarCodec<engine::Vector3> {
    static constexpr VarType kType = VarType::Vector3;
    static std::optional<engine::Vector3> From(const VarValue& v);
    static VarValue To(engine::Vector3 v) { return VarValue(v); }
};
// A transform reference: a scene object or any of its components gives its transform.
template <>
struct VarCodec<Handle<engine::Transform>> {
    static constexpr VarType kType = VarType::Object;
    static std::optional<Handle<engine::Transform>> From(const VarValue& v);
    static VarValue To(const Handle<engine::Transform>& v);
};

// A node's or task's value: fixed, or bound by name to a blackboard variable. A bound
// parameter reads the variable (its own value while the variable is missing or of
// another type) and writes it (adding it when missing).
template <typename T>
class Param {
  public:
    Param() = default;
    Param(T value) : value_(std::move(value)) {}  // NOLINT: a fixed value
    static Param Bound(std::string name) {
        Param p;
        p.name_ = std::move(name);
        return p;
    }

    bool isBound() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    // Binds to `bb` (the graph's blackboard); a fixed parameter ignores it.
    void Bind(Blackboard* bb) { board_ = Handle<Blackboard>(bb); }

    T value() const {
        if (Variable* v = variable()) {
            if (auto typed = VarCodec<T>::From(v->value())) return *typed;
        }
        return value_;
    }
    // Writes the variable when bound; the parameter keeps the value too, as its
    // fallback while the variable cannot be read.
    void SetValue(T value) {
        if (isBound()) {
            if (Blackboard* bb = board_.get()) (void)bb->SetVariableValue(name_, VarCodec<T>::To(value));
        }
        value_ = std::move(value);
    }

  private:
    Variable* variable() const {
        if (!isBound()) return nullptr;
        Blackboard* bb = board_.get();
        return bb ? bb->GetVariable(name_) : nullptr;
    }

    T value_{};
    std::string name_;
    Handle<Blackboard> board_;
};

// Walks the parameters of a node or task under their graph-file keys, so that one
// list serves loading them from a graph file and binding them to the blackboard:
//
//   void VisitParams(ParamVisitor& v) override { v.Visit("uid", uid); v.Visit("waitTime", waitTime); }
class ParamVisitor {
  public:
    virtual ~ParamVisitor() = default;
    virtual void Visit(std::string_view key, Param<bool>& p) = 0;
    virtual void Visit(std::string_view key, Param<int>& p) = 0;
    virtual void Visit(std::string_view key, Param<float>& p) = 0;
    virtual void Visit(std::string_view key, Param<std::string>& p) = 0;
    virtual void Visit(std::string_view key, Param<std::vector<std::string>>& p) = 0;
    virtual void Visit(std::string_view key, Param<engine::Vector3>& p) = 0;
    virtual void Visit(std::string_view key, Param<Handle<engine::Transform>>& p) = 0;
};

// A visitor whose every Visit goes to Derived::Each(key, param), a template.
template <typename Derived>
class ParamVisitorOf : public ParamVisitor {
  public:
    void Visit(std::string_view key, Param<bool>& p) override { self().Each(key, p); }
    void Visit(std::string_view key, Param<int>& p) override { self().Each(key, p); }
    void Visit(std::string_view key, Param<float>& p) override { self().Each(key, p); }
    void Visit(std::string_view key, Param<std::string>& p) override { self().Each(key, p); }
    void Visit(std::string_view key, Param<std::vector<std::string>>& p) override { self().Each(key, p); }
    void Visit(std::string_view key, Param<engine::Vector3>& p) override { self().Each(key, p); }
    void Visit(std::string_view key, Param<Handle<engine::Transform>>& p) override { self().Each(key, p); }

  private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

// Binds every parameter it visits to one blackboard.
class ParamBinder final : public ParamVisitorOf<ParamBinder> {
  public:
    explicit ParamBinder(Blackboard* bb) : bb_(bb) {}
    template <typename T>
    void Each(std::string_view, Param<T>& p) {
        p.Bind(bb_);
    }

  private:
    Blackboard* bb_;
};

}  // namespace engine::dialogue
