// Tabs: a row of buttons paired with panels.
#include <utility>
#include <vector>

#include "engine/core/ObjectTree.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "ui/tabs/TabView.h"
#include "ui/tests/ViewFixture.h"

namespace uiview {
namespace {

using engine::GameObject;
using Game::TabView;
using Game::TabViewEntry;

// Counts how often its object is enabled.
class EnableCounter : public engine::Behaviour {
    STOREY_COMPONENT(EnableCounter)
  public:
    int count = 0;

  protected:
    void OnEnable() override { ++count; }
};

// Three tab buttons in a row above three panels, on an inactive holder so that a
// test can configure the view before it wakes and starts.
class Tabs : public ViewTest {
  protected:
    // The holder is switched off before the view is added, so the view wakes only in Start(), with
    // its three entries in place. The update callback records what it is given in calls_.
    void SetUp() override {
        ViewTest::SetUp();
        holder_ = MakeRect("Tabs", canvas(), {0, 0, 600, 400});
        holder_->SetActive(false);
        view_ = holder_->AddComponent<TabView>();
        for (int i = 0; i < 3; ++i) AddTab(i);
        view_->SetUpdateFunc([this](int index, engine::RectTransform* panel) { calls_.emplace_back(index, panel); });
    }
    // Puts tab i at x = 100 * i and pairs it with its own panel, or with sharedPanel if one is
    // given. A shared panel is pushed to panels_ again, so that buttons_, panels_ and the view's
    // entries keep the same index for a tab. It writes to entries directly and is called only
    // before Start(); the tests use AddEntry for the other cases.
    void AddTab(int i, engine::RectTransform* sharedPanel = nullptr) {
        GameObject* b = MakeRect("Tab" + std::to_string(i), holder_->transform(), {i * 100.0f, 350, 90, 40});
        b->AddComponent<engine::Image>();
        buttons_.push_back(b->AddComponent<engine::Button>());
        engine::RectTransform* panel = sharedPanel;
        if (!panel) panel = MakeRect("Panel" + std::to_string(i), holder_->transform(), {0, 0, 600, 300})->rectTransform();
        panels_.push_back(panel);
        view_->entries.emplace_back(buttons_.back(), panel);
    }
    // Activating the holder wakes the view, and the frame runs its start, which makes the first
    // selection.
    void Start() {
        holder_->SetActive(true);
        Step();
    }
    // Reads the panel's own flag, so the answer does not depend on whether the holder is active.
    bool Shown(int i) const { return panels_[static_cast<size_t>(i)]->gameObject()->activeSelf(); }
    // The view makes the selected tab non-interactable, so false marks the tab that was selected
    // last.
    bool Clickable(int i) const { return buttons_[static_cast<size_t>(i)]->interactable(); }

    GameObject* holder_ = nullptr;
    TabView* view_ = nullptr;
    std::vector<engine::Button*> buttons_;
    std::vector<engine::RectTransform*> panels_;
    // Index and panel of each update callback, in the order they came.
    std::vector<std::pair<int, engine::RectTransform*>> calls_;
};

TEST_F(Tabs, StartSelectsTheChosenTab) {
    view_->SwitchtoTab(1);  // before the start: only decides what the start selects
    EXPECT_TRUE(calls_.empty());
    Start();
    EXPECT_EQ(view_->SelectedTabIndex(), 1);
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_TRUE(Clickable(0));
    EXPECT_FALSE(Clickable(1));
    EXPECT_TRUE(Clickable(2));
    // One selection gives one callback, although the tab was also requested before the start.
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], std::make_pair(1, panels_[1]));

    // a click on another tab selects it
    buttons_[2]->Press();
    EXPECT_EQ(view_->SelectedTabIndex(), 2);
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(1));
    EXPECT_TRUE(Clickable(1));
    EXPECT_EQ(calls_.back(), std::make_pair(2, panels_[2]));
    // the selected tab is not clickable: pressing it does nothing
    buttons_[2]->Press();
    // One callback from the start and one from the first press; the second press added none.
    EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(Tabs, ATabClickedThroughTheEventSystem) {
    Start();
    // The point lies in tab 1, which covers x 100 to 190 and y 350 to 390, and above the panels,
    // which end at y 300. The touch begins and ends in separate frames, so the event system sees a
    // press and then a release.
    engine::InputInjector::TouchBegan(0, {150, 370});
    Step();
    engine::InputInjector::TouchEnded(0, {150, 370});
    Step();
    EXPECT_EQ(view_->SelectedTabIndex(), 1);
    EXPECT_TRUE(Shown(1));
}

TEST_F(Tabs, TabsSharingAPanelKeepItShown) {
    AddTab(3, panels_[2]);  // tabs 2 and 3 show the same panel
    Start();
    view_->SwitchtoTab(2);
    auto* counter = panels_[2]->gameObject()->AddComponent<EnableCounter>();
    // The panel is already active, so adding the counter has run OnEnable once; the reset leaves
    // only what the switches cause.
    counter->count = 0;
    view_->SwitchtoTab(3);
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(0));
    // Hiding the old panel and then showing the new one would disable and enable the same object,
    // and the count would be 1.
    EXPECT_EQ(counter->count, 0);  // never hidden on the way
    view_->SwitchtoTab(2);
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(counter->count, 0);
    EXPECT_FALSE(Clickable(2));
    EXPECT_TRUE(Clickable(3));
}

TEST_F(Tabs, ADelegatedClickGoesToTheHandlerOnly) {
    Start();
    std::vector<int> handled;
    // A delegated handler takes the place of the default switch for its tab and is given the tab's
    // index.
    view_->DelegateButtonListener(2, [&](int index) { handled.push_back(index); });
    view_->DelegateButtonListener(7, [&](int) { ADD_FAILURE() << "no tab 7"; });  // ignored
    buttons_[2]->Press();
    EXPECT_EQ(handled, std::vector<int>{2});
    EXPECT_EQ(view_->SelectedTabIndex(), 0);  // the handler did not switch
    EXPECT_TRUE(Shown(0));
    // the script's handler usually switches itself
    view_->DelegateButtonListener(2, [&](int index) { view_->SwitchtoTab(index); });
    buttons_[2]->Press();
    EXPECT_EQ(view_->SelectedTabIndex(), 2);
    // an empty handler gives the default click back
    view_->DelegateButtonListener(1, nullptr);
    buttons_[1]->Press();
    EXPECT_EQ(view_->SelectedTabIndex(), 1);
}

TEST_F(Tabs, SwitchingToAMissingTabOnlyStoresTheIndex) {
    Start();
    const size_t before = calls_.size();
    // After the start an index is stored as given, while before it a 5 would be brought down to
    // the last tab. With no entry 5 nothing else changes: panel 0 stays up, tab 0 stays
    // unclickable and no callback runs.
    view_->SwitchtoTab(5);
    EXPECT_EQ(view_->SelectedTabIndex(), 5);
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Clickable(0));
    EXPECT_EQ(calls_.size(), before);
}

TEST_F(Tabs, AStartIndexPastTheRowSelectsTheLastTab) {
    view_->SwitchtoTab(5);
    // Opened before Start() because the start corrects the index and logs it; SwitchtoTab has only
    // stored the 5. In a row of three it becomes 2, and the callback gets the corrected index.
    engine::LogCapture log;
    Start();
    EXPECT_EQ(view_->SelectedTabIndex(), 2);
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(0));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].first, 2);
    EXPECT_TRUE(log.Contains("tab 5 does not exist (3 tabs); tab 2 is selected"));
}

TEST_F(Tabs, ANegativeStartIndexSelectsTheFirstTab) {
    // The low end of the same correction: -2 becomes 0.
    view_->SwitchtoTab(-2);
    Start();
    EXPECT_EQ(view_->SelectedTabIndex(), 0);
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Clickable(0));
}

TEST_F(Tabs, EntriesAddedLaterClickAndTakeHandlers) {
    // The button and panel exist from the beginning but stay out of the view's entries until it
    // has started.
    GameObject* b = MakeRect("Tab3", holder_->transform(), {300, 350, 90, 40});
    b->AddComponent<engine::Image>();
    auto* early = b->AddComponent<engine::Button>();
    auto* earlyPanel = MakeRect("Panel3", holder_->transform(), {0, 0, 600, 300})->rectTransform();
    Start();  // the view woke with three entries: its handler list has three slots
    view_->AddEntry(TabViewEntry(early, earlyPanel));  // after the start: listened to at once
    // Drops the callback from the start, so the count below is that of the press alone.
    calls_.clear();
    early->Press();
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(view_->SelectedTabIndex(), 3);
    EXPECT_TRUE(earlyPanel->gameObject()->activeSelf());
    // a handler for the fourth tab grows the handler list instead of writing past it
    int handled = -1;
    view_->DelegateButtonListener(0, [&](int i) { handled = i; });
    view_->DelegateButtonListener(3, [&](int i) { handled = i; });
    // Tab 3 is still selected from the press above and so not clickable; moving to tab 0 frees it.
    // Both handlers write to the same variable, so a 3 shows that the handler of tab 3 ran, with
    // its own index.
    view_->SwitchtoTab(0);
    early->Press();
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(view_->SelectedTabIndex(), 0);
}

TEST_F(Tabs, AnEntryAddedBeforeTheStartIsListenedToOnce) {
    GameObject* b = MakeRect("Tab3", holder_->transform(), {300, 350, 90, 40});
    b->AddComponent<engine::Image>();
    auto* extra = b->AddComponent<engine::Button>();
    // The view has not woken yet, so listening is left to its wake-up. If AddEntry listened here
    // as well, the button would end up with two listeners.
    view_->AddEntry(TabViewEntry(extra, MakeRect("Panel3", holder_->transform(), {0, 0, 600, 300})->rectTransform()));
    Start();
    calls_.clear();
    extra->Press();
    EXPECT_EQ(calls_.size(), 1u);
    // Checked separately, since a second listener need not show in the callbacks.
    EXPECT_EQ(extra->onClick.GetListenerCount(), 1u);
}

TEST_F(Tabs, AGoneViewLeavesTheButtonsAlone) {
    Start();
    // Destroys only the component, not the holder, so the buttons live on. The view must take its
    // listeners off them, or a later press would call into a destroyed object.
    engine::Destroy(view_);
    Step();
    EXPECT_EQ(buttons_[1]->onClick.GetListenerCount(), 0u);
    buttons_[1]->Press();  // nothing to reach
    EXPECT_TRUE(Shown(0));
}

TEST_F(Tabs, ShowingAnotherPanelRelaysTheRow) {
    // panels of different heights stacked by a vertical group that fits its content
    auto* group = holder_->AddComponent<engine::VerticalLayoutGroup>();
    group->childControlHeight = true;
    group->childForceExpandHeight = false;
    auto* fitter = holder_->AddComponent<engine::ContentSizeFitter>();
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    // The tabs leave the layout, so the group's height comes from the panels alone.
    for (GameObject* tab : {buttons_[0]->gameObject(), buttons_[1]->gameObject(), buttons_[2]->gameObject()})
        tab->AddComponent<engine::LayoutElement>()->ignoreLayoutFlag = true;
    // All different, and none equal to the holder's initial 400, so each height below can come
    // only from the panel shown.
    const float heights[] = {100, 250, 40};
    for (int i = 0; i < 3; ++i)
        panels_[static_cast<size_t>(i)]->gameObject()->AddComponent<engine::LayoutElement>()->preferredHeightValue =
            heights[i];
    Start();
    Step();
    // Hidden panels take no room: the height is that of panel 0, not the sum of 390.
    EXPECT_FLOAT_EQ(holder_->rectTransform()->rect().height, 100.0f);
    view_->SwitchtoTab(1);
    Step();
    EXPECT_FLOAT_EQ(holder_->rectTransform()->rect().height, 250.0f);
    buttons_[2]->Press();
    Step();
    EXPECT_FLOAT_EQ(holder_->rectTransform()->rect().height, 40.0f);
}

TEST_F(Tabs, ATemplateCarriesTheView) {
    // The entries refer by name to objects further down the same tree. A tab reference ends up as
    // that object's Button, a panel reference as its rect transform.
    auto tree = engine::ParseObjectTree(R"({
      "name": "Shop", "rectTransform": {},
      "components": [{"type": "TabView", "fields": {"selectedTabIndex": 1, "entries": [
        {"tab": {"$ref": "Coins"}, "panel": {"$ref": "CoinPanel"}},
        {"tab": {"$ref": "Gems"}, "panel": {"$ref": "GemPanel"}}]}}],
      "children": [
        {"name": "Coins", "rectTransform": {}, "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "Gems", "rectTransform": {}, "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "CoinPanel", "rectTransform": {}},
        {"name": "GemPanel", "rectTransform": {}}]})");
    ASSERT_TRUE(tree) << tree.error();
    // Placed on the canvas and not under the inactive holder, so one frame is enough to start the
    // view.
    GameObject* shop = engine::InstantiateTree(*tree, canvas());
    Step();
    auto* view = shop->GetComponent<TabView>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->entries.size(), 2u);
    // The index in the template decides the first selection, as a switch before the start does.
    EXPECT_EQ(view->SelectedTabIndex(), 1);
    EXPECT_FALSE(shop->transform()->Find("CoinPanel")->gameObject()->activeSelf());
    EXPECT_TRUE(shop->transform()->Find("GemPanel")->gameObject()->activeSelf());
    view->entries[0].tab->Press();
    EXPECT_EQ(view->SelectedTabIndex(), 0);
}

}  // namespace
}  // namespace uiview
