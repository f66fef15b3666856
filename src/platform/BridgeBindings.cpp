#include "platform/BridgeBindings.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "platform/NativeMessageBus.h"
#include "platform/PushOnlyStack.h"
#include "platform/android/AndroidDevice.h"
#include "platform/android/AndroidPlatform.h"
#include "platform/android/AndroidWapper.h"
#include "platform/ios/IOSWapper.h"

namespace Framework::Lua {

namespace {

using Game::Plat::JavaType;
using Game::Plat::JavaValue;

void PushJava(lua_State* L, const JavaValue& v) {
    struct Push {
        lua_State* L;
        void operator()(std::monostate) const { lua_pushnil(L); }
        void operator()(bool b) const { lua_pushboolean(L, b); }
        void operator()(int32_t i) const { lua_pushinteger(L, i); }
        void operator()(int64_t i) const { lua_pushinteger(L, i); }
        void operator()(double d) const { lua_pushnumber(L, d); }
        void operator()(const std::string& s) const { lua_pushlstring(L, s.data(), s.size()); }
    };
    std::visit(Push{L}, v);
}

int64_t UnixSeconds(engine::WallClock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

template <>
struct Stack<Game::Plat::JavaCall> : PushOnlyStack<Game::Plat::JavaCall> {
    // {kind = "new" | "instance" | "static", class = ..., method = ..., returns = "String" ...,
    //  args = {{type = "String", value = ...}, ...}, text = "static getSysUdid() -> String"}
    static void Push(lua_State* L, const Game::Plat::JavaCall& c) {
        lua_createtable(L, 0, 6);
        lua_pushstring(L, Game::Plat::JavaCallKindName(c.kind));
        lua_setfield(L, -2, "kind");
        SetRecordField(L, "class", c.className);
        SetRecordField(L, "method", c.method);
        lua_pushstring(L, Game::Plat::JavaTypeName(c.returns));
        lua_setfield(L, -2, "returns");
        lua_createtable(L, static_cast<int>(c.args.size()), 0);
        for (size_t i = 0; i < c.args.size(); ++i) {
            const JavaValue& a = c.args[i];
            const bool null = std::holds_alternative<std::monostate>(a);
            lua_createtable(L, 0, 2);
            lua_pushstring(L, null ? "null" : Game::Plat::JavaTypeName(Game::Plat::JavaTypeOf(a)));
            lua_setfield(L, -2, "type");
            PushJava(L, a);
            lua_setfield(L, -2, "value");
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_setfield(L, -2, "args");
        SetRecordField(L, "text", Game::Plat::DescribeJavaCall(c));
    }
};

template <>
struct Stack<Game::Plat::AndroidNotificationChannel> : PushOnlyStack<Game::Plat::AndroidNotificationChannel> {
    // {id, name, description, importance}
    static void Push(lua_State* L, const Game::Plat::AndroidNotificationChannel& c) {
        lua_createtable(L, 0, 4);
        SetRecordField(L, "id", c.id);
        SetRecordField(L, "name", c.name);
        SetRecordField(L, "description", c.description);
        lua_pushinteger(L, c.importance);
        lua_setfield(L, -2, "importance");
    }
};

template <>
struct Stack<Game::Plat::RecordingNotifications::Entry> : PushOnlyStack<Game::Plat::RecordingNotifications::Entry> {
    // {id, channel, title, text, fireTime (Unix seconds), delay (seconds after it was sent)}
    static void Push(lua_State* L, const Game::Plat::RecordingNotifications::Entry& e) {
        lua_createtable(L, 0, 6);
        lua_pushinteger(L, e.id);
        lua_setfield(L, -2, "id");
        SetRecordField(L, "channel", e.channel);
        SetRecordField(L, "title", e.notification.title);
        SetRecordField(L, "text", e.notification.text);
        lua_pushinteger(L, UnixSeconds(e.notification.fireTime));
        lua_setfield(L, -2, "fireTime");
        lua_pushinteger(L, std::chrono::round<std::chrono::seconds>(e.notification.fireTime - e.scheduledAt).count());
        lua_setfield(L, -2, "delay");
    }
};

namespace {

Game::Plat::RecordingJavaBridge& Bridge() {
    auto* r = Game::Plat::AndroidPlatform::RecordingJavaBridgeOrNull();
    if (!r) throw std::runtime_error("the Java bridge in use is not the recording stand-in");
    return *r;
}

Game::Plat::RecordingNotifications& Notifications() {
    auto* r = Game::Plat::AndroidPlatform::RecordingNotificationsOrNull();
    if (!r) throw std::runtime_error("the notification service in use is not the recording stand-in");
    return *r;
}

// A scripted answer: the value as the named Java type, or as its own kind (boolean,
// integer -> int, float -> double, string -> String).
JavaValue ScriptedAnswer(const LuaValue& value, const std::optional<std::string>& type) {
    const std::string kind = type.value_or(value.IsBoolean()   ? "boolean"
                                           : value.IsInteger() ? "int"
                                           : value.IsNumber()  ? "double"
                                           : value.IsString()  ? "String"
                                                               : "");
    auto need = [&](bool ok) {
        if (!ok) throw std::invalid_argument(std::string("a ") + value.TypeName() + " is not a Java " + kind);
    };
    if (kind == "boolean") {
        need(value.IsBoolean());
        return value.AsBool();
    }
    if (kind == "int" || kind == "long") {
        need(value.IsInteger() || (value.IsNumber() && value.AsNumber() == static_cast<double>(value.AsInteger())));
        const int64_t i = value.AsInteger();
        if (kind == "long") return i;
        if (i < INT32_MIN || i > INT32_MAX) throw std::invalid_argument(std::to_string(i) + " is out of an int's range");
        return static_cast<int32_t>(i);
    }
    if (kind == "double") {
        need(value.IsNumber());
        return value.AsNumber();
    }
    if (kind == "String") {
        need(value.IsString());
        return value.AsString();
    }
    throw std::invalid_argument("no Java answer for a " + std::string(value.TypeName()) +
                                (type ? " as '" + *type + "'" : std::string()) +
                                "; types: boolean, int, long, double, String");
}

template <typename Receiver>
void BindReceiverBasics(ClassBuilder<Receiver>& receiver) {
    receiver.template Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return Receiver::Instance(); })
        .Method("OnFirebaseEvent", [](Receiver& self, const std::string& json) { self.OnFirebaseEvent(json); })
        .Method("InitWapper", [](Receiver& self) { self.InitWapper(); });
}

}  // namespace

void BindPlatformBridges(LuaEnv& env) {
    env.Class<AndroidDevice>("AndroidDevice")
        .Base<DeviceBase>()
        .Static("Install", &AndroidDevice::Install);

    auto android = env.Class<Game::Plat::AndroidWapper>("Game.Plat.AndroidWapper");
    BindReceiverBasics(android);
    android.Method("OnAndroidMessage", &Game::Plat::AndroidWapper::OnAndroidMessage);

    auto ios = env.Class<Game::Plat::IOSWapper>("Game.Plat.IOSWapper");
    BindReceiverBasics(ios);
    ios.Method("OnIOSMessage", &Game::Plat::IOSWapper::OnIOSMessage);

    env.Class<Game::Plat::NativeMessageBus>("Game.Plat.NativeMessageBus")
        .Static("Send", [](const std::string& target, const std::string& method, std::optional<std::string> text) {
            return Game::Plat::NativeMessageBus::Send(target, method, text.value_or(std::string()));
        });

    // ---- the platform's side, for tests and scripts
    env.Class<Game::Plat::RecordingJavaBridge>("Game.Plat.RecordingJavaBridge")
        .Static("SetResult",
                [](const std::string& method, const LuaValue& value, std::optional<std::string> type) {
                    Bridge().SetResult(method, ScriptedAnswer(value, type));
                })
        .Static("ClearResult", [](const std::string& method) { Bridge().ClearResult(method); })
        .Static("SetFailure", [](const std::string& method, const std::string& error) { Bridge().SetFailure(method, error); })
        .Static("ClearFailure", [](const std::string& method) { Bridge().ClearFailure(method); })
        .Static("Calls",
                [](std::optional<std::string> method) {
                    std::vector<Game::Plat::JavaCall> calls = Bridge().Calls();
                    if (!method) return calls;
                    std::vector<Game::Plat::JavaCall> out;
                    for (auto& c : calls)
                        if (c.method == *method) out.push_back(std::move(c));
                    return out;
                })
        .Static("Clear", [] { Bridge().ClearCalls(); });

    env.Class<Game::Plat::RecordingNotifications>("Game.Plat.RecordingNotifications")
        .Static("Channels", [] { return Notifications().Channels(); })
        .Static("Scheduled", [] { return Notifications().Scheduled(); })
        .Static("Shown", [] { return Notifications().Shown(); });
}

}  // namespace Framework::Lua
