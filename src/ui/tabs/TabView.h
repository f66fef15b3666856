#pragma once
// Game::TabView: a row of buttons as tabs. Each entry pairs a tab button with a
// panel (entries may share a panel); selecting an entry shows its panel, hides the
// other panels, makes the other tab buttons clickable and its own not, and tells
// the update function (index, panel). Indices are 0-based.
//
//   tabs->SetUpdateFunc([](int index, engine::RectTransform* panel) { ... });
//   tabs->SwitchtoTab(2);
//   tabs->DelegateButtonListener(1, [](int index) { ... });   // a script takes over tab 1's click
//
// When it starts, the view listens to every entry's button and selects the entry at
// SelectedTabIndex (kept inside the list, with a warning, when it names none). A
// click selects its entry, unless a handler was delegated for that tab: then only
// the handler runs (it typically calls SwitchtoTab). SwitchtoTab before the start
// only decides which entry the start selects; an index that names no entry is
// stored and changes nothing else.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace Game {

struct TabViewEntry {
    engine::Handle<engine::Button> tab;
    engine::Handle<engine::RectTransform> panel;

    TabViewEntry() = default;
    TabViewEntry(engine::Button* t, engine::RectTransform* p) : tab(t), panel(p) {}

    engine::Button* Tab() const { return tab.get(); }
    engine::RectTransform* Panel() const { return panel.get(); }

    // Fields "tab" and "panel" (references).
    static void DeclareFields(engine::RecordFields<TabViewEntry>& f) {
        f.Add("tab", &TabViewEntry::tab);
        f.Add("panel", &TabViewEntry::panel);
    }
};

class TabView : public engine::Behaviour {
    STOREY_COMPONENT(TabView)

  public:
    using UpdateFunc = std::function<void(int, engine::RectTransform*)>;
    using ClickHandler = std::function<void(int)>;

    std::vector<TabViewEntry> entries;

    int SelectedTabIndex() const { return selectedTabIndex; }
    bool started() const { return isInitiated; }

    void SetUpdateFunc(UpdateFunc func) { updateFunc = std::move(func); }
    // Appends an entry; its button gets the click of its own index (at once after the
    // start, with the others at the start before it).
    void AddEntry(TabViewEntry entry);
    void SwitchtoTab(int tabIndex);
    // Replaces tab `tabIndex`'s default click by `handler` (an empty one gives the
    // default back). Ignored unless the entry exists.
    void DelegateButtonListener(int tabIndex, ClickHandler handler);

    // Fields "entries" and "selectedTabIndex".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    struct Listening {
        engine::Handle<engine::Button> button;
        engine::UIEvent<>::ListenerId id;
    };
    void AddButtonListener(int tabIndex);
    void OnTabClicked(int tabIndex);
    void SelectTab(int selected);

    int selectedTabIndex = 0;
    int selections_ = 0;  // for the run's summary line
    bool isInitiated = false;
    UpdateFunc updateFunc;
    std::vector<ClickHandler> delegateList;
    std::vector<Listening> listening_;  // the click listeners this view added, removed when it goes
};

}  // namespace Game
