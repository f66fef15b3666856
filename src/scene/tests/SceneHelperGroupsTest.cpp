// The scene helper's groups that need native fixtures: picture files confined to the
// persistent-data folder, the skin swap, screen captures, hiding renderers with the
// UI module's visibility relay, timelines, the touch-over-UI test and the Java calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/audio/Timeline.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/testing/UITestSupport.h"
#include "localisation/TextLocalization3D.h"
#include "platform/android/AndroidPlatform.h"
#include "scene/SceneHelper.h"

namespace {

namespace fs = std::filesystem;
using Common::Utils::SceneHelper;
using engine::GameObject;
using engine::Vector3;

// A picture of one colour. PNG is lossless, so a test can compare pixels exactly after loading it
// back.
std::string PngBytes(int w, int h) {
    auto tex = engine::Texture2D::Create(w, h, engine::Color32{10, 20, 30, 255});
    return *tex->EncodeToPNG();
}

// Fixture whose persistent-data folder is a subfolder of the temporary directory. That leaves room
// beside it for files which exist but lie outside the folder.
class SceneHelperGroups : public engine::testing::HeadlessEngineTest {
  protected:
    // The folder is created here because the options already point to it when the engine starts.
    void AdjustOptions(engine::EngineOptions& o) override {
        fs::create_directories(root.path() / "data");
        o.persistentDataPath = root.path() / "data";
    }
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // The UI tests below add canvases and raycasters, so their types are registered once for
        // the whole fixture.
        engine::RegisterUIComponentTypes();
    }
    base::testing::TempDir root;
};

// ---- picture files ---------------------------------------------------------------------

TEST_F(SceneHelperGroups, APictureInsideThePersistentDataFolderBecomesACentredSprite) {
    // The name passed to the helper is relative to the persistent-data folder and may contain
    // subfolders.
    fs::create_directories(root.path() / "data" / "photos");
    ASSERT_TRUE(base::WriteFileAtomic(root.path() / "data" / "photos" / "me.png", PngBytes(6, 4)));
    auto sprite = SceneHelper::LoadSpriteByExternFile("photos/me.png", 100, 100);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture()->width(), 6) << "the picture's own size, not the one asked for";
    EXPECT_EQ(sprite->texture()->height(), 4);
    // The pivot is in pixels: half of 6 by 4 is (3, 2).
    EXPECT_EQ(sprite->pivot(), (engine::Vector2{3, 2}));
    // The far corner of a 6 by 4 picture, so the whole picture was read.
    EXPECT_EQ(sprite->texture()->GetPixel(5, 3), (engine::Color32{10, 20, 30, 255}));
}

// Tries several ways out of the folder: an absolute path, parent steps with either slash, a detour
// through a real subfolder, and symbolic links to a file and to a directory.
TEST_F(SceneHelperGroups, NamesThatLeaveThePersistentDataFolderAreRefused) {
    const fs::path canary = root.path() / "canary.png";
    // A valid picture, so a null result for a path leading here comes from the refusal and not
    // from a missing or unreadable file.
    ASSERT_TRUE(base::WriteFileAtomic(canary, PngBytes(2, 2)));
    // Has to exist for "sub/../../canary.png" to lead to the canary: one step up returns to data,
    // the next leaves it.
    fs::create_directories(root.path() / "data" / "sub");
    // These two names contain no parent step. Only resolving the links shows that they end outside
    // the folder.
    fs::create_symlink(canary, root.path() / "data" / "link.png");
    fs::create_directory_symlink(root.path(), root.path() / "data" / "up");
    engine::LogCapture log;
    // The explicit length 7 keeps the zero byte and what follows it; without it the string would
    // end after "a".
    for (const std::string& name : {canary.string(), std::string("../canary.png"), std::string("sub/../../canary.png"),
                                   std::string("..\\canary.png"), std::string("link.png"), std::string("up/canary.png"),
                                   std::string(""), std::string("a\0b.png", 7)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SceneHelper::LoadSpriteByExternFile(name, 2, 2), nullptr);
    }
    EXPECT_TRUE(log.Contains("LoadSpriteByExternFile refused! path = ../canary.png"));
    EXPECT_TRUE(log.Contains("a\\x00b.png")) << "control bytes are not written into the log";
    EXPECT_TRUE(fs::exists(canary));
}

// Covers the two ways an allowed name can still fail: a file with the right extension but the
// wrong content, which is logged by name, and a file that isn't there.
TEST_F(SceneHelperGroups, AFileThatIsNotAPictureGivesNoSprite) {
    ASSERT_TRUE(base::WriteFileAtomic(root.path() / "data" / "notes.png", "these are words"));
    engine::LogCapture log;
    EXPECT_EQ(SceneHelper::LoadSpriteByExternFile("notes.png", 4, 4), nullptr);
    EXPECT_TRUE(log.Contains("LoadSpriteByExternFile: notes.png is not a PNG or JPEG picture"));
    EXPECT_EQ(SceneHelper::LoadSpriteByExternFile("missing.png", 4, 4), nullptr);
}

// ---- the skin swap -------------------------------------------------------------------------

class SkinSwap : public SceneHelperGroups {
  protected:
    // Builds two rigs that differ on purpose. The actor has hips, spine and hand; the outfit has
    // hips, spine and a tail the actor lacks. Both have a direct child named "Skin", and the
    // outfit's skin lists its bones in the order hips, spine, tail.
    void SetUp() override {
        SceneHelperGroups::SetUp();
        actor = GameObject::Create("Actor");
        hips = GameObject::Create("mixamorig:Hips", actor->transform());
        spine = GameObject::Create("Spine", hips->transform());
        GameObject::Create("Hand", spine->transform());
        oldSkin = GameObject::Create("Skin", actor->transform());
        oldSkin->AddComponent<engine::SkinnedMeshRenderer>();

        outfit = GameObject::Create("Outfit");
        GameObject* outfitHips = GameObject::Create("mixamorig:Hips", outfit->transform());
        GameObject* outfitSpine = GameObject::Create("Spine", outfitHips->transform());
        GameObject* tail = GameObject::Create("Tail", outfitHips->transform());
        GameObject* skin = GameObject::Create("Skin", outfit->transform());
        source = skin->AddComponent<engine::SkinnedMeshRenderer>();
        source->bones = {outfitHips->transform(), outfitSpine->transform(), tail->transform()};
        source->sharedMesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Capsule);
        // Two materials, so that the test can tell the whole list is taken over and not just the
        // first one.
        source->SetSharedMaterials({engine::Material::Create("Cloth"), engine::Material::Create("Skin")});
    }
    // These belong to the engine's scene; the fixture only points to them, and a successful swap
    // marks oldSkin and outfit for destruction.
    GameObject *actor = nullptr, *hips = nullptr, *spine = nullptr, *oldSkin = nullptr, *outfit = nullptr;
    engine::SkinnedMeshRenderer* source = nullptr;
};

// The swap makes a new "Skin" under the actor, looks up each source bone by name in the actor's
// own rig and copies mesh and materials from the outfit.
TEST_F(SkinSwap, TheNewSkinTakesTheRigsBonesByNameAndTheSourcesLook) {
    GameObject* skin = SceneHelper::ChangeSkinnedMeshAndBones(actor, outfit);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->name(), "Skin");
    EXPECT_EQ(skin->transform()->parent(), actor->transform());
    auto* r = skin->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_EQ(r->bones.size(), 2u) << "the tail has no namesake on the rig and is left out";
    // The bones must be the actor's transforms. Those of the outfit would be gone together with
    // the outfit.
    EXPECT_EQ(r->bones[0].get(), hips->transform());
    EXPECT_EQ(r->bones[1].get(), spine->transform());
    // The source can still be read here: its outfit is only marked for destruction until the next
    // step.
    EXPECT_EQ(r->sharedMesh, source->sharedMesh);
    EXPECT_EQ(r->sharedMaterials(), source->sharedMaterials());
    EXPECT_TRUE(oldSkin->IsDestroyPending());
    EXPECT_TRUE(outfit->IsDestroyPending());
    // Until this step the actor has two children called "Skin", the old one and the new one.
    // Afterwards the name is unambiguous.
    engine_->Step();
    EXPECT_EQ(actor->transform()->Find("Skin")->gameObject(), skin);
}

// Each case lacks one requirement. The same actor and outfit serve several cases, so a refused
// call has to leave them untouched, which the loop checks after each one.
TEST_F(SkinSwap, NothingIsDestroyedWhenAnythingNeededIsMissing) {
    GameObject* bare = GameObject::Create("Bare");  // no "Skin" child
    GameObject* noRenderer = GameObject::Create("NoRenderer");
    GameObject::Create("Skin", noRenderer->transform());
    // Has a usable "Skin" child, so the missing hips are the reason for the refusal.
    GameObject* rigless = GameObject::Create("Rigless");
    GameObject::Create("Skin", rigless->transform());
    const struct {
        const char* what;
        GameObject* parent;
        GameObject* target;
    } cases[] = {
        {"no parent", nullptr, outfit},
        {"no target", actor, nullptr},
        {"no Skin child", actor, bare},
        {"a Skin without a skinned renderer", actor, noRenderer},
        {"a parent without hips", rigless, outfit},
        {"a parent inside the target", hips, actor},
    };
    // In the last case the parent is the actor's hips and the target the actor itself: a swap that
    // destroys its target would take the parent along with it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SceneHelper::ChangeSkinnedMeshAndBones(c.parent, c.target), nullptr);
        EXPECT_FALSE(oldSkin->IsDestroyPending());
        EXPECT_FALSE(outfit->IsDestroyPending());
        EXPECT_FALSE(actor->IsDestroyPending());
    }
}

// Puts the outfit inside the actor, ahead of the old skin. A search by name then meets the
// outfit's own "Skin" first; if that one were taken for the old skin, the actor's real one would
// remain.
TEST_F(SkinSwap, ATargetUnderTheParentDoesNotStandInForTheOldSkin) {
    outfit->transform()->SetParent(actor->transform());
    outfit->transform()->SetAsFirstSibling();  // searched before the old skin
    GameObject* skin = SceneHelper::ChangeSkinnedMeshAndBones(actor, outfit);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(oldSkin->IsDestroyPending());
}

// ---- captures ------------------------------------------------------------------------------

TEST_F(SceneHelperGroups, ACaptureRendersTheCameraAndGivesBackItsTargetAndTheActiveOne) {
    // Paints one green pixel, which shows that the camera was really drawn and not only cleared.
    // The function is shared by all cameras.
    engine::Camera::SetDrawFunction([](const engine::Camera&, engine::RenderTexture& target) {
        target.SetPixel(1, 1, {0, 255, 0, 255});
    });
    auto* cam = GameObject::Create("Cam")->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 1, 1};
    // Two separate textures, one as the camera's target and one as the active one, so each can be
    // checked for being given back.
    auto own = engine::RenderTexture::Create(2, 2, 0);
    auto active = engine::RenderTexture::Create(2, 2, 0);
    cam->targetTexture = own;
    engine::RenderTexture::SetActive(active.get());
    // The rectangle is 4 by 3 while the camera's own target is 2 by 2, so the capture needs a
    // target of its own size.
    auto shot = SceneHelper::CaptureCamera(cam, {0, 0, 4, 3});
    // Reset before the assertions, because a failing ASSERT would leave the test and keep the
    // function installed for later ones.
    engine::Camera::SetDrawFunction(nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->format(), engine::TextureFormat::RGB24);
    EXPECT_FALSE(shot->mipChain());
    EXPECT_EQ(shot->GetPixel(1, 1), (engine::Color32{0, 255, 0, 255}));
    // This pixel lies outside the camera's own 2 by 2 target and shows the blue background: 1.0 in
    // the camera's colour becomes 255 here.
    EXPECT_EQ(shot->GetPixel(3, 2), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(cam->targetTexture, own);
    EXPECT_EQ(engine::RenderTexture::active(), active.get());
}

// ---- hiding renderers -----------------------------------------------------------------------

// Stands in for the UI module's camera visibility relay: known by name, with its field.
class ObjectCrossCamera : public engine::Behaviour {
    STOREY_COMPONENT(ObjectCrossCamera)

  public:
    bool isIgnore = false;
    static void DeclareFields(engine::FieldList& f) {
        // The base fields come first so that they stay declared along with this one.
        Behaviour::DeclareFields(f);
        f.Add("isIgnore", &ObjectCrossCamera::isIgnore);
    }
};

TEST_F(SceneHelperGroups, IgnoreRendererHidesLabelsRelaysAndHelpersButKeepsTheObjectActive) {
    // Both types are registered before the helper runs, since the relay is looked up by its name
    // and not by a C++ type.
    engine::ComponentTypes::Register<ObjectCrossCamera>();
    engine::ComponentTypes::Register<Game::TextLocalization3D>();
    // Gives layer 11 the name the helper goes by; the floor below is put on that layer.
    engine::LayerMask::SetLayerName(11, "Ground");
    // The house gathers one child for each kind of treatment: a label, a floor on the "Ground"
    // layer and a body with a skinned renderer. The cube brings its own mesh renderer.
    GameObject* house = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    auto* relay = house->AddComponent<ObjectCrossCamera>();
    GameObject* label = GameObject::Create("Label", house->transform());
    label->AddComponent<Game::TextLocalization3D>();
    label->AddComponent<engine::MeshRenderer>();
    GameObject* floor = engine::CreatePrimitive(engine::PrimitiveType::Plane);
    floor->transform()->SetParent(house->transform());
    floor->SetLayer(11);
    GameObject* body = GameObject::Create("Body", house->transform());
    auto* skin = body->AddComponent<engine::SkinnedMeshRenderer>();

    SceneHelper::IgnoreRenderer(house, true);
    auto* mr = house->GetComponent<engine::MeshRenderer>();
    EXPECT_TRUE(house->activeSelf());
    // A mask of 0 matches no rendering layer, so the renderer draws nothing while its object stays
    // active and its scripts go on running.
    EXPECT_EQ(mr->renderingLayerMask, 0u);
    EXPECT_TRUE(relay->isIgnore);
    EXPECT_FALSE(mr->enabled()) << "with a relay the mesh renderer is switched off too";
    EXPECT_FALSE(label->activeSelf());
    EXPECT_EQ(label->GetComponent<engine::MeshRenderer>()->renderingLayerMask, 1u) << "labels are only hidden";
    EXPECT_FALSE(floor->activeSelf()) << "\"Ground\" objects go inactive";
    EXPECT_EQ(skin->renderingLayerMask, 0u);

    // The reverse call has to undo each kind of hiding: masks back to 1, the relay's flag cleared,
    // the renderer enabled and the inactive children active again.
    SceneHelper::IgnoreRenderer(house, false);
    EXPECT_EQ(mr->renderingLayerMask, 1u);
    EXPECT_FALSE(relay->isIgnore);
    EXPECT_TRUE(mr->enabled());
    EXPECT_TRUE(label->activeSelf());
    EXPECT_TRUE(floor->activeSelf());
}

// ---- timelines ------------------------------------------------------------------------------

struct TrackLog {
    // Lines such as "build Door", "pause Door", "run Door" and "drop Door", in the order they
    // happen; the second word is the bound object, or "none".
    std::vector<std::string> events;
};

// The log is shared: playables may go after the test body, with the engine.
class RecordingTrack final : public engine::TrackAsset {
  public:
    RecordingTrack(std::string name, std::shared_ptr<TrackLog> log) : TrackAsset(std::move(name)), log_(std::move(log)) {}
    class Playable final : public engine::TrackPlayable {
      public:
        Playable(std::shared_ptr<TrackLog> log, std::string output) : log_(std::move(log)), output_(std::move(output)) {}
        // Empty because the test follows the building, pausing and dropping of playables, not what
        // they do in a frame.
        void Evaluate(double) override {}
        void SetPaused(bool paused) override { log_->events.push_back((paused ? "pause " : "run ") + output_); }
        // Writes to the log while being destroyed, so each playable has to hold a share of it.
        ~Playable() override { log_->events.push_back("drop " + output_); }

      private:
        std::shared_ptr<TrackLog> log_;
        std::string output_;
    };
    // Called each time the graph is built. An unbound track gets a null output, for which the cast
    // gives null and the name "none". The method is const but can still write, because the log is
    // reached through a pointer.
    std::unique_ptr<engine::TrackPlayable> CreatePlayable(engine::PlayableDirector&, engine::Object* output) const override {
        auto* go = dynamic_cast<GameObject*>(output);
        log_->events.push_back("build " + (go ? go->name() : std::string("none")));
        return std::make_unique<Playable>(log_, go ? go->name() : "none");
    }

  private:
    std::shared_ptr<TrackLog> log_;
};

TEST_F(SceneHelperGroups, PausingATimelineFreezesItsGraphWhileThePlayerKeepsPlaying) {
    auto shared = std::make_shared<TrackLog>();
    // A shorthand for reading; the shared pointer above is what the track and its playables keep.
    TrackLog& log = *shared;
    auto timeline = engine::TimelineAsset::Create("Cut");
    auto* track = timeline->CreateTrack<RecordingTrack>("Door", shared);
    track->AddClip({0, 10, 0, "open", nullptr});
    auto* player = GameObject::Create("Cutscene")->AddComponent<engine::PlayableDirector>();
    player->SetPlayableAsset(timeline);
    EXPECT_THROW(SceneHelper::PauseTimeLine(player), std::runtime_error) << "no graph before it plays";
    player->Play();
    engine_->Step(0.5f);
    SceneHelper::PauseTimeLine(player);
    // Half a second was played before the pause. The next step must not move this time, although
    // the player's state still says Playing.
    const double frozen = player->time();
    engine_->Step(0.5f);
    EXPECT_EQ(player->time(), frozen);
    EXPECT_EQ(player->state(), engine::PlayState::Playing);
    // Nothing is bound to the track yet, hence "none".
    EXPECT_EQ(log.events.back(), "pause none");

    GameObject* door = GameObject::Create("FrontDoor");
    // The track is found by its name. A name that no track has, like "Window", returns false and
    // leaves the binding as it was.
    EXPECT_TRUE(SceneHelper::ChangeTimelineSourceObject(player, "Door", door));
    EXPECT_FALSE(SceneHelper::ChangeTimelineSourceObject(player, "Window", door));
    EXPECT_EQ(player->GetGenericBinding(track), door);
    // The new binding needs a new playable, and a fresh one would run. The pause therefore has to
    // be applied again after the rebuild, as the last thing logged.
    EXPECT_EQ(log.events.back(), "pause FrontDoor") << "rebuilt at once, and still frozen";
    // The freeze is held as a speed of 0 on the graph, and the rebuilt graph has kept it.
    EXPECT_EQ(player->rootSpeed(), 0);

    SceneHelper::PlayTimeLine(player);
    EXPECT_EQ(log.events.back(), "run FrontDoor");
    engine_->Step(0.5f);
    // The time moves on from where it was frozen.
    EXPECT_GT(player->time(), frozen);
}

// ---- touches over the UI ---------------------------------------------------------------------

TEST_F(SceneHelperGroups, OnlyTouchesOverTheCanvasGraphicsCountAsOnTheUI) {
    engine::Screen::SetResolution(800, 600);
    GameObject* canvasGo = GameObject::Create("Canvas", nullptr, GameObject::TransformKind::Rect);
    canvasGo->AddComponent<engine::Canvas>();
    uitest::MakeImage("Panel", canvasGo->transform(), {0, 0, 200, 100});
    // The panel is there, but without a raycaster on the canvas nothing can be hit, so the answer
    // is false and not an error.
    EXPECT_FALSE(SceneHelper::IsMouseOrTouchOnUI(canvasGo)) << "no raycaster yet";
    canvasGo->AddComponent<engine::GraphicRaycaster>();
    EXPECT_FALSE(SceneHelper::IsMouseOrTouchOnUI(nullptr));

    // The pointer is over the panel, so a true result here would come from the mouse.
    engine::InputInjector::MoveMouse({100, 50});
    engine_->Step();
    EXPECT_FALSE(SceneHelper::IsMouseOrTouchOnUI(canvasGo)) << "the mouse is not tested";
    // The first touch is away from the panel and the second on it, so a test that looked at the
    // first touch alone would miss it.
    engine::InputInjector::TouchBegan(0, {700, 500});
    engine::InputInjector::TouchBegan(1, {150, 60});
    engine_->Step();
    EXPECT_TRUE(SceneHelper::IsMouseOrTouchOnUI(canvasGo)) << "the second touch is over the panel";
    engine::InputInjector::TouchEnded(0, {700, 500});
    engine::InputInjector::TouchEnded(1, {150, 60});
    // One step takes in the ends of both touches; after the second neither is left to be tested.
    engine_->Step();
    engine_->Step();
    EXPECT_FALSE(SceneHelper::IsMouseOrTouchOnUI(canvasGo));
}

// ---- the Java calls ---------------------------------------------------------------------------

TEST_F(SceneHelperGroups, ApplicationQuitSavesTheSettingsCallsSystemExitAndQuits) {
    // Makes the settings dirty, so that the check at the end can tell whether they were saved.
    engine::Prefs::SetInt("level", 7);
    ASSERT_TRUE(engine_->prefs().dirty());
    auto* bridge = Game::Plat::AndroidPlatform::RecordingJavaBridgeOrNull();
    ASSERT_NE(bridge, nullptr);
    // Makes the exit call fail. The failure must be logged and go no further, and the engine must
    // still be asked to quit.
    bridge->SetFailure("exit", "no System here");
    engine::LogCapture log;
    SceneHelper::ApplicationQuit();
    EXPECT_TRUE(log.Contains("ApplicationQuit::Android Quit has exception:no System here"));
    const auto calls = bridge->Calls();
    // The call that fails is recorded as well: first the one naming the System class, then exit
    // with a single argument, the 32-bit integer 0.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].className, "java.lang.System");
    EXPECT_EQ(calls[1].method, "exit");
    EXPECT_EQ(calls[1].args, (std::vector<Game::Plat::JavaValue>{int32_t{0}}));
    EXPECT_TRUE(engine_->QuitRequested());
    EXPECT_FALSE(engine_->prefs().dirty()) << "the settings were saved";
}

}  // namespace
