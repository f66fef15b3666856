#pragma once
// Registering native classes, enums and namespace functions with a Lua state.
//
//     env.Class<FollowCamera>("Game.Camera.FollowCamera")
//         .Static("Create", &FollowCamera::Create)
//         .Method("SetTarget", &FollowCamera::SetTarget)
//         .Method("SetTarget", &FollowCamera::SetTargetWithOffset)   // an overload
//         .Property("distance", &FollowCamera::distance, &FollowCamera::SetDistance)
//         .Field("m_smooth", &FollowCamera::m_smooth)
//         .StaticField("s_count", &FollowCamera::s_count)
//         .Enum<FollowCamera::Mode>("Mode", {{"Free", Mode::Free}, {"Locked", Mode::Locked}});
//
// Scripts then call `Game.Camera.FollowCamera.Create(x)` (static, '.') and
// `cam:SetTarget(t)` (instance, ':'), read and write `cam.distance`, and read
// `Game.Camera.FollowCamera.Mode.Free`. Registering the same name again adds
// an overload; overloads are chosen by argument count, then by argument types.
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "scripting/Call.h"
#include "scripting/Invoke.h"

namespace Framework::Lua {

// ---- helpers shared by the builders (Bind.cpp) ----------------------------------

// Pushes the table at a dotted path from the globals, creating missing tables.
// Pushes nothing and returns false if a part of the path is not a table.
bool PushPath(lua_State* L, std::string_view path);

// With the callable's userdata on top (tableIdx absolute): sets table[name] to a closure calling it,
// or, when `name` already holds a function registered this way, turns it into
// an overload set. Pops the userdata.
void AddFunction(lua_State* L, int tableIdx, const std::string& name, const std::string& qualified,
                 lua_CFunction thunk, Candidate candidate);

// Sets the class table of `info` up (static metatable, refs) at `fullName`.
bool SetUpClassTable(lua_State* L, ClassInfo& info, std::string_view fullName);
void LinkBase(lua_State* L, ClassInfo& derived, ClassInfo& base, void* (*upcast)(void*));
// Stores a getter/setter closure (on top of the stack) under `name` in the table at registry ref `tableRef`.
void SetMember(lua_State* L, int tableRef, std::string_view name);

template <CallKind K, typename F>
void AddBound(lua_State* L, int tableIdx, std::string_view name, std::string_view qualified, F f, size_t skip) {
    using For = InvokerFor<F, K>;
    using Inv = typename For::type;
    Candidate c;
    c.run = &Inv::Run;
    c.match = &Inv::Match;
    c.signature = For::Text(L, skip);
    tableIdx = lua_absindex(L, tableIdx);
    PushCallableData(L, std::move(f));
    AddFunction(L, tableIdx, std::string(name), std::string(qualified), &Thunk<Inv>, std::move(c));
}

// Sets table[name] = value (raw: no metamethods) in the table on top of the stack.
template <typename V>
void RawSetField(lua_State* L, std::string_view name, const V& value) {
    lua_pushlstring(L, name.data(), name.size());
    PushValue(L, value);
    lua_rawset(L, -3);
}

// Lets a method of a base class (or a callable taking the base) be called on T.
template <typename T, typename F, typename Sig = Signature<F>, typename Params = typename Sig::Params>
struct SelfAdapter;
template <typename T, typename F, typename Sig, typename Self, typename... A>
struct SelfAdapter<T, F, Sig, TypeList<Self, A...>> {
    using R = typename Sig::Return;
    using SelfClass = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<Self>>>;
    static_assert(std::is_base_of_v<SelfClass, T>, "a method's first parameter must be the class (T&, const T&, T*)");
    static constexpr bool kConst = std::is_const_v<std::remove_pointer_t<std::remove_reference_t<Self>>>;
    using SelfRef = std::conditional_t<kConst, const T&, T&>;

    static auto Adapt(F f) {
        if constexpr (std::is_same_v<SelfClass, T>) {
            return f;
        } else if constexpr (std::is_pointer_v<Self>) {
            return [f = std::move(f)](SelfRef self, A... a) -> R { return std::invoke(f, &self, std::forward<A>(a)...); };
        } else {
            return [f = std::move(f)](SelfRef self, A... a) -> R { return std::invoke(f, self, std::forward<A>(a)...); };
        }
    }
};

template <typename T>
class ClassBuilder {
public:
    ClassBuilder(lua_State* L, ClassInfo* info) : L_(L), info_(info) {}

    // Instances also get the members of B (registered before or after).
    template <typename B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>: B must be a base class of T");
        if (!info_) return *this;
        ClassInfo& base = BridgeContext::Of(L_)->Ensure(L_, TraitsOf<B>());
        LinkBase(L_, *info_, base, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // Class.Name(args...)
    template <typename F>
    ClassBuilder& Static(std::string_view name, F f) {
        if (!PushClassTable()) return *this;
        AddBound<CallKind::Static>(L_, -1, name, Qualified('.', name), std::move(f), 0);
        lua_pop(L_, 1);
        return *this;
    }

    // obj:Name(args...). F is a member function of T (or of a base), or a
    // callable whose first parameter is T&, const T& or T*.
    template <typename F>
    ClassBuilder& Method(std::string_view name, F f) {
        if (!info_) return *this;
        lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->methods);
        AddBound<CallKind::Method>(L_, -1, name, Qualified(':', name), SelfAdapter<T, F>::Adapt(std::move(f)), 1);
        lua_pop(L_, 1);
        return *this;
    }

    // obj.name, read-only. G: R (T::*)() const, or a callable (const T&) -> R.
    template <typename G>
    ClassBuilder& Property(std::string_view name, G getter) {
        if (!info_) return *this;
        PushFunction<CallKind::Getter>(L_, SelfAdapter<T, G>::Adapt(std::move(getter)), Qualified('.', name));
        SetMember(L_, info_->getters, name);
        BridgeContext::Of(L_)->UseIndexFunction(L_, *info_);
        return *this;
    }

    // obj.name, read and written. S: void (T::*)(V), or a callable (T&, V).
    template <typename G, typename S>
    ClassBuilder& Property(std::string_view name, G getter, S setter) {
        Property(name, std::move(getter));
        if (!info_) return *this;
        PushFunction<CallKind::Setter>(L_, SelfAdapter<T, S>::Adapt(std::move(setter)), Qualified('.', name));
        SetMember(L_, info_->setters, name);
        return *this;
    }

    // A data member, read and written.
    template <typename V, typename C>
    ClassBuilder& Field(std::string_view name, V C::*field) {
        static_assert(std::is_base_of_v<C, T>);
        return Property(
            name, [field](const T& self) -> const V& { return self.*field; },
            [field](T& self, V value) { self.*field = std::move(value); });
    }

    template <typename V, typename C>
    ClassBuilder& ReadOnlyField(std::string_view name, V C::*field) {
        static_assert(std::is_base_of_v<C, T>);
        return Property(name, [field](const T& self) -> const V& { return self.*field; });
    }

    // Class.name for a class-wide (static) variable, read and written.
    template <typename V>
    ClassBuilder& StaticField(std::string_view name, V* variable) {
        return StaticProperty(
            name, [variable]() -> const V& { return *variable; }, [variable](V value) { *variable = std::move(value); });
    }

    // Class.name computed by a getter (and written by a setter).
    template <typename G>
    ClassBuilder& StaticProperty(std::string_view name, G getter) {
        if (!info_ || info_->staticGetters == LUA_NOREF) return *this;
        PushFunction<CallKind::Static>(L_, std::move(getter), Qualified('.', name));
        SetMember(L_, info_->staticGetters, name);
        return *this;
    }
    template <typename G, typename S>
    ClassBuilder& StaticProperty(std::string_view name, G getter, S setter) {
        StaticProperty(name, std::move(getter));
        if (!info_ || info_->staticSetters == LUA_NOREF) return *this;
        PushFunction<CallKind::StaticSetter>(L_, std::move(setter), Qualified('.', name));
        SetMember(L_, info_->staticSetters, name);
        return *this;
    }

    // Class(args...) and Class.New(args...) make a Lua-owned T (several
    // constructors overload by their arguments).
    template <typename... A>
    ClassBuilder& Constructor() {
        if (!PushClassTable()) return *this;
        AddBound<CallKind::Constructor>(L_, -1, "New", Qualified('.', "New"), ConstructorOf<T, A...>{}, 0);
        lua_pop(L_, 1);
        return *this;
    }

    // Class.name = value (a constant, stored in the class table).
    template <typename V>
    ClassBuilder& Constant(std::string_view name, const V& value) {
        if (!PushClassTable()) return *this;
        RawSetField(L_, name, value);
        lua_pop(L_, 1);
        return *this;
    }

    // Class.Name.Value for each value of a nested enum.
    template <typename E>
    ClassBuilder& Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values);

    // Escape hatches: a raw lua_CFunction (it must not raise errors over C++ objects).
    ClassBuilder& RawStatic(std::string_view name, lua_CFunction fn) {
        if (!PushClassTable()) return *this;
        lua_pushlstring(L_, name.data(), name.size());
        lua_pushcfunction(L_, fn);
        lua_rawset(L_, -3);
        lua_pop(L_, 1);
        return *this;
    }
    ClassBuilder& RawMethod(std::string_view name, lua_CFunction fn) {
        if (!info_) return *this;
        lua_pushcfunction(L_, fn);
        SetMember(L_, info_->methods, name);
        return *this;
    }

    lua_State* state() const { return L_; }
    bool ok() const { return info_ != nullptr; }

private:
    bool PushClassTable() {
        if (!info_ || info_->classTable == LUA_NOREF) return false;
        lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->classTable);
        return true;
    }
    std::string Qualified(char sep, std::string_view member) const {
        std::string q = info_ ? info_->name : std::string("?");
        q += sep;
        q.append(member);
        return q;
    }

    lua_State* L_;
    ClassInfo* info_;
};

// Writes name = integer value for each entry into the table on top of the stack.
template <typename E>
void FillEnumTable(lua_State* L, std::initializer_list<std::pair<const char*, E>> values) {
    for (const auto& [name, value] : values) {
        lua_pushstring(L, name);
        Stack<E>::Push(L, value);
        lua_rawset(L, -3);
    }
}

template <typename T>
template <typename E>
ClassBuilder<T>& ClassBuilder<T>::Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values) {
    static_assert(std::is_enum_v<E>);
    if (!PushClassTable()) return *this;
    lua_pushlstring(L_, name.data(), name.size());
    if (lua_rawget(L_, -2) != LUA_TTABLE) {
        lua_pop(L_, 1);
        lua_newtable(L_);
        lua_pushlstring(L_, name.data(), name.size());
        lua_pushvalue(L_, -2);
        lua_rawset(L_, -4);
    }
    FillEnumTable(L_, values);
    lua_pop(L_, 2);
    return *this;
}

// Functions and constants in a namespace table ("Common.Utils").
class NamespaceBuilder {
public:
    NamespaceBuilder(lua_State* L, std::string path) : L_(L), path_(std::move(path)) {}

    template <typename F>
    NamespaceBuilder& Function(std::string_view name, F f) {
        if (!PushPath(L_, path_)) return *this;
        AddBound<CallKind::Static>(L_, -1, name, Qualified(name), std::move(f), 0);
        lua_pop(L_, 1);
        return *this;
    }
    template <typename V>
    NamespaceBuilder& Constant(std::string_view name, const V& value) {
        if (!PushPath(L_, path_)) return *this;
        RawSetField(L_, name, value);
        lua_pop(L_, 1);
        return *this;
    }
    template <typename E>
    NamespaceBuilder& Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values) {
        static_assert(std::is_enum_v<E>);
        if (!PushPath(L_, Qualified(name))) return *this;
        FillEnumTable(L_, values);
        lua_pop(L_, 1);
        return *this;
    }

private:
    // "path.name", or just the name in the globals.
    std::string Qualified(std::string_view name) const {
        return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    }

    lua_State* L_;
    std::string path_;
};

}  // namespace Framework::Lua
