// The layout pass rebuilds only what was marked changed: each change that can move or
// resize something lays its layout root out again at the next frame, and a frame in
// which nothing changed lays out nothing.
#include <functional>
#include <string>

#include "engine/ui/testing/UITestSupport.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

// A layout group that only counts how often it is laid out.
class CountingGroup : public engine::UIBehaviour, public engine::ILayoutGroup {
    STOREY_COMPONENT(CountingGroup)

  public:
    // Raised in the horizontal step only, so laying out both axes counts as one pass.
    int passes = 0;
    void SetLayoutHorizontal() override { ++passes; }
    void SetLayoutVertical() override {}
};

// Box and Other are siblings with a counting group each, which makes them two separate layout
// roots. Tests change something under one and can see from the counters whether the other was left
// alone.
class LayoutPass : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        canvas_ = MakeCanvas();
        box_ = MakeRect("Box", canvas_->transform(), {0, 0, 400, 300});
        group_ = box_->AddComponent<CountingGroup>();
        for (int i = 0; i < 3; ++i) MakeRect("Item" + std::to_string(i), box_->transform(), {0, 0, 10, 10});
        label_ = Item(0)->gameObject()->AddComponent<engine::Text>();
        element_ = Item(1)->gameObject()->AddComponent<engine::LayoutElement>();
        other_ = MakeRect("Other", canvas_->transform(), {0, 0, 50, 50});
        otherGroup_ = other_->AddComponent<CountingGroup>();
        MakeRect("OtherItem", other_->transform(), {0, 0, 10, 10});
        // Uses up the first build, so both counters stand at 1 when a test begins and later frames
        // show only the effect of later changes.
        Step();
    }
    // Looks children up by their current index, not by name: once Item0 has become the last
    // sibling, Item(0) returns the former Item1. The cast relies on the children of Box having a
    // RectTransform.
    RectTransform* Item(int i) const { return static_cast<RectTransform*>(box_->transform()->GetChild(i)); }
    // How often the box's group was laid out in the next frame, after `change`.
    int PassesAfter(const std::function<void()>& change) {
        // Taking the difference leaves out earlier passes, so calls can follow one another in a
        // test without resetting the counter.
        const int before = group_->passes;
        change();
        Step();
        return group_->passes - before;
    }

    engine::Canvas* canvas_ = nullptr;
    GameObject* box_ = nullptr;
    CountingGroup* group_ = nullptr;
    engine::Text* label_ = nullptr;
    engine::LayoutElement* element_ = nullptr;
    GameObject* other_ = nullptr;
    CountingGroup* otherGroup_ = nullptr;
};

TEST_F(LayoutPass, EveryChangeThatMovesOrResizesLaysItsRootOutOnce) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The lambdas reach the fixture through its this pointer and read label_, element_ and Item(2)
    // when they run. That is why they still work after the loop below has rebuilt the scene and
    // replaced those objects.
    const Case cases[] = {
        {"a child's size", [&] { Item(2)->SetSizeDelta({20, 20}); }},
        {"a child's anchors", [&] { Item(2)->SetAnchorMax({0.5f, 0.5f}); }},
        {"a child's pivot", [&] { Item(2)->SetPivot({0, 0}); }},
        {"a child's scale", [&] { Item(2)->SetLocalScale({2, 2, 1}); }},
        {"the group's own size", [&] { box_->rectTransform()->SetSizeDelta({410, 300}); }},
        {"a text", [&] { label_->SetText("longer"); }},
        {"a font size", [&] { label_->SetFontSize(30); }},
        {"an element's field written directly", [&] { element_->preferredWidthValue = 77; }},
        {"a child added", [&] { MakeRect("Added", box_->transform(), {0, 0, 5, 5}); }},
        {"a child moved away", [&] { Item(2)->SetParent(other_->transform(), false); }},
        {"the sibling order", [&] { Item(0)->SetAsLastSibling(); }},
        {"a child deactivated", [&] { Item(0)->gameObject()->SetActive(false); }},
        {"a child activated", [&] { Item(2)->gameObject()->SetActive(true); }},
        {"a component disabled", [&] { element_->SetEnabled(false); }},
        {"a component added", [&] { Item(2)->gameObject()->AddComponent<engine::LayoutElement>(); }},
        {"the screen", [&] { engine::Screen::SetResolution(1024, 768); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp for the first case. Later cases tear down and set up
        // by hand, which leaves one scene standing for the framework's own final TearDown.
        if (&c != &cases[0]) {  // each change on a fresh scene
            TearDown();
            SetUp();
        }
        // Items start out active, so activating one would change nothing. It is switched off
        // first, and the Step absorbs the pass which that causes, so the count of 1 belongs to the
        // activation.
        if (std::string(c.name) == "a child activated") {
            Item(2)->gameObject()->SetActive(false);
            Step();
        }
        EXPECT_EQ(PassesAfter(c.change), 1);
        EXPECT_EQ(PassesAfter([] {}), 0);  // and then it stays laid out
    }
}

TEST_F(LayoutPass, FramesWithoutLayoutChangesLayNothingOut) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"the same size again", [&] { Item(2)->SetSizeDelta(Item(2)->sizeDelta()); }},
        {"the same text again", [&] { label_->SetText(label_->text()); }},
        {"a position", [&] { Item(2)->SetAnchoredPosition({33, 44}); }},
        {"a colour", [&] { label_->SetColor(engine::Color::Red()); }},
        {"a change below another root", [&] { other_->transform()->GetChild(0)->gameObject()->SetActive(false); }},
    };
    // These cases share one scene, since none of them may cost Box a pass. A position is in the
    // list because moving a child does not alter the sizes its group works from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassesAfter(c.change), 0);
    }
    // Shows that the last case really changed something: the pass went to Other while the count
    // for Box stayed at 0.
    EXPECT_EQ(otherGroup_->passes, 2);  // built once, and again for its own change
}

TEST_F(LayoutPass, ADestroyedChildIsLeftOutInTheFrameItIsDestroyed) {
    GameObject* list = MakeRect("List", canvas_->transform(), {0, 0, 100, 300});
    auto* vertical = list->AddComponent<engine::VerticalLayoutGroup>();
    // Neither controlling nor expanding heights keeps A and B at 20 each, instead of sharing out
    // the 300 of List. B's top edge is then exactly A's height below the top.
    vertical->childControlHeight = vertical->childForceExpandHeight = false;
    GameObject* a = MakeRect("A", list->transform(), {0, 0, 10, 20});
    GameObject* b = MakeRect("B", list->transform(), {0, 0, 10, 20});
    Step();
    const float top = list->rectTransform()->rect().yMax();
    // Both edges are measured in List's own coordinates, so their difference is B's distance from
    // the top: 20 under A, and 0 once A is gone.
    EXPECT_NEAR(top - b->rectTransform()->RectInParent().yMax(), 20, 1e-3f);
    engine::Destroy(a);
    Step();  // A goes at the end of this frame; B moves up in it
    EXPECT_NEAR(top - b->rectTransform()->RectInParent().yMax(), 0, 1e-3f);
    EXPECT_EQ(list->transform()->childCount(), 1);
}

TEST_F(LayoutPass, OutsideAnEnabledCanvasNothingIsLaidOutUntilItIsEnabled) {
    canvas_->SetEnabled(false);
    // Gets the disabling itself out of the way before the counting starts.
    Step();
    EXPECT_EQ(PassesAfter([&] { Item(2)->SetSizeDelta({20, 20}); }), 0);
    // The size change made while the canvas was off and the enabling itself together cost a single
    // pass.
    EXPECT_EQ(PassesAfter([&] { canvas_->SetEnabled(true); }), 1);
}

TEST_F(LayoutPass, AChangeDeepInNestedGroupsResizesTheOutermostOne) {
    // column (vertical group, fitted to its content) > row (horizontal group) > label
    GameObject* column = MakeRect("Column", canvas_->transform(), {0, 0, 200, 10});
    auto* vertical = column->AddComponent<engine::VerticalLayoutGroup>();
    vertical->childForceExpandHeight = false;
    // The fitter makes Column as high as its content prefers, so the starting height of 10 is
    // replaced in the first frame.
    column->AddComponent<engine::ContentSizeFitter>()->verticalFit =
        engine::ContentSizeFitter::FitMode::PreferredSize;
    GameObject* row = MakeRect("Row", column->transform(), {0, 0, 10, 10});
    row->AddComponent<engine::HorizontalLayoutGroup>();
    GameObject* cell = MakeRect("Cell", row->transform(), {0, 0, 10, 10});
    auto* text = cell->AddComponent<engine::Text>();
    text->SetFontSize(20);
    text->SetText("one");
    Step();
    EXPECT_NEAR(column->rectTransform()->rect().height, 20, 1e-3f);
    // The new text height has to travel from Cell through Row to Column within one frame. With a
    // single line the height follows the font size, so Column goes from 20 to 40.
    text->SetFontSize(40);
    Step();
    EXPECT_NEAR(column->rectTransform()->rect().height, 40, 1e-3f);
}

TEST_F(LayoutPass, GroupFieldsWrittenDirectlyTakeEffectAtTheNextFrame) {
    GameObject* list = MakeRect("List", canvas_->transform(), {0, 0, 100, 300});
    auto* vertical = list->AddComponent<engine::VerticalLayoutGroup>();
    vertical->childControlHeight = vertical->childForceExpandHeight = false;
    MakeRect("A", list->transform(), {0, 0, 10, 20});
    GameObject* b = MakeRect("B", list->transform(), {0, 0, 10, 20});
    Step();
    const float top = list->rectTransform()->rect().yMax();
    EXPECT_NEAR(top - b->rectTransform()->RectInParent().yMax(), 20, 1e-3f);
    // A plain field write with no setter call must still be noticed. B's distance grows from 20 to
    // 20 + 5 = 25, and with the top padding below to 10 + 20 + 5 = 35.
    vertical->spacing = 5;
    Step();
    EXPECT_NEAR(top - b->rectTransform()->RectInParent().yMax(), 25, 1e-3f);
    vertical->padding.top = 10;
    Step();
    EXPECT_NEAR(top - b->rectTransform()->RectInParent().yMax(), 35, 1e-3f);
}

TEST_F(LayoutPass, ACanvasGroupFieldWrittenDirectlyShowsOnItsSelectablesAtTheNextFrame) {
    auto* img = MakeImage("Btn", box_->transform(), {0, 0, 50, 50});
    auto* button = img->gameObject()->AddComponent<engine::Button>();
    // The group sits on the canvas object, two levels above the button, so its flag has to reach
    // the button through Box.
    auto* group = canvas_->gameObject()->AddComponent<engine::CanvasGroup>();
    Step();
    EXPECT_EQ(img->tint(), button->colors.normalColor);
    group->interactable = false;
    Step();
    EXPECT_EQ(img->tint(), button->colors.disabledColor);
    group->interactable = true;
    Step();
    EXPECT_EQ(img->tint(), button->colors.normalColor);
    // moved under a group that forbids interaction
    GameObject* locked = MakeRect("Locked", canvas_->transform(), {0, 0, 10, 10});
    locked->AddComponent<engine::CanvasGroup>()->interactable = false;
    Step();
    // The canvas group allows interaction again by now, so the disabled tint can come only from
    // the group on Locked. Changing the parent must refresh the button even though no group field
    // was written in that frame.
    img->transform()->SetParent(locked->transform(), false);
    Step();
    EXPECT_EQ(img->tint(), button->colors.disabledColor);
}

}  // namespace
}  // namespace uitest
