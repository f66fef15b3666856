// The pointer-event relay as native code sees it: the slots after the application
// quits, and EventTriggerListener::PassEvent. (The script-facing cases, on the
// event system, are in pointer_events.lua.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/testing/UITestSupport.h"
#include "lua/events/EventTriggerListener.h"
#include "lua/events/PassEventHander.h"

namespace {

using Common::Utils::EventTriggerListener;
using engine::GameObject;

// Calls pointer handlers directly with hand-built event data and checks which listener slots call
// back, and in what order. SetUp makes one canvas and an event system; Layer stacks full-size
// images on that canvas, Record makes the slots of a listener append to calls_, and PointerOver
// supplies event data with a hit the test picks. A test then invokes a handler or PassEvent and
// compares calls_. Where an event is passed on to lower layers, a frame has to be stepped first,
// because the canvas is laid out in that step.
class PointerRelayTest : public uitest::UIEngineTest {
  protected:
    void SetUp() override {
        UIEngineTest::SetUp();
        canvas_ = MakeCanvas()->gameObject();
        // The event data in the tests is built from EventSystem::current(), so one must exist
        // before a test body runs.
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }

    // A full-canvas image; later ones lie above earlier ones.
    GameObject* Layer(const std::string& name) {
        auto* go = GameObject::Create(name, canvas_->transform(), GameObject::TransformKind::Rect);
        // Anchors in opposite corners with a zero size delta make the rect exactly as large as its
        // parent, so a point on the canvas lies over each layer.
        go->rectTransform()->SetAnchorMin({0, 0});
        go->rectTransform()->SetAnchorMax({1, 1});
        go->rectTransform()->SetSizeDelta({0, 0});
        go->AddComponent<engine::Image>();
        return go;
    }
    // A listener whose every slot notes "<object>:<kind>".
    EventTriggerListener* Record(GameObject* go) {
        EventTriggerListener* listener = EventTriggerListener::Get(go);
        for (int kind = 0; kind < EventTriggerListener::kSlotCount; ++kind) {
            // kind is captured by value because the callback outlives the loop variable.
            listener->SetEventHandle(kind, [this, kind](GameObject* target, engine::BaseEventData&) {
                calls_.push_back(target->name() + ":" + std::to_string(kind));
            });
        }
        return listener;
    }
    // Pointer data over the middle of the screen whose current hit is `top`.
    engine::PointerEventData PointerOver(GameObject* top) {
        engine::PointerEventData data(engine::EventSystem::current());
        data.position = {400, 300};
        // No raycast has run for this data, so the hit is filled in by hand; it is the object that
        // PassEvent leaves out.
        data.pointerCurrentRaycast.gameObject = engine::Handle<GameObject>(top);
        return data;
    }

    GameObject* canvas_ = nullptr;
    std::vector<std::string> calls_;
};

TEST_F(PointerRelayTest, AfterTheApplicationQuitsNoSlotCallsBack) {
    GameObject* go = Layer("Button");
    EventTriggerListener* listener = Record(go);
    engine_->Step();
    engine::Application::Quit();  // outside a frame: the quit callbacks run now
    // Quitting has to empty the slots themselves, which is checked before any handler is called.
    for (int kind = 0; kind < EventTriggerListener::kSlotCount; ++kind) EXPECT_FALSE(listener->HasEventHandle(kind));
    engine::PointerEventData pointer(engine::EventSystem::current());
    engine::AxisEventData axis(engine::EventSystem::current());
    listener->OnPointerEnter(pointer);
    listener->OnPointerDown(pointer);
    listener->OnPointerUp(pointer);
    listener->OnPointerClick(pointer);
    listener->OnBeginDrag(pointer);
    listener->OnDrag(pointer);
    listener->OnEndDrag(pointer);
    listener->OnDrop(pointer);
    listener->OnScroll(pointer);
    listener->OnSelect(pointer);
    listener->OnDeselect(pointer);
    listener->OnUpdateSelected(pointer);
    listener->OnMove(axis);
    listener->OnSubmit(pointer);
    listener->OnInitializePotentialDrag(pointer);
    listener->OnPointerExit(pointer);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(PointerRelayTest, PassEventReachesEverythingUnderThePointerButTheHitInRaycastOrder) {
    GameObject* bottom = Layer("Bottom");
    GameObject* middle = Layer("Middle");
    GameObject* top = Layer("Top");
    Record(bottom);
    Record(middle);
    EventTriggerListener* listener = Record(top);
    engine_->Step(1.0f / 60.0f);  // lays the canvas out
    engine::PointerEventData data = PointerOver(top);
    listener->PassEvent(data, engine::ExecuteEvents::pointerDownHandler);
    // Top is skipped as the current hit. The rest come front to back, so Middle, created after
    // Bottom, is first. The 2 is the slot that the pointer-down handler calls.
    EXPECT_EQ(calls_, (std::vector<std::string>{"Middle:2", "Bottom:2"}));
}

TEST_F(PointerRelayTest, AHandlerWithADepthBelowOnePassesNothing) {
    Record(Layer("Below"));
    GameObject* overlay = Layer("Overlay");
    auto* pass = overlay->AddComponent<PassEventHander>();
    engine_->Step(1.0f / 60.0f);
    engine::PointerEventData data = PointerOver(overlay);
    pass->depth = 0;
    pass->OnPointerClick(data);
    EXPECT_TRUE(calls_.empty());
    pass->depth = 1;
    pass->OnPointerClick(data);
    // With depth 1 a single click calls two slots of the layer below, 15 and then 4, so the order
    // of the two calls is checked as well.
    EXPECT_EQ(calls_, (std::vector<std::string>{"Below:15", "Below:4"}));
}

}  // namespace
