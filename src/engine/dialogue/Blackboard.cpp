/*
 * Implements the typed values behind a dialogue graph's variables: naming types, showing a value
 * as text, and deciding which type changes are allowed. That decision sits in ConvertTo, which
 * Variable uses for its first and later values and the int and float codecs use for reading.
 * Blackboard owns its variables through unique_ptr, so a pointer it returns lasts until that
 * variable is replaced or the blackboard is destroyed. A write that is refused is logged and
 * leaves the stored value as it was.
 */
#include "engine/dialogue/Blackboard.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "base/Strings.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine::dialogue {

namespace {

// Indexed by the numeric value of VarType, so the order must follow the enum; ParseVarType casts
// an index found here back to a type.
constexpr const char* kTypeNames[] = {"None",   "Bool",       "Int",     "Float",
                                      "String", "StringList", "Vector3", "Object"};

std::string ObjectText(Object* object) {
    if (!object) return "";
    if (auto* go = dynamic_cast<GameObject*>(object)) return go->name();
    if (auto* c = dynamic_cast<Component*>(object)) return c->gameObject() ? c->name() : std::string();
    return object->TypeName();
}

std::string FloatText(float f) {
    return fmt::format("{}", f);
}

}  // namespace

const char* VarTypeName(VarType type) {
    auto i = static_cast<size_t>(type);
    // A number outside the enum, possible through a cast, reads as "None" instead of indexing past
    // the table.
    return i < std::size(kTypeNames) ? kTypeNames[i] : "None";
}

std::optional<VarType> ParseVarType(std::string_view name) {
    // Both sides are lowered, so "stringlist" matches "StringList". "None" is itself a valid name;
    // an unknown one gives nullopt.
    const std::string lower = base::ToLower(name);
    for (size_t i = 0; i < std::size(kTypeNames); ++i) {
        if (lower == base::ToLower(kTypeNames[i])) return static_cast<VarType>(i);
    }
    return std::nullopt;
}

std::string VarValue::ToText() const {
    // type() is the variant's index, so each std::get below matches its case only while VarType
    // and Storage list their types in the same order.
    switch (type()) {
        case VarType::None:
            return "";
        case VarType::Bool:
            return std::get<bool>(data) ? "true" : "false";
        case VarType::Int:
            return std::to_string(std::get<int>(data));
        case VarType::Float:
            return FloatText(std::get<float>(data));
        case VarType::String:
            return std::get<std::string>(data);
        case VarType::StringList: {
            std::string out;
            for (const auto& s : std::get<std::vector<std::string>>(data)) {
                if (!out.empty()) out += ", ";
                out += s;
            }
            return out;
        }
        case VarType::Vector3: {
            const Vector3& v = std::get<Vector3>(data);
            return fmt::format("({}, {}, {})", v.x, v.y, v.z);
        }
        case VarType::Object:
            return ObjectText(std::get<Handle<Object>>(data).get());
    }
    return "";
}

std::optional<VarValue> VarValue::ConvertTo(VarType target) const {
    const VarType from = type();
    if (from == target || target == VarType::None) return *this;
    if (target == VarType::Float && from == VarType::Int)
        return VarValue(static_cast<float>(std::get<int>(data)));
    if (target == VarType::Int && from == VarType::Float) {
        const float f = std::get<float>(data);
        // Fractions, NaN and infinities are refused: 3.0 becomes 3, while 2.5 gives nullopt.
        if (std::isfinite(f) && f == std::trunc(f) &&
            f >= static_cast<float>(std::numeric_limits<int>::min()) &&
            f <= static_cast<float>(std::numeric_limits<int>::max()))
            return VarValue(static_cast<int>(f));
        return std::nullopt;
    }
    // "No object" is a valid object reference.
    if (target == VarType::Object && from == VarType::None) return VarValue(Handle<Object>());
    return std::nullopt;
}

// ---- Variable ------------------------------------------------------------------------

Variable::Variable(std::string name, VarType type, VarValue value)
    : name_(std::move(name)), type_(type == VarType::None ? value.type() : type) {
    // A value that does not convert is dropped without a warning: declared Int and given a String,
    // the variable stays Int and holds None.
    if (auto converted = value.ConvertTo(type_)) value_ = std::move(*converted);
}

bool Variable::SetValue(const VarValue& value) {
    // A variable made with neither type nor value takes the type of the first value that has one;
    // later values must convert to it.
    if (type_ == VarType::None) type_ = value.type();
    auto converted = value.ConvertTo(type_);
    if (!converted) {
        Log::Warning(fmt::format("Blackboard: variable '{}' is {}; a {} value was refused", name_,
                                 VarTypeName(type_), VarTypeName(value.type())));
        return false;
    }
    value_ = std::move(*converted);
    return true;
}

// ---- Blackboard ------------------------------------------------------------------------

Variable* Blackboard::GetVariable(std::string_view name) const {
    for (const auto& v : variables_)
        if (v->name() == name) return v.get();
    return nullptr;
}

Variable* Blackboard::AddVariable(std::string name, VarType type, VarValue value) {
    // Built before the search because the name is moved into it, which is why the loop compares
    // against variable->name().
    auto variable = std::make_unique<Variable>(std::move(name), type, std::move(value));
    for (auto& v : variables_) {
        if (v->name() == variable->name()) {
            // Keeps the position in the list but destroys the old Variable, so pointers taken
            // earlier for this name become invalid.
            v = std::move(variable);
            return v.get();
        }
    }
    variables_.push_back(std::move(variable));
    return variables_.back().get();
}

Variable* Blackboard::SetVariableValue(std::string_view name, const VarValue& value) {
    // Changes the existing variable in place, so pointers to it stay valid, unlike a replacement
    // through AddVariable.
    if (Variable* v = GetVariable(name)) return v->SetValue(value) ? v : nullptr;
    if (value.IsNone()) {
        Log::Warning(fmt::format("Blackboard: no variable '{}' to set, and nil gives it no type", name));
        return nullptr;
    }
    return AddVariable(std::string(name), value.type(), value);
}

// ---- codecs ------------------------------------------------------------------------------

std::optional<bool> VarCodec<bool>::From(const VarValue& v) {
    // Reads the exact type only: an Int 1 is not taken as true, and Param then returns its own
    // fallback value.
    if (auto* b = std::get_if<bool>(&v.data)) return *b;
    return std::nullopt;
}
std::optional<int> VarCodec<int>::From(const VarValue& v) {
    // Converting first lets an int parameter read a whole Float variable, 4.0 as 4. On success the
    // result holds an int, so std::get cannot throw.
    auto c = v.ConvertTo(VarType::Int);
    if (!c) return std::nullopt;
    return std::get<int>(c->data);
}
std::optional<float> VarCodec<float>::From(const VarValue& v) {
    auto c = v.ConvertTo(VarType::Float);
    if (!c) return std::nullopt;
    return std::get<float>(c->data);
}
std::optional<std::string> VarCodec<std::string>::From(const VarValue& v) {
    if (auto* s = std::get_if<std::string>(&v.data)) return *s;
    return std::nullopt;
}
std::optional<std::vector<std::string>> VarCodec<std::vector<std::string>>::From(const VarValue& v) {
    if (auto* l = std::get_if<std::vector<std::string>>(&v.data)) return *l;
    return std::nullopt;
}
std::optional<Vector3> VarCodec<Vector3>::From(const VarValue& v) {
    if (auto* p = std::get_if<Vector3>(&v.data)) return *p;
    return std::nullopt;
}
std::optional<Handle<Transform>> VarCodec<Handle<Transform>>::From(const VarValue& v) {
    // An empty handle means "no transform" and is a valid answer, given for None and for a handle
    // whose object is gone. nullopt means the wrong type and sends Param to its fallback.
    if (v.IsNone()) return Handle<Transform>();
    auto* h = std::get_if<Handle<Object>>(&v.data);
    if (!h) return std::nullopt;
    Object* o = h->get();
    if (!o) return Handle<Transform>();
    if (auto* t = dynamic_cast<Transform*>(o)) return Handle<Transform>(t);
    if (auto* go = dynamic_cast<GameObject*>(o)) return Handle<Transform>(go->transform());
    if (auto* c = dynamic_cast<Component*>(o)) return Handle<Transform>(c->transform());
    // Objects that are neither in the scene nor components, such as a Variable, have no transform
    // to give.
    return std::nullopt;
}
VarValue VarCodec<Handle<Transform>>::To(const Handle<Transform>& v) {
    // Stored as a general object handle, the alternative that From looks for when reading it back.
    return VarValue(Handle<Object>(v.get()));
}

}  // namespace engine::dialogue
