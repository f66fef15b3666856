#pragma once
// Calling native functions from Lua.
//
// A bound callable lives in a userdata (upvalue 1 of a C closure; upvalue 2 is
// its qualified name for messages). The closure's lua_CFunction is a thin
// thunk: it runs the C++ call in a noexcept function that converts every
// failure (wrong argument, destroyed object, C++ exception) into a message on
// the stack and returns -1; all C++ objects of the call are gone by then, and
// only the thunk, which holds none, raises the Lua error.
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "scripting/Stack.h"

namespace Framework::Lua {

// What a bound function is, for error messages.
enum class CallKind { Static, Method, Getter, Setter, StaticSetter, Constructor };

template <typename... T>
struct TypeList {
    static constexpr size_t size = sizeof...(T);
};

// ---- signatures ---------------------------------------------------------------

template <typename F>
struct Signature;

template <typename R, typename... A>
struct Signature<R(A...)> {
    using Return = R;
    using Params = TypeList<A...>;
};
template <typename R, typename... A>
struct Signature<R (*)(A...)> : Signature<R(A...)> {};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R(A...)> {};
// Member functions: the object is the first parameter.
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R(C&, A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R(const C&, A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R(C&, A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R(const C&, A...)> {};
template <typename R, typename... A>
struct Signature<std::function<R(A...)>> : Signature<R(A...)> {};

// Builds a T in place in a new Lua-owned userdata from arguments A...
template <typename T, typename... A>
struct ConstructorOf {
    using type = T;
};
template <typename T, typename... A>
struct Signature<ConstructorOf<T, A...>> : Signature<T(A...)> {};

template <typename F>
struct FunctorSignature;
template <typename R, typename C, typename... A>
struct FunctorSignature<R (C::*)(A...) const> : Signature<R(A...)> {};
template <typename R, typename C, typename... A>
struct FunctorSignature<R (C::*)(A...)> : Signature<R(A...)> {};
template <typename R, typename C, typename... A>
struct FunctorSignature<R (C::*)(A...) const noexcept> : Signature<R(A...)> {};
template <typename R, typename C, typename... A>
struct FunctorSignature<R (C::*)(A...) noexcept> : Signature<R(A...)> {};

template <typename F>
    requires requires { &F::operator(); }
struct Signature<F> : FunctorSignature<decltype(&F::operator())> {};

// ---- arguments --------------------------------------------------------------------

// How a parameter of type P is fetched from the stack and passed on.
template <typename P>
struct Arg {
    using D = std::remove_cvref_t<P>;
    using Got = decltype(Stack<D>::Get(std::declval<lua_State*>(), 0));
    static constexpr bool kByPointer = std::is_lvalue_reference_v<Got>;
    using Stored = std::conditional_t<kByPointer, std::remove_reference_t<Got>*, Got>;

    static Stored Fetch(lua_State* L, int idx) {
        if constexpr (kByPointer)
            return &Stack<D>::Get(L, idx);
        else
            return Stack<D>::Get(L, idx);
    }
    static decltype(auto) Use(Stored& s) {
        if constexpr (kByPointer)
            return static_cast<P>(*s);
        else if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<P>(s);
        else
            return static_cast<std::remove_cv_t<Stored>&&>(s);
    }
    static bool Is(lua_State* L, int idx, bool strict) {
        return strict ? StackIsExact<D>(L, idx) : Stack<D>::Is(L, idx);
    }
    static constexpr bool kOptional = IsOptional<D>::value;
};

template <typename... P>
constexpr int MinArgs() {
    int min = 0, i = 0;
    ((++i, min = Arg<P>::kOptional ? min : i), ...);
    return min;
}

template <typename... P>
std::string SignatureText([[maybe_unused]] lua_State* L, [[maybe_unused]] size_t skip) {
    std::string out = "(";
    [[maybe_unused]] size_t i = 0;
    (
        [&] {
            if (i++ < skip) return;
            if (out.size() > 1) out += ", ";
            out += StackName<std::remove_cvref_t<P>>(L);
        }(),
        ...);
    return out + ")";
}

// Pushes the message for a failed conversion; returns -1.
int PushArgError(lua_State* L, CallKind kind, const ArgError& e) noexcept;
int PushDestroyedError(lua_State* L, CallKind kind, const DestroyedError& e) noexcept;
int PushCallError(lua_State* L, const char* what) noexcept;

// ---- the call ---------------------------------------------------------------------

template <typename F, CallKind K, typename R, typename... P>
struct Invoker {
    static int Run(lua_State* L, void* data) noexcept {
        try {
            return Call(L, *static_cast<F*>(data), std::index_sequence_for<P...>{});
        } catch (const ArgError& e) {
            return PushArgError(L, K, e);
        } catch (const DestroyedError& e) {
            return PushDestroyedError(L, K, e);
        } catch (const std::exception& e) {
            return PushCallError(L, e.what());
        } catch (...) {
            return PushCallError(L, "unknown C++ exception");
        }
    }

    static bool Match(lua_State* L, int nargs, bool strict) {
        constexpr int kMax = static_cast<int>(sizeof...(P));
        if (nargs < MinArgs<P...>() || nargs > kMax) return false;
        return MatchEach(L, nargs, strict, std::index_sequence_for<P...>{});
    }

private:
    template <size_t... I>
    static bool MatchEach([[maybe_unused]] lua_State* L, [[maybe_unused]] int nargs, [[maybe_unused]] bool strict,
                          std::index_sequence<I...>) {
        return ((static_cast<int>(I) >= nargs || Arg<P>::Is(L, static_cast<int>(I) + 1, strict)) && ...);
    }

    template <size_t... I>
    static int Call(lua_State* L, F& f, std::index_sequence<I...>) {
        // Braced initialisation converts the arguments left to right.
        std::tuple<typename Arg<P>::Stored...> args{Arg<P>::Fetch(L, static_cast<int>(I) + 1)...};
        if constexpr (K == CallKind::Constructor) {
            (void)f;
            PushNewOwned<typename F::type>(L, Arg<P>::Use(std::get<I>(args))...);
            return 1;
        } else if constexpr (std::is_void_v<R>) {
            std::invoke(f, Arg<P>::Use(std::get<I>(args))...);
            return 0;
        } else if constexpr (std::is_reference_v<R>) {
            R&& r = std::invoke(f, Arg<P>::Use(std::get<I>(args))...);
            return PushReturn<R>(L, std::forward<R>(r));
        } else {
            return PushReturn<R>(L, std::invoke(f, Arg<P>::Use(std::get<I>(args))...));
        }
    }
};

template <typename F, CallKind K, typename Sig = Signature<F>, typename Params = typename Sig::Params>
struct InvokerFor;
template <typename F, CallKind K, typename Sig, typename... P>
struct InvokerFor<F, K, Sig, TypeList<P...>> {
    using type = Invoker<F, K, typename Sig::Return, P...>;
    static std::string Text(lua_State* L, size_t skip) { return SignatureText<P...>(L, skip); }
};

template <typename Inv>
int Thunk(lua_State* L) {
    int n = Inv::Run(L, lua_touserdata(L, lua_upvalueindex(1)));
    if (n >= 0) return n;
    return RaiseError(L);
}

int OverloadThunk(lua_State* L);

template <typename F>
int CollectCallable(lua_State* L) {
    static_cast<F*>(lua_touserdata(L, 1))->~F();
    return 0;
}

// Pushes a userdata holding the callable (with __gc when it needs destroying).
template <typename F>
F* PushCallableData(lua_State* L, F f) {
    void* mem = lua_newuserdata(L, sizeof(F));
    F* stored = new (mem) F(std::move(f));
    if constexpr (!std::is_trivially_destructible_v<F>) {
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &CollectCallable<F>);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
    }
    return stored;
}

// Pushes a Lua function calling `f`; `name` appears in error messages.
template <CallKind K = CallKind::Static, typename F>
void PushFunction(lua_State* L, F f, std::string_view name) {
    using Inv = typename InvokerFor<F, K>::type;
    PushCallableData(L, std::move(f));
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, &Thunk<Inv>, 2);
}

// The std::function conversion (declared in Stack.h).
template <typename R, typename... A>
struct Stack<std::function<R(A...)>>;

}  // namespace Framework::Lua
