// The recycling list: rows shown and recycled as the content moves, the grid layouts,
// deferred and re-entrant updates, animated scrolling, snapping, pull-to-refresh, dots,
// and what the screen shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTree.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Masks.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/snapshot/UISnapshot.h"
#include "ui/UILua.h"
#include "ui/scroll/ScrollRectDotsEx.h"
#include "ui/scroll/ScrollRectEx.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using Game::ScrollRectEx;
using Layout = ScrollRectEx::ItemLayoutType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ScrollList : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine::RegisterUIComponentTypes();
        Game::RegisterUIComponentTypes();
        engine_ = std::make_unique<engine::Engine>();
        engine::Time::SetFixedDeltaTime(1000.0f);
        engine::Screen::SetResolution(800, 600);
        GameObject* canvas = GameObject::Create("Canvas", nullptr, GameObject::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvas_ = canvas->transform();
        GameObject* es = GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) engine_->Step(dt);
    }

    // A list whose view's lower-left corner is at (100, 100) on the screen, with content
    // stretched along its top and one template row.
    ScrollRectEx* MakeList(Layout layout, Vector2 view, Vector2 row, bool mask = false) {
        GameObject* go = GameObject::Create("List", canvas_, GameObject::TransformKind::Rect);
        RectTransform* rt = go->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(view);
        rt->SetAnchoredPosition({100, 100});
        go->AddComponent<engine::Image>()->SetColor({0.1f, 0.1f, 0.1f, 1});
        if (mask) go->AddComponent<engine::RectMask2D>();
        auto* list = go->AddComponent<ScrollRectEx>();
        GameObject* content = GameObject::Create("Content", go->transform(), GameObject::TransformKind::Rect);
        RectTransform* c = content->rectTransform();
        c->SetAnchorMin({0, 1});
        c->SetAnchorMax({1, 1});
        c->SetPivot({0, 1});
        c->SetSizeDelta({0, 0});
        GameObject* templ = GameObject::Create("Row", content->transform(), GameObject::TransformKind::Rect);
        templ->rectTransform()->SetSizeDelta(row);
        templ->AddComponent<engine::Image>();
        list->content = c;
        list->m_layoutType = layout;
        list->inertia = false;
        list->SetItemCountFunc([this] { return count_; });
        list->SetUpdateFunc([this](int i, RectTransform*) { updated_.push_back(i); });
        list->SetRecycleFunc([this](int i, RectTransform*) { recycled_.push_back(i); });
        return list;
    }
    static float Y(ScrollRectEx* list) { return list->content->anchoredPosition().y; }
    static float X(ScrollRectEx* list) { return list->content->anchoredPosition().x; }
    static std::array<int, 4> Critical(int a, int b, int c, int d) { return {a, b, c, d}; }

    std::unique_ptr<engine::Engine> engine_;
    engine::Transform* canvas_ = nullptr;
    int count_ = 0;
    std::vector<int> updated_, recycled_;
};

TEST_F(ScrollList, TenRowsOfAHundredInAView250High) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    EXPECT_THAT(updated_, ElementsAre(0, 1, 2));
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(0, 2, 0, 3));
    EXPECT_EQ(list->GetRefSize(), Vector2(300, 1000));
    EXPECT_EQ(list->content->rect().height, 1000);
    ASSERT_NE(list->GetPool("Row"), nullptr);
    EXPECT_EQ(list->GetPool("Row")->capacity(), 5);
    EXPECT_EQ(list->ShownItemCount(), 3u);
    // Rows hang from the content's top-left corner, one below the other.
    RectTransform* second = list->GetScrollItemTranByIndex(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parent(), list->content.get());
    EXPECT_EQ(second->anchoredPosition(), Vector2(0, -200));
    EXPECT_EQ(second->rect().size(), Vector2(300, 100));
    EXPECT_FALSE(list->GetScrollItemIsInUse(3));
    EXPECT_TRUE(list->ShouldItemFullySeenAtIndex(1));
    EXPECT_TRUE(list->ShouldItemSeenAtIndex(2));
    EXPECT_FALSE(list->ShouldItemFullySeenAtIndex(2));  // half of it below the view
    EXPECT_FALSE(list->ShouldItemSeenAtIndex(3));
    EXPECT_FALSE(list->ShouldItemSeenAtIndex(-1));
    // The template is parked, inactive, under "POOL".
    RectTransform* templ = list->GetItemTemplate("Row");
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(templ->parent()->name(), "POOL");
    EXPECT_FALSE(templ->gameObject()->activeInHierarchy());
}

TEST_F(ScrollList, RowsAreFilledLiveUnderTheContent) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    std::vector<bool> active;
    list->SetUpdateFunc([&](int, RectTransform* row) {
        active.push_back(row->gameObject()->activeInHierarchy() && row->parent() == list->content.get());
    });
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());  // new objects
    list->ScrollToPos({0, 300});                      // reused ones
    EXPECT_THAT(active, ElementsAre(true, true, true, true, true, true));
}

TEST_F(ScrollList, ACountOfZeroShowsNothing) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    EXPECT_EQ(list->DataCount(), 0);
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(-1, -1, -1, -1));
    EXPECT_EQ(list->ShownItemCount(), 0u);
    EXPECT_TRUE(updated_.empty());
    // Scrolling an empty list walks nothing.
    list->ScrollToPos({0, 40});
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(-1, -1, -1, -1));
}

// With nothing in view the critical indexes are -1: a small move back must not walk
// from there, and the rows that come back into view are found again.
TEST_F(ScrollList, RowsComeBackAfterTheViewLeftThemAll) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    list->movementType = engine::ScrollRect::MovementType::Unrestricted;
    count_ = 3;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    list->ScrollToPos({0, 600});
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(-1, -1, -1, -1));
    EXPECT_EQ(list->ShownItemCount(), 0u);
    list->ScrollToPos({0, 400});  // still nothing, a move smaller than the view
    list->ScrollToPos({0, 290});  // row 2 shows again
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(2, 2, 1, 2));
    EXPECT_TRUE(list->GetScrollItemIsInUse(2));
}

TEST_F(ScrollList, ScrollToTheEndThenShrinkPullsTheContentBack) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    ASSERT_TRUE(list->ScrollTo(8).ok());
    EXPECT_EQ(Y(list), 750);  // the view ends at the last row
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(7, 9, 6, 9));
    recycled_.clear();
    updated_.clear();
    count_ = 5;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    // The new last row ends at the view's bottom edge.
    EXPECT_EQ(Y(list), 250);
    EXPECT_EQ(list->GetRefSize().y, 500);
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(2, 4, 1, 4));
    EXPECT_THAT(recycled_, ElementsAre(7, 8, 9));
    EXPECT_THAT(updated_, ElementsAre(2, 3, 4));
}

TEST_F(ScrollList, ShrinkingToNoRowsAsksForNoSizeAndResetsThePosition) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    std::vector<int> asked;
    list->SetItemSizeFunc([&](int i) {
        asked.push_back(i);
        return Vector2(300, 100);
    });
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    ASSERT_TRUE(list->ScrollTo(9).ok());
    ASSERT_EQ(Y(list), 750);
    asked.clear();
    count_ = 0;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Y(list), 0);
    EXPECT_EQ(list->GetRefSize().y, 0);
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(-1, -1, -1, -1));
    EXPECT_EQ(list->ShownItemCount(), 0u);
}

TEST_F(ScrollList, ScrollingRecyclesRowsAndReusesTheirObjects) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    engine::LogCapture log;
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    updated_.clear();
    list->ScrollToPos({0, 150});
    EXPECT_THAT(recycled_, ElementsAre(0));
    EXPECT_THAT(updated_, ElementsAre(3));
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(1, 3, 0, 4));
    EXPECT_EQ(list->GetScrollItemTranByIndex(3)->anchoredPosition(), Vector2(0, -400));
    // Down the whole list in small steps and back up: never more objects than the pool holds.
    for (float y = 150; y <= 750; y += 37) list->ScrollToPos({0, y});
    for (float y = 750; y >= 0; y -= 53) list->ScrollToPos({0, y});
    const int capacity = list->GetPool("Row")->capacity();
    EXPECT_LE(static_cast<int>(log.Count("Create New Scroll Item By Name")), capacity);
    EXPECT_LE(list->ShownItemCount() + list->GetPool("Row")->idleCount(), static_cast<size_t>(capacity));
    // A jump further than the view rebuilds the rows there.
    recycled_.clear();
    updated_.clear();
    list->ScrollToPos({0, 0});
    list->ScrollToPos({0, 700});
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(7, 9, 6, 9));
    EXPECT_THAT(updated_, ElementsAre(7, 8, 9));
    EXPECT_THAT(recycled_, ElementsAre(0, 1, 2));
    // Back up in one jump: the rows that leave give their objects to the rows that come.
    log.Clear();
    list->ScrollToPos({0, 0});
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(0, 2, 0, 3));
    EXPECT_EQ(log.Count("Create New Scroll Item By Name"), 0u);
    list->ScrollToPos({0, 700});
    EXPECT_TRUE(log.Contains("ScollerEX:ScrollToPos:"));
}

TEST_F(ScrollList, ScrollTargetsClampToTheContent) {
    struct Case {
        Layout layout;
        int rows;
        int index;
        float expected;
    };
    // A 300 x 250 view, rows of 100: vertically the end is at 1000 - 250; horizontally a
    // row's right edge goes to the view's right edge, and content shorter than the view
    // (inverted bounds) stays at 0.
    const Case cases[] = {
        {Layout::Vertical, 10, 8, 750},  {Layout::Vertical, 10, 3, 300},   {Layout::Vertical, 10, 99, 750},
        {Layout::Vertical, 10, -3, 0},   {Layout::Vertical, 2, 1, 0},      {Layout::Horizontal, 10, 5, -300},
        {Layout::Horizontal, 10, 0, 0},  {Layout::Horizontal, 10, 9, -700}, {Layout::Horizontal, 2, 1, 0},
    };
    for (const Case& c : cases) {
        ScrollRectEx* list = MakeList(c.layout, {300, 250}, {100, 100});
        count_ = c.rows;
        ASSERT_TRUE(list->UpdateData(false, true).ok());
        ASSERT_TRUE(list->ScrollTo(c.index).ok());
        const float at = c.layout == Layout::Vertical ? Y(list) : X(list);
        EXPECT_EQ(at, c.expected) << "layout " << static_cast<int>(c.layout) << ", " << c.rows << " rows, row "
                                  << c.index;
        engine::Destroy(list->gameObject());
        Step();
    }
}

// The grid layouts wrap exactly when the next cell would cross the view's edge, the same
// whether every cell has the template's size or a size callback gives the sizes.
TEST_F(ScrollList, GridsWrapWhenTheNextCellWouldCrossTheEdge) {
    struct Case {
        Layout layout;
        float cell;
        bool sizeCallback;
        int index;
        engine::Rect rect;
    };
    const Case cases[] = {
        // lines of a 300-wide view: three cells of 100, two of 110
        {Layout::HorizontalThenVertical, 100, false, 2, {200, -100, 100, 100}},
        {Layout::HorizontalThenVertical, 100, false, 3, {0, -200, 100, 100}},
        {Layout::HorizontalThenVertical, 110, false, 1, {110, -110, 110, 110}},
        {Layout::HorizontalThenVertical, 110, false, 2, {0, -220, 110, 110}},
        {Layout::HorizontalThenVertical, 100, true, 3, {0, -200, 100, 100}},
        {Layout::HorizontalThenVertical, 110, true, 2, {0, -220, 110, 110}},
        // columns of a 250-high view: two cells of 100 (a third would end at 300)
        {Layout::VerticalThenHorizontal, 100, false, 1, {0, -200, 100, 100}},
        {Layout::VerticalThenHorizontal, 100, false, 2, {100, -100, 100, 100}},
        {Layout::VerticalThenHorizontal, 100, true, 5, {200, -200, 100, 100}},
    };
    for (const Case& c : cases) {
        ScrollRectEx* list = MakeList(c.layout, {300, 250}, {c.cell, c.cell});
        if (c.sizeCallback) list->SetItemSizeFunc([&c](int) { return Vector2(c.cell, c.cell); });
        count_ = 12;
        ASSERT_TRUE(list->UpdateData(false, true).ok());
        base::Result<engine::Rect> r = list->EnsureItemRect(c.index);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, c.rect) << "layout " << static_cast<int>(c.layout) << ", cell " << c.cell << ", callback "
                              << c.sizeCallback << ", row " << c.index;
        engine::Destroy(list->gameObject());
        Step();
    }
    // Nine cells of 100 show in the 300 x 250 view; the content is as tall as its four lines.
    ScrollRectEx* grid = MakeList(Layout::HorizontalThenVertical, {300, 250}, {100, 100});
    count_ = 12;
    updated_.clear();
    ASSERT_TRUE(grid->UpdateData(false, true).ok());
    EXPECT_EQ(grid->CriticalItemIndexes(), Critical(0, 8, 0, 9));
    EXPECT_EQ(updated_.size(), 9u);
    EXPECT_EQ(grid->GetRefSize(), Vector2(300, 400));
    // c = 3 columns, r = 3 lines: 9 + 6 + 6
    EXPECT_EQ(grid->GetPool("Row")->capacity(), 21);
}

// Lists of one template size are laid out by arithmetic, others row by row: the two
// agree, including the padding and reversed grids.
TEST_F(ScrollList, TheDirectLayoutMatchesTheRowByRowOne) {
    const Layout layouts[] = {Layout::Vertical, Layout::Horizontal, Layout::VerticalThenHorizontal,
                              Layout::HorizontalThenVertical};
    for (Layout layout : layouts) {
        for (bool rev : {false, true}) {
            std::vector<engine::Rect> direct, walked;
            for (bool callback : {false, true}) {
                ScrollRectEx* list = MakeList(layout, {300, 250}, {70, 45});
                list->m_padding = {5, 8};
                list->reverse = rev;
                if (callback) list->SetItemSizeFunc([](int) { return Vector2(70, 45); });
                count_ = 40;
                ASSERT_TRUE(list->UpdateData(false, true).ok());
                for (int i = 0; i < count_; ++i) (callback ? walked : direct).push_back(*list->EnsureItemRect(i));
                engine::Destroy(list->gameObject());
                Step();
            }
            EXPECT_EQ(direct, walked) << "layout " << static_cast<int>(layout) << ", reverse " << rev;
        }
    }
}

TEST_F(ScrollList, InOutQuad) {
    struct Case {
        float a, b, u, expected;
    };
    const Case cases[] = {{0, 100, 0, 0},     {0, 100, 0.25f, 12.5f}, {0, 100, 0.5f, 50},
                          {0, 100, 0.75f, 87.5f}, {0, 100, 1, 100},   {10, -10, 0.5f, 0},
                          {0, 750, 0.2f, 60}, {0, 750, 0.6f, 510}};
    for (const Case& c : cases)
        EXPECT_NEAR(ScrollRectEx::InOutQuad(c.a, c.b, c.u), c.expected, 1e-3f) << c.a << " " << c.b << " " << c.u;
}

TEST_F(ScrollList, AnEasedScrollFollowsTheCurveAndADragEndsIt) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    ASSERT_TRUE(list->ScrollTo(8, 2.0f).ok());  // half a second, whatever the distance
    EXPECT_TRUE(list->IsAutoScrolling());
    Step(1, 0.1f);
    EXPECT_NEAR(Y(list), 60, 0.01f);
    Step(2, 0.1f);
    EXPECT_NEAR(Y(list), 510, 0.01f);
    Step(2, 0.1f);
    EXPECT_EQ(Y(list), 750);  // exactly the end
    EXPECT_FALSE(list->IsAutoScrolling());
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(7, 9, 6, 9));

    ASSERT_TRUE(list->ScrollTo(0, 1.0f).ok());
    Step(1, 0.1f);
    const float moving = Y(list);
    EXPECT_LT(moving, 750);
    engine::PointerEventData drag;
    list->OnBeginDrag(drag);
    Step(3, 0.1f);
    EXPECT_EQ(Y(list), moving);  // the drag took over
    EXPECT_FALSE(list->IsAutoScrolling());
    drag.button = engine::PointerEventData::InputButton::Right;
    list->OnEndDrag(drag);
    EXPECT_TRUE(list->IsDragging());  // only the primary button ends it
    drag.button = engine::PointerEventData::InputButton::Left;
    list->OnEndDrag(drag);
    EXPECT_FALSE(list->IsDragging());
}

TEST_F(ScrollList, SnapModeRefusesScrollToAndSnapsToRows) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    list->m_SnapEnable = true;
    std::vector<std::pair<int, int>> changes;
    int done = 0;
    list->SetSnapIndexUpdateFunc([&](int now, int before) { changes.emplace_back(now, before); });
    list->SetSnapMoveDoneFunc([&] { ++done; });
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    Step(60);
    // At the top the view's centre (125 down) lies in row 1, whose centre is 150 down.
    EXPECT_EQ(list->SnapIndex(), 1);
    EXPECT_NEAR(Y(list), 25, 1e-3f);
    EXPECT_EQ(done, 1);

    engine::LogCapture log;
    ASSERT_TRUE(list->ScrollTo(5).ok());
    EXPECT_TRUE(log.Contains("Auto scroll to can't use in snap mode"));
    EXPECT_NEAR(Y(list), 25, 1e-3f);

    list->ScrollToPos({0, 130});  // the view's centre now lies in row 2
    Step(60);
    EXPECT_NEAR(Y(list), 125, 1e-3f);  // row 2's centre on the view's centre
    EXPECT_EQ(list->SnapIndex(), 2);
    ASSERT_TRUE(list->SetSnapIndex(6).ok());
    Step(60);
    EXPECT_NEAR(Y(list), 525, 1e-3f);
    EXPECT_THAT(changes, ElementsAre(std::pair(1, -1), std::pair(2, 1), std::pair(6, 2)));
    EXPECT_EQ(done, 3);
}

TEST_F(ScrollList, TwoDeferredUpdatesInOneFrameRunOneAfterTheOther) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    std::vector<std::pair<int, uint64_t>> ran;
    count_ = 4;
    ASSERT_TRUE(list->UpdateData(false, false, [&] { ran.emplace_back(1, engine::Time::frameCount()); }).ok());
    ASSERT_TRUE(list->UpdateData(true, false, [&] { ran.emplace_back(2, engine::Time::frameCount()); }).ok());
    EXPECT_TRUE(list->WillUpdateData());
    EXPECT_EQ(list->DataCount(), 0);
    Step();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(list->DataCount(), 4);
    count_ = 6;
    Step();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1].first, 2);
    EXPECT_GT(ran[1].second, ran[0].second);
    EXPECT_EQ(list->DataCount(), 6);
    EXPECT_FALSE(list->WillUpdateData());
    // The queue is free again.
    ASSERT_TRUE(list->UpdateData(false, false, [&] { ran.emplace_back(3, 0); }).ok());
    Step();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(ScrollList, AFailedDeferredUpdateDoesNotHoldUpTheNextOne) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    engine::LogCapture log;
    bool broken = true;
    list->SetItemNameFunc([&](int) { return std::string(broken ? "Nope" : "Row"); });
    count_ = 4;
    int ran = 0;
    ASSERT_TRUE(list->UpdateData(false, false, [&] { ++ran; }).ok());
    ASSERT_TRUE(list->UpdateData(true, false, [&] { ++ran; }).ok());
    Step();
    EXPECT_TRUE(log.Contains("Cell template item name 'Nope' not exsit!"));
    EXPECT_EQ(ran, 0);
    broken = false;
    Step();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(list->ShownItemCount(), 3u);
    EXPECT_FALSE(list->WillUpdateData());
}

TEST_F(ScrollList, ADeferredUpdateOfADestroyedListDoesNothing) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    count_ = 4;
    int ran = 0;
    ASSERT_TRUE(list->UpdateData(false, false, [&] { ++ran; }).ok());
    ASSERT_TRUE(list->UpdateData(false, false, [&] { ++ran; }).ok());
    engine::Destroy(list->gameObject());
    Step(4);
    EXPECT_EQ(ran, 0);
}

// A callback that updates the list again, or moves it, while the list walks its rows
// gets its way after the walk: the walk never sees the rows change under it.
TEST_F(ScrollList, CallbacksThatUpdateOrMoveTheListRunAfterTheWalk) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    bool again = true;
    int innerDone = 0;
    list->SetUpdateFunc([&](int i, RectTransform*) {
        updated_.push_back(i);
        if (i == 1 && again) {
            again = false;
            count_ = 5000;  // the rows grow while the outer walk is at row 1
            ASSERT_TRUE(list->UpdateData(true, true, [&] { ++innerDone; }).ok());
            EXPECT_EQ(innerDone, 0);
            list->ScrollToPos({0, 400});
        }
    });
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    EXPECT_EQ(innerDone, 1);
    EXPECT_EQ(list->DataCount(), 5000);
    EXPECT_EQ(Y(list), 400);
    // The outer walk finished rows 0-2, the inner update rebuilt what the view shows now.
    EXPECT_THAT(updated_, ElementsAre(0, 1, 2, 4, 5, 6));
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(4, 6, 3, 7));
}

TEST_F(ScrollList, UnknownTemplatesFailTheUpdate) {
    struct Case {
        bool sizeCallback;
        const char* message;
    };
    const Case cases[] = {{false, "Cell template item name 'Nope' not exsit!"},
                          {true, "Item Name 'Nope' not exsit!"}};
    for (const Case& c : cases) {
        ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
        list->SetItemNameFunc([](int i) { return std::string(i == 1 ? "Nope" : "Row"); });
        if (c.sizeCallback) list->SetItemSizeFunc([](int) { return Vector2(300, 100); });
        count_ = 10;
        base::Status s = list->UpdateData(false, true);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), c.message);
        engine::Destroy(list->gameObject());
        Step();
    }
}

TEST_F(ScrollList, ATemplateWithoutSizeIsRefused) {
    engine::LogCapture log;
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 0});
    count_ = 3;
    base::Status s = list->UpdateData(false, true);
    EXPECT_TRUE(log.Contains("template 'Row' has size"));
    EXPECT_EQ(list->GetPool("Row"), nullptr);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Item Name '' not exsit!");
}

TEST_F(ScrollList, ScriptSuppliedRowsGoBackToTheScript) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    std::vector<GameObject*> given, returned;
    list->SetItemGetAndRecycleFunc(
        [&](int i) -> engine::Object* {
            GameObject* go = GameObject::Create("Mine" + std::to_string(i), nullptr, GameObject::TransformKind::Rect);
            given.push_back(go);
            return go;  // an object: the list takes its rect transform
        },
        [&](RectTransform* rt) { returned.push_back(rt->gameObject()); });
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[1]->transform()->parent(), list->content.get());
    EXPECT_EQ(given[1]->rectTransform()->anchoredPosition(), Vector2(0, -200));
    list->ScrollToPos({0, 150});
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], given[0]);
    EXPECT_EQ(list->GetPool("Row")->idleCount(), 0u);
}

TEST_F(ScrollList, RecalculateDestroysTheShownObjects) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    engine::Handle<RectTransform> first = list->GetScrollItemTranByIndex(0);
    recycled_.clear();
    ASSERT_TRUE(list->UpdateData(true, true).ok());
    EXPECT_TRUE(recycled_.empty());  // destroyed, not recycled
    Step();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(list->ShownItemCount(), 3u);
    EXPECT_NE(list->GetScrollItemTranByIndex(0), nullptr);
}

TEST_F(ScrollList, AReversedListHangsFromTheBottom) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    list->reverse = true;
    count_ = 2;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    EXPECT_EQ(list->content->pivot(), Vector2(0, 0));
    EXPECT_EQ(list->CriticalItemIndexes(), Critical(0, 1, 0, 1));
    // Two rows of 100 sit at the bottom of the 250 view: row 0's top is 200 above the view's bottom.
    engine::Vector3 corners[4];
    list->GetScrollItemTranByIndex(0)->GetWorldCorners(corners);
    EXPECT_EQ(corners[1].y, 100 + 200);
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    ASSERT_TRUE(list->ScrollTo(0).ok());  // the first row's top at the view's top
    list->GetScrollItemTranByIndex(0)->GetWorldCorners(corners);
    EXPECT_EQ(corners[1].y, 100 + 250);
    EXPECT_EQ(list->GetCriticalItemIndex(ScrollRectEx::CriticalItemType::UpToHide), 0);
}

// Pulling the content past its start (or end) and letting go calls the refresher once
// the content has settled: 1 for the start, 0 for the end.
TEST_F(ScrollList, PullToRefresh) {
    struct Case {
        int scrollTo;
        float dragDirection;  // screen pixels per step: negative pulls down
        int expected;
    };
    const Case cases[] = {{0, -30, 1}, {9, 30, 0}};
    for (const Case& c : cases) {
        ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
        std::vector<int> refreshed;
        list->SetRefreshFunc([&](int direction) { refreshed.push_back(direction); });
        list->SetShowRefresher(true);
        count_ = 10;
        ASSERT_TRUE(list->UpdateData(false, true).ok());
        ASSERT_TRUE(list->ScrollTo(c.scrollTo).ok());
        Step();
        engine::Vector2 p{250, 220};
        engine::InputInjector::TouchBegan(0, p);
        Step();
        for (int i = 0; i < 4; ++i) {
            p.y += c.dragDirection;
            engine::InputInjector::TouchMoved(0, p);
            Step();
        }
        EXPECT_TRUE(refreshed.empty());  // not while dragging
        engine::InputInjector::TouchEnded(0, p);
        Step(120);
        EXPECT_THAT(refreshed, ElementsAre(c.expected)) << "scrolled to " << c.scrollTo;
        engine::Destroy(list->gameObject());
        Step();
    }
}

TEST_F(ScrollList, ShowRefresherShowsTheIndicator) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100});
    GameObject* indicator = GameObject::Create("Refresher", list->transform(), GameObject::TransformKind::Rect);
    list->m_Refresher = indicator;
    list->SetShowRefresher(false);
    EXPECT_FALSE(indicator->activeSelf());
    list->SetShowRefresher(true);
    EXPECT_TRUE(indicator->activeSelf());
    EXPECT_TRUE(list->ShowRefresher());
}

TEST_F(ScrollList, DotsFollowTheSnapIndex) {
    ScrollRectEx* list = MakeList(Layout::Horizontal, {300, 250}, {300, 250});
    list->m_SnapEnable = true;
    count_ = 5;
    GameObject* holder = GameObject::Create("Dots", canvas_, GameObject::TransformKind::Rect);
    GameObject* templ = GameObject::Create("Dot", holder->transform(), GameObject::TransformKind::Rect);
    templ->AddComponent<engine::Image>();
    templ->AddComponent<engine::Button>();
    auto* dots = holder->AddComponent<Game::ScrollRectDotsEx>();
    dots->m_Scroll = list;
    dots->m_SnapDotTemplate = templ;
    dots->m_SnapDotMax = 4;
    std::vector<int> clicked;
    dots->SetDotClickFunc([&](int i) { clicked.push_back(i); });
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    Step();  // the dots start (template hidden), the list snaps to row 0
    EXPECT_FALSE(templ->activeSelf());
    dots->UpdateDots();
    EXPECT_EQ(dots->DotCount(), 0);  // on the next frame
    Step();
    ASSERT_EQ(dots->DotCount(), 4);
    EXPECT_EQ(list->SnapIndex(), 0);
    EXPECT_FALSE(dots->DotAt(0)->interactable());
    EXPECT_TRUE(dots->DotAt(2)->interactable());
    dots->DotAt(2)->Press();
    EXPECT_THAT(clicked, ElementsAre(2));
    EXPECT_EQ(list->SnapIndex(), 2);
    EXPECT_TRUE(dots->DotAt(0)->interactable());
    EXPECT_FALSE(dots->DotAt(2)->interactable());
    Step(60);
    EXPECT_EQ(X(list), -600);  // page 2 fills the view
}

TEST_F(ScrollList, ObjectTreesCarryTheList) {
    const char* tree = R"({
      "name": "Shop", "rectTransform": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [300, 250] },
      "components": [ { "type": "ScrollRectEx", "fields": {
          "content": { "$ref": "Content" }, "m_layoutType": 5, "m_padding": [10, 20], "reverse": false,
          "m_SnapEnable": false, "m_SnapPivot": [0, 1], "poolSize": 30, "defaultItemSize": [50, 50],
          "showRefresher": false, "movementType": 2 } } ],
      "children": [ { "name": "Content",
          "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 0] },
          "children": [ { "name": "Cell", "rectTransform": { "sizeDelta": [90, 90] } } ] } ]
    })";
    base::Result<engine::ObjectSpec> spec = engine::ParseObjectTree(tree);
    ASSERT_TRUE(spec.ok()) << spec.error();
    GameObject* shop = engine::InstantiateTree(*spec, canvas_);
    ASSERT_NE(shop, nullptr);
    auto* list = shop->GetComponent<ScrollRectEx>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_layoutType, Layout::HorizontalThenVertical);
    EXPECT_EQ(list->m_padding, Vector2(10, 20));
    EXPECT_EQ(list->movementType, engine::ScrollRect::MovementType::Clamped);
    list->SetItemCountFunc([] { return 7; });
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    EXPECT_EQ(list->GetPool("Cell")->capacity(), 30);  // poolSize is the least a pool keeps
    // 90 + 10 a cell: three fit in 300; the fourth starts the next line 110 lower.
    EXPECT_EQ(*list->EnsureItemRect(3), engine::Rect(0, -200, 90, 90));
    EXPECT_EQ(list->ShownItemCount(), 7u);
}

// What the screen shows: rows in their colours where their rectangles are, clipped by
// the view's mask.
TEST_F(ScrollList, TheSnapshotShowsTheRowsWhereTheyBelong) {
    ScrollRectEx* list = MakeList(Layout::Vertical, {300, 250}, {300, 100}, true);
    const engine::Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    list->SetUpdateFunc([&](int i, RectTransform* row) {
        row->gameObject()->GetComponent<engine::Image>()->SetColor(colours[i % 4]);
    });
    count_ = 10;
    ASSERT_TRUE(list->UpdateData(false, true).ok());
    Step();
    // The view spans screen y 100..350 (picture rows 250..499), x 100..400.
    auto at = [](int screenY) {
        const engine::UISnapshotImage shot = engine::RenderUISnapshot();
        return shot.At(250, 600 - screenY);
    };
    EXPECT_EQ(at(300), engine::Color32::FromColor(colours[0]));  // row 0: 250..350
    EXPECT_EQ(at(200), engine::Color32::FromColor(colours[1]));  // row 1: 150..250
    EXPECT_EQ(at(125), engine::Color32::FromColor(colours[2]));  // row 2: 50..150, clipped at 100
    EXPECT_NE(at(75), engine::Color32::FromColor(colours[2]));
    list->ScrollToPos({0, 150});
    Step();
    // 150 higher: row 1 at 300..400, row 3 at 100..200.
    EXPECT_EQ(at(325), engine::Color32::FromColor(colours[1]));
    EXPECT_EQ(at(125), engine::Color32::FromColor(colours[3]));
}

}  // namespace
