#include "platform/SdkBindings.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "scripting/LuaBridge.h"
#include "sdk/Bugly.h"
#include "sdk/Firebase.h"
#include "sdk/FirebaseEvent.h"
#include "sdk/SdkServices.h"
#include "sdk/Tapjoy.h"
#include "platform/PushOnlyStack.h"
#include "platform/SDKManager.h"

namespace Framework::Lua {

// C++ requires a specialisation to be declared before the first code that would instantiate it for
// its type, so this one and the two below must stay ahead of BindSDK.
template <>
struct Stack<Game::SDK::JournalEntry> : PushOnlyStack<Game::SDK::JournalEntry> {
    // {service = ..., call = ..., args = {...}, text = "service.call(args)"}
    static void Push(lua_State* L, const Game::SDK::JournalEntry& e) {
        // The two sizes are only hints for Lua: no array slots, and four hash slots for the four
        // fields below. A field added without raising the number still works, at the cost of a
        // table resize.
        lua_createtable(L, 0, 4);
        SetRecordField(L, "service", e.service);
        SetRecordField(L, "call", e.call);
        SetRecordField(L, "args", e.args);
        // The text is built from the entry at push time and is not a stored field. Service
        // "device", call "Track" and the arguments "wa,init" and "{}" read as
        // device.Track(wa,init, {}).
        SetRecordField(L, "text", Game::SDK::ServiceJournal::Describe(e));
    }
};

namespace {
// Must leave exactly one value on the stack, because both callers follow it with lua_setfield,
// which pops one. The visit picks the push for the type held, so a number arrives in Lua as a
// number and not as text.
void PushParameterValue(lua_State* L, const Game::SDK::AnalyticsParameter& p) {
    std::visit([L](const auto& v) { PushValue(L, v); }, p.value);
}
const char* ParameterType(const Game::SDK::AnalyticsParameter& p) {
    // "string" is what remains after the two number tests, so a further alternative added to the
    // value variant would be reported as "string" until it gets its own test here.
    return p.IsInteger() ? "int" : p.IsDouble() ? "double" : "string";
}
}  // namespace

template <>
struct Stack<Game::SDK::AnalyticsParameter> : PushOnlyStack<Game::SDK::AnalyticsParameter> {
    // {name = ..., value = <integer | float | string>, type = "int" | "double" | "string"}
    static void Push(lua_State* L, const Game::SDK::AnalyticsParameter& p) {
        lua_createtable(L, 0, 3);
        SetRecordField(L, "name", p.name);
        // With the value on top, the table lies at index -2; lua_setfield stores the value there
        // and pops it, which leaves the table on top again for the next field.
        PushParameterValue(L, p);
        lua_setfield(L, -2, "value");
        lua_pushstring(L, ParameterType(p));
        lua_setfield(L, -2, "type");
    }
};

template <>
struct Stack<Game::SDK::RecordingAnalytics::LoggedEvent> : PushOnlyStack<Game::SDK::RecordingAnalytics::LoggedEvent> {
    // {name = ..., withParameters = bool, parameters = {<parameter>...}, values = {name = value}}
    static void Push(lua_State* L, const Game::SDK::RecordingAnalytics::LoggedEvent& e) {
        lua_createtable(L, 0, 4);
        SetRecordField(L, "name", e.name);
        lua_pushboolean(L, e.withParameters);
        lua_setfield(L, -2, "withParameters");
        // The list is pushed element by element through the AnalyticsParameter specialisation
        // above, so that one has to stay before this one.
        SetRecordField(L, "parameters", e.parameters);
        // A second table now lies above the event table. Inside the loop index -2 is this values
        // table, since a value is on top of it; after the loop -2 is the event table, and the
        // finished table is stored there as "values".
        lua_createtable(L, 0, static_cast<int>(e.parameters.size()));
        for (const auto& p : e.parameters) {
            PushParameterValue(L, p);
            // A repeated name overwrites the earlier value: parameters level=1 and level=2 give
            // values.level == 2, while the "parameters" list still holds both.
            lua_setfield(L, -2, p.name.c_str());
        }
        lua_setfield(L, -2, "values");
    }
};

namespace {

using namespace Game::SDK;

RecordingAnalytics& Analytics() {
    RecordingAnalytics* r = SdkServices::RecordingAnalyticsOrNull();
    if (!r) throw std::runtime_error("the analytics service in use is not the recording stand-in");
    return *r;
}
RecordingOfferWall& OfferWall() {
    RecordingOfferWall* r = SdkServices::RecordingOfferWallOrNull();
    if (!r) throw std::runtime_error("the offer-wall service in use is not the recording stand-in");
    return *r;
}
RecordingCrashReports& CrashReports() {
    RecordingCrashReports* r = SdkServices::RecordingCrashReportsOrNull();
    if (!r) throw std::runtime_error("the crash-report service in use is not the recording stand-in");
    return *r;
}

// An unknown name throws instead of falling back to some status, so a misspelt name in a script
// shows up as an error and not as a wrong test result.
DependencyStatus StatusNamed(const std::string& name) {
    auto status = DependencyStatusFromName(name);
    if (!status) throw std::invalid_argument("unknown dependency status '" + name + "'");
    return *status;
}

// Without a parameter the result is a default LuaValue, which is nil for the script. Otherwise the
// visit wraps the alternative held, keeping integer, float and string apart.
LuaValue ParameterValue(const std::optional<AnalyticsParameter>& p) {
    if (!p) return {};
    return std::visit([](const auto& v) { return LuaValue(v); }, p->value);
}

}  // namespace

// Only registers names and functions; no service is started here. InitAll, or the Start functions,
// must still be called for that.
void BindSDK(LuaEnv& env) {
    // Instance is handed over as a lambda, so BindSDK does not itself ask for the singleton. Most
    // methods are bound by member pointer, which means that a changed signature in SDKManager also
    // changes what scripts have to pass.
    env.Class<SDKManager>("SDKManager")
        .StaticProperty("Instance", [] { return SDKManager::Instance(); })
        // Init is the singleton's creation step and does nothing; kept for scripts that call it.
        .Method("Init", [](SDKManager&) {})
        .Method("InitAll", &SDKManager::InitAll)
        .Method("Track", &SDKManager::Track)
        .Method("PlayAd", &SDKManager::PlayAd)
        .Method("JumpQQGroup", &SDKManager::JumpQQGroup)
        .Method("CrashlyticsTester", &SDKManager::CrashlyticsTester)
        .Method("ShowTapjoyOfferWall", &SDKManager::ShowTapjoyOfferWall)
        .Method("ShowDefaultEarnedCurrencyAlert", &SDKManager::ShowDefaultEarnedCurrencyAlert)
        .Method("Login", &SDKManager::Login)
        .Method("LogOut", &SDKManager::LogOut)
        .Method("Share", &SDKManager::Share)
        .Method("TrackEvent", &SDKManager::TrackEvent)
        .Method("ReportException", &SDKManager::ReportException);

    // Functions with plain arguments and results are bound directly. AnalyticsGetEventParam and
    // AnalyticsLogEvent are wrapped because an optional parameter and a Status first have to
    // become values that Lua can hold.
    env.Class<Firebase>("Game.SDK.Firebase")
        .Static("Start", &Firebase::Start)
        .Static("InitializeFirebase", &Firebase::InitializeFirebase)
        .Static("InitAnalytics", &Firebase::InitAnalytics)
        .Static("InitCrashlytics", &Firebase::InitCrashlytics)
        .Static("DebugLog", [](const std::string& s) { Firebase::DebugLog(s); })
        // The typed value (integer, float or string), or nil when there is no parameter.
        .Static("AnalyticsGetEventParam",
                [](const std::string& key, const std::string& value) {
                    return ParameterValue(Firebase::AnalyticsGetEventParam(key, value));
                })
        // true, or false and the reason (already logged).
        .Static("AnalyticsLogEvent",
                [](const std::string& json) -> std::tuple<bool, std::optional<std::string>> {
                    base::Status status = Firebase::AnalyticsLogEvent(json);
                    // The error text is read only after a failure; on success the second place
                    // stays empty. A script can therefore take both results at once and look at
                    // the reason only when the first is false.
                    if (status) return {true, std::nullopt};
                    return {false, status.error()};
                })
        .Static("CrashlyticsTester", &Firebase::CrashlyticsTester)
        .Static("DeliverPending", &Firebase::DeliverPending)
        .StaticProperty("firebaseInitialized", &Firebase::firebaseInitialized);

    env.Class<FirebaseEvent>("Game.SDK.FirebaseEvent")
        // The event read from its JSON text, or nil and the reason.
        .Static("FromJson",
                [](const std::string& json) -> std::tuple<std::unique_ptr<FirebaseEvent>, std::optional<std::string>> {
                    auto event = FirebaseEvent::FromJson(json);
                    if (!event) return {nullptr, event.error()};
                    // The event is moved out of the result into a heap object, and the unique_ptr
                    // hands its ownership on with the return value. The result must not be read
                    // after this.
                    return {std::make_unique<FirebaseEvent>(std::move(event).value()), std::nullopt};
                })
        .Property("name", [](const FirebaseEvent& e) { return e.name; })
        .Property("arameter",
                  [](const FirebaseEvent& e) -> std::optional<std::map<std::string, std::string>> {
                      // An event without parameters stays distinct from one with an empty set: the
                      // first gives no value, the second an empty map. The entries are copied, so
                      // changing the returned map does not change the event.
                      if (!e.arameter) return std::nullopt;
                      return std::map<std::string, std::string>(e.arameter->begin(), e.arameter->end());
                  })
        .Method("GetParameter", [](const FirebaseEvent& e) { return e.GetParameter(); });

    env.Class<Tapjoy>("Game.SDK.Tapjoy")
        .Static("Start", &Tapjoy::Start)
        .Static("ShowOfferWall", &Tapjoy::ShowOfferWall)
        .Static("ShowDefaultEarnedCurrencyAlert", &Tapjoy::ShowDefaultEarnedCurrencyAlert)
        .StaticProperty("p", &Tapjoy::p)
        .StaticProperty("showAlert", &Tapjoy::showAlert, &Tapjoy::SetShowAlert)
        .Static("HandleConnectSuccess", &Tapjoy::HandleConnectSuccess)
        .Static("HandleConnectFailure", &Tapjoy::HandleConnectFailure)
        .Static("HandlePlacementRequestSuccess", &Tapjoy::HandlePlacementRequestSuccess)
        .Static("HandlePlacementRequestFailure", &Tapjoy::HandlePlacementRequestFailure)
        .Static("HandlePlacementContentReady", &Tapjoy::HandlePlacementContentReady)
        .Static("HandlePlacementContentShow", &Tapjoy::HandlePlacementContentShow)
        .Static("HandlePlacementContentDismiss", &Tapjoy::HandlePlacementContentDismiss)
        .Static("HandleGetCurrencyBalanceResponse", &Tapjoy::HandleGetCurrencyBalanceResponse)
        .Static("HandleGetCurrencyBalanceResponseFailure", &Tapjoy::HandleGetCurrencyBalanceResponseFailure)
        .Static("HandleSpendCurrencyResponse", &Tapjoy::HandleSpendCurrencyResponse)
        .Static("HandleSpendCurrencyResponseFailure", &Tapjoy::HandleSpendCurrencyResponseFailure)
        .Static("HandleEarnedCurrency", &Tapjoy::HandleEarnedCurrency);

    // Init and ReportException are called on a Bugly instance, unlike the two static app id
    // functions. Base names engine::Component as the parent class for Lua.
    env.Class<Bugly>("Game.SDK.Bugly")
        .Base<engine::Component>()
        .Static("AndroidAppId", &Bugly::AndroidAppId)
        .Static("IOSAppId", &Bugly::IOSAppId)
        .Method("Init", &Bugly::Init)
        .Method("ReportException", &Bugly::ReportException);

    // ---- inspection and the service side, for tests and scripts
    env.Class<ServiceJournal>("Game.SDK.ServiceJournal")
        .Static("Entries",
                [](std::optional<std::string> service) {
                    // Without a service name the whole journal is returned, with one only that
                    // service's entries. Either way each entry becomes a table through the
                    // JournalEntry specialisation above.
                    return service ? SdkServices::Journal().EntriesOf(*service) : SdkServices::Journal().Entries();
                })
        .Static("Count",
                [](const std::string& service, const std::string& call) {
                    // Counts and durations are cast to int64_t here and below, so that one signed
                    // integer type goes to Lua whatever the C++ side uses.
                    return static_cast<int64_t>(SdkServices::Journal().Count(service, call));
                })
        .Static("Clear", [] { SdkServices::Journal().Clear(); });

    env.Class<RecordingAnalytics>("Game.SDK.RecordingAnalytics")
        .Static("SetDependencyStatus", [](const std::string& status) { Analytics().SetDependencyStatus(StatusNamed(status)); })
        .Static("HoldDependencyChecks", [](bool hold) { Analytics().HoldDependencyChecks(hold); })
        .Static("CompleteDependencyChecks",
                [](const std::string& status) { Analytics().CompleteDependencyChecks(StatusNamed(status)); })
        // Waits for the checks' answers (at most `seconds`, default 10) and hands them to
        // the main thread at once, as the next frame would. False when checks are held.
        .Static("Settle",
                [](std::optional<double> seconds) {
                    // Seconds become whole milliseconds with the rest cut off: 0.25 gives 250,
                    // 0.0009 gives 0, and no argument gives 10000.
                    const auto limit = std::chrono::milliseconds(static_cast<int64_t>(seconds.value_or(10.0) * 1000));
                    const bool answered = Analytics().WaitForDependencyChecks(limit);
                    // Delivery must come after the wait, or answers arriving during it would be
                    // left for later. It also runs when the wait timed out, so answers that did
                    // arrive are handed over; the returned flag tells only how the wait ended.
                    Firebase::DeliverPending();
                    return answered;
                })
        .Static("PendingChecks", [] { return static_cast<int64_t>(Analytics().PendingChecks()); })
        .Static("Events", [] { return Analytics().Events(); })
        .Static("CollectionEnabled", [] { return Analytics().CollectionEnabled(); })
        .Static("SessionTimeout", [] { return static_cast<int64_t>(Analytics().SessionTimeout().count()); });

    env.Class<RecordingOfferWall>("Game.SDK.RecordingOfferWall")
        .Static("Subscribed", [] { return OfferWall().Subscribed(); })
        .Static("NotifyConnectSuccess", [] { OfferWall().NotifyConnectSuccess(); })
        .Static("NotifyConnectFailure", [] { OfferWall().NotifyConnectFailure(); })
        .Static("SetContentAvailable",
                [](const std::string& placement, bool available) { OfferWall().SetContentAvailable(placement, available); })
        .Static("NotifyRequestSuccess", [](const std::string& placement) { OfferWall().NotifyRequestSuccess(placement); })
        .Static("NotifyRequestFailure", [](const std::string& placement, const std::string& error) {
            OfferWall().NotifyRequestFailure(placement, error);
        })
        .Static("NotifyContentReady", [](const std::string& placement) { OfferWall().NotifyContentReady(placement); })
        .Static("NotifyContentShow", [](const std::string& placement) { OfferWall().NotifyContentShow(placement); })
        .Static("NotifyContentDismiss", [](const std::string& placement) { OfferWall().NotifyContentDismiss(placement); })
        .Static("NotifyCurrencyBalance", [](const std::string& currency, int64_t balance) {
            OfferWall().NotifyCurrencyBalance(currency, balance);
        })
        .Static("NotifyCurrencyBalanceFailure",
                [](const std::string& error) { OfferWall().NotifyCurrencyBalanceFailure(error); })
        .Static("NotifySpendCurrency", [](const std::string& currency, int64_t balance) {
            OfferWall().NotifySpendCurrency(currency, balance);
        })
        .Static("NotifySpendCurrencyFailure", [](const std::string& error) { OfferWall().NotifySpendCurrencyFailure(error); })
        .Static("NotifyEarnedCurrency", [](const std::string& currency, int64_t amount) {
            OfferWall().NotifyEarnedCurrency(currency, amount);
        });

    // Scripts can only read the recorded exceptions here; no function is bound to add or remove
    // any.
    env.Class<RecordingCrashReports>("Game.SDK.RecordingCrashReports")
        .Static("Exceptions", [] { return CrashReports().Exceptions(); });
}

}  // namespace Framework::Lua

namespace Game::SDK {

// Sets the Track slot only and leaves the other members of services as they are.
void InstallHostServices(Framework::Lua::LuaHostServices& services) {
    // The lambda captures nothing and fetches the singleton at each call, so it can be installed
    // before SDKManager is first used and holds no pointer that could go stale.
    services.Track = [](const std::string& eventName, const std::string& properties) {
        SDKManager::Instance()->Track(eventName, properties);
    };
}

}  // namespace Game::SDK
