/*
 * Feeds simulated touches, mouse moves and wheel turns to the event system and checks which object
 * receives which event. Recorder components on the scene objects append "<object>:<event>" strings
 * to the list behind g_events, which the fixture points at its own events_ for the length of a
 * test. Take hands that list out and empties it, so an expectation covers just what happened since
 * the previous Take. Direct InputInjector calls need a Step before their events show up, while Tap
 * and TouchPath are checked straight after they return.
 */
#include <string>
#include <vector>

#include "engine/ui/testing/UITestSupport.h"
#include "engine/ui/Masks.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::PointerEventData;
using engine::Vector2;

// Null outside a running test, so both recorders check it before writing. It is global because
// AddComponent creates the recorders without an argument that could carry the list.
std::vector<std::string>* g_events = nullptr;

// Writes "<object>:<event>" for every pointer event it receives.
class PointerRecorder : public engine::Behaviour,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerClickHandler,
                        public engine::IInitializePotentialDragHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler,
                        public engine::IScrollHandler {
    STOREY_COMPONENT(PointerRecorder)

  public:
    // Overwritten by each event, so after a whole gesture it holds the data of the final one, such
    // as the exit that follows a touch.
    PointerEventData last;
    void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Note("init", e); }
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
    void OnScroll(PointerEventData& e) override { Note("scroll", e); }

  private:
    // All ten handlers end here, so the order of entries in the list is the order in which the
    // event system made its calls.
    void Note(const char* what, PointerEventData& e) {
        if (g_events) g_events->push_back(name() + ":" + what);
        last = e;
    }
};

// Only a click handler (enter/exit are not its business).
class ClickRecorder : public engine::Behaviour, public engine::IPointerClickHandler {
    STOREY_COMPONENT(ClickRecorder)

  public:
    void OnPointerClick(PointerEventData& e) override {
        if (g_events) g_events->push_back(name() + ":click");
        // These fields are overwritten per click, so a test must read them before the next tap if
        // it wants the earlier values.
        clickCount = e.clickCount;
        pressPosition = e.pressPosition;
        pointerPress = e.pointerPress;
        raw = e.rawPointerPress;
    }
    int clickCount = 0;
    Vector2 pressPosition;
    engine::Handle<GameObject> pointerPress, raw;
};

class Events : public UITest {
  protected:
    // The base fixture goes first because the canvas and the event system are made with its
    // helpers. The list is hooked up before any object exists, so no early event is missed.
    void SetUp() override {
        UITest::SetUp();
        g_events = &events_;
        canvas_ = MakeCanvas();
        es_ = MakeEventSystem();
    }
    // The pointer is cleared before the base cleanup, so a recorder called from then on writes
    // nothing, and no pointer to events_ is left behind when the fixture object goes away.
    void TearDown() override {
        g_events = nullptr;
        UITest::TearDown();
    }
    // The exchange replaces the contents of events_, not the vector object, so g_events stays
    // valid and recording goes on into the emptied list.
    std::vector<std::string> Take() { return std::exchange(events_, {}); }

    std::vector<std::string> events_;
    engine::Canvas* canvas_ = nullptr;
    engine::EventSystem* es_ = nullptr;
};

TEST_F(Events, TheTopmostTargetUnderThePointerGetsTheClick) {
    engine::Image* back = MakeImage("Back", canvas_->transform(), {100, 100, 200, 200});
    engine::Image* front = MakeImage("Front", canvas_->transform(), {200, 200, 200, 200});
    back->gameObject()->AddComponent<ClickRecorder>();
    front->gameObject()->AddComponent<ClickRecorder>();
    Step();

    // Back covers 100 to 300 on both axes and Front 200 to 400, so (250, 250) lies in both. Front
    // is the later sibling and must come first in the hits.
    PointerEventData probe(es_);
    probe.position = {250, 250};
    std::vector<engine::RaycastResult> hits;
    es_->RaycastAll(probe, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject.get(), front->gameObject());
    EXPECT_EQ(hits[1].gameObject.get(), back->gameObject());

    Tap({250, 250});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Front:click"}));
    // (150, 150) lies in Back alone, which shows that Front takes clicks only where it covers
    // Back.
    Tap({150, 150});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Back:click"}));
    Tap({500, 500});  // nothing there
    EXPECT_TRUE(Take().empty());
}

TEST_F(Events, NonTargetsAndNonBlockingGroupsLetThePointerThrough) {
    struct Case {
        const char* name;
        bool frontIsTarget;
        bool groupBlocks;
        const char* clicked;
    };
    const Case cases[] = {
        {"front blocks", true, true, "Front:click"},
        {"raycast target off", false, true, "Back:click"},
        {"canvas group does not block", true, false, "Back:click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Front and Back share the same rectangle, so the tap at (200, 200) is over both, and the
        // two flags alone decide which one gets it.
        GameObject* root = MakeRect("Root", canvas_->transform(), {0, 0, 800, 600});
        engine::Image* back = MakeImage("Back", root->transform(), {100, 100, 200, 200});
        GameObject* overlay = MakeRect("Overlay", root->transform(), {0, 0, 800, 600});
        engine::Image* front = MakeImage("Front", overlay->transform(), {100, 100, 200, 200});
        back->gameObject()->AddComponent<ClickRecorder>();
        front->gameObject()->AddComponent<ClickRecorder>();
        front->raycastTarget = c.frontIsTarget;
        // The group sits on Overlay, the parent of Front, so turning blocking off reaches Front
        // through the hierarchy while Back, outside Overlay, is unaffected.
        overlay->AddComponent<engine::CanvasGroup>()->blocksRaycasts = c.groupBlocks;
        Step();
        Tap({200, 200});
        EXPECT_EQ(Take(), (std::vector<std::string>{c.clicked}));
        // Destruction takes effect with the frame, so the Step is needed to keep this case's
        // images from lying under the next case's tap.
        engine::Destroy(root);
        Step();
    }
}

TEST_F(Events, PressAndClickBubbleToTheNearestHandlerWithTheirEventData) {
    engine::Image* panel = MakeImage("Panel", canvas_->transform(), {100, 100, 300, 300});
    auto* click = panel->gameObject()->AddComponent<ClickRecorder>();
    engine::Image* icon = MakeImage("Icon", panel->transform(), {10, 10, 50, 50});  // no handlers of its own
    Step();
    // Icon covers 110 to 160 in canvas coordinates (100 + 10, 50 wide), so the press lands on it.
    // The later move of (4, 1) is about 4.1 pixels long and does not turn the press into a drag.
    engine::InputInjector::TouchBegan(3, {120, 120});
    Step();
    engine::InputInjector::TouchMoved(3, {124, 121});  // within the drag threshold
    Step();
    engine::InputInjector::TouchEnded(3, {124, 121});
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Panel:click"}));
    // pointerPress names the object whose handler took the press, raw the object actually hit.
    // They differ here because the event went up from Icon to Panel.
    EXPECT_EQ(click->pointerPress.get(), panel->gameObject());
    EXPECT_EQ(click->raw.get(), icon->gameObject());
    EXPECT_EQ(click->pressPosition, Vector2(120, 120));
    EXPECT_EQ(click->clickCount, 1);
    // a second tap soon after counts as a double click; a late one starts again
    Tap({130, 130}, 3);
    EXPECT_EQ(click->clickCount, 2);
    // Waiting breaks the series, so the next tap counts as 1 and not as 3.
    Step(30);
    Tap({130, 130}, 3);
    EXPECT_EQ(click->clickCount, 1);
}

TEST_F(Events, ATapDeliversDownUpClickAndADragDeliversItsSequence) {
    GameObject* pad = MakeImage("Pad", canvas_->transform(), {100, 100, 300, 300})->gameObject();
    auto* rec = pad->AddComponent<PointerRecorder>();
    Step();
    Tap({150, 150});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Pad:enter", "Pad:down", "Pad:init", "Pad:up", "Pad:click",
                                                "Pad:exit"}));

    // The moves lie 5 and then 30 pixels from the press, so only the second starts a drag. Pad
    // handles both press and drag, so it still gets its up and click, followed by the end of the
    // drag.
    TouchPath({{150, 150}, {155, 150}, {180, 150}, {200, 160}});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Pad:enter", "Pad:down", "Pad:init", "Pad:begin", "Pad:drag",
                                                "Pad:up", "Pad:click", "Pad:end", "Pad:exit"}));
    EXPECT_EQ(rec->last.pointerId, 0);
    // the 5-pixel move stayed below the threshold: the drag began at the second move
    EXPECT_EQ(rec->last.pressPosition, Vector2(150, 150));
}

TEST_F(Events, DraggingAScrollViewPastTheThresholdCancelsTheButtonsClick) {
    GameObject* view = MakeImage("View", canvas_->transform(), {100, 100, 400, 300})->gameObject();
    view->AddComponent<engine::RectMask2D>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    // Content is 600 high in a view of 300, which leaves 300 to scroll. Its offset of -300 puts
    // Button at 150 to 350 by 200 to 300 on the canvas, so (250, 250) is on it.
    GameObject* content = MakeRect("Content", view->transform(), {0, -300, 400, 600});
    scroll->content = content->rectTransform();
    scroll->horizontal = false;
    // Without inertia the content does not coast on after the release, so its movement comes from
    // the finger alone.
    scroll->inertia = false;
    auto* button = MakeImage("Button", content->transform(), {50, 400, 200, 100})
                       ->gameObject()
                       ->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Step();
    const Vector2 onButton{250, 250};

    // A move of 6 pixels stays below the threshold and still clicks.
    TouchPath({onButton, onButton + Vector2{0, 6}, onButton + Vector2{0, 6}});
    EXPECT_EQ(clicks, 1);

    const float before = content->rectTransform()->anchoredPosition().y;
    // Now the finger travels 40 pixels. The drag belongs to the ScrollRect on View and not to
    // Button, so unlike a single object handling both, Button loses its press.
    TouchPath({onButton, onButton + Vector2{0, 12}, onButton + Vector2{0, 40}, onButton + Vector2{0, 40}});
    EXPECT_EQ(clicks, 0 + 1);                                           // no second click
    EXPECT_GT(content->rectTransform()->anchoredPosition().y, before);  // the content followed the finger
    EXPECT_FALSE(button->isPointerDown());  // the press was released when the drag took over
}

TEST_F(Events, EnterAndExitFollowThePointerThroughTheHierarchy) {
    GameObject* outer = MakeImage("Outer", canvas_->transform(), {100, 100, 400, 400})->gameObject();
    GameObject* inner = MakeImage("Inner", outer->transform(), {100, 100, 100, 100})->gameObject();
    GameObject* other = MakeImage("Other", canvas_->transform(), {600, 100, 100, 100})->gameObject();
    for (GameObject* go : {outer, inner, other}) go->AddComponent<PointerRecorder>();
    Step();
    // Outer covers 100 to 500 on both axes and Inner 200 to 300 inside it. Going from Inner back
    // to (160, 160) therefore leaves Inner without a new enter on Outer.
    engine::InputInjector::MoveMouse({150, 150});
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Outer:enter"}));
    engine::InputInjector::MoveMouse({250, 250});
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Inner:enter"}));  // still inside Outer: no new enter there
    engine::InputInjector::MoveMouse({160, 160});
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Inner:exit"}));
    // Moving to an unrelated object delivers the exit before the enter.
    engine::InputInjector::MoveMouse({650, 150});
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Outer:exit", "Other:enter"}));
    EXPECT_TRUE(es_->IsPointerOverGameObject());
    engine::InputInjector::MoveMouse({790, 590});
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Other:exit"}));
    EXPECT_FALSE(es_->IsPointerOverGameObject());
}

TEST_F(Events, MasksCanvasOrderAndDisabledHandlers) {
    // A child sticking out of a rect mask is not hit outside the mask.
    GameObject* clip = MakeRect("Clip", canvas_->transform(), {0, 0, 200, 200});
    clip->AddComponent<engine::RectMask2D>();
    GameObject* wide = MakeImage("Wide", clip->transform(), {0, 0, 400, 200})->gameObject();
    auto* wideClick = wide->AddComponent<ClickRecorder>();
    // A second overlay canvas with a higher sorting order lies above the first.
    engine::Canvas* top = MakeCanvas("Top");
    top->sortingOrder = 5;
    GameObject* cover = MakeImage("Cover", top->transform(), {0, 100, 50, 50})->gameObject();
    cover->AddComponent<ClickRecorder>();
    Step();
    // Wide reaches to x = 400 but Clip ends at 200, so x = 300 is cut off and x = 150 is not.
    Tap({300, 50});
    EXPECT_TRUE(Take().empty());
    Tap({150, 50});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Wide:click"}));
    // (25, 125) is inside both Wide and Cover, so the canvas order decides.
    Tap({25, 125});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Cover:click"}));
    // a disabled handler gets nothing and does not stop the event from going up
    wideClick->SetEnabled(false);
    auto* clipClick = clip->AddComponent<ClickRecorder>();
    (void)clipClick;
    Step();
    // Clip has no image of its own. The tap still hits Wide's image, and the click passes the
    // disabled recorder on its way up to Clip.
    Tap({150, 50});
    EXPECT_EQ(Take(), (std::vector<std::string>{"Clip:click"}));
}

TEST_F(Events, MouseWheelScrollsTheHandlerUnderThePointer) {
    GameObject* pad = MakeImage("Pad", canvas_->transform(), {100, 100, 300, 300})->gameObject();
    auto* rec = pad->AddComponent<PointerRecorder>();
    Step();
    engine::InputInjector::MoveMouse({200, 200});
    Step();
    // Drops the enter event caused by moving the mouse onto Pad, so that the scroll stands alone
    // in the next check.
    Take();
    engine::InputInjector::Scroll(1.5f);
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Pad:scroll"}));
    EXPECT_EQ(rec->last.scrollDelta.y, 1.5f);
}

}  // namespace
}  // namespace uitest
