// The host's script events: the dispatcher the scripts register and the
// events native code posts.
#include "lua/tests/HostFixture.h"

namespace hosttest {
namespace {

using Framework::Lua::LuaValue;

// Starts with an environment but no Main and no dispatcher, so each test registers the dispatcher
// it needs and nothing else posts events.
class DispatchTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        host()->InitLuaEnv();
        ASSERT_NE(host()->LuaEnv(), nullptr);
    }
};

TEST_F(DispatchTest, ArgumentsArriveSeparatelyNameFirst) {
    // math.type tells integer from float and gives nil for a value that is no number, where type()
    // takes over. Counting with select('#', ...) would also show a trailing nil. The event name
    // and two native ints must therefore read "string,integer,integer".
    host()->SafeDoString(R"(
        received = nil
        LuaManager.Instance:SetDispathcLuaEventFunc(function(...)
            received = {n = select('#', ...), ...}
            received.types = {}
            for i = 1, received.n do received.types[i] = math.type(received[i]) or type(received[i]) end
        end)
    )");
    ASSERT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END", 1, 40000}).ok());
    EXPECT_EQ(Eval("return received.n").AsInteger(), 3);
    EXPECT_EQ(Eval("return received[1]").AsString(), "EVENT_AD_END");
    EXPECT_EQ(Eval("return table.concat(received.types, ',')").AsString(), "string,integer,integer");
    EXPECT_EQ(Eval("return received[3]").AsInteger(), 40000);
}

TEST_F(DispatchTest, WithoutDispatcherTheEventIsDroppedQuietly) {
    engine::LogCapture log;
    EXPECT_FALSE(host()->HasDispatcher());
    // An event nobody listens for counts as success, so native code may post before the scripts
    // have registered anything.
    EXPECT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END", 2}).ok());
    EXPECT_TRUE(log.entries().empty());
}

// A raised error reaches both sides: the caller gets a failed status with the message, and the log
// gets one entry with the Lua traceback.
TEST_F(DispatchTest, ADispatcherErrorIsLoggedAndReturnedAsFailure) {
    host()->SafeDoString(R"(
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name) error("cannot handle " .. name) end)
    )");
    engine::LogCapture log;
    base::Status status = host()->DispathcLuaEvent({"FS_ON_ANDROID_MSG", "{}"});
    ASSERT_FALSE(status.ok());
    EXPECT_THAT(status.error(), ::testing::HasSubstr("cannot handle FS_ON_ANDROID_MSG"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_THAT(log.entries()[0].stackTrace, ::testing::HasSubstr("stack traceback"));
    // The host keeps working: the next event reaches the same dispatcher.
    EXPECT_FALSE(host()->DispathcLuaEvent({"X"}).ok());
}

// Setting a new function replaces the old one, so "two" reaches b alone. Setting nil clears it,
// after which "three" is dropped with an ok status and leaves no mark in the list.
TEST_F(DispatchTest, ClearingAndReplacingTheDispatcher) {
    host()->SafeDoString(R"(
        calls = {}
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name) calls[#calls + 1] = "a:" .. name end)
    )");
    ASSERT_TRUE(host()->DispathcLuaEvent({"one"}).ok());
    host()->SafeDoString(
        R"(LuaManager.Instance:SetDispathcLuaEventFunc(function(name) calls[#calls + 1] = "b:" .. name end))");
    ASSERT_TRUE(host()->DispathcLuaEvent({"two"}).ok());
    host()->SafeDoString("LuaManager.Instance:SetDispathcLuaEventFunc(nil)");
    EXPECT_FALSE(host()->HasDispatcher());
    ASSERT_TRUE(host()->DispathcLuaEvent({"three"}).ok());
    EXPECT_EQ(Eval("return table.concat(calls, ' ')").AsString(), "a:one b:two");
}

// On the script side the status becomes a boolean: true when the dispatcher ran, false when it
// raised. The error does not travel on into the posting script, which is why the chunk gets as far
// as setting ok2.
TEST_F(DispatchTest, ScriptsPostEventsThroughTheHostToo) {
    host()->SafeDoString(R"(
        got = {}
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name, a, b) got = {name, a, b} end)
        ok1 = LuaManager.Instance:DispathcLuaEvent("EVENT_TRIGGER_ENTER", 7, true)
        LuaManager.Instance:SetDispathcLuaEventFunc(function() error("boom") end)
        ok2 = LuaManager.Instance:DispathcLuaEvent("X")
    )");
    // The 7 must stay an integer on its way through native code; as a float it would be joined as
    // "7.0".
    EXPECT_EQ(Eval("return got[1] .. ':' .. got[2] .. ':' .. tostring(got[3])").AsString(),
              "EVENT_TRIGGER_ENTER:7:true");
    EXPECT_TRUE(Eval("return ok1").AsBool());
    EXPECT_TRUE(Eval("return ok2 == false").AsBool());
}

TEST_F(DispatchTest, DispatchAfterTheEnvironmentIsDisposedFailsWithoutACrash) {
    host()->SafeDoString("LuaManager.Instance:SetDispathcLuaEventFunc(function() end)");
    // The environment is closed with a dispatcher still registered, so the host must drop the
    // event rather than call a function whose Lua state is gone.
    host()->Dispose();
    EXPECT_EQ(host()->LuaEnv(), nullptr);
    EXPECT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END", 1, 40000}).ok());  // no live dispatcher: dropped
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

using Framework::Lua::LuaValue;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The map of `count` scripts "Assets/Scripts/mods/mN.txt" and a Main that notes when it loads.
std::vector<std::pair<std::string, std::string>> NumberedScripts(int count) {
    std::vector<std::pair<std::string, std::string>> scripts;
    // Main is left out, so the caller decides where it stands in the map; the test below appends
    // it as the last entry.
    for (int i = 1; i <= count; ++i)
        scripts.emplace_back("Assets/Scripts/mods/m" + std::to_string(i) + ".txt",
                             "return " + std::to_string(i));
    return scripts;
}

// The counters keep an existing value ("or 0") because a restart runs this file again in the same
// environment. A plain 0 would wipe the counts that the restart tests compare.
constexpr const char* kMain = R"(
    mainLoads = (mainLoads or 0) + 1
    mainSawCurrent = LuaManager.Instance.m_current
    awakes = awakes or 0
    inits = inits or 0
    updates = updates or 0
    function Awake() awakes = awakes + 1 end
    function Init() inits = inits + 1 end
    function Update(dt) updates = updates + 1; lastDt = dt end
)";

// No environment is created in advance here; what a test finds was set up by the start it runs
// itself.
class RegistrationTest : public HostTest {};

TEST_F(RegistrationTest, FortyFiveEntriesAreSpreadOverFourFramesAndMainLoadsOnceAfterTheLast) {
    auto scripts = NumberedScripts(44);
    scripts.emplace_back("Assets/Scripts/Main.txt", kMain);
    SetScripts(scripts);
    // Each registered entry moves the bar to 30 + 60 * (entries before it) / 45.
    std::vector<std::pair<int, uint64_t>> entryFrames;  // entry index, frame
    // Replaces the fixture's recorder, so bar_ stays empty in this test. Values below 30 belong to
    // the map wait and are ignored. The rest is turned back into an entry number: entry 20 shows
    // 30 + 60 * 19 / 45 = 55.33, and 25.33 * 45 / 60 rounds to 19, plus 1 gives 20.
    LuaManager::Services().SetLauncherProgress = [&](float percent) {
        if (percent >= 30.0f)
            entryFrames.emplace_back(static_cast<int>(std::lround((percent - 30.0f) * 45.0f / 60.0f)) + 1,
                                     engine::Time::frameCount());
    };

    host()->RestartLua();
    // RestartLua registers nothing by itself; the first entries come with the first frame after
    // it.
    EXPECT_TRUE(entryFrames.empty());
    for (int frame = 1; frame <= 5; ++frame) Step();

    ASSERT_EQ(entryFrames.size(), 45u);
    for (const auto& [entry, frame] : entryFrames) {
        // Frame 1 takes 19 entries, frame 2 takes 20 (20 to 39), frame 3 the remaining 5 before
        // Main, and Main has frame 4 to itself. The engine is new, so its frame count starts with
        // this test.
        const uint64_t expected = entry <= 19 ? 1 : entry <= 39 ? 2 : entry <= 44 ? 3 : 4;
        EXPECT_EQ(frame, expected) << "entry " << entry;
    }
    EXPECT_EQ(host()->Total(), 45);
    EXPECT_EQ(host()->CurrentCount(), 45);
    EXPECT_EQ(Eval("return mainLoads").AsInteger(), 1);
    // The count already includes Main when its file runs, so a script reading m_current at load
    // sees 45, not 44.
    EXPECT_EQ(Eval("return mainSawCurrent").AsInteger(), 45);
    EXPECT_TRUE(host()->InitCompleted());
    // Registration loads no file: the only script asked for is Main, once.
    EXPECT_THAT(content_->SyncRequests(), ElementsAre("Assets/Scripts/Main.txt"));
    // The fixture joins event name and properties with one space, which gives these strings. Their
    // order matters as well: ElementsAre accepts exactly these two calls, in this sequence.
    EXPECT_THAT(tracked_, ElementsAre(R"(wa,init {"init_id":3,"init_desc":"加载lua文件"})",
                                      R"(wa,init {"init_id":4,"init_desc":"获取lua方法"})"));
    // Every load was released: Main's under its address, the map under the host.
    EXPECT_EQ(content_->HeldTotal(), 0);
}

// Main requires the view on every start. Registration takes the module out of package.loaded, so
// the second start runs the file again and viewRuns reaches 2; otherwise require would hand back
// the cached table and the count would stay 1.
TEST_F(RegistrationTest, EntriesAreUnloadedSoTheirNextRequireRunsTheFileAgain) {
    SetScripts({{"Assets/Scripts/ui/login/view.txt", "viewRuns = (viewRuns or 0) + 1 return {}"},
                {"Assets/Scripts/Main.txt", "require 'ui.login.view'"}});
    host()->RestartLua();
    Step(3);
    EXPECT_EQ(Eval("return viewRuns").AsInteger(), 1);
    host()->RestartLua();
    Step(3);
    EXPECT_EQ(Eval("return viewRuns").AsInteger(), 2);
}

TEST_F(RegistrationTest, TheMapWaitMovesTheBarFromTenToThirtyWhileTheMapLoads) {
    // The map now takes several frames to arrive, so the wait can be seen: the bar goes up by 5 at
    // a time from 10, then registration sets it to 30.
    content_->SetAsyncFrames(4);
    SetScripts({{"Assets/Scripts/Main.txt", kMain}});
    host()->RestartLua();
    Step(8);
    ASSERT_GE(bar_.size(), 5u);
    EXPECT_THAT(std::vector<float>(bar_.begin(), bar_.begin() + 4), ElementsAre(10.0f, 15.0f, 20.0f, 25.0f));
    EXPECT_EQ(bar_.back(), 30.0f);  // the single entry: 30 + 60 * 0
    EXPECT_TRUE(host()->InitCompleted());
}

TEST_F(RegistrationTest, AMapAlreadyLoadedWhenTheWaitBeginsGoesOnToRegistration) {
    SetScripts({{"Assets/Scripts/Main.txt", kMain}});
    host()->RestartLua();  // the in-memory map is complete at once
    Step(3);
    EXPECT_TRUE(host()->InitCompleted());
    EXPECT_EQ(Eval("return awakes").AsInteger(), 1);
}

TEST_F(RegistrationTest, InitRunsOnceAwakeOnEveryRestartAndTheEnvironmentAndDispatcherStay) {
    SetScripts({{"Assets/Scripts/Main.txt", std::string(kMain) + R"(
        LuaManager.Instance:SetDispathcLuaEventFunc(dispatcher or function(name) lastEvent = name end)
        dispatcher = dispatcher or nil
    )"}});
    host()->RestartLua();
    Step(4);
    Framework::Lua::LuaEnv* first = host()->LuaEnv();
    // This dispatcher is set after the start, and its "old:" prefix tells it apart from the one
    // Main registered, so the last check can show which of them survived.
    host()->SafeDoString(
        "keep = 'kept'; LuaManager.Instance:SetDispathcLuaEventFunc(function(name) lastEvent = 'old:' .. "
        "name end)");
    // Main now registers nothing new, so the dispatcher set before the restart must survive it.
    content_->Set("Assets/Scripts/Main.txt", kMain);
    for (int restart = 0; restart < 2; ++restart) {
        host()->RestartLua();
        Step(4);
    }
    EXPECT_EQ(host()->LuaEnv(), first);
    EXPECT_EQ(Eval("return keep").AsString(), "kept");
    // One start and two restarts give three Awake calls, while Init keeps its single call from the
    // first start.
    EXPECT_EQ(Eval("return awakes").AsInteger(), 3);
    EXPECT_EQ(Eval("return inits").AsInteger(), 1);
    ASSERT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END"}).ok());
    EXPECT_EQ(Eval("return lastEvent").AsString(), "old:EVENT_AD_END");
}

TEST_F(RegistrationTest, UpdateGetsTheFrameTimeAndTheEnvironmentIsTickedEveryFrame) {
    SetScripts({{"Assets/Scripts/Main.txt", kMain}});
    host()->RestartLua();
    Step(3);
    // The count is read just before the measured frame, so it does not matter how many updates ran
    // while the start was finishing.
    const int64_t before = Eval("return updates").AsInteger();
    // Goes past the fixture's Step, which fixes the frame time at 1/60. The value 0.25 is exact in
    // binary, so it reaches the script unchanged.
    engine_->Step(0.25f);
    EXPECT_EQ(Eval("return updates").AsInteger(), before + 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Eval("return lastDt").AsNumber()), 0.25f);
}

TEST_F(RegistrationTest, AMainWithoutUpdateRunsAndNothingIsCalledPerFrame) {
    SetScripts({{"Assets/Scripts/Main.txt", "function Awake() awoke = true end"}});
    host()->RestartLua();
    Step(3);
    ASSERT_TRUE(host()->InitCompleted());
    // A global Update defined after Main was read is not picked up.
    host()->SafeDoString("ticks = 0 function Update() ticks = ticks + 1 end");
    // Capturing begins after the start, so the empty log speaks for these five frames: a Main with
    // no Update is not reported as an error.
    engine::LogCapture log;
    Step(5);
    EXPECT_EQ(Eval("return ticks").AsInteger(), 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(RegistrationTest, AnErrorInUpdateIsLoggedWithItsTracebackAndTheNextFrameStillRuns) {
    SetScripts({{"Assets/Scripts/Main.txt", R"(
        frames = 0
        function Update() frames = frames + 1; if frames == 2 then error("update failed on purpose") end end
    )"}});
    host()->RestartLua();
    Step(3);
    const int64_t start = Eval("return frames").AsInteger();
    // The failing call has to fall inside the four captured frames. From a start of 1, the calls
    // bring frames to 2 (which raises), 3, 4 and 5. The counter goes up before the error, so the
    // failed frame counts too.
    ASSERT_LT(start, 2);
    engine::LogCapture log;
    Step(4);
    EXPECT_EQ(Eval("return frames").AsInteger(), start + 4);
    ASSERT_EQ(log.Count("update failed on purpose"), 1u);
    EXPECT_THAT(log.entries()[0].stackTrace, HasSubstr("in function 'Update'"));
}

// Awake runs before Init, so its error must leave inits unset. The map is held under the host as
// owner, and that hold has to be released although the start failed.
TEST_F(RegistrationTest, AFailingMainStopsTheStartButReleasesTheMap) {
    SetScripts({{"Assets/Scripts/Main.txt",
                 "function Awake() error('awake failed') end function Init() inits = 1 end"}});
    engine::LogCapture log;
    host()->RestartLua();
    Step(5);
    EXPECT_FALSE(host()->InitCompleted());
    EXPECT_TRUE(log.Contains("awake failed"));
    EXPECT_TRUE(Eval("return inits == nil").AsBool());
    EXPECT_EQ(content_->Held(LuaValue(host())), 0);
}

// The first address lacks the "Assets/" prefix and the second ends in ".md", so neither gives a
// module name. Both still count as entries, which is why CurrentCount reaches 3 and Main, last in
// the map, still starts the game.
TEST_F(RegistrationTest, MalformedAddressesAreSkippedWithAWarningAndCountingGoesOn) {
    SetScripts(
        {{"Scripts/oops.txt", ""}, {"Assets/Scripts/readme.md", ""}, {"Assets/Scripts/Main.txt", kMain}});
    engine::LogCapture log;
    host()->RestartLua();
    Step(4);
    EXPECT_EQ(log.Count("skipped script map entry"), 2u);
    EXPECT_TRUE(log.Contains("Scripts/oops.txt"));
    EXPECT_EQ(host()->CurrentCount(), 3);
    EXPECT_TRUE(host()->InitCompleted());
}

TEST_F(RegistrationTest, AnEmptyMapStartsNothingAndReleasesTheMap) {
    // Builds the text {"target": []}, a readable map with no entries. With no last entry to reach,
    // Main is not even asked for.
    SetScripts({});
    host()->RestartLua();
    Step(3);
    EXPECT_FALSE(host()->InitCompleted());
    EXPECT_TRUE(content_->SyncRequests().empty());
    EXPECT_EQ(content_->HeldTotal(), 0);
}

TEST_F(RegistrationTest, AMapThatDoesNotLoadEndsTheStartWithAnError) {
    engine::LogCapture log;
    host()->RestartLua();  // no map in the content
    Step(3);
    EXPECT_FALSE(host()->InitCompleted());
    EXPECT_TRUE(log.Contains("the script map did not load"));
}

TEST_F(RegistrationTest, AStartThatCannotReachTheGameIsReportedOnceWithItsFirstLine) {
    struct Case {
        const char* name;
        std::optional<std::string> map;  // none: no script map in the content
        const char* main;
        const char* failure;
    };
    // The first three cases fail on the map, so their main text is left empty. The last two have a
    // good map and fail in Main: one when compiling, the other when Awake is called.
    const Case cases[] = {
        {"no script map", std::nullopt, "", "did not load"},
        {"an unreadable map", std::string("{not json"), "", "cannot be read"},
        {"an empty map", std::string(R"({"target": []})"), "", "names no scripts"},
        {"a main script that does not compile", std::string(R"({"target": ["Assets/Scripts/Main.txt"]})"),
         "function Awake(", "the main script failed to start"},
        {"an error in Awake", std::string(R"({"target": ["Assets/Scripts/Main.txt"]})"),
         "function Awake() error('awake failed') end", "awake failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh engine and host within one test body, so the fixture is taken
        // down and set up by hand. The handle is emptied as well, so that host() fetches the host
        // of the new engine.
        TearDown();
        SetUp();
        host_ = {};
        std::vector<std::string> reported;
        // Set again for each case, because it refers to that pass's own `reported` list.
        LuaManager::Services().ScriptsFailedToStart = [&reported](const std::string& error) {
            reported.push_back(error);
        };
        // SetUp has made a new content store, so the files can be added only after it. When the
        // case has no map, the store holds nothing but Main.
        if (c.map) content_->Set(std::string(LuaManager::kLuaMapFile), *c.map);
        content_->Set("Assets/Scripts/Main.txt", c.main);
        host()->RestartLua();
        Step(5);
        EXPECT_FALSE(host()->InitCompleted());
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_THAT(reported[0], HasSubstr(c.failure));
        // Script errors can carry a traceback over several lines; the callback gets a single line,
        // and StartFailure must keep that same text.
        EXPECT_EQ(reported[0].find('\n'), std::string::npos) << reported[0];
        ASSERT_TRUE(host()->StartFailure());
        EXPECT_EQ(*host()->StartFailure(), reported[0]);
    }
}

// The counterpart to the cases above: once the start has succeeded, neither the callback nor
// StartFailure may hold anything.
TEST_F(RegistrationTest, AStartThatReachesAwakeReportsNoFailure) {
    bool reported = false;
    LuaManager::Services().ScriptsFailedToStart = [&reported](const std::string&) { reported = true; };
    SetScripts({{"Assets/Scripts/Main.txt", kMain}});
    host()->RestartLua();
    Step(4);
    EXPECT_TRUE(host()->InitCompleted());
    EXPECT_FALSE(reported);
    EXPECT_FALSE(host()->StartFailure());
}

TEST_F(RegistrationTest, MissingServicesAreReportedNeverACrash) {
    // Drops everything the fixture installed. The restart runs into the missing Track and
    // LoadTextAsync; with no map it gets no further, so a require is needed to reach LoadTextSync.
    LuaManager::Services() = Framework::Lua::LuaHostServices{};
    engine::LogCapture log;
    host()->RestartLua();
    Step(2);
    host()->InitLuaEnv();
    host()->SafeDoString("require 'ui.login.view'");
    EXPECT_TRUE(log.Contains("no Track service"));
    EXPECT_TRUE(log.Contains("no LoadTextAsync service"));
    EXPECT_TRUE(log.Contains("no LoadTextSync service"));
    EXPECT_FALSE(host()->InitCompleted());
}

TEST_F(RegistrationTest, TheRegistrationRoutineCanBeStartedWithAMapText) {
    content_->Set("Assets/Scripts/Main.txt", kMain);
    // Given the map text, this overload hands back the routine, which the caller must start
    // itself. No map is loaded, so the list of async requests stays empty.
    host()->StartCoroutine(host()->RestartLua(R"({"target": ["Assets/Scripts/Main.txt"]})"));
    Step(3);
    EXPECT_TRUE(host()->InitCompleted());
    EXPECT_TRUE(content_->AsyncRequests().empty());
}

// ---- the loader ---------------------------------------------------------------------------

class LoaderTest : public HostTest {
  protected:
    // Creates the environment without starting the scripts, so the requests and releases recorded
    // are those that the test causes itself.
    void SetUp() override {
        HostTest::SetUp();
        host()->InitLuaEnv();
    }
};

TEST_F(LoaderTest, ModuleNamesMapToScriptAddressesAndEachTextIsReleasedAtOnce) {
    content_->Set("Assets/Scripts/ui/login/view.txt", "return {name = 'login view'}");
    EXPECT_EQ(Eval("return require('ui.login.view').name").AsString(), "login view");
    EXPECT_THAT(content_->SyncRequests(), ElementsAre("Assets/Scripts/ui/login/view.txt"));
    EXPECT_EQ(content_->Held(LuaValue("Assets/Scripts/ui/login/view.txt")), 0);
    // Checked before the next require, which would add a release of its own to this list.
    EXPECT_THAT(content_->Releases(), ElementsAre(LuaValue("Assets/Scripts/ui/login/view.txt").ToString()));
    // The chunk is named after the module path.
    content_->Set("Assets/Scripts/ui/broken.txt", "local x = nil + 1");
    auto failed = host()->LuaEnv()->DoString("require 'ui.broken'");
    ASSERT_FALSE(failed.ok());
    EXPECT_THAT(failed.error(), HasSubstr("ui/broken:1:"));
}

TEST_F(LoaderTest, EmmyCoreIsNotAnswered) {
    std::string name = "emmy_core";
    // An ok result without a text means the loader does not know the module, which is different
    // from an error. Lua then tries its other searchers, finds nothing, and the require fails
    // without any script having been requested.
    auto answer = LuaManager::CustomLoader(name);
    ASSERT_TRUE(answer.ok());
    EXPECT_FALSE(answer->has_value());
    EXPECT_EQ(name, "emmy_core");
    EXPECT_TRUE(Eval("return not pcall(require, 'emmy_core')").AsBool());
    EXPECT_TRUE(content_->SyncRequests().empty());
}

TEST_F(LoaderTest, AMissingScriptIsLoggedAndTheRequireFails) {
    engine::LogCapture log;
    auto failed = host()->LuaEnv()->DoString("require 'no.such.module'");
    ASSERT_FALSE(failed.ok());
    // The full address appears in the error the script gets as well as in the log, so either one
    // shows which file was looked for.
    EXPECT_THAT(failed.error(), HasSubstr("Assets/Scripts/no/such/module.txt"));
    EXPECT_TRUE(log.Contains("LuaManager.CustomLoader failed! path = Assets/Scripts/no/such/module.txt"));
}

// Tries the dumped function by both ways in, as a required module and as a chunk given to
// SafeDoString. Running it would set `hacked`, so the nil at the end shows that neither way
// executed it.
TEST_F(LoaderTest, PrecompiledScriptsAreRefusedOnEveryPath) {
    auto dumped = Eval("return string.dump(function() hacked = true end)");
    ASSERT_TRUE(dumped.IsString());
    content_->Set("Assets/Scripts/evil.txt", dumped.AsString());
    auto viaRequire = host()->LuaEnv()->DoString("require 'evil'");
    ASSERT_FALSE(viaRequire.ok());
    EXPECT_THAT(viaRequire.error(), HasSubstr("binary chunk"));
    engine::LogCapture log;
    host()->SafeDoString(dumped.AsString());
    EXPECT_TRUE(log.Contains("binary chunk"));
    EXPECT_TRUE(Eval("return hacked == nil").AsBool());
}

// An address has a module name when it starts with "Assets/Scripts/" in exactly that case, ends in
// ".txt" and has something in between; slashes then turn into dots. "Assets/Scripts/.txt" leaves
// nothing in between and gives no name.
TEST(ModuleNameOf, Addresses) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Assets/Scripts/ui/login/view.txt", "ui.login.view"},
        {"Assets/Scripts/Main.txt", "Main"},
        {"Assets/Scripts/data.txtfiles/x.txt", "data.txtfiles.x"},  // only the ending is removed
        {"Assets/Configs/LuaMapFile.txt", std::nullopt},
        {"Assets/Scripts/ui/view.lua", std::nullopt},
        {"Assets/Scripts/.txt", std::nullopt},
        {"assets/scripts/a.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, module] : cases)
        EXPECT_EQ(LuaManager::ModuleNameOf(address), module) << address;
}

TEST_F(LoaderTest, UnloadModuleTreatsTheNameAsDataNotCode) {
    host()->SafeDoString("package.loaded['a.b'] = true");
    host()->UnloadModule("a.b");
    EXPECT_TRUE(Eval("return package.loaded['a.b'] == nil").AsBool());
    // Pasted into Lua source as package.loaded['...'] = nil, this name would close the string, add
    // the assignment injected = true and comment out the rest. Used as a plain key, it matches no
    // module and changes nothing.
    host()->UnloadModule("x'] = nil injected = true --");
    EXPECT_TRUE(Eval("return injected == nil").AsBool());
}

// Main closes the environment while its own chunk is still running, then defines Awake. When
// control returns to the host, the host must notice that the environment is gone and not look for
// Awake in it.
TEST_F(RegistrationTest, AMainThatDisposesTheEnvironmentWhileLoadingEndsTheStartSafely) {
    SetScripts({{"Assets/Scripts/Main.txt", "LuaManager.Instance:Dispose() function Awake() end"}});
    host()->RestartLua();
    Step(5);
    EXPECT_EQ(host()->LuaEnv(), nullptr);
    EXPECT_FALSE(host()->InitCompleted());
    host()->InitLuaEnv();  // and the host can start again
    EXPECT_NE(host()->LuaEnv(), nullptr);
}

// Unlike a restart, which keeps globals, closing and creating the environment loses them, so
// marker is nil afterwards.
TEST_F(LoaderTest, DisposeThenInitMakesAFreshEnvironment) {
    host()->SafeDoString("marker = 1");
    host()->Dispose();
    EXPECT_EQ(host()->LuaEnv(), nullptr);
    host()->InitLuaEnv();
    ASSERT_NE(host()->LuaEnv(), nullptr);
    EXPECT_TRUE(Eval("return marker == nil").AsBool());
}

// ---- lifecycle --------------------------------------------------------------------------

class LifecycleTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // A native journal, so calls made while the environment goes are seen too.
        LuaManager::Services().binders.push_back([this](Framework::Lua::LuaEnv& env) {
            env.Namespace("Test").Function("Note",
                                           [this](std::string what) { notes_.push_back(std::move(what)); });
        });
        SetScripts({{"Assets/Scripts/Main.txt", R"(
            function Pause(p) Test.Note("Pause:" .. tostring(p)) end
            function Quit() Test.Note("Quit") end
            function Destory() Test.Note("Destory") end
        )"}});
        // The binder and the script are in place before this call, because the environment it
        // creates needs Test.Note and Main's functions call it.
        host()->RestartLua();
        Step(3);
        ASSERT_TRUE(host()->InitCompleted());
    }
    // The binder writes here through `this`. TearDown shuts the engine down before the fixture's
    // members are destroyed, so a Destory noted during shutdown still finds the list alive.
    std::vector<std::string> notes_;
};

TEST_F(LifecycleTest, PauseAndResume) {
    engine::Application::SimulatePause(true);
    // Both calls reach the script at once; no frame is stepped before the notes are read.
    engine::Application::SimulatePause(false);
    EXPECT_THAT(notes_, ElementsAre("Pause:true", "Pause:false"));
}

TEST_F(LifecycleTest, QuitCallsQuitAndTheEngineShutdownCallsDestory) {
    engine::Application::Quit();
    EXPECT_THAT(notes_, ElementsAre("Quit"));
    EXPECT_EQ(LuaManager::Instance(), nullptr);  // quitting: no new host
    // Shutting down here lets the test see Destory arrive after Quit, once. TearDown's own reset
    // then finds an empty pointer and does nothing.
    engine_.reset();
    EXPECT_THAT(notes_, ElementsAre("Quit", "Destory"));
}

TEST_F(LifecycleTest, DisablingCallsDestoryAndDestroyingDisposesTheEnvironment) {
    host()->SetEnabled(false);
    EXPECT_THAT(notes_, ElementsAre("Destory"));
    // Enabled again so that destroying has something to disable: that gives the second Destory,
    // which would be missing if the host were still off.
    host()->SetEnabled(true);
    // Taken while the environment is alive. After the destroy there is no host left to ask, so
    // this reference turning invalid is the sign that the environment was closed.
    auto globals = host()->LuaEnv()->Globals();
    engine::Destroy(host());
    Step();
    EXPECT_FALSE(globals.valid());
    EXPECT_EQ(LuaManager::InstanceIfExists(), nullptr);
    // Destroying disabled the host first (one more Destory), then nothing else ran.
    EXPECT_THAT(notes_, ElementsAre("Destory", "Destory"));
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

using ::testing::ElementsAre;

TEST_F(HostTest, ARestartWhileAStartIsRunningReplacesIt) {
    std::vector<std::pair<std::string, std::string>> scripts;
    // Thirty scripts and Main take more than one frame to register (19 entries, then 11, then
    // Main), so each restart below comes before Main is reached and mainLoads ends at 1.
    for (int i = 1; i <= 30; ++i) scripts.emplace_back("Assets/Scripts/m" + std::to_string(i) + ".txt", "");
    scripts.emplace_back("Assets/Scripts/Main.txt", "mainLoads = (mainLoads or 0) + 1");
    SetScripts(scripts);
    content_->SetAsyncFrames(2);
    host()->RestartLua();
    Step(3);  // the first start is registering
    host()->RestartLua();
    Step(2);  // a second map load replaces the first registration before it ends
    host()->RestartLua();
    Step(10);
    EXPECT_EQ(Eval("return mainLoads").AsInteger(), 1);
    // The count belongs to the last start alone; entries registered by the two abandoned starts
    // are not added to the 31.
    EXPECT_EQ(host()->CurrentCount(), 31);
    EXPECT_EQ(host()->Total(), 31);
    EXPECT_EQ(content_->AsyncRequests().size(), 3u);
    EXPECT_EQ(content_->HeldTotal(), 0);  // the last start released every map load of the host
}

}  // namespace
}  // namespace hosttest
