/*
 * Exposes the text manager and the localised label components to Lua. BindLocalization registers
 * the component types, then binds the labels and last the manager. GetValue is the special case: a
 * small Lua chunk answers from a mirror table and falls back to Lookup in C++. The manager is
 * handed that same mirror, so setting a new text table also drops the texts scripts have cached.
 */
#include "localisation/LocalisationLua.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/ui/RtlText.h"
#include "localisation/LocalizationManager.h"
#include "localisation/TextLocalization.h"
#include "localisation/TextLocalization3D.h"
#include "scripting/LuaBridge.h"

namespace Game {

void RegisterLocalisationComponentTypes() {
    engine::ComponentTypes::Register<engine::RtlText>();
    engine::ComponentTypes::Register<engine::RtlText3D>();
    engine::ComponentTypes::Register<TextLocalization>();
    engine::ComponentTypes::Register<TextLocalization3D>();
}

}  // namespace Game

namespace Framework::Lua {

namespace {

using Callback = std::optional<std::function<void()>>;
using M = LocalizationManager;

// An omitted callback becomes an empty one, which LoadLocalizedText tests for and leaves out of
// its waiting list.
M::Callback Take(Callback cb) {
    return cb ? std::move(*cb) : M::Callback();
}

// GetValue for scripts. Texts found in the table are kept in a script-side mirror
// (identifier -> text) that the manager empties whenever the table changes, so a
// repeated lookup is a plain table read; anything else asks the manager each time
// (the stored launcher texts may change under it).
constexpr const char* kGetValueChunk = R"lua(
local lookup, mirror = ...
local function GetValue(id, isLauncher)
    local text = mirror[id]
    if text ~= nil then return text end
    local found
    text, found = lookup(id, isLauncher)
    if found then mirror[id] = text end
    return text
end
local function GetValueMethod(_, id, isLauncher)
    local text = mirror[id]
    if text ~= nil then return text end
    local found
    text, found = lookup(id, isLauncher)
    if found then mirror[id] = text end
    return text
end
return GetValue, GetValueMethod
)lua";

// (id, isLauncher) -> text, whether it came from the table.
std::tuple<std::string, bool> Lookup(std::optional<std::string_view> id, std::optional<bool> isLauncher) {
    // The false flag matters for a missing id: with true the chunk would run mirror[nil] = text,
    // which Lua raises as an error.
    if (!id) return {M::kNullTextId, false};
    M* m = M::Instance();
    // A table hit ignores isLauncher, so the mirror can be keyed by id alone. An empty text that
    // is in the table counts as found too.
    if (const std::string* text = m->FindText(*id)) return {*text, true};
    return {m->GetValue(*id, isLauncher.value_or(false)), false};
}

// Casts across from ILocalization to engine::Object and leaves out items that are not engine
// objects. A component registered twice appears twice, in registration order.
std::vector<engine::Object*> ListedObjects(const M& m) {
    std::vector<engine::Object*> out;
    for (ILocalization* item : m.LocalizitionList())
        if (auto* object = dynamic_cast<engine::Object*>(item)) out.push_back(object);
    return out;
}

void BindLabels(LuaEnv& env) {
    env.Class<ILocalization>("ILocalization").Method("Localize", &ILocalization::Localize);

    using engine::RtlText;
    // The members of Engine.Text and its bases come from the UI toolkit's binder.
    env.Class<RtlText>("Engine.RtlText")
        .Base<engine::Text>()
        .Property(
            "text", [](const RtlText& t) { return t.text(); },
            [](RtlText& t, std::string v) { t.SetText(v); })
        .Property("fixedText", [](const RtlText& t) { return t.fixedText(); })
        .Property("preserveNumbers", &RtlText::preserveNumbers, &RtlText::SetPreserveNumbers);

    using engine::RtlText3D;
    // The 3D label is bound on Behaviour rather than Engine.Text, so color and fontSize are bound
    // here directly. fixedText gets no setter.
    env.Class<RtlText3D>("Engine.RtlText3D")
        .Base<engine::Behaviour>()
        .Property(
            "text", [](const RtlText3D& t) { return t.text(); },
            [](RtlText3D& t, std::string v) { t.SetText(v); })
        .Property("fixedText", [](const RtlText3D& t) { return t.fixedText(); })
        .Property("preserveNumbers", &RtlText3D::preserveNumbers, &RtlText3D::SetPreserveNumbers)
        .Property("color", &RtlText3D::color, &RtlText3D::SetColor)
        .Property("fontSize", &RtlText3D::fontSize, &RtlText3D::SetFontSize);

    using Game::TextLocalization;
    // Naming both bases lets a script use the component as a label and also hand it to
    // RegLocalization, which takes an ILocalization. textID is a plain field with no setter that
    // would call Localize.
    env.Class<TextLocalization>("Game.TextLocalization")
        .Base<RtlText>()
        .Base<ILocalization>()
        .Field("textID", &TextLocalization::textID)
        .Field("isLocalizationEnabled", &TextLocalization::isLocalizationEnabled)
        .Method("Localize", &TextLocalization::Localize);

    using Game::TextLocalization3D;
    env.Class<TextLocalization3D>("Game.TextLocalization3D")
        .Base<RtlText3D>()
        .Base<ILocalization>()
        .Field("textID", &TextLocalization3D::textID)
        .Field("isLocalizationEnabled", &TextLocalization3D::isLocalizationEnabled)
        .Method("Localize", &TextLocalization3D::Localize);
}

void BindManager(LuaEnv& env) {
    auto cls = env.Class<M>("LocalizationManager");
    // Assigning curLanguage from a script only stores the name; SwitchLanguage is the call that
    // also loads the matching table.
    cls.StaticProperty("Instance", [] { return M::Instance(); })
        .StaticProperty(
            "Initialize", [] { return M::Initialize(); }, [](bool v) { M::Initialize() = v; })
        .StaticProperty(
            "curLanguage", [] { return M::curLanguage(); },
            [](std::string v) { M::curLanguage() = std::move(v); })
        .StaticProperty(
            "Localizers", [] { return M::Localizers(); }, [](LuaValue v) { M::Localizers() = std::move(v); })
        .Constant("CURRENT_FULL_lANGUAGE", std::string(M::CURRENT_FULL_lANGUAGE))
        .Static("InitValue", [](engine::Text* label) { M::InitValue(label); })
        .Static("StartupLanguage", [] { return M::StartupLanguage(); })
        .Static("IsKnownLanguage",
                [](std::optional<std::string> language) { return M::IsKnownLanguage(language.value_or("")); })
        .Method("SwitchLanguage",
                [](M& m, std::optional<std::string> language, Callback cb) {
                    // A nil language becomes "", which SwitchLanguage treats as not known: the
                    // current language stays and the callback runs without a load. The temporary
                    // string outlives the call, and SwitchLanguage copies the name it keeps.
                    m.SwitchLanguage(std::string_view(language.value_or("")), Take(std::move(cb)));
                })
        .Method("LoadLocalizedText", [](M& m, Callback cb) { m.LoadLocalizedText(Take(std::move(cb))); })
        .Method("LoadLocalizedTextCompleted",
                [](M& m, engine::Object* obj, Callback cb) {
                    // A null obj skips parsing and leaves the table as it is, yet the labels are
                    // still refreshed and the callback still runs.
                    m.LoadLocalizedTextCompleted(obj, Take(std::move(cb)));
                })
        .Method("RegLocalization", [](M& m, ILocalization* item) { m.RegLocalization(item); })
        .Method("UnRegLocalization", [](M& m, ILocalization* item) { m.UnRegLocalization(item); })
        .Method("InitAppLauncherText", [](M& m) { m.InitAppLauncherText(); })
        .Method("ClearAppLauncherText", [](M& m) { m.ClearAppLauncherText(); })
        .Method("IsLoading", [](const M& m) { return m.IsLoading(); })
        // The instance's fields, reached on the class so that method lookups on the
        // instance stay a plain table read.
        .StaticProperty(
            "APP_LAUNCHER_TEXT", [] { return M::Instance()->APP_LAUNCHER_TEXT; },
            [](std::vector<std::string> ids) { M::Instance()->APP_LAUNCHER_TEXT = std::move(ids); })
        .StaticProperty("dic",
                        [] {
                            // Each read copies the whole table, sorted by identifier, so changes a
                            // script makes to the result do not reach the manager. GetValue is the
                            // cheaper way to a single text.
                            const M::TextTable& table = M::Instance()->dic();
                            return std::map<std::string, std::string>(table.begin(), table.end());
                        })
        .StaticProperty("LocalizitionList", [] { return ListedObjects(*M::Instance()); });

    // GetValue: the static form LocalizationManager.GetValue(id [, isLauncher]) and the
    // method form LocalizationManager.Instance:GetValue(id [, isLauncher]).
    lua_State* L = cls.state();
    if (!L) return;
    // Every exit below restores this height, which drops an error message or the two finished
    // functions alike.
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kGetValueChunk, std::char_traits<char>::length(kGetValueChunk),
                        "=LocalizationManager.GetValue") != LUA_OK) {
        engine::Log::Error(std::string("LocalizationManager: GetValue not bound: ") + lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    // First argument of the chunk. The chunk assigns two results from it, text and found, which is
    // why Lookup returns a tuple.
    PushValue(
        L, std::function<std::tuple<std::string, bool>(std::optional<std::string_view>, std::optional<bool>)>(
               &Lookup));
    // Second argument, the mirror. Both Lua functions capture this very table, so it has to be
    // emptied in place; a replacement table would never be seen by them.
    lua_newtable(L);
    LocalizationManager::AddScriptMirror(LuaTable(L, -1));
    // Takes the chunk and its two arguments off the stack and leaves two functions. With top at 3,
    // the chunk sat at 4, so GetValue ends up at 4 and GetValueMethod at 5.
    if (lua_pcall(L, 2, 2, 0) != LUA_OK) {
        engine::Log::Error(std::string("LocalizationManager: GetValue not bound: ") + lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    // Stack: GetValue, GetValueMethod.
    const int staticFn = lua_absindex(L, -2);
    // The pushes here shift relative positions, hence the absolute index for GetValue.
    // lua_setfield consumes the function copy, and the pop removes the class table.
    if (PushPath(L, "LocalizationManager")) {
        lua_pushvalue(L, staticFn);
        lua_setfield(L, -2, "GetValue");
        lua_pop(L, 1);
    }
    // The method form goes among the class's methods. Called with a colon it receives the instance
    // first and ignores it, then shares the mirror with the static form.
    ClassInfo& info = BridgeContext::Of(L)->Ensure(L, TraitsOf<M>());
    lua_pushvalue(L, staticFn + 1);
    SetMember(L, info.methods, "GetValue");
    lua_settop(L, top);
}

}  // namespace

void BindLocalization(LuaEnv& env) {
    Game::RegisterLocalisationComponentTypes();
    BindLabels(env);
    BindManager(env);
}

}  // namespace Framework::Lua
