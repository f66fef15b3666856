#include "ui/tabs/TabView.h"

#include <algorithm>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"

namespace Game {

void TabView::Awake() {
    if (!entries.empty() && delegateList.empty()) delegateList.resize(entries.size());
}

void TabView::Start() {
    for (size_t i = 0; i < entries.size(); ++i) AddButtonListener(static_cast<int>(i));
    if (!entries.empty()) {
        const int last = static_cast<int>(entries.size()) - 1;
        if (selectedTabIndex < 0 || selectedTabIndex > last) {
            const int kept = std::clamp(selectedTabIndex, 0, last);
            engine::Log::Format(engine::LogLevel::Warning,
                                "TabView on '{0}': tab {1} does not exist ({2} tabs); tab {3} is selected", name(),
                                selectedTabIndex, entries.size(), kept);
            selectedTabIndex = kept;
        }
        SelectTab(selectedTabIndex);
    }
    isInitiated = true;
}

void TabView::AddButtonListener(int tabIndex) {
    engine::Button* button = entries[static_cast<size_t>(tabIndex)].tab.get();
    if (!button) return;
    engine::Handle<TabView> weak(this);
    const auto id = button->onClick.AddListener([weak, tabIndex] {
        if (TabView* view = weak.get()) view->OnTabClicked(tabIndex);
    });
    listening_.push_back({button, id});
}

void TabView::OnTabClicked(int tabIndex) {
    if (tabIndex < static_cast<int>(delegateList.size()) && delegateList[static_cast<size_t>(tabIndex)]) {
        // The handler decides; a copy, so that it may replace itself while it runs.
        ClickHandler handler = delegateList[static_cast<size_t>(tabIndex)];
        handler(tabIndex);
        return;
    }
    if (tabIndex < static_cast<int>(entries.size())) SelectTab(tabIndex);
}

void TabView::SelectTab(int selected) {
    // Showing a panel wakes what is on it, which may add entries: nothing here keeps a
    // reference into the list across that.
    const engine::Handle<engine::RectTransform> shownPanel = entries[static_cast<size_t>(selected)].panel;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool isSelected = static_cast<int>(i) == selected;
        const engine::Handle<engine::RectTransform> panelHandle = entries[i].panel;
        if (engine::Button* button = entries[i].tab.get()) button->SetInteractable(!isSelected);
        // A panel the selected entry also uses stays shown.
        if (engine::RectTransform* panel = panelHandle.get())
            panel->gameObject()->SetActive(isSelected || panelHandle == shownPanel);
    }
    selectedTabIndex = selected;
    ++selections_;
    engine::RunReport::Summary(
        "tabs", "tab view '" + gameObject()->name() + "' selected " + std::to_string(selections_) +
                    (selections_ == 1 ? " time" : " times") + ", last tab " + std::to_string(selected));
    // Told once the whole row shows the selection, so a function that switches again
    // sees a finished state.
    if (updateFunc) {
        UpdateFunc func = updateFunc;
        func(selected, shownPanel.get());
    }
}

void TabView::AddEntry(TabViewEntry entry) {
    entries.push_back(std::move(entry));
    // Before the start, the start gives every entry its listener (once).
    if (isInitiated) AddButtonListener(static_cast<int>(entries.size()) - 1);
}

void TabView::SwitchtoTab(int tabIndex) {
    selectedTabIndex = tabIndex;
    if (isInitiated && tabIndex >= 0 && tabIndex < static_cast<int>(entries.size())) SelectTab(tabIndex);
}

void TabView::DelegateButtonListener(int tabIndex, ClickHandler handler) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(entries.size())) return;
    // Entries added after the list was made get their slots now.
    if (delegateList.size() < entries.size()) delegateList.resize(entries.size());
    delegateList[static_cast<size_t>(tabIndex)] = std::move(handler);
}

void TabView::OnDestroy() {
    updateFunc = nullptr;
    delegateList.clear();
    for (const Listening& l : listening_)
        if (engine::Button* button = l.button.get()) button->onClick.RemoveListener(l.id);
    listening_.clear();
}

void TabView::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("entries", &TabView::entries);
    f.Add("selectedTabIndex", &TabView::selectedTabIndex);
}

}  // namespace Game
