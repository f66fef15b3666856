// The frame group over a small packed content tree: frames from a configuration
// text and from the template, loaded by address or by content reference.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/StepUntil.h"
#include "engine/ui/Layout.h"
#include "lua/EngineBindings.h"
#include "lua/testing/ScriptRunner.h"
#include "resources/ResManager.h"
#include "resources/ResourcesLua.h"
#include "scene/SceneLua.h"
#include "scripting/LuaBridge.h"
#include "scripting/testing/DocExamples.h"
#include "ui/frames/FrameGroup.h"
#include "ui/pages/PageView.h"
#include "ui/tabs/TabView.h"
#include "ui/tests/PackedContent.h"
#include "ui/tests/ViewFixture.h"

namespace uiview {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using Game::Frame;
using Game::FrameGroup;

// Each of these strings is used twice: as the path of a file in the source tree and as the address
// a group loads it by.
constexpr const char* kGold = "Assets/UI/Frames/Gold.prefab";
constexpr const char* kSilver = "Assets/UI/Frames/Silver.prefab";
constexpr const char* kOld = "Assets/UI/Frames/Wood=Old.prefab";  // an address with an "=" in it

// A frame template: an image of `width` that a layout sees, with an inactive image inside.
std::string FrameTemplate(const std::string& name, int width) {
    // The width goes into both the rect and the preferred width, so a layout can tell the frames
    // apart by size. The name is put into the JSON unescaped and must not contain quotes or
    // backslashes.
    return R"({"name": ")" + name + R"(", "rectTransform": {"sizeDelta": [)" + std::to_string(width) +
           R"(, 40]}, "components": [{"type": "Image"}, {"type": "LayoutElement", "fields": {"preferredWidth": )" +
           std::to_string(width) + R"(}}], "children": [{"name": "Shine", "active": false, "rectTransform": {},
           "components": [{"type": "Image"}]}]})";
}

// Holds the packed content, the engine and one group at a time. MakeGroup sets holder_, and
// Activate, ChildNames and most tests work on whatever it points to.
class Frames : public ViewTest {
  protected:
    // Writes and packs the content, starts the engine on it, and only then fetches the manager and
    // installs its pump. The configurations are one good list, one with an entry lacking its "=",
    // and one cut off in the middle of the JSON.
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        ResManager::DestroyInstance();
        uitest::WriteSourceTree(dir.path() / "src",
                            {{"layout.json", R"({"contentVersion": "1.0.0", "buildTarget": "Linux",
                                "remoteLoadPath": "{Game.GameDefine.ASSETS_CDN_URL}",
                                "bundles": [{"name": "ui", "folders": ["Assets/UI"], "builtin": true},
                                            {"name": "configs", "folders": ["Assets/Configs"], "builtin": true}]})"},
                             {kGold, FrameTemplate("Gold", 120)},
                             {kSilver, FrameTemplate("Silver", 80)},
                             {kOld, FrameTemplate("Old", 60)},
                             {"Assets/Configs/Frames.json",
                              R"({"target": ["  Gold  =  Assets/UI/Frames/Gold.prefab ",
                                             "Silver=Assets/UI/Frames/Silver.prefab",
                                             "Old = Assets/UI/Frames/Wood=Old.prefab"]})"},
                             {"Assets/Configs/NoSeparator.json",
                              R"({"target": ["Gold = Assets/UI/Frames/Gold.prefab", "Silver Assets/UI/Frames/Silver.prefab"]})"},
                             {"Assets/Configs/NotJson.json", R"({"target": ["Gold = )"}});
        // ASSERT failures in a helper do not end the caller, so without this check the set-up
        // would go on with no content.
        if (HasFatalFailure()) return;

        uitest::StartUIWithContent(dir.path(), engine_, package_);
        if (HasFatalFailure()) return;
        res_ = ResManager::Instance();
        // Calls the manager's OnUpdate in the update phase of each frame. Queued loads start
        // there, so without the hook no frame loaded by address would appear.
        pump_ = engine_->AddFrameHook(engine::FramePhase::Update, [] { ResManager::Instance()->OnUpdate(); });
        auto* go = GameObject::Create("Canvas", nullptr, GameObject::TransformKind::Rect);
        canvas_ = go->AddComponent<engine::Canvas>();
        // Counted before any group exists; a test that destroys its group waits for the count to
        // come back to this value.
        baseline_ = package_->ResourceManager().LiveOperationCount();
    }
    // The pump is removed first, so no frame can call into the manager while it goes away. The
    // manager, the package and the engine follow in that order.
    void TearDown() override {
        pump_.Reset();
        ResManager::DestroyInstance();
        package_.reset();
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    // Frames (the package and the pump run in them) until `done`; bundle reads run on workers.
    bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
        return engine::testing::StepUntil(*engine_, done, frames, kDt);
    }
    // A group on an inactive object, to be configured, then started by Activate.
    FrameGroup* MakeGroup(const char* config = nullptr, std::vector<Frame> frames = {}) {
        // Replaces holder_, so the helpers see only the newest group; a test that makes a second
        // one destroys the first itself.
        holder_ = MakeRect("Border", canvas(), {0, 0, 200, 100});
        // Switched off before the component is added. An active object could start the group
        // before its configuration and frames are set.
        holder_->SetActive(false);
        auto* group = holder_->AddComponent<FrameGroup>();
        if (config) group->SetConfig(content::AssetReference(config));
        group->SetFrames(std::move(frames));
        // Records each call by name, with a marker for a null frame, so tests can check how often
        // the callback ran as well as what it was given.
        group->SetFrameChangeFunc([this](engine::RectTransform* shown) {
            changes_.push_back(shown ? shown->gameObject()->name() : "(none)");
        });
        return group;
    }
    // Waits for a shown frame as well as for initialisation. Tests in which no frame can appear
    // activate the object directly, since this would run out of frames and return false.
    bool Activate(FrameGroup* group) {
        holder_->SetActive(true);
        return StepUntil([&] { return group->initialized() && group->current(); });
    }
    // Lets queued loads finish (the pump starts them, bundle reads complete them).
    void Settle() {
        // Used where a test must show that nothing more happens and so has no condition to wait
        // for. Twenty steps with a sleep of 500 microseconds each leave the worker threads at
        // least 10 ms.
        for (int i = 0; i < 20; ++i) {
            engine_->Step(kDt);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // Leaves out children already marked for destruction: a replaced frame can still be in the
    // list until its destruction is carried out.
    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        for (engine::Transform* t : holder_->transform()->children())
            if (!t->gameObject()->IsDestroyPending()) names.push_back(t->gameObject()->name());
        return names;
    }

    // The first member declared and so the last one destroyed: the files stay on disk until the
    // package and the hook are gone.
    base::testing::TempDir dir;
    std::unique_ptr<content::Package> package_;
    // Borrowed from the singleton, not owned; it must not be used after TearDown has destroyed the
    // instance.
    ResManager* res_ = nullptr;
    engine::FrameHook pump_;
    GameObject* holder_ = nullptr;
    std::vector<std::string> changes_;
    size_t baseline_ = 0;
};

// For the entry "Old = Assets/UI/Frames/Wood=Old.prefab", splitting at the first "=" gives the
// name "Old" and the whole path. Splitting at the last one would cut the address down to
// "Old.prefab".
TEST_F(Frames, ConfigurationEntriesAreTrimmedAndSplitAtTheFirstEquals) {
    FrameGroup* group = MakeGroup("Assets/Configs/Frames.json");
    // Starts capturing before activation, so the line logged for the first frame is included in
    // the count below.
    engine::LogCapture log;
    ASSERT_TRUE(Activate(group));
    const auto& frames = group->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].Name(), "Gold");
    EXPECT_EQ(frames[0].Addr(), kGold);
    EXPECT_EQ(frames[1].Name(), "Silver");
    EXPECT_EQ(frames[2].Name(), "Old");
    EXPECT_EQ(frames[2].Addr(), kOld);
    // the first frame is shown, once: initialisation completes a single time
    Settle();
    EXPECT_EQ(ChildNames(), std::vector<std::string>{"Gold(Clone)"});
    EXPECT_EQ(changes_, std::vector<std::string>{"Gold(Clone)"});
    EXPECT_EQ(log.Count("go->"), 1u);
    EXPECT_TRUE(log.Contains("go->Gold(Clone)"));
    // the address with an "=" loads
    group->SetFrameByName("Old");
    ASSERT_TRUE(StepUntil([&] { return ChildNames() == std::vector<std::string>{"Old(Clone)"}; }));
}

// In the first file the Gold entry is well formed and only Silver lacks its separator. The list is
// still refused as a whole, so the group is never left with half a configuration.
TEST_F(Frames, AConfigurationThatDoesNotReadKeepsTheTemplatesFrames) {
    for (const char* config : {"Assets/Configs/NoSeparator.json", "Assets/Configs/NotJson.json"}) {
        SCOPED_TRACE(config);
        FrameGroup* group = MakeGroup(config, {Frame("Silver", kSilver)});
        engine::LogCapture log;
        ASSERT_TRUE(Activate(group));
        const std::string name = fs::path(config).filename().string();
        bool found = false;
        // The message and the configuration's name must be on the same line. The name is looked
        // for without its extension, as in "NoSeparator".
        for (const std::string& line : log.Lines())
            found |= line.find(std::string("Frame group json parse error! Name->")) != std::string::npos &&
                     line.find(fs::path(config).stem().string()) != std::string::npos;
        EXPECT_TRUE(found) << "no parse error line for " << name;
        ASSERT_EQ(group->Frames().size(), 1u);  // nothing of the configuration was taken
        EXPECT_EQ(group->Frames()[0].Name(), "Silver");
        EXPECT_EQ(ChildNames(), std::vector<std::string>{"Silver(Clone)"});
        // The first group is destroyed, and a step run to carry that out, before the next
        // configuration gets a new one.
        engine::Destroy(holder_);
        engine_->Step(kDt);
    }
}

// A request made early is remembered and takes the place of the default. Without it the first
// entry, Gold, would be shown, and neither Gold nor a call back for it may turn up in between.
TEST_F(Frames, AFrameAskedForBeforeTheGroupIsReadyIsShownWhenItIs) {
    FrameGroup* group = MakeGroup("Assets/Configs/Frames.json");
    group->SetFrameByName("Silver");  // the configuration is not even loading yet
    EXPECT_FALSE(group->initialized());
    ASSERT_TRUE(Activate(group));
    Settle();
    EXPECT_EQ(ChildNames(), std::vector<std::string>{"Silver(Clone)"});
    EXPECT_EQ(changes_, std::vector<std::string>{"Silver(Clone)"});

    // by index, resolved against the list the configuration gave
    engine::Destroy(holder_);
    changes_.clear();
    group = MakeGroup("Assets/Configs/Frames.json");
    // The list is still empty at this point, so the index cannot be checked or turned into a name
    // yet. It is kept, and 2 later means the third entry, Old.
    group->SetFrameByIndex(2);
    ASSERT_TRUE(Activate(group));
    Settle();
    EXPECT_EQ(ChildNames(), std::vector<std::string>{"Old(Clone)"});
}

// Both requests are made without a step in between, while Gold is on show. Silver has been
// overtaken by the time its template arrives, so it must neither be created nor reported.
TEST_F(Frames, TwoQuickSwitchesShowOnlyTheLast) {
    FrameGroup* group = MakeGroup("Assets/Configs/Frames.json");
    ASSERT_TRUE(Activate(group));
    Settle();
    changes_.clear();
    engine::LogCapture log;
    group->SetFrameByName("Silver");  // both load in the same pump
    group->SetFrameByName("Old");
    Settle();
    EXPECT_EQ(ChildNames(), std::vector<std::string>{"Old(Clone)"});
    EXPECT_EQ(changes_, std::vector<std::string>{"Old(Clone)"});
    EXPECT_FALSE(log.Contains("go->Silver"));
    // The selected name follows the last request, in agreement with the frame on show.
    EXPECT_EQ(*group->selectedFrameName(), "Old");
}

// Frames asked for in one go while their templates load (Gold, loaded, shows):
// only the last is shown, and once, however often it was asked for.
class FramesAskedWhileLoading : public Frames, public ::testing::WithParamInterface<std::vector<const char*>> {};

// The parameter is the sequence of names to ask for, and its last element is the frame expected.
// It must not be empty, because back() is called on it.
TEST_P(FramesAskedWhileLoading, OnlyTheLastIsShownOnce) {
    FrameGroup* group = MakeGroup("Assets/Configs/Frames.json");
    ASSERT_TRUE(Activate(group));
    Settle();
    // Drops the entry for Gold, and the log capture starts after it too, so both counts cover only
    // the requests that follow.
    changes_.clear();
    engine::LogCapture log;
    for (const char* name : GetParam()) group->SetFrameByName(name);
    Settle();
    const std::string shown = std::string(GetParam().back()) + "(Clone)";
    EXPECT_EQ(ChildNames(), std::vector<std::string>{shown});
    EXPECT_EQ(changes_, std::vector<std::string>{shown});
    EXPECT_EQ(log.Count("go->"), 1u);
}

// The first sequence checks that two requests for one template do not make two clones. In the
// second, the earlier Silver request is out of date although its name matches the final one, so it
// must not add a second clone.
INSTANTIATE_TEST_SUITE_P(Sequences, FramesAskedWhileLoading,
                         ::testing::Values(std::vector<const char*>{"Silver", "Silver"},       // asked again
                                           std::vector<const char*>{"Silver", "Old", "Silver"}  // away and back
                                           ));

TEST_F(Frames, ShowingTheShownFrameAgainOnlyCallsBack) {
    FrameGroup* group = MakeGroup("Assets/Configs/Frames.json");
    ASSERT_TRUE(Activate(group));
    Settle();
    // Kept as a pointer, so the check can tell the same instance from a fresh clone with the same
    // name.
    engine::Transform* shown = group->current();
    engine::LogCapture log;
    group->SetFrameByName("Gold");
    group->SetFrameByIndex(0);
    EXPECT_EQ(group->current(), shown);
    // One call from the initial showing and one for each of the two repeated requests, by name and
    // by index.
    EXPECT_EQ(changes_.size(), 3u);
    EXPECT_FALSE(log.Contains("go->"));
    group->SetFrameByName("Nowhere");  // no such frame: nothing changes
    EXPECT_EQ(group->current(), shown);
    EXPECT_TRUE(log.Contains("has no frame named 'Nowhere'"));
}

TEST_F(Frames, TheMaterialReachesEveryImageOfTheShownFrame) {
    FrameGroup* group = MakeGroup(nullptr, {Frame("Gold", kGold)});
    auto material = engine::Material::Create("UI/Gilded");
    // Set before the frame exists, so the group has to keep the material and apply it when the
    // clone is made.
    group->SetMaterial(material);
    ASSERT_TRUE(Activate(group));
    // The argument true includes inactive objects; without it the Shine child would be missed and
    // the size would be 1.
    const auto images = holder_->GetComponentsInChildren<engine::Image>(true);
    ASSERT_EQ(images.size(), 2u);  // the frame and its inactive shine
    for (engine::Image* image : images) EXPECT_EQ(image->assignedMaterial(), material);
}

// Loads one frame by content reference and one by address, then destroys the group and checks that
// both kinds of load are given back.
TEST_F(Frames, TemplatesByReferenceOrAddressGoWithTheGroup) {
    // The address is left empty, so the reference is the only way to this template.
    Frame byRef("Gold", "");
    byRef.templateRef = content::AssetReference(kGold);
    FrameGroup* group = MakeGroup(nullptr, {byRef, Frame("Silver", kSilver)});
    ASSERT_TRUE(Activate(group));
    EXPECT_EQ(ChildNames(), std::vector<std::string>{"Gold(Clone)"});
    EXPECT_TRUE(group->Frames()[0].TemplateRef().IsValid());  // held by the frame
    group->SetFrameByName("Silver");
    ASSERT_TRUE(StepUntil([&] { return ChildNames() == std::vector<std::string>{"Silver(Clone)"}; }));
    // Built from the group's pointer while the group is alive and used after its destruction only
    // to ask for the count.
    const AssetOwner owner(group);  // the same owner once the group is gone
    // Two templates are loaded but only one is counted: Silver came by address through the
    // manager, while the frame itself holds Gold's reference.
    EXPECT_EQ(res_->ReferAssetInfoCount(owner), 1u);
    EXPECT_GT(package_->ResourceManager().LiveOperationCount(), baseline_);
    engine::Destroy(holder_);
    engine_->Step(kDt);
    EXPECT_EQ(res_->ReferAssetInfoCount(owner), 0u);
    // The manager's count is zero after one step, but the package may need more frames to finish
    // its releases, so this one is waited for.
    ASSERT_TRUE(StepUntil([&] { return package_->ResourceManager().LiveOperationCount() == baseline_; }));
}

// Initialisation completes even though the first frame cannot be shown, and the group stays
// usable: a later request for Gold works as usual.
TEST_F(Frames, AFrameWhoseTemplateIsMissingShowsNothing) {
    FrameGroup* group = MakeGroup(nullptr, {Frame("Lost", "Assets/UI/Frames/Nowhere.prefab"), Frame("Gold", kGold)});
    engine::LogCapture log;
    holder_->SetActive(true);
    // Waits for initialisation alone, because current() stays null here and Activate would never
    // succeed.
    ASSERT_TRUE(StepUntil([&] { return group->initialized(); }));
    Settle();
    EXPECT_EQ(group->current(), nullptr);
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(log.Contains("frame 'Lost' has no template"));
    group->SetFrameByName("Gold");
    ASSERT_TRUE(StepUntil([&] { return ChildNames() == std::vector<std::string>{"Gold(Clone)"}; }));
}

// The two children are added while the object is inactive, like leftovers saved in a template.
// They are removed at the start with one log line each, and only the frame remains.
TEST_F(Frames, StartClearsWhatTheTemplateLeftInTheGroup) {
    FrameGroup* group = MakeGroup(nullptr, {Frame("Gold", kGold)});
    MakeRect("Placeholder", holder_->transform(), {0, 0, 10, 10});
    MakeRect("Preview", holder_->transform(), {0, 0, 10, 10});
    engine::LogCapture log;
    ASSERT_TRUE(Activate(group));
    Settle();
    EXPECT_EQ(ChildNames(), std::vector<std::string>{"Gold(Clone)"});
    EXPECT_EQ(log.Count("Frame group removes a child it did not create"), 2u);
}

// With neither a configuration nor frames there is nothing to initialise from. A request made in
// that state changes nothing and calls nobody back.
TEST_F(Frames, WithoutFramesTheGroupWaits) {
    FrameGroup* group = MakeGroup();
    holder_->SetActive(true);
    Settle();
    EXPECT_FALSE(group->initialized());
    group->SetFrameByName("Gold");
    EXPECT_TRUE(ChildNames().empty());
    EXPECT_TRUE(changes_.empty());
}

// The border starts 200 wide and is fitted to the preferred width of its content, so its width
// tells which frame the layout sees: 120 for Gold, 80 for Silver.
TEST_F(Frames, TheShownFrameIsLaidOutWithTheGroup) {
    FrameGroup* group = MakeGroup(nullptr, {Frame("Gold", kGold), Frame("Silver", kSilver)});
    holder_->AddComponent<engine::HorizontalLayoutGroup>();
    holder_->AddComponent<engine::ContentSizeFitter>()->horizontalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    ASSERT_TRUE(Activate(group));
    engine_->Step(kDt);
    EXPECT_FLOAT_EQ(holder_->rectTransform()->rect().width, 120.0f);
    group->SetFrameByName("Silver");
    ASSERT_TRUE(StepUntil([&] { return ChildNames() == std::vector<std::string>{"Silver(Clone)"}; }));
    // Gives the layout a frame to run after the switch. If the outgoing Gold were still counted,
    // the width would be 120 + 80 = 200.
    engine_->Step(kDt);
    EXPECT_FLOAT_EQ(holder_->rectTransform()->rect().width, 80.0f);
}

// Everything the setters do in the other tests comes from serialised fields here. The default
// frame, Silver, is in the configuration but not among the template's own two entries, so it can
// be shown only after the configuration has been read.
TEST_F(Frames, ATemplateCarriesTheGroup) {
    auto tree = engine::ParseObjectTree(R"({"name": "Card", "rectTransform": {}, "components": [
        {"type": "FrameGroup", "fields": {"m_defaultFrame": "Silver",
          "m_config": {"assetId": "Assets/Configs/Frames.json"},
          "m_frames": [{"name": "Plain", "addr": "Assets/UI/Frames/Gold.prefab"},
                       {"name": "Ref", "templateRef": {"assetId": "Assets/UI/Frames/Gold.prefab"}}]}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* card = engine::InstantiateTree(*tree, canvas());
    // Pointed at the instantiated card, since MakeGroup was not used and ChildNames reads holder_.
    holder_ = card;
    auto* group = card->GetComponent<FrameGroup>();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(StepUntil([&] { return ChildNames() == std::vector<std::string>{"Silver(Clone)"}; }));
    // the configuration's three entries replaced the template's two
    ASSERT_EQ(group->Frames().size(), 3u);
    EXPECT_EQ(group->Frames()[1].Name(), "Silver");
    // The template's entry at index 1 was loaded by reference. Its replacement has only an
    // address, so no reference may be carried over from the old entry.
    EXPECT_FALSE(group->Frames()[1].TemplateRef().RuntimeKeyIsValid());
    EXPECT_FALSE(group->Config().IsValid());  // the configuration's load was given back
}

// The template of docs/content-format.md ("UI view components") builds as it says.
TEST_F(Frames, TheTemplateExampleOfTheContentFormatBuilds) {
    auto doc = base::ReadFile(fs::path(STOREY_SOURCE_DIR) / "docs" / "content-format.md");
    ASSERT_TRUE(doc);
    // Finds the heading first and then the next JSON block after it, so examples in earlier
    // sections are not picked up.
    const size_t section = doc->find("### UI view components");
    ASSERT_NE(section, std::string::npos);
    const size_t open = doc->find("```json\n", section);
    ASSERT_NE(open, std::string::npos);
    // The opening fence is 8 characters long: three backticks, "json" and the line break. The text
    // taken ends before the line break in front of the closing fence.
    const size_t begin = open + 8;
    const std::string json = doc->substr(begin, doc->find("\n```", begin) - begin);
    auto tree = engine::ParseObjectTree(json);
    ASSERT_TRUE(tree) << tree.error();
    GameObject* shop = engine::InstantiateTree(*tree, canvas());
    holder_ = shop->transform()->Find("Coins")->gameObject();
    auto* group = holder_->GetComponent<FrameGroup>();
    ASSERT_TRUE(StepUntil([&] { return group->initialized() && group->current(); }));
    EXPECT_EQ(*group->selectedFrameName(), "Gold");
    auto* tabs = shop->GetComponent<Game::TabView>();
    EXPECT_EQ(tabs->SelectedTabIndex(), 1);
    // The selected tab cannot be clicked again, while the other one can.
    EXPECT_FALSE(tabs->entries[1].Tab()->interactable());
    EXPECT_TRUE(tabs->entries[0].Tab()->interactable());
    auto* pages = shop->transform()->Find("Gallery")->gameObject()->GetComponent<Game::PageView>();
    ASSERT_EQ(pages->Contents().size(), 2u);
    EXPECT_EQ(pages->Contents()[1].get(), shop->transform()->Find("Gallery/Content/Page1"));
    pages->ScrollTo(1);
    // The scroll runs over several frames, so 240 steps are given for it to come to rest; the
    // position is compared with a small tolerance.
    for (int i = 0; i < 240; ++i) engine_->Step(kDt);
    EXPECT_NEAR(pages->content->anchoredPosition().x, -400, 1e-3f);
}

// ---- from scripts ----

class FramesFromLua : public Frames {
  protected:
    // The script environment is made last, on top of a running engine and content. The early
    // return keeps it from being built over a set-up that failed.
    void SetUp() override {
        Frames::SetUp();
        if (HasFatalFailure()) return;
        Framework::Lua::LuaEnvOptions o;
        // Scripts can use only what is registered here: the engine, scene, resource and UI
        // bindings.
        o.binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua, &Framework::Lua::BindResources,
                     &Game::RegisterUILua};
        lua_ = std::make_unique<Framework::Lua::LuaEnv>(std::move(o));
        // Gives scripts the fixture's canvas, so that what they create has a parent.
        lua_->Namespace("Test").Function("Canvas", [this] { return canvas(); });
    }
    // Closed before the base tear-down, while the engine, the manager and the package that scripts
    // may still refer to exist.
    void TearDown() override {
        lua_.reset();
        Frames::TearDown();
    }
    // The short sleep gives the worker threads time to read bundles while a script waits frame by
    // frame.
    void StepFrame() {
        engine_->Step(kDt);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::unique_ptr<Framework::Lua::LuaEnv> lua_;
};

// The checks are in the script file; this side supplies the environment and the function that
// advances a frame when the script asks for one.
TEST_F(FramesFromLua, ScriptsDriveTheGroup) {
    Framework::Lua::testing::RunScriptFile(*lua_, fs::path(STOREY_TEST_DATA_DIR) / "tests" / "lua" / "frame_group.lua",
                                           [this] { StepFrame(); });
}

// The examples of the frame group's section of docs/lua-api.md, as written.
TEST_F(FramesFromLua, DocumentationExamplesRun) {
    // Selects the code blocks by their section heading, so an example added to that section is run
    // without a change here.
    const auto blocks = Framework::Lua::testing::LuaBlocks(
        std::string(STOREY_SOURCE_DIR) + "/docs/lua-api.md",
        [](const std::string& h) { return h.find("`Game.FrameGroup`") != std::string::npos; });
    // Without this check a renamed heading would leave the loop with nothing to do, and the test
    // would pass without running an example.
    ASSERT_FALSE(blocks.empty());
    // One file serves all the blocks: each is written over the previous one just before it is run.
    const fs::path file = dir.path() / "example.lua";
    for (const std::string& code : blocks) {
        // the example runs as a script of `storey exec` would, with the canvas at hand
        ASSERT_TRUE(base::WriteFileAtomic(
            file, "local canvas = Test.Canvas()\nlocal Storey = {Step = Test.Step, WaitUntil = Test.WaitUntil}\n" + code));
        Framework::Lua::testing::RunScriptFile(*lua_, file, [this] { StepFrame(); });
    }
}

}  // namespace
}  // namespace uiview
