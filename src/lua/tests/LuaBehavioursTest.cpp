// The script-bound behaviours as native code and templates see them: a LuaBridge
// from an object tree, and what creation and destruction do when the Lua side is
// missing or gone. (The script-facing cases are in lua_behaviours.lua.)
#include "engine/core/ObjectTree.h"
#include "lua/EngineBindings.h"
#include "lua/LuaComponents.h"
#include "lua/behaviours/LuaBehavior.h"
#include "lua/behaviours/LuaBridge.h"
#include "lua/tests/HostFixture.h"

namespace hosttest {
namespace {

using Framework::Lua::LuaBehavior;
using Framework::Lua::LuaBridge;
using Framework::Lua::LuaInstanceView;
using Framework::Lua::LuaKeyValue;

// A script class that notes every call in the global `calls`.
constexpr const char* kEnemyClass = R"(
    calls = {}
    local function note(text) calls[#calls + 1] = text end
    luaMonoMap = {}
    Enemy = {}
    Enemy.__index = Enemy
    local made = 0
    function Enemy:CreateInst(className)
        made = made + 1
        local name = className .. made
        luaMonoMap[className] = luaMonoMap[className] or {}
        luaMonoMap[className][name] = setmetatable({}, Enemy)
        note("CreateInst " .. className)
        return name
    end
    function Enemy:DestroyInst(name) note("DestroyInst " .. name); luaMonoMap.Enemy[name] = nil end
    function Enemy:LinkValue(key, value) note("LinkValue " .. key .. "=" .. tostring(value)) end
    function Enemy:Awake() note("Awake " .. self.owner.gameObject.name) end
    function Enemy:OnDistroy() note("OnDistroy") end
)";

// "range" is written as the integer 10 on purpose: the bridge stores values as floats, so the
// script sees 10.0 and the expected calls below read "range=10.0".
constexpr const char* kGoblinTree = R"({
    "name": "Goblin",
    "components": [ { "type": "LuaBridge", "fields": {
        "ScriptName": "Enemy",
        "LuaKV": [ { "Key": "speed", "Value": 2.5 }, { "Key": "range", "Value": 10 } ] } } ]
})";

// Setting up leaves the host uncreated. A test that wants Lua calls StartScripts itself, which
// lets other tests spawn a bridge with no environment present.
class LuaBridgeTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        Framework::Lua::RegisterLuaComponentTypes();
        // The binder list is replaced before StartScripts creates the environment, so that the
        // script side finds the engine and behaviour bindings the class relies on, such as
        // owner.gameObject.
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindLuaBehaviours};
    }
    void StartScripts() {
        host()->InitLuaEnv();
        ASSERT_NE(host()->LuaEnv(), nullptr);
        // The class script must run before a goblin is spawned, because the bridge calls
        // CreateInst while the tree is being instantiated.
        host()->SafeDoString(kEnemyClass);
    }
    // A tree that does not parse fails the test here and gives null, so callers that go on to use
    // the object check it first or rely on the default tree.
    engine::GameObject* Spawn(const char* tree = kGoblinTree) {
        auto spec = engine::ParseObjectTree(tree);
        EXPECT_TRUE(spec.ok()) << (spec.ok() ? "" : spec.error());
        return spec.ok() ? engine::InstantiateTree(*spec) : nullptr;
    }
    // Reading the journal also empties it, so each expected string covers just the calls made
    // since the previous read.
    std::string Calls() {
        LuaValue v = Eval("local got = table.concat(calls, ', '); calls = {}; return got");
        return v.AsString();
    }
    using LuaValue = Framework::Lua::LuaValue;
};

// Follows one instance through its whole life. Awake reads self.owner, which CreateInst does not
// set, so the bridge has to link the owner before it calls Awake.
TEST_F(LuaBridgeTest, ATemplateBridgeLinksItsValuesInOrderBeforeAwakeAndReleasesOnDestroy) {
    StartScripts();
    engine::GameObject* goblin = Spawn();
    ASSERT_NE(goblin, nullptr);
    auto* bridge = goblin->GetComponent<LuaBridge>();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->ScriptName, "Enemy");
    EXPECT_EQ(bridge->LuaKV, (std::vector<LuaKeyValue>{{"speed", 2.5f}, {"range", 10.0f}}));
    EXPECT_EQ(Calls(), "CreateInst Enemy, LinkValue speed=2.5, LinkValue range=10.0, Awake Goblin");
    EXPECT_EQ(bridge->InstName(), "Enemy1");
    ASSERT_TRUE(bridge->Instance().valid());
    EXPECT_EQ(bridge->Instance().owner().value(), LuaValue(bridge));

    // A copy of the object carries the fields and makes an instance of its own.
    engine::GameObject* copy = engine::Instantiate(*goblin);
    // The copy repeats the whole sequence under its own name. The second CreateInst raises the
    // script's counter to 2, hence "Enemy2" beside the untouched "Enemy1".
    EXPECT_EQ(Calls(), "CreateInst Enemy, LinkValue speed=2.5, LinkValue range=10.0, Awake Goblin(Clone)");
    EXPECT_EQ(copy->GetComponent<LuaBridge>()->InstName(), "Enemy2");

    engine::Destroy(goblin);
    // The release is checked after a frame has passed, and it takes out one entry of luaMonoMap:
    // Enemy1 is gone while the copy's Enemy2 stays.
    Step();
    EXPECT_EQ(Calls(), "OnDistroy, DestroyInst Enemy1");
    EXPECT_EQ(Eval("return luaMonoMap.Enemy.Enemy1").type(), LuaValue::Type::Nil);
    EXPECT_EQ(Eval("return luaMonoMap.Enemy.Enemy2 ~= nil").AsBool(), true);
}

TEST_F(LuaBridgeTest, WithoutAnEnvironmentThereIsAClearErrorAndNoInstance) {
    engine::LogCapture log;
    engine::GameObject* goblin = Spawn();
    ASSERT_NE(goblin, nullptr);
    auto* bridge = goblin->GetComponent<LuaBridge>();
    EXPECT_TRUE(log.Contains("LuaBridge: creating the instance of 'Enemy' on 'Goblin' failed: there is no Lua environment"));
    EXPECT_FALSE(bridge->Instance().valid());
    EXPECT_EQ(bridge->InstName(), "");
    // This holds because the test has not called host() either; a call to it anywhere above would
    // create the host and spoil the check.
    EXPECT_EQ(LuaManager::InstanceIfExists(), nullptr) << "the bridge does not create the host";
    log.Clear();
    engine::Destroy(goblin);
    Step();
    // GoogleTest evaluates the streamed text on failure alone, so front() is not reached when the
    // log is empty.
    EXPECT_TRUE(log.entries().empty()) << log.Lines().front();
}

// The environment goes first and the object second, the reverse of the usual order. The bridge
// must notice that its instance is dead and skip both OnDistroy and DestroyInst without logging.
TEST_F(LuaBridgeTest, ADestroyAfterTheEnvironmentIsDisposedCallsNothing) {
    StartScripts();
    engine::GameObject* goblin = Spawn();
    ASSERT_TRUE(goblin->GetComponent<LuaBridge>()->Instance().valid());
    host()->Dispose();
    engine::LogCapture log;
    engine::Destroy(goblin);
    Step();
    EXPECT_TRUE(log.entries().empty()) << log.Lines().front();
}

TEST_F(LuaBridgeTest, AnOnDistroyThatDisposesTheEnvironmentEndsTheDestroyQuietly) {
    StartScripts();
    // The replacement OnDistroy closes the environment it is running in. The journal is lost with
    // it, so the test can look only at the log.
    host()->SafeDoString("function Enemy:OnDistroy() calls[#calls + 1] = 'OnDistroy'; LuaManager.Instance:Dispose() end");
    engine::GameObject* goblin = Spawn();
    engine::LogCapture log;
    engine::Destroy(goblin);
    Step();
    EXPECT_FALSE(log.Contains("DestroyInst")) << "DestroyInst is not tried on a closed environment";
}

// LinkValue raises on the first key, "speed", so neither "range" nor Awake is reached. The
// instance already exists by then, so the bridge passes it to DestroyInst and forgets its name.
TEST_F(LuaBridgeTest, AFailedStepAfterCreateInstHandsTheInstanceBack) {
    StartScripts();
    host()->SafeDoString("function Enemy:LinkValue(key) error('bad key ' .. key) end");
    engine::LogCapture log;
    engine::GameObject* goblin = Spawn();
    auto* bridge = goblin->GetComponent<LuaBridge>();
    EXPECT_TRUE(log.Contains("bad key speed"));
    EXPECT_EQ(Calls(), "CreateInst Enemy, DestroyInst Enemy1");
    EXPECT_FALSE(bridge->Instance().valid());
    EXPECT_EQ(bridge->InstName(), "");
    engine::Destroy(goblin);
    Step();
    // Nothing is left to release: the instance was handed back when linking failed, so destroying
    // the object must not call DestroyInst a second time.
    EXPECT_EQ(Calls(), "");
}

// The lookup goes one level at a time and the error names the level that broke: first the class
// entry, which is absent because no bridge has made an instance, then the map itself.
TEST_F(LuaBridgeTest, GetInstNamesWhatIsMissing) {
    StartScripts();
    EXPECT_EQ(LuaBridge::GetInst("Enemy", "Enemy1").error(), "luaMonoMap['Enemy'] is nil, not a table");
    host()->SafeDoString("luaMonoMap = nil");
    EXPECT_EQ(LuaBridge::GetInst("Enemy", "Enemy1").error(), "luaMonoMap is nil, not a table");
}

// Every call of the view is a method call on the table; a missing function is named.
TEST_F(LuaBridgeTest, TheInstanceViewCallsInMethodStyleAndNamesMissingFunctions) {
    StartScripts();
    // The functions sit in the metatable's __index rather than in Probe, so the view has to find
    // them by a normal lookup that follows metatables. Each notes its name, with "?" added when
    // self is not Probe; the expected list has no "?", which proves the method-style call.
    host()->SafeDoString(R"(
        Probe = setmetatable({}, {__index = {}})
        for _, name in ipairs({"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable"}) do
            getmetatable(Probe).__index[name] = function(self) calls[#calls + 1] = name .. (self == Probe and "" or "?") end
        end
    )");
    auto table = host()->LuaEnv()->GetGlobal<Framework::Lua::LuaTable>("Probe");
    ASSERT_TRUE(table.ok());
    const LuaInstanceView view(*table);
    using Op = base::Status (LuaInstanceView::*)() const;
    const std::vector<std::pair<Op, const char*>> ops = {
        {&LuaInstanceView::Awake, "Awake"},         {&LuaInstanceView::OnEnable, "OnEnable"},
        {&LuaInstanceView::Start, "Start"},         {&LuaInstanceView::FixedUpdate, "FixedUpdate"},
        {&LuaInstanceView::Update, "Update"},       {&LuaInstanceView::LateUpdate, "LateUpdate"},
        {&LuaInstanceView::OnDisable, "OnDisable"}, {&LuaInstanceView::OnDistroy, "OnDistroy"}};
    for (const auto& [op, name] : ops) {
        base::Status status = (view.*op)();
        // OnDistroy is the one function left out of Probe, so its call must come back as an error
        // status that names it.
        if (std::string(name) == "OnDistroy") {
            ASSERT_FALSE(status.ok());
            EXPECT_EQ(status.error(), "no such function OnDistroy");
        } else {
            EXPECT_TRUE(status.ok()) << name << ": " << status.error();
        }
    }
    EXPECT_EQ(Calls(), "Awake, OnEnable, Start, FixedUpdate, Update, LateUpdate, OnDisable");
    EXPECT_EQ(view.CreateInst("Probe").error(), "no such function CreateInst");
}

// Uses a bare engine rather than the fixture, since native callbacks need neither a host nor an
// environment.
TEST(LuaBehaviorCallback, NativeCallbacksRunInOrderAndOneFailureSkipsNothing) {
    engine::Log::SetConsoleEnabled(false);
    {
        engine::Engine engine;
        auto* go = engine::GameObject::Create("Box");
        auto* behavior = go->AddComponent<LuaBehavior>();
        std::vector<std::string> calls;
        const LuaBehavior::Callback first = [&] { calls.push_back("first"); };
        const LuaBehavior::Callback removed = [&] { calls.push_back("removed"); };
        // SetDestroyedEvent appends rather than replaces, and the same callback may be added
        // twice. The list becomes first, the throwing one, removed, first; taking out `removed`
        // leaves the count of 3 checked below.
        behavior->SetDestroyedEvent(first);
        behavior->SetDestroyedEvent([] { throw std::runtime_error("broken"); });
        behavior->AddDestroyedEvent(removed);
        behavior->SetDestroyedEvent(first);
        behavior->SetDestroyedEvent(LuaBehavior::Callback());  // adds nothing
        behavior->RemoveDestroyedEvent(removed);
        behavior->RemoveDestroyedEvent([] {});  // a callable never added: nothing goes
        EXPECT_EQ(behavior->DestroyedEventCount(), 3u);
        engine::LogCapture log;
        engine::Destroy(go);
        engine.Step();
        // The throwing callback sits between the two runs of `first`, so seeing both shows that
        // its exception was caught and the rest of the list still ran.
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
        EXPECT_TRUE(log.Contains("LuaBehavior: a destroyed callback failed: broken"));
    }
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace hosttest
