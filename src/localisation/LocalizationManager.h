#pragma once
// LocalizationManager: text identifiers ("TXT_TIP_DOWNLOADING") to the text of
// the current language.
//
// One text table per language lives in content at
// "Assets/Res/Text/" + full language name + ".txt": a JSON record
// {"keys": [...], "values": [...]} whose entry i of "keys" names entry i of
// "values". The manager loads the current language's table through ResManager
// (owned by the manager, released once applied), keeps it in memory, refreshes
// every registered text component when it changes, and copies the launcher's
// texts (APP_LAUNCHER_TEXT) into the stored settings so that the launcher can
// show them on the next start before any content is there.
//
//     auto* texts = LocalizationManager::Instance();
//     texts->SwitchLanguage("English", [] { ... });     // loads English.txt when needed
//     texts->GetValue("TXT_TIP_DOWNLOADING");           // "" when the table has no such text
//     texts->GetValue("TXT_TIP_CHECK_SERVER", true);    // falls back to the stored launcher text
//     LocalizationManager::Initialize();                // true once the first load has finished
//
// Loading. A load completes from the resource manager's pump (ResManager::OnUpdate,
// run by the scheduler every frame). Loads may overlap (a language switch while a
// table is still loading): each carries a sequence number and only the latest one
// is applied; the callbacks of the loads it overtook run with it, in request order,
// once its table is in place. A failed load, or a table that is not a valid record,
// leaves the previous table in place; the components are refreshed, the callbacks run
// and Initialize becomes true all the same, so nobody waits forever.
//
// Tables. Of repeated identifiers the last one wins; when "values" is shorter than
// "keys" the surplus identifiers are dropped (and the other way round).
//
// The class-wide values (Initialize, curLanguage, Localizers) belong to the running
// engine, like the other class-wide values of the framework: a new engine starts with
// fresh ones and an empty table. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Singleton.h"
#include "localisation/ILocalization.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaValue.h"

namespace engine {
class Object;
class Text;
}  // namespace engine
namespace content {
class AsyncOperationHandle;
}

class LocalizationManager : public Common::Template::Singleton<LocalizationManager> {
  public:
    using Callback = std::function<void()>;

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Identifier -> text.
    using TextTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

    // The stored-setting key of the current language's full name.
    static constexpr const char* CURRENT_FULL_lANGUAGE = "currentFullLanguage";
    // Text table address: kTextFolder + language + kTextSuffix.
    static constexpr const char* kTextFolder = "Assets/Res/Text/";
    static constexpr const char* kTextSuffix = ".txt";
    // What GetValue gives for a null identifier.
    static constexpr const char* kNullTextId = "[Text ID IS NULL]";
    static constexpr const char* kDefaultLanguage = "ChineseSimplified";

    // ---- class-wide values (of the running engine) ----
    // True once the first text table load has finished, whether it succeeded or not.
    static bool& Initialize();
    // Full name of the current language ("ChineseSimplified" at start).
    static std::string& curLanguage();
    // A slot for the scripts; native code does not use it.
    static Framework::Lua::LuaValue& Localizers();

    LocalizationManager();
    ~LocalizationManager() override;

    // Switches to the language with this full name. A name is known when it is part of
    // a full name of GameDefine's language table ("Chinese" is known through
    // "ChineseSimplified"); an unknown, empty or null name changes nothing. The table
    // is loaded unless the language is already current with a table in memory.
    // `cb` is called once either way (after the load when there is one).
    void SwitchLanguage(std::string_view language, Callback cb = {});
    void SwitchLanguage(std::nullptr_t, Callback cb = {});
    // (Re)loads the table of curLanguage; `cb` runs once the load has been applied.
    void LoadLocalizedText(Callback cb = {});
    // Applies a loaded text asset (null, or not a text asset: the table stays), then
    // refreshes the components and calls `cb`. Scripts may feed a text asset of their own.
    void LoadLocalizedTextCompleted(engine::Object* obj, Callback cb = {});

    // The text of `textID`. Not in the table: with `isLauncher` the stored setting named
    // `textID`, else "". A null identifier gives kNullTextId. Never throws.
    std::string GetValue(std::string_view textID, bool isLauncher = false);
    std::string GetValue(const char* textID, bool isLauncher = false);
    // The text of `textID` in the table, or null (the pointer is valid until the table changes).
    const std::string* FindText(std::string_view textID);

    // A plain list: registering twice gives two entries; removal takes the first match.
    void RegLocalization(ILocalization* localization);
    void UnRegLocalization(ILocalization* localization);
    // Removes every entry of `localization` (it is going away).
    void UnRegLocalizationAll(ILocalization* localization);

    // Stores curLanguage under CURRENT_FULL_lANGUAGE and every non-empty launcher text
    // of the table under its own identifier.
    void InitAppLauncherText();
    // Deletes those stored settings again.
    void ClearAppLauncherText();

    // The framework's default look for a new label: colour (50, 50, 50)/255 opaque, a
    // 160 x 30 rectangle, layer "UI". Nothing for null.
    static void InitValue(engine::Text* label);

    // The language the launcher starts with: the stored CURRENT_FULL_lANGUAGE when it is
    // one of the language table's full names and does not contain "Chinese", else the
    // device language's full name.
    static std::string StartupLanguage();
    static std::string StartupLanguage(std::string_view stored);
    // Whether `language` is part of a full name of the language table (empty: no).
    static bool IsKnownLanguage(std::string_view language);
    // The text table address of a language.
    static std::string TextAddress(std::string_view language);

    // The launcher's texts (identifiers), copied into the stored settings with each table.
    std::vector<std::string> APP_LAUNCHER_TEXT;

    // The current table.
    const TextTable& dic();
    // The registered components, in registration order.
    std::vector<ILocalization*> LocalizitionList() const;
    // A load has been requested and not yet applied.
    bool IsLoading() const { return loadPending_; }
    // Changes every time a table is applied (or dropped with its engine).
    uint64_t TableVersion() const { return tableVersion_; }

    // Script-side copies of table entries (Lua tables of identifier -> text) that must be
    // emptied whenever the table changes. Kept for the whole process, since a script
    // environment may outlive an instance; tables of closed environments are dropped.
    static void AddScriptMirror(Framework::Lua::LuaTable mirror);

  private:
    struct Entry {
        ILocalization* item;
        uint64_t id;
    };

    // Drops what belonged to an earlier engine.
    void Sync();
    void SetTable(TextTable table);
    void OnTextLoaded(uint64_t sequence, const std::string& address,
                      const content::AsyncOperationHandle& handle);
    // Parses a table text into `out`; false (logged) when it is not a valid record.
    static bool ParseTable(std::string_view text, std::string_view name, TextTable& out);
    void LocalizeAll();
    // The script mirrors of the process (made on first use).
    static std::vector<Framework::Lua::LuaTable>& ScriptMirrors();
    static void ClearScriptMirrors();
    // Callbacks never throw through the manager: a failing one is logged and the rest still run.
    static void InvokeCallback(const Callback& cb);

    TextTable dic_;
    std::vector<Entry> list_;
    std::unordered_set<uint64_t> live_;  // ids of the entries in list_
    uint64_t nextEntryId_ = 1;

    uint64_t engineSerial_ = 0;
    uint64_t loadSequence_ = 0;  // of the latest requested load
    bool loadPending_ = false;
    std::vector<Callback> waiting_;  // callbacks of the loads not yet applied
    uint64_t tableVersion_ = 0;
    // Expires with the instance: load completions that arrive later do nothing.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
