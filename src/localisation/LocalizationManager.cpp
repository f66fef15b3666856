#include "localisation/LocalizationManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/Strings.h"
#include "define/GameDefine.h"
#include "content/Assets.h"
#include "content/AsyncOperation.h"
#include "data/Serialization.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "scripting/LuaInclude.h"
#include "resources/ResManager.h"

using engine::Log;
using engine::LogLevel;

namespace {

// The class-wide values, for one engine.
struct ClassState {
    uint64_t engineSerial = 0;
    bool initialize = false;
    std::string curLanguage = LocalizationManager::kDefaultLanguage;
    Framework::Lua::LuaValue localizers;
};

uint64_t CurrentEngineSerial() {
    engine::Engine* current = engine::Engine::Current();
    return current ? current->serial() : 0;
}

ClassState& State() {
    static ClassState state;
    const uint64_t serial = CurrentEngineSerial();
    if (serial != state.engineSerial) {
        state = ClassState{};
        state.engineSerial = serial;
    }
    return state;
}

std::vector<Framework::Lua::LuaTable>& ScriptMirrors() {
    static std::vector<Framework::Lua::LuaTable> mirrors;
    return mirrors;
}

// Callbacks never throw through the manager: a failing one is logged and the rest still run.
void Invoke(const LocalizationManager::Callback& cb) {
    if (!cb) return;
    try {
        cb();
    } catch (const std::exception& e) {
        Log::Format(LogLevel::Error, "LocalizationManager callback failed! err = {0}", e.what());
    } catch (...) {
        Log::Error("LocalizationManager callback failed! err = unknown exception");
    }
}

constexpr engine::Color kDefaultLabelColor{0.19607843f, 0.19607843f, 0.19607843f, 1.0f};

}  // namespace

ILocalization::~ILocalization() {
    if (LocalizationManager::HasInstance()) LocalizationManager::Instance()->UnRegLocalizationAll(this);
}

// ---- class-wide values ----

bool& LocalizationManager::Initialize() {
    return State().initialize;
}
std::string& LocalizationManager::curLanguage() {
    return State().curLanguage;
}
Framework::Lua::LuaValue& LocalizationManager::Localizers() {
    return State().localizers;
}

LocalizationManager::LocalizationManager()
    : APP_LAUNCHER_TEXT{"TXT_TIP_CHECK_SERVER"}, engineSerial_(CurrentEngineSerial()) {
    // The mirror list is made before the instance's owner, so it outlives the instance at exit.
    (void)ScriptMirrors();
}

LocalizationManager::~LocalizationManager() {
    // Whatever the scripts copied from this instance's table is no longer true.
    ClearScriptMirrors();
}

void LocalizationManager::Sync() {
    const uint64_t serial = CurrentEngineSerial();
    if (serial == engineSerial_) return;
    engineSerial_ = serial;
    ++loadSequence_;  // loads started under the earlier engine never apply
    loadPending_ = false;
    waiting_.clear();
    list_.clear();
    live_.clear();
    SetTable({});
}

// ---- languages ----

bool LocalizationManager::IsKnownLanguage(std::string_view language) {
    if (language.empty()) return false;
    for (const auto& [code, name] : Game::GameDefine::LANGUAGE_AERA_FULL_NAME())
        if (base::Contains(name, language)) return true;
    return false;
}

std::string LocalizationManager::TextAddress(std::string_view language) {
    std::string address = kTextFolder;
    address.append(language);
    address += kTextSuffix;
    return address;
}

std::string LocalizationManager::StartupLanguage() {
    return StartupLanguage(engine::Prefs::GetString(CURRENT_FULL_lANGUAGE, ""));
}

std::string LocalizationManager::StartupLanguage(std::string_view stored) {
    // A stored name that is not one of the language names (a damaged or foreign value)
    // counts as none: switching to it would never complete, and the launcher waits
    // for the switch.
    const auto& table = Game::GameDefine::LANGUAGE_AERA_FULL_NAME();
    const bool isName =
        std::any_of(table.begin(), table.end(), [stored](const auto& row) { return row.second == stored; });
    if (!stored.empty() && !base::Contains(stored, "Chinese") && isName) return std::string(stored);
    return Game::GameDefine::FullLanguage();
}

void LocalizationManager::SwitchLanguage(std::nullptr_t, Callback cb) {
    SwitchLanguage(std::string_view(), std::move(cb));
}

void LocalizationManager::SwitchLanguage(std::string_view language, Callback cb) {
    Sync();
    const bool known = IsKnownLanguage(language);
    if (known && language == curLanguage()) {
        if (loadPending_) {
            // The current language's table is on its way: answer once it is in place.
            if (cb) waiting_.push_back(std::move(cb));
            return;
        }
        if (!dic_.empty()) {
            Invoke(cb);
            return;
        }
        LoadLocalizedText(std::move(cb));
        return;
    }
    if (!known) {
        if (!language.empty())
            Log::Format(LogLevel::Warning, "SwitchLanguage: unknown language {0}, staying with {1}", language,
                        curLanguage());
        Invoke(cb);
        return;
    }
    curLanguage() = std::string(language);
    LoadLocalizedText(std::move(cb));
}

// ---- loading ----

void LocalizationManager::LoadLocalizedText(Callback cb) {
    Sync();
    if (cb) waiting_.push_back(std::move(cb));
    const uint64_t sequence = ++loadSequence_;
    loadPending_ = true;
    const std::string address = TextAddress(curLanguage());
    std::weak_ptr<int> life = life_;
    // A finished record may serve the request before it returns; everything above is in place by then.
    ResManager::Instance()->LuaAPI_ALoadSync(
        address, AssetOwner(this),
        [this, life, sequence, address](const content::AsyncOperationHandle& handle) {
            if (life.expired()) return;
            OnTextLoaded(sequence, address, handle);
        });
}

void LocalizationManager::OnTextLoaded(uint64_t sequence, const std::string& address,
                                       const content::AsyncOperationHandle& handle) {
    Sync();
    if (sequence != loadSequence_) {
        // Overtaken by a newer load: that one applies its table and runs this one's callbacks.
        Log::Format(LogLevel::Log, "LoadLocalizedText: {0} was overtaken by a newer load and is not applied",
                    address);
        return;
    }
    loadPending_ = false;
    // Keep the asset while the manager's loads are released first, so that a load a
    // callback starts below is not released with them.
    const content::AsyncOperationHandle keep =
        handle.IsValid() ? handle.Acquire() : content::AsyncOperationHandle();
    ResManager::Instance()->AUnload(AssetOwner(this));

    engine::Object* obj = nullptr;
    if (keep.IsValid() && keep.Status() == content::AsyncOperationStatus::Succeeded)
        obj = keep.ResultObject();
    if (!obj) {
        Log::Format(LogLevel::Error, "LoadLocalizedText failed! path = {0} with err = {1}", address,
                    keep.IsValid() ? keep.OperationException() : std::string("no result"));
    }
    std::vector<Callback> callbacks = std::move(waiting_);
    waiting_.clear();
    LoadLocalizedTextCompleted(obj, [&callbacks] {
        for (const Callback& cb : callbacks) Invoke(cb);
    });
    keep.Release();
    Initialize() = true;
}

bool LocalizationManager::ParseTable(std::string_view text, std::string_view name, TextTable& out) {
    auto record = Common::Template::Serialization<std::string, std::string>::FromJson(text);
    if (!record) {
        Log::Format(LogLevel::Error, "LoadLocalizedTextCompleted failed! text = {0} with err = {1}", name,
                    record.error());
        return false;
    }
    const std::vector<std::string>& keys = record->keys;
    const std::vector<std::string>& values = record->values;
    const size_t n = std::min(keys.size(), values.size());
    out.clear();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.insert_or_assign(keys[i], values[i]);  // the last of repeated keys wins
    return true;
}

void LocalizationManager::LoadLocalizedTextCompleted(engine::Object* obj, Callback cb) {
    Sync();
    if (obj) {
        if (const auto* asset = dynamic_cast<const content::TextAsset*>(obj)) {
            TextTable table;
            if (ParseTable(asset->text(), asset->name(), table)) {
                SetTable(std::move(table));
                InitAppLauncherText();
            }
        } else {
            Log::Format(LogLevel::Warning,
                        "LoadLocalizedTextCompleted: a {0} is not a text table; the table stays",
                        obj->TypeName());
        }
    }
    LocalizeAll();
    Invoke(cb);
}

void LocalizationManager::SetTable(TextTable table) {
    dic_ = std::move(table);
    ++tableVersion_;
    ClearScriptMirrors();
}

// ---- lookups ----

const std::string* LocalizationManager::FindText(std::string_view textID) {
    Sync();
    auto it = dic_.find(textID);
    return it == dic_.end() ? nullptr : &it->second;
}

std::string LocalizationManager::GetValue(std::string_view textID, bool isLauncher) {
    if (const std::string* text = FindText(textID)) return *text;
    if (isLauncher) return engine::Prefs::GetString(textID, "");
    return {};
}

std::string LocalizationManager::GetValue(const char* textID, bool isLauncher) {
    if (!textID) return kNullTextId;
    return GetValue(std::string_view(textID), isLauncher);
}

const LocalizationManager::TextTable& LocalizationManager::dic() {
    Sync();
    return dic_;
}

// ---- components ----

void LocalizationManager::RegLocalization(ILocalization* localization) {
    if (!localization) return;
    Sync();
    const uint64_t id = nextEntryId_++;
    list_.push_back({localization, id});
    live_.insert(id);
}

void LocalizationManager::UnRegLocalization(ILocalization* localization) {
    auto it =
        std::find_if(list_.begin(), list_.end(), [&](const Entry& e) { return e.item == localization; });
    if (it == list_.end()) return;
    live_.erase(it->id);
    list_.erase(it);
}

void LocalizationManager::UnRegLocalizationAll(ILocalization* localization) {
    std::erase_if(list_, [&](const Entry& e) {
        if (e.item != localization) return false;
        live_.erase(e.id);
        return true;
    });
}

std::vector<ILocalization*> LocalizationManager::LocalizitionList() const {
    std::vector<ILocalization*> out;
    out.reserve(list_.size());
    for (const Entry& e : list_) out.push_back(e.item);
    return out;
}

void LocalizationManager::LocalizeAll() {
    // A component may register or unregister others (or itself) from its Localize: the
    // walk goes over the entries as they were, skipping those gone meanwhile.
    const std::vector<Entry> snapshot = list_;
    for (const Entry& e : snapshot) {
        if (!live_.contains(e.id)) continue;
        try {
            e.item->Localize();
        } catch (const std::exception& ex) {
            Log::Format(LogLevel::Error, "Localize failed! err = {0}", ex.what());
        }
    }
}

// ---- launcher texts ----

void LocalizationManager::InitAppLauncherText() {
    engine::Prefs::SetString(CURRENT_FULL_lANGUAGE, curLanguage());
    for (const std::string& id : APP_LAUNCHER_TEXT) {
        const std::string value = GetValue(std::string_view(id), false);
        if (!value.empty()) engine::Prefs::SetString(id, value);
    }
    // The launcher reads these on the next start, possibly after a crash: keep them now.
    if (base::Status saved = engine::Prefs::Save(); !saved)
        Log::Format(LogLevel::Error, "InitAppLauncherText failed! err = {0}", saved.error());
}

void LocalizationManager::ClearAppLauncherText() {
    engine::Prefs::DeleteKey(CURRENT_FULL_lANGUAGE);
    for (const std::string& id : APP_LAUNCHER_TEXT) engine::Prefs::DeleteKey(id);
    if (base::Status saved = engine::Prefs::Save(); !saved)
        Log::Format(LogLevel::Error, "ClearAppLauncherText failed! err = {0}", saved.error());
}

// ---- labels ----

void LocalizationManager::InitValue(engine::Text* label) {
    if (!label) return;
    label->SetColor(kDefaultLabelColor);
    if (engine::RectTransform* rect = label->rectTransform()) {
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 160);
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, 30);
        label->SetVerticesDirty();
    }
    const int layer = engine::LayerMask::NameToLayer("UI");
    if (layer >= 0) {
        label->gameObject()->SetLayer(layer);
    } else {
        Log::Warning("InitValue: there is no layer named UI");
    }
}

// ---- script mirrors ----

void LocalizationManager::AddScriptMirror(Framework::Lua::LuaTable mirror) {
    auto& mirrors = ScriptMirrors();
    std::erase_if(mirrors, [](const Framework::Lua::LuaTable& t) { return !t.valid(); });
    if (mirror.valid()) mirrors.push_back(std::move(mirror));
}

void LocalizationManager::ClearScriptMirrors() {
    auto& mirrors = ScriptMirrors();
    std::erase_if(mirrors, [](const Framework::Lua::LuaTable& t) { return !t.valid(); });
    for (const Framework::Lua::LuaTable& mirror : mirrors) {
        lua_State* L = mirror.state();
        if (!L || !lua_checkstack(L, 4)) continue;
        const int top = lua_gettop(L);
        mirror.Push(L);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);         // the value
            lua_pushvalue(L, -1);  // the key, for the next step
            lua_pushnil(L);
            lua_rawset(L, -4);  // clearing a present field during the walk is allowed
        }
        lua_settop(L, top);
    }
}
