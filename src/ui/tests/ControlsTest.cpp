// Button press feedback and the zoomable map view.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/testing/TempDir.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "engine/core/testing/StepUntil.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "resources/ResManager.h"
#include "ui/controls/ButtonAnim.h"
#include "ui/controls/MapRect.h"
#include "ui/tests/PackedContent.h"
#include "ui/tests/UIComponentsFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::GameObject;
using engine::InputInjector;
using engine::Vector2;
using engine::Vector3;
using Game::ButtonAnim;
using Game::MapRect;

// Compares channel by channel with a tolerance of 1e-5, because the colours checked here come out
// of float arithmetic. `what` is added to the failure of whichever channel is off.
void ExpectColor(Color actual, Color expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

// ---- ButtonAnim ----------------------------------------------------------------------

class Buttons : public uicomp::UIComponentsTest {
  protected:
    // The resource manager is dropped after the base set-up, so a test does not start with an
    // instance made before it. The event system and the canvas come last, and MakeButton needs
    // `canvas` as the button's parent.
    void SetUp() override {
        UIComponentsTest::SetUp();
        ResManager::DestroyInstance();
        MakeEventSystem();
        canvas = MakeCanvas()->transform();
    }
    // Goes in the reverse order of the set-up: the manager is destroyed while what the base
    // fixture made is still there.
    void TearDown() override {
        ResManager::DestroyInstance();
        UIComponentsTest::TearDown();
    }
    // A button at (400, 300) with a red label; the feedback added before it starts.
    ButtonAnim* MakeButton(bool interactable = true) {
        // The rect is 120 x 40 at (400, 300), the point where the tests put the mouse, so a press
        // there lands on the button.
        GameObject* go = MakeRect("Buy", canvas, {400, 300}, {120, 40});
        image = go->AddComponent<engine::Image>();
        button = go->AddComponent<engine::Button>();
        button->targetGraphic = image;
        // Set before the feedback component is added, so the component finds the final state when
        // it starts and sees no change afterwards.
        button->SetInteractable(interactable);
        label = MakeRect("Label", go->transform(), {60, 20}, {100, 30})->AddComponent<engine::Text>();
        label->SetColor(Color::Red());
        auto* anim = go->AddComponent<ButtonAnim>();
        // Both effects are switched on explicitly; the press tests measure the offset and the
        // scale separately.
        anim->SetEnableOffset(true);
        anim->SetEnableScale(true);
        return anim;
    }
    engine::Transform* canvas = nullptr;
    engine::Image* image = nullptr;
    engine::Button* button = nullptr;
    engine::Text* label = nullptr;
};

// The press offset is (2, -2) and the scale 0.95, so (400, 300) becomes (402, 298). After the
// release the values must match exactly, with no remainder left over from adding and taking back.
TEST_F(Buttons, ThePressMovesAndShrinksTheButtonAndTheReleaseRestoresIt) {
    ButtonAnim* anim = MakeButton();
    Step();  // starts
    engine::RectTransform* rt = anim->gameObject()->rectTransform();
    InputInjector::MoveMouse({400, 300});
    InputInjector::PressMouse(0);
    Step();
    EXPECT_TRUE(anim->pressing());
    EXPECT_EQ(rt->anchoredPosition(), Vector2(402, 298));
    EXPECT_EQ(rt->localScale(), (Vector3{0.95f, 0.95f, 0.95f}));
    // The expected material is read from the component itself, so this line checks the switch
    // between looks and needs no loaded content.
    EXPECT_EQ(image->assignedMaterial(), anim->matPress());
    InputInjector::ReleaseMouse(0);
    Step();
    EXPECT_FALSE(anim->pressing());
    EXPECT_EQ(rt->anchoredPosition(), Vector2(400, 300));
    EXPECT_EQ(rt->localScale(), Vector3::One());
    EXPECT_EQ(image->assignedMaterial(), anim->matNormal());
}

// Red is (1, 0, 0), so the weights give 0.299 x 1 + 0.587 x 0 + 0.114 x 0 = 0.299 in each colour
// channel, while alpha stays 1.
TEST_F(Buttons, TheDisabledLabelIsAGreyOfTheSameBrightness) {
    ButtonAnim* anim = MakeButton();
    Step();
    ExpectColor(anim->colorEnable(), Color::Red(), "as it was");
    ExpectColor(anim->colorDisable(), {0.299f, 0.299f, 0.299f, 1}, "0.299 r + 0.587 g + 0.114 b");
    // The label is read after a step, then the button is switched back to show that the original
    // red was kept and not worked out from the grey.
    button->SetInteractable(false);
    Step();
    ExpectColor(label->color(), {0.299f, 0.299f, 0.299f, 1}, "greyed");
    EXPECT_EQ(image->assignedMaterial(), anim->matDisable());
    button->SetInteractable(true);
    Step();
    ExpectColor(label->color(), Color::Red(), "back");
}

// Follows the summary line through presses and state changes. Greying counts changes into the
// disabled state, not frames spent in it, and the wording turns from "1 time" to "2 times" with
// the number.
TEST_F(Buttons, TheRunSummaryCountsPressesAndTurnsToTheDisabledLook) {
    MakeButton();
    Step();
    EXPECT_EQ(uicomp::SummaryLine("button"), "") << "nothing happened yet";
    InputInjector::MoveMouse({400, 300});
    // The press and the release each get a step of their own, so every round is one complete
    // press: two rounds, two presses.
    for (int i = 0; i < 2; ++i) {
        InputInjector::PressMouse(0);
        Step();
        InputInjector::ReleaseMouse(0);
        Step();
    }
    EXPECT_EQ(uicomp::SummaryLine("button"), "button 'Buy' pressed 2 times, greyed 0 times");
    button->SetInteractable(false);
    Step();
    InputInjector::PressMouse(0);  // not interactable: no press
    Step();
    InputInjector::ReleaseMouse(0);
    Step(2);  // still disabled: greyed once
    EXPECT_EQ(uicomp::SummaryLine("button"), "button 'Buy' pressed 2 times, greyed 1 time");
    // Only a return to the interactable state makes the next switch-off a new greying, which takes
    // the count from 1 to 2.
    button->SetInteractable(true);
    Step();
    button->SetInteractable(false);
    Step();
    EXPECT_EQ(uicomp::SummaryLine("button"), "button 'Buy' pressed 2 times, greyed 2 times");
}

// Nothing toggles the button here, so the grey has to come from the state found at the start and
// not from a reaction to a change.
TEST_F(Buttons, AButtonThatStartsNotInteractableLooksDisabledFromTheStart) {
    MakeButton(false);
    Step(2);
    ExpectColor(label->color(), {0.299f, 0.299f, 0.299f, 1}, "greyed on its first frame");
}

// Two looks overlap here: the press must be undone completely before the disabled one is applied,
// or the button would stay shifted and shrunk while it is grey.
TEST_F(Buttons, LosingInteractabilityWhilePressedEndsThePressFirst) {
    ButtonAnim* anim = MakeButton();
    Step();
    InputInjector::MoveMouse({400, 300});
    InputInjector::PressMouse(0);
    Step();
    ASSERT_TRUE(anim->pressing());
    button->SetInteractable(false);
    Step();
    engine::RectTransform* rt = anim->gameObject()->rectTransform();
    EXPECT_EQ(rt->anchoredPosition(), Vector2(400, 300));
    EXPECT_EQ(rt->localScale(), Vector3::One());
    EXPECT_FALSE(anim->pressing());
    ExpectColor(label->color(), {0.299f, 0.299f, 0.299f, 1}, "then the disabled look");
    // The press is already over when the mouse goes up. Taking the offset back a second time would
    // put the button at (398, 302).
    InputInjector::ReleaseMouse(0);
    Step();
    EXPECT_EQ(rt->anchoredPosition(), Vector2(400, 300)) << "the release of a button that is not interactable";
}

TEST_F(Buttons, WithoutTheLooksTheGraphicKeepsItsOwnMaterialUntinted) {
    auto own = engine::Material::Create("UI/Default");
    ButtonAnim* anim = MakeButton();
    // Assigned before the first step, so this is the material the component finds on the graphic
    // when it starts.
    image->SetMaterial(own);
    // Waits ten steps at most; the assertion after the loop tells readiness from running out of
    // steps.
    for (int i = 0; i < 10 && !anim->materialsReady(); ++i) Step();
    ASSERT_TRUE(anim->materialsReady());
    EXPECT_EQ(anim->matPress(), own) << "no content: the pressed look falls back";
    EXPECT_EQ(anim->matDisable(), own);
    EXPECT_FALSE(own->HasProperty("_Color")) << "and is never tinted";
    // The default material is reached through the class, not through this image, so a tint written
    // to it would not stay with this button.
    EXPECT_FALSE(engine::Graphic::defaultGraphicMaterial()->HasProperty("_Color"));
}

// The looks come from content: a packed bundle with the two materials.
class ButtonsWithContent : public Buttons {
  protected:
    // Replaces Buttons::SetUp and does not call it: here the engine is started together with the
    // package, after the source tree has been written for it to use.
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        uitest::WriteSourceTree(dir.path() / "src",
                            {{"layout.json", R"({"contentVersion": "1.0.0", "buildTarget": "Linux",
                                "remoteLoadPath": "{Game.GameDefine.ASSETS_CDN_URL}",
                                "bundles": [{"name": "materials", "folders": ["Assets/Res/Material"],
                                             "builtin": true}]})"},
                             {ButtonAnim::kPressMaterial, R"({"shader": "UI/Multiply"})"},
                             {ButtonAnim::kGrayMaterial, R"({"shader": "UI/Gray", "floats": {"_Amount": 1}})"}});
        // A fatal assertion inside a helper only leaves the helper, so the set-up has to look for
        // it and stop by itself.
        if (HasFatalFailure()) return;
        uitest::StartUIWithContent(dir.path(), engine_, package_);
        if (HasFatalFailure()) return;
        ResManager::DestroyInstance();
        MakeEventSystem();
        canvas = MakeCanvas()->transform();
    }
    // The manager goes first and the package after it, both before the base fixture takes down the
    // rest.
    void TearDown() override {
        ResManager::DestroyInstance();
        package_.reset();
        UIComponentsTest::TearDown();
    }
    // Gives up after `frames` steps, so a load that never completes fails the assertion around the
    // call and does not hang the test.
    bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
        return engine::testing::StepUntil(*engine_, done, frames);
    }
    // Declared before package_, so by the order of member destruction the directory outlives the
    // package that was started from it.
    base::testing::TempDir dir;
    std::unique_ptr<content::Package> package_;
};

// Follows the loaded looks from arrival to release: which shader each has, which one is tinted,
// and who keeps them alive.
TEST_F(ButtonsWithContent, TheLooksAreCopiesTheComponentTintsAndLetsGo) {
    ButtonAnim* anim = MakeButton();
    // Taken before the looks arrive. It is compared once after loading, to show that an idle
    // button does not change, and again after the component is gone.
    const auto own = image->assignedMaterial();
    ASSERT_TRUE(StepUntil([&] { return anim->materialsReady(); }));
    ASSERT_NE(anim->matPress(), nullptr);
    EXPECT_EQ(anim->matPress()->shaderName(), "UI/Multiply");
    ExpectColor(anim->matPress()->GetColor("_Color"), ButtonAnim::kPressTint, "the pressed look is tinted");
    ASSERT_NE(anim->matDisable(), nullptr);
    EXPECT_EQ(anim->matDisable()->shaderName(), "UI/Gray");
    EXPECT_FALSE(anim->matDisable()->HasProperty("_Color"));
    EXPECT_EQ(image->assignedMaterial(), own);

    // The copies belong to the component: pressed and then destroyed, the graphic gets
    // its own material back and the copies go.
    std::weak_ptr<engine::Material> press = anim->matPress(), gray = anim->matDisable();
    InputInjector::MoveMouse({400, 300});
    InputInjector::PressMouse(0);
    Step();
    ASSERT_EQ(image->assignedMaterial(), press.lock());
    // Only the component is destroyed; the object and its image live on, so the image must not be
    // left holding the pressed material.
    engine::Destroy(anim);
    Step();
    EXPECT_EQ(image->assignedMaterial(), own);
    // Weak pointers do not keep the copies alive, so expiry shows that neither the image nor
    // anything else still owns them.
    EXPECT_TRUE(press.expired());
    EXPECT_TRUE(gray.expired());
}

// ---- MapRect ---------------------------------------------------------------------------

class Maps : public uicomp::UIComponentsTest {
  protected:
    // The view is 400 x 300 and the content 1000 x 500. With both anchors in the middle, an
    // anchored position of (0, 0) means centred and the size does not follow the view.
    void SetUp() override {
        UIComponentsTest::SetUp();
        GameObject* view = MakeRect("Map", MakeCanvas()->transform(), {400, 300}, {400, 300});
        map = view->AddComponent<MapRect>();
        // Unrestricted movement without inertia leaves the scroll rect's own correction and
        // gliding out, so the positions checked come from zooming and dragging alone.
        map->movementType = engine::ScrollRect::MovementType::Unrestricted;
        map->inertia = false;
        content = MakeRect("Content", view->transform(), {0, 0}, {1000, 500})->rectTransform();
        content->SetAnchorMin({0.5f, 0.5f});
        content->SetAnchorMax({0.5f, 0.5f});
        content->SetAnchoredPosition({0, 0});
        map->content = content;
        Step();
    }
    // Two fingers down a frame, then moved so that their spread is (dx, dy).
    void Pinch(Vector2 from, Vector2 to) {
        // Finger 0 stays at (100, 100), so the spread is simply the offset of finger 1.
        // Pinch({100, 50}, {250, 125}) moves that finger from (200, 150) to (350, 225).
        InputInjector::TouchBegan(0, {100, 100});
        InputInjector::TouchBegan(1, {100 + from.x, 100 + from.y});
        Step();
        InputInjector::TouchMoved(0, {100, 100});
        InputInjector::TouchMoved(1, {100 + to.x, 100 + to.y});
        Step();
        // Both fingers are lifted and a step is run, so a following pinch starts from no touches.
        InputInjector::TouchEnded(0, {100, 100});
        InputInjector::TouchEnded(1, {100 + to.x, 100 + to.y});
        Step();
    }
    MapRect* map = nullptr;
    engine::RectTransform* content = nullptr;
};

TEST_F(Maps, TheWheelZoomsInFifthsOfItsAxisWithinTheRange) {
    struct Case {
        float axis;
        float scale;
    };
    // From 1: +0.5 / 5 = 1.1; then +5 / 5 would be 2.1, clamped to 1.3; -10 / 5 to 0.8.
    for (const Case& c : {Case{0.5f, 1.1f}, Case{5, 1.3f}, Case{-10, 0.8f}}) {
        InputInjector::SetAxis("Mouse ScrollWheel", c.axis);
        Step();
        // The injected axis is set back to zero after its step; left in place it would zoom again
        // on the next one.
        InputInjector::SetAxis("Mouse ScrollWheel", 0);
        EXPECT_NEAR(content->localScale().x, c.scale, 1e-5f) << c.axis;
        EXPECT_NEAR(content->localScale().y, c.scale, 1e-5f);
    }
    EXPECT_EQ(content->localScale().z, 1) << "the z scale is left alone";
    Step(3);
    EXPECT_NEAR(content->localScale().x, 0.8f, 1e-5f) << "no wheel, no change";
}

// A zoom changes the content's scale through its rect transform, so the content is laid
// out again at the next frame; a frame without a zoom lays nothing out.
TEST_F(Maps, AZoomLaysTheContentOutAgain) {
    // The layout group decides where the pin goes, so the pin works as a probe: it keeps a
    // position set by hand only as long as no layout runs.
    content->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    engine::RectTransform* pin = MakeRect("Pin", content, {0, 0}, {50, 50})->rectTransform();
    Step();
    const Vector2 placed = pin->anchoredPosition();
    pin->SetAnchoredPosition(placed + Vector2(7, 7));  // by hand: lasts until the next layout
    Step(2);
    EXPECT_EQ(pin->anchoredPosition(), placed + Vector2(7, 7)) << "nothing changed, nothing laid out";

    InputInjector::SetAxis("Mouse ScrollWheel", 0.5f);
    Step();
    InputInjector::SetAxis("Mouse ScrollWheel", 0);
    // The first step applies the zoom and this second one lets the layout follow.
    Step();
    EXPECT_NEAR(content->localScale().x, 1.1f, 1e-5f);
    EXPECT_EQ(pin->anchoredPosition(), placed) << "the zoom relaid the content";
}

TEST_F(Maps, APinchScalesByTheSpreadAndKeepsTheContentOverTheView) {
    map->maxScale = 1.5f;
    // Starts beyond the limits on both axes, so the pinch has to pull the content back in x and in
    // y, each towards its own sign.
    content->SetAnchoredPosition({500, -300});
    // The spread grows by 225 of 0.9 x 1000: from 1 to 1.25.
    Pinch({100, 50}, {250, 125});
    EXPECT_EQ(content->localScale().x, 1.25f);
    // (1.25 x 1000 - 400) / 2 = 425 and (1.25 x 500 - 300) / 2 = 162.5
    EXPECT_EQ(content->anchoredPosition(), Vector2(425, -162.5f));

    // Growing by 225 again reaches maxScale exactly: nothing changes.
    Pinch({100, 50}, {250, 125});
    // The step would be 1.25 + 0.25 = 1.5. A zoom that lands on the limit is not applied, so the
    // scale stays where it was.
    EXPECT_EQ(content->localScale().x, 1.25f);
    EXPECT_EQ(map->preX, 250) << "the spread is still followed";
}

// At 1.05 the content measures 210 x 105 inside a view of 400 x 300. There is no range to move in,
// so the offset (30, 20) is replaced by zero on both axes.
TEST_F(Maps, ContentSmallerThanTheViewStaysCentred) {
    content->SetSizeDelta({200, 100});
    content->SetAnchoredPosition({30, 20});
    // Spread +9 of 0.9 x 200: 1.05, still smaller than the view.
    Pinch({100, 0}, {109, 0});
    EXPECT_NEAR(content->localScale().x, 1.05f, 1e-5f);
    EXPECT_EQ(content->anchoredPosition(), Vector2(0, 0));
}

TEST_F(Maps, TwoFingersDoNotDragAndTheDragResumesWhenOneIsLeft) {
    // The event is built by hand and passed straight to the handlers, while the number of fingers
    // comes from the injected touches.
    engine::PointerEventData e;
    e.button = engine::PointerEventData::InputButton::Left;
    e.position = {300, 300};
    InputInjector::TouchBegan(0, {300, 300});
    InputInjector::TouchBegan(1, {350, 300});
    Step();
    map->OnBeginDrag(e);
    EXPECT_FALSE(map->dragging()) << "no drag starts with two fingers";
    map->OnDrag(e);
    EXPECT_EQ(map->touchNum, 2);

    InputInjector::TouchMoved(0, {300, 300});
    InputInjector::TouchEnded(1, {350, 300});
    Step();
    // After the frame in which finger 1 ends, another step is run with finger 0 alone, and only
    // then is the touch count expected to be 1.
    InputInjector::TouchMoved(0, {310, 300});
    Step();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    map->OnDrag(e);  // the pinch ended: the drag starts again from here
    EXPECT_EQ(map->touchNum, 1);
    EXPECT_TRUE(map->dragging());
    // The restarted drag took (300, 300) as its origin, so moving to (340, 300) shifts the content
    // by exactly 40 and nothing from the pinch is added.
    e.position = {340, 300};
    map->OnDrag(e);
    EXPECT_EQ(content->anchoredPosition(), Vector2(40, 0));
}

}  // namespace
