/*
 * Exercises the static SceneHelper functions against a fresh engine for each test: button
 * cool-down records, the setters that leave a single handler on a control, and lookups, copies and
 * deletions in an object tree. Controls are built bare, with no canvas or event system, and are
 * driven by direct calls such as Press and SetValue. The tests move time by hand, and cool-down
 * records go away through explicit OnUpdate calls. Destruction is deferred: an object is first
 * marked as pending and leaves its parent in a later Step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "scene/SceneHelper.h"

namespace {

using Common::Utils::SceneHelper;
using engine::GameObject;

class SceneHelperTest : public ::testing::Test {
  protected:
    // Registering the UI types is what lets lookups by name, such as "Button", find them.
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine::RegisterUIComponentTypes();
        engine_ = std::make_unique<engine::Engine>();
    }
    // The engine goes first, so whatever it logs while shutting down stays off the console.
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    // The object has no parent and Create is not told which engine to use, so engine_ must exist
    // before the call.
    template <typename T>
    static T* Make(const char* name) {
        return GameObject::Create(name, nullptr, GameObject::TransformKind::Rect)->AddComponent<T>();
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(SceneHelperTest, ASecondPressWithinTheCoolDownIsIgnored) {
    auto* ok = Make<engine::Button>("Ok");
    auto* cancel = Make<engine::Button>("Cancel");
    engine_->Step(0.02f);
    // False means the press may go ahead and has now left a record; true means it came too soon.
    EXPECT_FALSE(SceneHelper::ProccessButtonCoolDown(ok));
    EXPECT_TRUE(SceneHelper::CheckIsButtonCoolDown(ok));
    EXPECT_FALSE(SceneHelper::ProccessButtonCoolDown(cancel));  // another button is not held up
    engine_->AdvanceRealtime(0.2);
    SceneHelper::OnUpdate();
    // A refused press neither adds a record nor restarts the time: 0.1 s after this one, at 0.3 s
    // in total, both records have expired.
    EXPECT_TRUE(SceneHelper::ProccessButtonCoolDown(ok));
    EXPECT_EQ(SceneHelper::m_checkCoolDownBtnList().size(), 2u);
    engine_->AdvanceRealtime(0.1);
    // both records expired: one step removes the first and looks at the next one only next frame
    SceneHelper::OnUpdate();
    EXPECT_EQ(SceneHelper::m_checkCoolDownBtnList().size(), 1u);
    SceneHelper::OnUpdate();
    EXPECT_TRUE(SceneHelper::m_checkCoolDownBtnList().empty());
    // With its record gone the button is free again, and this call leaves a new record.
    EXPECT_FALSE(SceneHelper::ProccessButtonCoolDown(ok));
    SceneHelper::AddButtonCoolDown(ok);  // already there: not added twice
    EXPECT_EQ(SceneHelper::m_checkCoolDownBtnList().size(), 1u);
}

TEST_F(SceneHelperTest, CoolDownRecordsBelongToTheirEngine) {
    SceneHelper::AddButtonCoolDown(Make<engine::Button>("Ok"));
    EXPECT_EQ(SceneHelper::m_checkCoolDownBtnList().size(), 1u);
    // Reset comes first because a plain assignment would construct the second engine while the
    // first is still alive.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    EXPECT_TRUE(SceneHelper::m_checkCoolDownBtnList().empty());
}

// A setter drops whatever listeners the event had, including those added directly with
// AddListener. The click handler receives the name of the button's object, so of three handlers
// only the last runs and records "second OkBtn".
TEST_F(SceneHelperTest, HandlerSettersReplaceEveryListener) {
    auto* button = Make<engine::Button>("OkBtn");
    std::vector<std::string> calls;
    button->onClick.AddListener([&] { calls.push_back("from the template"); });
    SceneHelper::SetButtonClickHandler(button, [&](std::string name) { calls.push_back("first " + name); });
    SceneHelper::SetButtonClickHandler(button, [&](std::string name) { calls.push_back("second " + name); });
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"second OkBtn"}));
    SceneHelper::SetButtonClickHandler(button, nullptr);  // no callback: just cleared
    EXPECT_EQ(button->onClick.GetListenerCount(), 0u);

    std::vector<std::string> seen;
    auto* slider = Make<engine::Slider>("S");
    SceneHelper::SetSliderValueChangeHandler(slider,
                                             [&](float v) { seen.push_back("slider " + std::to_string(v)); });
    slider->SetValue(0.5f);
    auto* toggle = Make<engine::Toggle>("T");
    SceneHelper::SetToggleValueChangeHandler(toggle, [&](bool on) { seen.push_back(on ? "on" : "off"); });
    toggle->SetIsOn(false);
    auto* input = Make<engine::InputField>("I");
    SceneHelper::SetTextInputValueChangeHandler(input, [&](std::string t) { seen.push_back("text " + t); });
    SceneHelper::SetTextInputEndEditHandler(input, [&](std::string t) { seen.push_back("end " + t); });
    input->ActivateInputField();
    // Each typed character raises a value change with the whole text so far, and the newline ends
    // the edit: "text a", "text ab", then "end ab".
    input->ProcessText("ab\n");
    auto* dropdown = Make<engine::Dropdown>("D");
    dropdown->AddOptions(std::vector<std::string>{"a", "b"});
    SceneHelper::SetDropdownValueChangeHandler(dropdown,
                                               [&](int i) { seen.push_back("choice " + std::to_string(i)); });
    dropdown->SetValue(1);
    auto* scroll = Make<engine::ScrollRect>("R");
    SceneHelper::SetScrollRectValueChangeHandler(scroll, [&](float x, float y) {
        seen.push_back("scroll " + std::to_string(x) + " " + std::to_string(y));
    });
    // Invoking the event directly avoids the need for content and layout; the handler gets the
    // vector's two parts as separate floats.
    scroll->onValueChanged.Invoke({0.25f, 1.0f});
    EXPECT_EQ(seen, (std::vector<std::string>{"slider 0.500000", "off", "text a", "text ab", "end ab",
                                              "choice 1", "scroll 0.250000 1.000000"}));
    // null controls are ignored
    SceneHelper::SetButtonClickHandler(nullptr, [](std::string) {});
    SceneHelper::ClearDropDownList(dropdown);
    EXPECT_TRUE(dropdown->options.empty());
    SceneHelper::AddOptionDataToDropDownList(dropdown);
    // ASSERT stops the test here, since indexing an empty list on the next line would be undefined
    // behaviour.
    ASSERT_EQ(dropdown->options.size(), 1u);
    EXPECT_TRUE(dropdown->options[0].text.empty());
}

// The tree is Root > Panel > Row > OkBtn, so finding OkBtn from Root proves that the search goes
// below direct children.
TEST_F(SceneHelperTest, HierarchyAndComponentFamily) {
    GameObject* root = GameObject::Create("Root");
    GameObject* panel = GameObject::Create("Panel", root->transform(), GameObject::TransformKind::Rect);
    GameObject* deep = GameObject::Create("OkBtn", GameObject::Create("Row", panel->transform())->transform(),
                                          GameObject::TransformKind::Rect);
    auto* first = deep->AddComponent<engine::Button>();
    EXPECT_EQ(SceneHelper::GetTheChildComponent(root, "OkBtn", "Button"), first);
    EXPECT_EQ(SceneHelper::GetTheChildComponent<engine::Button>(root, "OkBtn"), first);
    EXPECT_EQ(SceneHelper::GetTheChildComponent(root, "OkBtn", "Slider"), nullptr);
    EXPECT_EQ(SceneHelper::GetObjComponent(deep, "Selectable"), nullptr);  // only registered names
    // replacing a component: the old one goes, the new one is what lookups find
    engine::Component* second = SceneHelper::AddTheChildComponent(root, "OkBtn", "Button");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The old button still exists until a later step, yet GetComponent already returns its
    // replacement.
    EXPECT_TRUE(first->IsDestroyPending());
    EXPECT_EQ(deep->GetComponent<engine::Button>(), second);
    EXPECT_EQ(SceneHelper::AddTheChildComponent(root, "Nobody", "Button"), nullptr);

    EXPECT_EQ(SceneHelper::GetFirstChild(root), panel->transform());
    EXPECT_EQ(SceneHelper::GetFirstChild(deep), nullptr);
    GameObject* b = GameObject::Create("B", root->transform());
    // Root has two children, so the valid indices are 0 and 1: B moves to the front, then 99
    // becomes 1 and puts it last again.
    EXPECT_EQ(SceneHelper::SetSiblingIndex(b->transform(), 0), 0);
    EXPECT_EQ(SceneHelper::SetSiblingIndex(b->transform(), 99), 1);  // clamped
    EXPECT_EQ(SceneHelper::SetSiblingIndex(nullptr, 0), -1);

    // A null parent makes the copy a root object; finding OkBtn in it shows that the whole subtree
    // was copied.
    GameObject* copy = SceneHelper::CopyGameByGo(panel, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_NE(Common::Utils::FindTheChild(copy, "OkBtn", true), nullptr);

    // The capture must exist before the call whose message it is to catch. Root has two children,
    // so index 7 is logged and removes nothing.
    engine::LogCapture log;
    SceneHelper::DeleteChildGoByIndex(root, 7);
    EXPECT_TRUE(log.Contains("has no child 7"));
    SceneHelper::DeleteChildGoByIndex(root->transform(), 0);  // the panel: B was moved behind it
    EXPECT_TRUE(panel->IsDestroyPending());
    EXPECT_FALSE(b->IsDestroyPending());
    SceneHelper::DeleteAllChildrenGo(copy);
    // Child counts change only once the step has carried out the pending destructions: the copy is
    // left empty and Root keeps B.
    engine_->Step();
    EXPECT_EQ(copy->transform()->childCount(), 0);
    EXPECT_EQ(root->transform()->childCount(), 1);

    GameObject* t1 = GameObject::Create("T1");
    GameObject* t2 = GameObject::Create("T2");
    t1->SetTag("Coin");
    t2->SetTag("Coin");
    // The comparison is ordered, so it also expects the objects in the order they were created.
    EXPECT_EQ(SceneHelper::GetSceneObjectsByTagToLuaTable("Coin"), (std::vector<GameObject*>{t1, t2}));
    SceneHelper::SetSceneObjectsActiveByTag("Coin", false);
    EXPECT_FALSE(t1->activeSelf());
    EXPECT_FALSE(t2->activeSelf());
    SceneHelper::DestroySceneObject(t1);
    SceneHelper::DestroySceneObject(t1);  // already going: nothing more
    SceneHelper::DestroySceneObject(nullptr);
    EXPECT_TRUE(t1->IsDestroyPending());
}

}  // namespace
