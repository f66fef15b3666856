/*
 * Builds small UI trees, steps a frame and compares the rectangles the layout components produced
 * with values worked out by hand. The fixture makes a canvas, Container fills a box with equally
 * sized items, and a test adds its layout component and sets the fields before Step, since results
 * are read only afterwards. FromTopLeft then turns a child's rectangle into offsets from the box's
 * upper-left corner, so the expected numbers read as padding plus cells plus spacing.
 */
#include "engine/ui/testing/UITestSupport.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::GridLayoutGroup;
using engine::LayoutElement;
using engine::Rect;
using engine::RectTransform;
using engine::TextAnchor;
using engine::Vector2;

class Layouts : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        canvas_ = MakeCanvas();
    }
    // A container of the given size in the canvas, with `n` children of size (10, 10).
    GameObject* Container(Vector2 size, int n) {
        GameObject* box = MakeRect("Box", canvas_->transform(), {0, 0, size.x, size.y});
        // The items all start at the same place, so any spread between them comes from the layout
        // group under test.
        for (int i = 0; i < n; ++i) MakeRect("Item" + std::to_string(i), box->transform(), {0, 0, 10, 10});
        return box;
    }
    static RectTransform* Child(GameObject* box, int i) {
        return static_cast<RectTransform*>(box->transform()->GetChild(i));
    }
    // The child's rectangle measured from the container's upper-left corner, y downwards.
    static Rect FromTopLeft(GameObject* box, int i) {
        const Rect parent = box->rectTransform()->rect();
        const Rect r = Child(box, i)->RectInParent();
        // RectInParent has y upwards, so the distance from the top is the difference of the two
        // upper edges: a parent top at 300 and a child top at 225 give 75.
        return {r.x - parent.xMin(), parent.yMax() - r.yMax(), r.width, r.height};
    }
    static void ExpectRect(const Rect& a, const Rect& b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.width, b.width, 1e-3f);
        EXPECT_NEAR(a.height, b.height, 1e-3f);
    }
    engine::Canvas* canvas_ = nullptr;
};

TEST_F(Layouts, GridWithAFixedColumnCount) {
    GameObject* box = Container({400, 300}, 7);
    auto* grid = box->AddComponent<GridLayoutGroup>();
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->SetConstraintCount(3);
    grid->cellSize = {100, 50};
    grid->spacing = {10, 5};
    // The order is left, right, top, bottom, so only the left and top edges are padded here.
    grid->padding = {10, 0, 20, 0};
    Step();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Child 4 sits in column 1, row 1: x is 10 + 110 = 120 and y is 20 + 55 = 75, as a column
        // takes a cell of 100 plus 10 spacing.
        ExpectRect(FromTopLeft(box, i), {10.0f + 110.0f * static_cast<float>(i % 3),
                                         20.0f + 55.0f * static_cast<float>(i / 3), 100, 50});
    }
    // Three columns have only two gaps, so the trailing spacing is taken off again: 10 + 330 - 10
    // = 330. Seven children in threes need three rows, which gives 20 + 165 - 5 = 180.
    EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredWidth(box->rectTransform()), 10 + 3 * 110 - 10);
    EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredHeight(box->rectTransform()), 20 + 3 * 55 - 5);
}

// Five children in two rows need three columns. The block is 300 wide and still stands at the left
// of the 400 wide box; the start corner changes only the order of filling, so the first child
// lands at (200, 100) and the fifth at (0, 100).
TEST_F(Layouts, GridWithAFixedRowCountFromTheLowerRightColumnFirst) {
    GameObject* box = Container({400, 300}, 5);
    auto* grid = box->AddComponent<GridLayoutGroup>();
    grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
    grid->SetConstraintCount(2);
    grid->startAxis = GridLayoutGroup::Axis::Vertical;
    grid->startCorner = GridLayoutGroup::Corner::LowerRight;
    grid->cellSize = {100, 100};
    Step();
    // 3 columns x 2 rows, filled column by column from the lower right
    const int expected[5][2] = {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ExpectRect(FromTopLeft(box, i), {100.0f * static_cast<float>(expected[i][0]),
                                         100.0f * static_cast<float>(expected[i][1]), 100, 100});
    }
}

TEST_F(Layouts, FlexibleGridFitsColumnsToTheWidthAndAligns) {
    GameObject* box = Container({350, 300}, 4);
    auto* grid = box->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 40};
    grid->spacing = {10, 10};
    grid->childAlignment = TextAnchor::UpperCenter;
    Step();
    // three cells (320 wide) fit, centred in 350; the fourth starts the second row
    ExpectRect(FromTopLeft(box, 0), {15, 0, 100, 40});
    ExpectRect(FromTopLeft(box, 2), {235, 0, 100, 40});
    // The lone child of the second row keeps the block's left edge at 15 instead of being centred
    // by itself; y is one cell of 40 plus 10 spacing.
    ExpectRect(FromTopLeft(box, 3), {15, 50, 100, 40});
}

TEST_F(Layouts, GridConstraintCountBelowOneCountsAsOne) {
    GameObject* box = Container({400, 300}, 3);
    auto* grid = box->AddComponent<GridLayoutGroup>();
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->SetConstraintCount(0);
    EXPECT_EQ(grid->constraintCount(), 1);
    grid->cellSize = {50, 50};
    Step();
    // A count of one stacks the children in a single column, so the third one is two cells of 50
    // down.
    ExpectRect(FromTopLeft(box, 2), {0, 100, 50, 50});
}

TEST_F(Layouts, HorizontalGroupWithPaddingSpacingAndAlignment) {
    struct Case {
        const char* name;
        bool forceExpandWidth;
        TextAnchor alignment;
        float x[3], width[3];
    };
    // Padding of 30 and two gaps of 10 leave 350 of the 400 for children that prefer 230. The
    // spare 120 either stays empty, which moves a centred row right by 60 (10 + 60 = 70), or is
    // shared out as 40 more per child: 90, 120, 140.
    const Case cases[] = {
        {"preferred sizes, left", false, TextAnchor::UpperLeft, {10, 70, 160}, {50, 80, 100}},
        {"preferred sizes, centred", false, TextAnchor::MiddleCenter, {70, 130, 220}, {50, 80, 100}},
        {"expanded", true, TextAnchor::UpperLeft, {10, 110, 240}, {90, 120, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* box = Container({400, 100}, 3);
        const float preferred[3] = {50, 80, 100};
        for (int i = 0; i < 3; ++i)
            Child(box, i)->gameObject()->AddComponent<LayoutElement>()->preferredWidthValue = preferred[i];
        auto* h = box->AddComponent<engine::HorizontalLayoutGroup>();
        h->padding = {10, 20, 5, 5};
        h->spacing = 10;
        h->childForceExpandWidth = c.forceExpandWidth;
        h->childAlignment = c.alignment;
        Step();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const Rect r = FromTopLeft(box, i);
            EXPECT_NEAR(r.x, c.x[i], 1e-3f);
            EXPECT_NEAR(r.width, c.width[i], 1e-3f);
            EXPECT_NEAR(r.y, 5, 1e-3f);
            EXPECT_NEAR(r.height, 90, 1e-3f);  // controlled and expanded across
        }
        engine::Destroy(box);
        Step();
    }
}

TEST_F(Layouts, VerticalGroupSkipsInactiveAndIgnoredChildrenAndFitsItsContent) {
    GameObject* box = Container({200, 500}, 4);
    // Child control is switched off below, so these sizes, and not a preferred size, are what the
    // group stacks.
    for (int i = 0; i < 4; ++i) Child(box, i)->SetSizeDelta({50, 30});
    Child(box, 1)->gameObject()->SetActive(false);
    Child(box, 3)->gameObject()->AddComponent<LayoutElement>()->ignoreLayoutFlag = true;
    Child(box, 3)->SetAnchoredPosition({7, 7});
    auto* v = box->AddComponent<engine::VerticalLayoutGroup>();
    v->childControlWidth = v->childControlHeight = false;
    v->childForceExpandWidth = v->childForceExpandHeight = false;
    v->spacing = 5;
    v->padding = {0, 0, 10, 8};
    v->childAlignment = TextAnchor::UpperCenter;
    auto* fitter = box->AddComponent<engine::ContentSizeFitter>();
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    Step();
    // the fitter runs first on the object, then the group lays out in the fitted height
    EXPECT_NEAR(box->rectTransform()->rect().height, 10 + 30 + 5 + 30 + 8, 1e-3f);
    // Only children 0 and 2 are stacked: (200 - 50) / 2 = 75 centres them, and the second starts
    // at 10 + 30 + 5 = 45, with no gap kept for the inactive child between them.
    ExpectRect(FromTopLeft(box, 0), {75, 10, 50, 30});
    ExpectRect(FromTopLeft(box, 2), {75, 45, 50, 30});
    EXPECT_EQ(Child(box, 3)->anchoredPosition(), Vector2(7, 7));  // ignored: left where it was
}

TEST_F(Layouts, TextReportsItsPreferredSizeToFittersAndGroups) {
    GameObject* label = MakeRect("Label", canvas_->transform(), {0, 0, 10, 10});
    auto* text = label->AddComponent<engine::Text>();
    text->SetFontSize(20);
    text->SetText("Hello <color=red>you</color>");
    auto* fitter = label->AddComponent<engine::ContentSizeFitter>();
    fitter->horizontalFit = fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    Step();
    // nine characters of half the font size, one line of the font size; tags take no room
    EXPECT_NEAR(label->rectTransform()->rect().width, 90, 1e-3f);
    EXPECT_NEAR(label->rectTransform()->rect().height, 20, 1e-3f);
}

}  // namespace
}  // namespace uitest
