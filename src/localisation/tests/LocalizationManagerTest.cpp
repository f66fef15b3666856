// LocalizationManager from C++: tables, lookups, language switches through the
// resource manager, overlapping loads, the launcher's stored texts and the
// component list.
#include <gtest/gtest.h>

#include "base/testing/FuzzInputs.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/Assets.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Prefs.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "localisation/tests/LocalisationFixture.h"
#include "localisation/testing/TextTableFuzz.h"

using namespace loctest;

namespace {

// The three titles are what TXT_TITLE reads in the English, Arabic and Chinese tables of the
// content, so a lookup of that one identifier tells which table is in place.
constexpr const char* kEnglishTitle = "Storey";
constexpr const char* kArabicTitle = "ستوري";
constexpr const char* kChineseTitle = "楼层";
constexpr const char* kCheckServer = "TXT_TIP_CHECK_SERVER";

// A component stand-in: counts its refreshes and runs `then` from them.
class Probe : public ILocalization {
  public:
    void Localize() override {
        // Counted before `then` runs, so the refresh is on record whatever `then` does to the
        // list.
        ++count;
        if (then) then();
    }
    int count = 0;
    std::function<void()> then;
};

// An ordered copy of the table, which can be compared with a literal map as a whole: a missing,
// surplus or differing entry makes the comparison fail. It reads through dic(), so a table of an
// earlier engine is dropped first.
std::map<std::string, std::string> Table(LocalizationManager& m) {
    return {m.dic().begin(), m.dic().end()};
}

// Adds two ways to get a table in place: Apply hands over a text directly and is finished when it
// returns, while SwitchAndSettle goes through the resource manager and steps frames until the load
// is no longer pending.
class ManagerTest : public LocalisationTest {
  protected:
    // Applies a table text as if a load had delivered it.
    void Apply(const std::string& text, LocalizationManager::Callback cb = {}) {
        // The asset lives only for this call, so the manager must be done with it on return. Its
        // name, "Table", is what the failure message in the log is checked for.
        content::TextAsset asset("Table", text);
        loc->LoadLocalizedTextCompleted(&asset, std::move(cb));
    }
    void SwitchAndSettle(const std::string& language) {
        loc->SwitchLanguage(language);
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on with its own checks.
        ASSERT_TRUE(Settle());
    }
};

// ---- tables ----

struct TableCase {
    const char* what;
    std::string text;
    // When false, the text must be rejected as a whole and the table applied before it must still
    // be there.
    bool applies;
    std::map<std::string, std::string> table;  // when it applies
};

TEST_F(ManagerTest, TableTextsBecomeTablesOrLeaveThePreviousOne) {
    // The rows cover pairing, repetition and rejection. With keys A, B, A and values 1, 2, 3 the
    // third pair replaces the first, which gives A = 3 and B = 2. A record without lists is valid
    // and empties the table, whereas broken JSON, a top-level array or a numeric value changes
    // nothing.
    const std::vector<TableCase> cases = {
        {"equal lists", TableJson(R"("A", "B")", R"("a", "b")"), true, {{"A", "a"}, {"B", "b"}}},
        {"fewer values than keys",
         TableJson(R"("A", "B", "C")", R"("a", "b")"),
         true,
         {{"A", "a"}, {"B", "b"}}},
        {"fewer keys than values", TableJson(R"("A")", R"("a", "b")"), true, {{"A", "a"}}},
        {"the last repeated key wins",
         TableJson(R"("A", "B", "A")", R"("1", "2", "3")"),
         true,
         {{"A", "3"}, {"B", "2"}}},
        {"no lists is an empty table", "{}", true, {}},
        {"not JSON", R"({"keys": ["A"], "values": ["a")", false, {}},
        {"not an object", R"(["A", "a"])", false, {}},
        {"a value that is not a text", TableJson(R"("A")", "1"), false, {}},
    };
    for (const TableCase& c : cases) {
        // Applied before the probe is registered and the log capture starts, so the counts and
        // messages below belong to the case's own text alone.
        Apply(TableJson(R"("PREV")", R"("previous")"));
        Probe probe;
        loc->RegLocalization(&probe);
        engine::LogCapture log;
        int called = 0;
        Apply(c.text, [&] { ++called; });
        if (c.applies) {
            EXPECT_EQ(Table(*loc), c.table) << c.what;
            EXPECT_FALSE(log.Contains("LoadLocalizedTextCompleted failed!")) << c.what;
        } else {
            EXPECT_EQ(Table(*loc), (std::map<std::string, std::string>{{"PREV", "previous"}})) << c.what;
            EXPECT_TRUE(log.Contains("LoadLocalizedTextCompleted failed! text = Table with err = "))
                << c.what;
        }
        EXPECT_EQ(probe.count, 1) << c.what << ": components are refreshed either way";
        EXPECT_EQ(called, 1) << c.what << ": the callback runs either way";
        loc->UnRegLocalization(&probe);
    }
}

TEST_F(ManagerTest, NothingOrAnObjectThatIsNotTextKeepsTheTable) {
    Apply(TableJson(R"("A")", R"("a")"));
    int called = 0;
    loc->LoadLocalizedTextCompleted(nullptr, [&] { ++called; });
    auto* go = engine::GameObject::Create("NotText");
    // A GameObject is an engine object but not a text asset, so it takes the same path as null:
    // the table stays and the callback still runs, which makes two calls in total.
    loc->LoadLocalizedTextCompleted(go, [&] { ++called; });
    EXPECT_EQ(Table(*loc), (std::map<std::string, std::string>{{"A", "a"}}));
    EXPECT_EQ(called, 2);
}

// ---- lookups ----

TEST_F(ManagerTest, LookupsNeverThrowAndFallBackAsDocumented) {
    Apply(TableJson(R"("TXT_TITLE")", R"("Storey")"));
    // This identifier exists only in the stored settings and TXT_TITLE only in the table, so the
    // rows below can show which source answered.
    engine::Prefs::SetString("TXT_STORED", "from an earlier run");
    struct Case {
        const char* id;
        bool isLauncher;
        std::string expected;
    };
    // TXT_STORED is not in the table, so GetValue gives the stored text with isLauncher and an
    // empty one without it. The null rows reach the const char* overload, which answers before
    // either source is asked.
    const std::vector<Case> cases = {
        {nullptr, false, "[Text ID IS NULL]"},
        {nullptr, true, "[Text ID IS NULL]"},
        {"TXT_TITLE", false, "Storey"},
        {"TXT_TITLE", true, "Storey"},
        {"TXT_MISSING", false, ""},
        {"TXT_MISSING", true, ""},
        {"TXT_STORED", false, ""},
        {"TXT_STORED", true, "from an earlier run"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loc->GetValue(c.id, c.isLauncher), c.expected)
            << (c.id ? c.id : "null") << " " << c.isLauncher;
    // A std::string converts to a string_view and not to a const char*, so this call covers the
    // other overload.
    EXPECT_EQ(loc->GetValue(std::string("TXT_TITLE")), "Storey");
}

// ---- switching and loading ----

TEST_F(ManagerTest, SwitchingLoadsTheLanguagesTableThroughTheResourceManager) {
    // SetUp has just started a new engine, so the class-wide values are the defaults here,
    // whatever earlier tests set.
    EXPECT_EQ(LocalizationManager::curLanguage(), "ChineseSimplified");
    EXPECT_FALSE(LocalizationManager::Initialize());
    int called = 0;
    loc->SwitchLanguage("English", [&] {
        ++called;
        EXPECT_EQ(loc->GetValue("TXT_TITLE"), kEnglishTitle);  // the table is in place for the callback
    });
    EXPECT_TRUE(loc->IsLoading());
    // The request is visible under its address before a single frame has been stepped, which pins
    // how the address is put together from the language name.
    EXPECT_NE(res->GetAddressedAssetInfo("Assets/Res/Text/English.txt"), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(LocalizationManager::Initialize());
    EXPECT_EQ(LocalizationManager::curLanguage(), "English");
    EXPECT_EQ(loc->GetValue("TXT_TIP_DOWNLOADING"), "Downloading {0}");
    EXPECT_EQ(HeldByManager(), 0u) << "the load is released once applied";
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u);
}

// "Chinese" is accepted as a part of "ChineseSimplified", but the name is used as given:
// curLanguage becomes "Chinese" and the address ends in Chinese.txt, not ChineseSimplified.txt.
TEST_F(ManagerTest, ChineseIsKnownThroughAFullNameAndLoadsChineseTxt) {
    loc->SwitchLanguage("Chinese");
    EXPECT_EQ(LocalizationManager::curLanguage(), "Chinese");
    EXPECT_NE(res->GetAddressedAssetInfo("Assets/Res/Text/Chinese.txt"), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kChineseTitle);
}

TEST_F(ManagerTest, AChineseDeviceStartsWithATable) {
    engine::Application::SetSystemLanguage(engine::SystemLanguage::Chinese);
    // The startup language is the same as the default current one. The switch loads all the same,
    // because no table is in memory yet.
    SwitchAndSettle(LocalizationManager::StartupLanguage());
    EXPECT_EQ(LocalizationManager::curLanguage(), "ChineseSimplified");
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kChineseTitle);
}

TEST_F(ManagerTest, UnknownEmptyOrNullLanguagesChangeNothing) {
    SwitchAndSettle("English");
    // "english" is refused because the comparison with the full names respects case. The callback
    // is counted without stepping a frame, so a refused switch has to answer within the call.
    for (const char* name : {"Klingon", "", "english"}) {
        int called = 0;
        loc->SwitchLanguage(name, [&] { ++called; });
        EXPECT_EQ(called, 1) << name;
        EXPECT_FALSE(loc->IsLoading()) << name;
        EXPECT_EQ(LocalizationManager::curLanguage(), "English") << name;
    }
    int called = 0;
    // Picks the overload for nullptr_t, so the null is not turned into a string_view.
    loc->SwitchLanguage(nullptr, [&] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kEnglishTitle);
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u);
}

TEST_F(ManagerTest, TheCurrentLanguageWithATableOnlyCallsBack) {
    SwitchAndSettle("English");
    int called = 0;
    loc->SwitchLanguage("English", [&] { ++called; });
    // No frame has been stepped since the switch, so the callback ran inside the call and not
    // after a load.
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(loc->IsLoading());
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u) << "no reload";
}

TEST_F(ManagerTest, TheCurrentLanguageWithoutATableLoadsIt) {
    // Written directly to make the language current while the table is still empty. Comparing
    // names alone would then skip a load that is needed.
    LocalizationManager::curLanguage() = "Arabic";
    int called = 0;
    loc->SwitchLanguage("Arabic", [&] { ++called; });
    EXPECT_TRUE(loc->IsLoading());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kArabicTitle);
}

TEST_F(ManagerTest, SwitchingAgainWhileTheTableIsOnItsWayAnswersWhenItArrives) {
    std::vector<std::string> seen;
    loc->SwitchLanguage("English", [&] { seen.push_back("first " + loc->GetValue("TXT_TITLE")); });
    loc->SwitchLanguage("English", [&] { seen.push_back("second " + loc->GetValue("TXT_TITLE")); });
    EXPECT_TRUE(seen.empty());
    // The second switch joins the load already on its way: a reference count of 1 shows that no
    // second request was made. Both callbacks wait for that load and run in the order they were
    // given.
    EXPECT_EQ(res->GetAddressedAssetInfo("Assets/Res/Text/English.txt")->RefCount(), 1) << "one load";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(seen, (std::vector<std::string>{"first Storey", "second Storey"}));
}

TEST_F(ManagerTest, AFailedLoadKeepsTheTableAndStillFinishes) {
    SwitchAndSettle("English");
    // Cleared so that the failing Italy load has to set it again; the Japanese pass then sees it
    // stay true.
    LocalizationManager::Initialize() = false;
    Probe probe;
    loc->RegLocalization(&probe);
    engine::LogCapture log;
    // The two names fail at different stages: Italy has no asset to load, while Japanese.txt
    // arrives and then fails to parse. That is why two different messages are expected in the log.
    for (const char* language : {"Italy", "Japanese"}) {  // no Italy.txt; Japanese.txt is not JSON
        int called = 0;
        loc->SwitchLanguage(language, [&] { ++called; });
        ASSERT_TRUE(Settle()) << language;
        EXPECT_EQ(called, 1) << language;
        EXPECT_TRUE(LocalizationManager::Initialize()) << language;
        EXPECT_EQ(loc->GetValue("TXT_TITLE"), kEnglishTitle) << language;
        EXPECT_EQ(HeldByManager(), 0u) << language;
    }
    // One refresh for each of the two failed loads. The English table was applied before the probe
    // was registered and does not count.
    EXPECT_EQ(probe.count, 2);
    EXPECT_TRUE(log.Contains("LoadLocalizedText failed! path = Assets/Res/Text/Italy.txt"));
    EXPECT_TRUE(log.Contains("LoadLocalizedTextCompleted failed! text = "));
    loc->UnRegLocalization(&probe);
}

TEST_F(ManagerTest, TablesWithUnequalListsOrRepeatedKeysLoad) {
    SwitchAndSettle("German");
    // German.txt has more keys than values, so only the pairs up to the shorter list are here. In
    // the French table below, TXT_A holds the value of its last occurrence.
    EXPECT_EQ(Table(*loc), (std::map<std::string, std::string>{{"TXT_A", "a"}, {"TXT_B", "b"}}));
    SwitchAndSettle("French");
    EXPECT_EQ(Table(*loc), (std::map<std::string, std::string>{{"TXT_A", "last"}, {"TXT_B", "b"}}));
}

TEST_F(ManagerTest, OnlyTheLatestOfOverlappingLoadsApplies) {
    std::vector<std::string> seen;
    // The lambda looks the title up when it runs, not when it is made, so the callback of the
    // English request reports the Arabic title.
    loc->SwitchLanguage("English", [&] { seen.push_back("English: " + loc->GetValue("TXT_TITLE")); });
    loc->SwitchLanguage("Arabic", [&] { seen.push_back("Arabic: " + loc->GetValue("TXT_TITLE")); });
    ASSERT_TRUE(Settle());
    // Both callers hear back once, in order, with the latest table in place.
    EXPECT_EQ(seen, (std::vector<std::string>{std::string("English: ") + kArabicTitle,
                                              std::string("Arabic: ") + kArabicTitle}));
    EXPECT_EQ(LocalizationManager::curLanguage(), "Arabic");
    // Extra frames give the overtaken English load time to arrive, should it finish after the
    // Arabic one.
    Step(3);
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kArabicTitle);
    EXPECT_EQ(HeldByManager(), 0u);
    EXPECT_EQ(res->AddressedAssetInfoCount(), 0u) << "the overtaken load is released too";
}

TEST_F(ManagerTest, AnOvertakenLoadFinishingLastNeverOverwritesTheTable) {
    // English is already loaded by someone else, so its request is served at once;
    // Arabic, asked for first, finishes later.
    const std::string english = LocalizationManager::TextAddress("English");
    res->LuaAPI_ALoadSync(english, AssetOwner("holder"), nullptr);
    // The load under "holder" must be complete before the switches below, otherwise the English
    // request could not be served at once.
    ASSERT_TRUE(StepUntil([&] { return res->GetAddressedAssetInfo(english)->IsDone(); }));

    int arabicCalls = 0, englishCalls = 0;
    loc->SwitchLanguage("Arabic", [&] { ++arabicCalls; });
    loc->SwitchLanguage("English", [&] { ++englishCalls; });
    // No frame has been stepped since the two switches. The English table was applied inside the
    // second call, which also answered the overtaken Arabic caller.
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kEnglishTitle);
    EXPECT_EQ(arabicCalls, 1);
    EXPECT_EQ(englishCalls, 1);
    EXPECT_FALSE(loc->IsLoading());
    Step(20);  // the Arabic load completes meanwhile
    // Once the Arabic address has no asset info left, that load has ended and been released, so
    // the checks below can no longer run too early.
    ASSERT_TRUE(StepUntil(
        [&] { return res->GetAddressedAssetInfo(LocalizationManager::TextAddress("Arabic")) == nullptr; }));
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kEnglishTitle);
    EXPECT_EQ(arabicCalls, 1);
    EXPECT_EQ(HeldByManager(), 0u);
    EXPECT_EQ(res->GetAddressedAssetInfo(english)->RefCount(), 1) << "the other owner keeps its load";
}

TEST_F(ManagerTest, ALoadStartedFromACallbackIsNotReleasedWithTheOneThatCalledBack) {
    bool arabicDone = false;
    // The Arabic load starts while the English completion is still calling back. Both belong to
    // the same owner, so releasing the English one must leave the new request alone.
    loc->SwitchLanguage("English", [&] { loc->SwitchLanguage("Arabic", [&] { arabicDone = true; }); });
    // Waits for the inner callback itself, since only that shows the nested load was applied and
    // not dropped.
    ASSERT_TRUE(StepUntil([&] { return arabicDone; }));
    EXPECT_EQ(loc->GetValue("TXT_TITLE"), kArabicTitle);
    EXPECT_FALSE(loc->IsLoading());
    EXPECT_EQ(HeldByManager(), 0u);
}

TEST_F(ManagerTest, ADestroyedManagerIgnoresItsLateCompletion) {
    loc->SwitchLanguage("English");
    LocalizationManager::DestroyInstance();
    // The pointer dangles after DestroyInstance. Step uses only the resource manager and the
    // engine, so frames can go on without it.
    loc = nullptr;
    Step(30);  // the load completes with nobody to apply it
    loc = LocalizationManager::Instance();
    // The new instance must start empty: the completion belonged to the destroyed one and may not
    // fill the table of its successor.
    EXPECT_TRUE(loc->dic().empty());
}

// ---- launcher texts ----

TEST_F(ManagerTest, LauncherTextsAreStoredForTheNextStart) {
    EXPECT_EQ(loc->GetValue(kCheckServer, true), "") << "first run: nothing stored";
    EXPECT_FALSE(engine::Prefs::HasKey(LocalizationManager::CURRENT_FULL_lANGUAGE));

    // Without a table entry this identifier has an empty text, which makes it the case that must
    // be left out of the stored settings.
    loc->APP_LAUNCHER_TEXT.push_back("TXT_NOT_IN_ANY_TABLE");
    SwitchAndSettle("Arabic");
    EXPECT_EQ(engine::Prefs::GetString("currentFullLanguage"), "Arabic");
    EXPECT_EQ(engine::Prefs::GetString(kCheckServer), "جارٍ الاتصال بالخادم...");
    EXPECT_FALSE(engine::Prefs::HasKey("TXT_NOT_IN_ANY_TABLE")) << "empty texts are not stored";

    // The next start, before any content: the stored text and the stored language.
    package.reset();
    // Keeps the frame helpers from pumping the resource manager, whose package is gone by now.
    res = nullptr;
    StartEngine();
    // The manager is still the same instance. dic() notices the new engine serial and drops the
    // Arabic table, so the texts below can come only from the settings kept in the persistent
    // folder that both engines share.
    EXPECT_TRUE(loc->dic().empty());
    EXPECT_EQ(loc->GetValue(kCheckServer, true), "جارٍ الاتصال بالخادم...");
    EXPECT_EQ(loc->GetValue(kCheckServer, false), "");
    EXPECT_EQ(LocalizationManager::StartupLanguage(), "Arabic");

    loc->ClearAppLauncherText();
    EXPECT_FALSE(engine::Prefs::HasKey(LocalizationManager::CURRENT_FULL_lANGUAGE));
    EXPECT_EQ(loc->GetValue(kCheckServer, true), "");
}

TEST_F(ManagerTest, StartupLanguageSkipsStoredChineseNames) {
    struct Case {
        const char* stored;  // null: nothing stored
        engine::SystemLanguage device;
        const char* expected;
    };
    // A stored name counts only if it is a whole full name without "Chinese" in it: "Arabic" wins
    // over a Japanese device, while "ChineseTraditional" gives way to it. "Arab" is refused
    // although SwitchLanguage would accept it as a part of "Arabic".
    const std::vector<Case> cases = {
        {nullptr, engine::SystemLanguage::English, "English"},
        {nullptr, engine::SystemLanguage::Chinese, "ChineseSimplified"},
        {"", engine::SystemLanguage::Japanese, "Japanese"},
        {"Arabic", engine::SystemLanguage::Japanese, "Arabic"},
        {"ChineseTraditional", engine::SystemLanguage::Japanese, "Japanese"},
        {"ChineseSimplified", engine::SystemLanguage::Italian, "Russian"},
        {"Klingon", engine::SystemLanguage::English, "English"},  // not a language name
        {"Arab", engine::SystemLanguage::English, "English"},     // part of one is not enough
    };
    for (const Case& c : cases) {
        // Removes the previous row's value, so a row with null really runs with nothing stored.
        engine::Prefs::DeleteKey(LocalizationManager::CURRENT_FULL_lANGUAGE);
        if (c.stored) engine::Prefs::SetString(LocalizationManager::CURRENT_FULL_lANGUAGE, c.stored);
        engine::Application::SetSystemLanguage(c.device);
        EXPECT_EQ(LocalizationManager::StartupLanguage(), c.expected) << (c.stored ? c.stored : "none");
    }
}

// ---- components ----

TEST_F(ManagerTest, TheListIsPlainAndWalkedOverASnapshot) {
    Probe a, b, c, late;
    loc->RegLocalization(&a);
    loc->RegLocalization(&b);
    loc->RegLocalization(&b);  // twice: two entries
    loc->RegLocalization(&c);
    EXPECT_EQ(loc->LocalizitionList(), (std::vector<ILocalization*>{&a, &b, &b, &c}));
    loc->UnRegLocalization(&b);  // the first match only
    EXPECT_EQ(loc->LocalizitionList(), (std::vector<ILocalization*>{&a, &b, &c}));

    // During the walk: a drops b and itself and adds `late`.
    a.then = [&] {
        loc->UnRegLocalization(&b);
        loc->UnRegLocalization(&a);
        loc->RegLocalization(&late);
    };
    // An empty table is still a change that refreshes the components. The walk starts with a, b,
    // c: a removes b and itself and adds `late`, so b is skipped, c still gets its turn and `late`
    // waits for the next table.
    Apply("{}");
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 0) << "unregistered before its turn";
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(late.count, 0) << "registered during the walk";
    EXPECT_EQ(loc->LocalizitionList(), (std::vector<ILocalization*>{&c, &late}));
    a.then = nullptr;
    loc->UnRegLocalization(&c);
    loc->UnRegLocalization(&late);
}

TEST_F(ManagerTest, ADestroyedComponentNeverStaysListed) {
    Probe first;
    auto doomed = std::make_unique<Probe>();
    loc->RegLocalization(&first);
    loc->RegLocalization(doomed.get());
    // Registered twice, so destruction has to take out both entries and not just the first match.
    loc->RegLocalization(doomed.get());
    first.then = [&] { doomed.reset(); };  // destroyed, never unregistered, during the walk
    Apply("{}");
    EXPECT_EQ(loc->LocalizitionList(), (std::vector<ILocalization*>{&first}));
    first.then = nullptr;
    // A second walk over the list: an entry left behind for the destroyed probe would be called
    // here through a dangling pointer.
    Apply("{}");
    EXPECT_EQ(first.count, 2);
    loc->UnRegLocalization(&first);
}

TEST_F(ManagerTest, InitValueGivesALabelTheDefaultLook) {
    // Created with a rect transform, since the test sets its anchors and reads its size through
    // rectTransform().
    auto* go = engine::GameObject::Create("Label", nullptr, engine::GameObject::TransformKind::Rect);
    go->rectTransform()->SetAnchorMin({0, 0});
    go->rectTransform()->SetAnchorMax({1, 1});  // stretched: the size is still 160 x 30
    auto* label = go->AddComponent<engine::Text>();
    LocalizationManager::InitValue(label);
    const engine::Color c = label->color();
    EXPECT_FLOAT_EQ(c.r, 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(go->rectTransform()->rect().width, 160.0f);
    EXPECT_FLOAT_EQ(go->rectTransform()->rect().height, 30.0f);
    EXPECT_EQ(go->layer(), engine::LayerMask::NameToLayer("UI"));
    LocalizationManager::InitValue(nullptr);  // nothing happens
}

// The fuzz entry's rules (a table that reads is in place, one that does not leaves the
// last one whole) hold for a few tables and the inputs kept from fuzzing (tests/fuzz/text_table).
TEST(TextTableFuzz, KnownAndKeptInputsHold) {
    // There is no fixture here because TextTableFuzzOne starts an engine of its own, which then
    // stays until the process ends.
    auto inputs = base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/text_table");
    for (const char* text : {R"({"keys": ["A", "B", "A"], "values": ["1", "2"]})", R"({"keys": ["A"]})", "{", "",
                             R"({"keys": [1], "values": ["x"]})"})
        inputs.push_back({text, text});
    // Five thousand opening brackets with none closed are not valid JSON, so the previous table
    // must stay. The depth also tries how the parser copes with heavy nesting.
    inputs.push_back({"deep", std::string(5000, '[')});
    // The target returns 0 whenever it returns at all. A broken rule aborts the test program with
    // a message on stderr instead of failing this comparison.
    for (const auto& input : inputs) EXPECT_EQ(localisation::Testing::TextTableFuzzOne(input.data(), input.size()), 0) << input.name;
}

}  // namespace
