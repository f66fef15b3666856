// Cameras rendering into targets with their stacks, and the quality levels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"

namespace {

using engine::Camera;
using engine::CameraRenderType;
using engine::Color32;

// Fixture whose draw function stands in for real drawing: a drawn camera appends its name to drawn
// and writes the running count into the red channel of pixel (0, 0). Tests read the order from
// drawn and must look at other pixels to judge clearing.
class Cameras : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Camera::SetDrawFunction([this](const Camera& c, engine::RenderTexture& target) {
            drawn.push_back(c.name());
            target.SetPixel(0, 0, {static_cast<uint8_t>(drawn.size()), 0, 0, 255});
        });
    }
    // The draw function captures this fixture, so it is taken out before the fixture goes away.
    void TearDown() override {
        Camera::SetDrawFunction(nullptr);
        HeadlessEngineTest::TearDown();
    }
    Camera* Make(const char* name, CameraRenderType type) {
        auto* c = engine::GameObject::Create(name)->AddComponent<Camera>();
        c->GetRenderData()->renderType = type;
        return c;
    }
    std::vector<std::string> drawn;
};

TEST_F(Cameras, ABaseCameraClearsItsViewportThenDrawsItsOverlaysInStackOrder) {
    Camera* main = Make("Main", CameraRenderType::Base);
    Camera* ui = Make("UI", CameraRenderType::Overlay);
    Camera* fx = Make("Fx", CameraRenderType::Overlay);
    Camera* off = Make("Off", CameraRenderType::Overlay);
    off->SetEnabled(false);
    auto* data = main->GetRenderData();
    ASSERT_TRUE(data->AddToStack(ui));
    ASSERT_TRUE(data->AddToStack(off));
    // Index 0 puts Fx ahead of the two already there, so the stack reads Fx, UI, Off. The refused
    // calls below leave the count at three.
    ASSERT_TRUE(data->AddToStack(fx, 0));
    EXPECT_FALSE(data->AddToStack(fx, 9)) << "past the end";
    EXPECT_FALSE(data->AddToStack(main)) << "not into its own stack";
    EXPECT_EQ(data->stackSize(), 3);

    // Colour parts run from 0 to 1 and pixels from 0 to 255, so blue 1 reads back as 255. The
    // viewport is the right half of a target 4 wide: columns 2 and 3 are cleared, 0 and 1 are not.
    main->backgroundColor = {0, 0, 1, 1};
    main->rect = {0.5f, 0, 0.5f, 1};
    main->targetTexture = engine::RenderTexture::Create(4, 2, 0);
    main->Render();
    // Off keeps its place in the stack, which still counts three, but a disabled overlay is passed
    // over when drawing.
    EXPECT_EQ(drawn, (std::vector<std::string>{"Main", "Fx", "UI"}));
    EXPECT_EQ(main->targetTexture->GetPixel(3, 1), (Color32{0, 0, 255, 255})) << "cleared inside the viewport";
    EXPECT_EQ(main->targetTexture->GetPixel(1, 1), (Color32{0, 0, 0, 0})) << "left of the viewport untouched";
    EXPECT_EQ(ui->targetTexture, nullptr) << "an overlay's own target is given back";
    EXPECT_FLOAT_EQ(main->pixelRect().width, 2) << "the viewport of the target";

    engine::Destroy(ui->gameObject());
    engine_->Step();
    // The destroyed UI no longer counts after the step, which leaves Fx and Off. Removing Fx works
    // once; the second call finds nothing and says so.
    EXPECT_EQ(data->stackSize(), 2);
    EXPECT_TRUE(data->RemoveFromStack(fx));
    EXPECT_FALSE(data->RemoveFromStack(fx));
}

TEST_F(Cameras, WithoutATargetNothingIsDrawnAndAnOverlayAloneDoesNotClear) {
    Camera* main = Make("Main", CameraRenderType::Base);
    main->Render();
    EXPECT_TRUE(drawn.empty());
    Camera* ui = Make("UI", CameraRenderType::Overlay);
    ui->targetTexture = engine::RenderTexture::Create(2, 2, 0);
    // The mark sits at (1, 1) because the draw function writes (0, 0); it survives only if the
    // overlay does not clear.
    ui->targetTexture->SetPixel(1, 1, {9, 9, 9, 9});
    ui->Render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"UI"}));
    EXPECT_EQ(ui->targetTexture->GetPixel(1, 1), (Color32{9, 9, 9, 9}));
    // A camera whose render data nobody has asked for still counts as a base camera.
    EXPECT_EQ(engine::GameObject::Create("Plain")->AddComponent<Camera>()->renderType(), CameraRenderType::Base);
}

// What main() and allCameras() answered when they walked every object.
std::vector<Camera*> WalkedCameras() {
    // The slow reference answer: enabled cameras in the order the object search gives them.
    std::vector<Camera*> out;
    for (Camera* c : engine::GameObject::FindObjectsOfType<Camera>())
        if (c->enabled()) out.push_back(c);
    return out;
}

// The first tagged camera in that order, or null when none is both enabled and tagged.
Camera* WalkedMain() {
    for (Camera* c : WalkedCameras())
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

// Runs one list of changes on the same scene, so each row starts from the state the rows above
// left. Inserting, removing or moving a row changes what the later ones should expect.
TEST_F(Cameras, TheMainCameraAndTheCameraListAnswerAsAWalkOfTheScenesWould) {
    Camera* a = Make("A", CameraRenderType::Base);
    Camera* b = Make("B", CameraRenderType::Base);
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    auto* inner = engine::GameObject::Create("Inner");
    // The third camera sits on a child, so it can drop out through its parent without being
    // touched itself.
    inner->transform()->SetParent(holder->transform(), false);
    Camera* c = inner->AddComponent<Camera>();
    engine::GameObject* kept = engine::GameObject::Create("Kept");
    Camera* k = kept->AddComponent<Camera>();
    engine::DontDestroyOnLoad(kept);

    struct Case {
        const char* what;
        std::function<void()> change;
        Camera* main;
    } cases[] = {
        {"no camera tagged", [] {}, nullptr},
        {"one tagged later", [&] { b->gameObject()->SetTag("MainCamera"); }, b},
        {"two tagged: the first in scene order", [&] { a->gameObject()->SetTag("MainCamera"); }, a},
        {"the first moved behind the other", [&] { a->transform()->SetSiblingIndex(5); }, b},
        {"moved back in front", [&] { a->transform()->SetAsFirstSibling(); }, a},
        {"the first disabled", [&] { a->SetEnabled(false); }, b},
        {"enabled again", [&] { a->SetEnabled(true); }, a},
        {"its object inactive", [&] { a->gameObject()->SetActive(false); }, b},
        {"active again", [&] { a->gameObject()->SetActive(true); }, a},
        {"the tag taken off", [&] { a->gameObject()->SetTag("Untagged"); }, b},
        {"a child camera tagged, its parent inactive", [&] {
             // With a and b untagged, c is the only candidate, and its inactive parent rules it
             // out: the answer is null though c itself is enabled.
             inner->SetTag("MainCamera");
             b->gameObject()->SetTag("Untagged");
             holder->SetActive(false);
         }, nullptr},
        {"the parent active", [&] { holder->SetActive(true); }, c},
        {"a kept camera tagged: loaded scenes come first", [&] { kept->SetTag("MainCamera"); }, c},
        {"the child's parent destroyed, in the same frame", [&] { engine::Destroy(holder); }, k},
        {"a frame later", [&] { engine_->Step(); }, k},
        {"the only tagged camera asked for, then destroyed in the same frame", [&] {
             kept->SetTag("Untagged");
             b->gameObject()->SetTag("MainCamera");
             // Asking first matters: an answer remembered here would be stale once b is destroyed
             // on the next line. Only the component goes, so its object still carries the tag.
             EXPECT_EQ(Camera::main(), b);
             engine::Destroy(b);
         }, nullptr},
        {"a frame later", [&] { engine_->Step(); }, nullptr},
    };
    for (const Case& step : cases) {
        step.change();
        // The expected camera is written out in the row as well as compared with the walk, so a
        // mistake shared by main() and the walk still shows.
        EXPECT_EQ(Camera::main(), step.main) << step.what;
        EXPECT_EQ(Camera::main(), WalkedMain()) << step.what;
        EXPECT_EQ(Camera::allCameras(), WalkedCameras()) << step.what;
    }
}

// With six names the valid levels are 0 to 5, so 99 becomes 5 and -3 becomes 0. Both calls count
// as changes, but the one passing false is left out of the expensive count.
TEST_F(Cameras, QualityLevelsAreClampedAndComeFromTheBuildSettings) {
    EXPECT_EQ(engine::QualitySettings::names().size(), 6u);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    engine::QualitySettings::SetQualityLevel(99, false);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 5);
    engine::QualitySettings::SetQualityLevel(-3);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(engine::QualitySettings::changeCount(), 2u);
    EXPECT_EQ(engine::QualitySettings::expensiveChangeCount(), 1u);

    StartEngine();
    // Two names leave 0 and 1 as levels, so the configured 7 is read as 1. The space after the
    // comma is not part of the second name.
    engine_->settings().Set("quality.names", "Fast, Fancy");
    engine_->settings().Set("quality.level", "7");
    EXPECT_EQ(engine::QualitySettings::names(), (std::vector<std::string>{"Fast", "Fancy"}));
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
}

}  // namespace
