// The engine's services for scripts: Engine.Time, Screen, Application, Input,
// Prefs and Debug, with their enums and constants.
#include "lua/EngineBindingParts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

// Builds the script names of the key codes, where a name's position in the list becomes its number
// in Engine.KeyCode. The order must therefore follow engine::KeyCode exactly: a name inserted or
// moved here shifts all those after it onto other keys.
std::vector<std::string> KeyCodeNames() {
    // These eleven take 0 to 10, from None at 0 to LeftArrow at 10.
    std::vector<std::string> names = {"None",   "Backspace", "Tab",       "Return",     "Escape",   "Space",
                                      "Delete", "UpArrow",   "DownArrow", "RightArrow", "LeftArrow"};
    // Digits get a prefix, giving Alpha0 at 11 through Alpha9 at 20.
    for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("Alpha") + c);
    // The count-and-character constructor makes one-letter strings, A at 21 through Z at 46.
    // Stepping a char this way relies on the letters being contiguous, as they are in ASCII.
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    // The six modifiers take 47 to 52.
    for (const char* n : {"LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt"})
        names.emplace_back(n);
    // F1 lands at 53 and F12 at 64, which makes 65 names in all.
    for (int f = 1; f <= 12; ++f) names.push_back(std::string("F").append(std::to_string(f)));
    return names;
}

}  // namespace

// Everything here is static, so scripts use these classes as plain tables and never need an
// instance. A StaticProperty given one function is read-only; a second function makes it
// assignable.
void BindEngineServices(LuaEnv& env) {
    using engine::Time;
    // Only timeScale, fixedDeltaTime and maximumDeltaTime can be assigned. Note that
    // realtimeSinceStartup is bound to the double-precision getter, although time has a separate
    // timeAsDouble.
    env.Class<Time>("Engine.Time")
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("time", &Time::time)
        .StaticProperty("timeAsDouble", &Time::timeAsDouble)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartupAsDouble)
        .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale)
        .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime)
        .StaticProperty("fixedTime", &Time::fixedTime)
        .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime);

    using engine::Screen;
    // sleepTimeout is the one assignable member; the constants bound next give names to its
    // special values.
    env.Class<Screen>("Engine.Screen")
        .StaticProperty("width", &Screen::width)
        .StaticProperty("height", &Screen::height)
        .StaticProperty("dpi", &Screen::dpi)
        .StaticProperty("safeArea", &Screen::safeArea)
        .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::SetSleepTimeout);
    env.Namespace("Engine.SleepTimeout")
        .Constant("NeverSleep", engine::SleepTimeout::NeverSleep)
        .Constant("SystemSetting", engine::SleepTimeout::SystemSetting);

    using engine::Application;
    // targetFrameRate is the only assignable property. platformName is worked out from the current
    // platform on each read, and Quit without an argument exits with code 0.
    env.Class<Application>("Engine.Application")
        .StaticProperty("platform", &Application::platform)
        .StaticProperty("platformName",
                        [] { return std::string(engine::RuntimePlatformName(Application::platform())); })
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("isEditor", &Application::isEditor)
        .StaticProperty("persistentDataPath", &Application::persistentDataPath)
        .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
        .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
        .StaticProperty("systemLanguage", &Application::systemLanguage)
        .StaticProperty("systemLanguageName", &Application::systemLanguageName)
        .StaticProperty("internetReachability", &Application::internetReachability)
        .StaticProperty("identifier", &Application::identifier)
        .StaticProperty("version", &Application::version)
        .StaticProperty("productName", &Application::productName)
        .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate)
        .StaticProperty("isQuitting", &Application::isQuitting)
        .StaticProperty("isPaused", &Application::isPaused)
        .StaticProperty("isFocused", &Application::isFocused)
        .Static("Quit", [](std::optional<int> exitCode) { Application::Quit(exitCode.value_or(0)); })
        .Static("OpenURL", &Application::OpenURL);
    // Names are paired with enumerators by hand, so a platform added to the engine needs a row
    // here before scripts can compare Application.platform with it by name.
    env.Namespace("Engine").Enum<engine::RuntimePlatform>(
        "RuntimePlatform", {{"Android", engine::RuntimePlatform::Android},
                            {"IPhonePlayer", engine::RuntimePlatform::IPhonePlayer},
                            {"LinuxPlayer", engine::RuntimePlatform::LinuxPlayer},
                            {"WindowsPlayer", engine::RuntimePlatform::WindowsPlayer},
                            {"OSXPlayer", engine::RuntimePlatform::OSXPlayer},
                            {"LinuxEditor", engine::RuntimePlatform::LinuxEditor},
                            {"WindowsEditor", engine::RuntimePlatform::WindowsEditor},
                            {"OSXEditor", engine::RuntimePlatform::OSXEditor}});
    // For comparing with Application.internetReachability. As with the platforms, a new enumerator
    // needs its own row.
    env.Namespace("Engine").Enum<engine::NetworkReachability>(
        "NetworkReachability",
        {{"NotReachable", engine::NetworkReachability::NotReachable},
         {"ReachableViaCarrierDataNetwork", engine::NetworkReachability::ReachableViaCarrierDataNetwork},
         {"ReachableViaLocalAreaNetwork", engine::NetworkReachability::ReachableViaLocalAreaNetwork}});
    {
        // The braces only limit the builder's scope; the constants stay bound after it ends.
        NamespaceBuilder languages = env.Namespace("Engine.SystemLanguage");
        // Walks the enum by number, with Unknown included, and takes each name from the engine, so
        // no second list has to be maintained. This relies on the values running from 0 without
        // gaps and on Unknown being last: an enumerator placed after it would get no constant.
        for (int i = 0; i <= static_cast<int>(engine::SystemLanguage::Unknown); ++i)
            languages.Constant(engine::SystemLanguageName(static_cast<engine::SystemLanguage>(i)), i);
    }

    using engine::Input;
    using engine::KeyCode;
    // Nothing here has a setter, so scripts can read input but not alter it. State that needs no
    // argument is a property; queries that need an index, name or key are functions.
    env.Class<Input>("Engine.Input")
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticProperty("touches", [] { return Input::touches(); })
        .StaticProperty("mousePosition", &Input::mousePosition)
        .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta)
        .StaticProperty("anyKey", &Input::anyKey)
        .StaticProperty("anyKeyDown", &Input::anyKeyDown)
        .Static("GetTouch", &Input::GetTouch)
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Static("GetAxis", &Input::GetAxis)
        .Static("GetAxisRaw", &Input::GetAxisRaw)
        .Static("GetKey", &Input::GetKey)
        .Static("GetKeyDown", &Input::GetKeyDown)
        .Static("GetKeyUp", &Input::GetKeyUp);
    env.Namespace("Engine").Enum<engine::TouchPhase>("TouchPhase",
                                                     {{"Began", engine::TouchPhase::Began},
                                                      {"Moved", engine::TouchPhase::Moved},
                                                      {"Stationary", engine::TouchPhase::Stationary},
                                                      {"Ended", engine::TouchPhase::Ended},
                                                      {"Canceled", engine::TouchPhase::Canceled}});
    {
        NamespaceBuilder keys = env.Namespace("Engine.KeyCode");
        // Must be a named variable, since the loop below reads it by index on every pass.
        const std::vector<std::string> names = KeyCodeNames();
        // Stops at the shorter of the name list and the enum. Surplus names are dropped, so no
        // constant is bound at or beyond KeyCode::Count, and enumerators beyond the list stay
        // without a name. Neither mismatch raises an error.
        for (size_t i = 0; i < names.size() && i < static_cast<size_t>(KeyCode::Count); ++i)
            keys.Constant(names[i], static_cast<int>(i));
    }

    using engine::Prefs;
    // Each stored type has its own setter and getter, and the getters take an optional fallback.
    // Writing to disk is a separate step for the script to request through Save, which also
    // reports whether it worked.
    env.Namespace("Engine.Prefs")
        .Function("SetString", &Prefs::SetString)
        .Function("SetInt", &Prefs::SetInt)
        .Function("SetFloat", &Prefs::SetFloat)
        .Function("GetString",
                  [](std::string_view key, std::optional<std::string> fallback) {
                      // An omitted fallback is passed on as an empty string; a script that must
                      // tell a missing key from an empty value should ask HasKey.
                      return Prefs::GetString(key, fallback.value_or(std::string()));
                  })
        .Function("GetInt",
                  [](std::string_view key, std::optional<int32_t> fallback) {
                      // The fallback is a 32-bit integer, and 0 when omitted.
                      return Prefs::GetInt(key, fallback.value_or(0));
                  })
        .Function("GetFloat",
                  [](std::string_view key, std::optional<float> fallback) {
                      return Prefs::GetFloat(key, fallback.value_or(0.0f));
                  })
        .Function("HasKey", &Prefs::HasKey)
        .Function("DeleteKey", &Prefs::DeleteKey)
        .Function("DeleteAll", &Prefs::DeleteAll)
        // true, or false and the failure text
        .Function("Save", []() -> std::tuple<bool, std::optional<std::string>> {
            // The lambda spells out its return type because the two braced returns below could not
            // be deduced.
            base::Status saved = Prefs::Save();
            // On success the second element is empty, so the script has only the first to look at.
            if (saved) return {true, std::nullopt};
            // The error text is read only on this path, after the status has tested false.
            return {false, saved.error()};
        });

    // The three functions take a LuaValue instead of a string, so a script can log a number, table
    // or nil without converting it first.
    env.Namespace("Engine.Debug")
        .Function("Log",
                  [](const LuaValue& message) {
                      // Strings go out as they are and anything else through ToString, so Log(5)
                      // writes the number's text. LogWarning and LogError repeat this rule and
                      // differ only in the level.
                      engine::Log::Info(message.IsString() ? message.AsString() : message.ToString());
                  })
        .Function("LogWarning",
                  [](const LuaValue& message) {
                      engine::Log::Warning(message.IsString() ? message.AsString() : message.ToString());
                  })
        .Function("LogError", [](const LuaValue& message) {
            engine::Log::Error(message.IsString() ? message.AsString() : message.ToString());
        });

    // A named moment of the run (`storey run --snapshot DIR` takes a picture of it) and
    // the services' summary lines so far.
    env.Namespace("Engine.RunReport")
        .Function("Moment", [](std::string_view name) { return engine::RunReport::Moment(name); })
        .Function("Lines", [] { return engine::RunReport::Lines(); });
}

}  // namespace Framework::Lua
