/*
 * Builds a strip of dot buttons that mirrors a list's snap index and lets a click set it.
 * UpdateDots waits a frame and then runs BuildDots, which only adds missing dots and leaves
 * visibility and the selected state to RefreshDots. RefreshDots also runs from the list's
 * onSnapIndexChanged event, which Start subscribes to. These steps share m_listSnapDots, where a
 * dot's position is the index it passes on when clicked.
 */
#include "ui/scroll/ScrollRectDotsEx.h"

#include <algorithm>

#include "common/CoroutineController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "ui/scroll/ScrollRectEx.h"

namespace Game {

using engine::Button;
using engine::GameObject;

void ScrollRectDotsEx::Start() {
    if (GameObject* templ = m_SnapDotTemplate.get()) templ->SetActive(false);
    if (ScrollRectEx* list = m_Scroll.get()) {
        // m_Scroll is public and may be pointed at another list later, so OnDestroy needs this
        // separate handle to unsubscribe from the list that issued listener_.
        subscribed_ = list;
        listener_ = list->onSnapIndexChanged.AddListener([self = engine::Handle<ScrollRectDotsEx>(this)](int, int) {
            if (ScrollRectDotsEx* dots = self.get()) dots->RefreshDots();
        });
    }
}

void ScrollRectDotsEx::OnDestroy() {
    if (ScrollRectEx* list = subscribed_.get()) list->onSnapIndexChanged.RemoveListener(listener_);
    if (auto* runner = Common::Utils::CoroutineController::InstanceIfExists())
        if (routine_) runner->StopCoroutine(routine_);
}

void ScrollRectDotsEx::UpdateDots() {
    engine::Routine r = NextFrameDots(this);
    if (auto* runner = Common::Utils::CoroutineController::Instance())
        routine_ = runner->StartCoroutine(std::move(r));
    else
        BuildDots();  // no routine runner (quitting): at once
}

engine::Routine ScrollRectDotsEx::NextFrameDots(engine::Handle<ScrollRectDotsEx> self) {
    co_await engine::NextFrame();
    // The dots (or their list) may be gone by now.
    if (ScrollRectDotsEx* dots = self.get(); dots && !dots->IsDestroyPending()) dots->BuildDots();
}

void ScrollRectDotsEx::BuildDots() {
    ScrollRectEx* list = m_Scroll.get();
    GameObject* templ = m_SnapDotTemplate.get();
    if (!list || !templ) {
        engine::Log::Format(engine::LogLevel::Warning, "ScrollRectDotsEx on '{0}' has no list or no dot template",
                            name());
        return;
    }
    engine::Transform* parent = m_SnapDots.get() ? static_cast<engine::Transform*>(m_SnapDots.get())
                                                 : templ->transform()->parent();
    // With 14 rows and m_SnapDotMax 10 this gives 10 dots. A later drop to 6 rows removes none;
    // RefreshDots hides dots 6 to 9. A negative maximum counts as 0.
    const int wanted = std::min(list->DataCount(), std::max(m_SnapDotMax, 0));
    while (DotCount() < wanted) {
        GameObject* dot = engine::Instantiate(*templ, parent, false);
        // Without this break a failed copy would leave DotCount unchanged and the loop would not
        // end.
        if (!dot) break;
        dot->SetActive(true);
        Button* button = dot->GetComponent<Button>();
        if (!button) button = dot->AddComponent<Button>();
        // Read before emplace_back, so it equals the slot the new button is about to take.
        const int index = DotCount();
        button->onClick.AddListener([self = engine::Handle<ScrollRectDotsEx>(this), index] {
            if (ScrollRectDotsEx* dots = self.get()) dots->Click(index);
        });
        m_listSnapDots.emplace_back(button);
    }
    RefreshDots();
}

void ScrollRectDotsEx::RefreshDots() {
    ScrollRectEx* list = m_Scroll.get();
    const int shown = list ? std::min(list->DataCount(), std::max(m_SnapDotMax, 0)) : 0;
    // Without a list, -1 matches no dot, so none is marked as selected.
    const int current = list ? list->SnapIndex() : -1;
    for (int i = 0; i < DotCount(); ++i) {
        Button* dot = m_listSnapDots[i].get();
        if (!dot) continue;
        dot->gameObject()->SetActive(i < shown);
        dot->SetInteractable(i != current);
    }
}

void ScrollRectDotsEx::Click(int index) {
    if (ScrollRectEx* list = m_Scroll.get()) {
        if (base::Status s = list->SetSnapIndex(index); !s.ok()) engine::Log::Error(s.error());
    }
    if (m_dotClickFunc) {
        // The callback may assign a new m_dotClickFunc while it runs, so a copy is called.
        auto click = m_dotClickFunc;
        click(index);
    }
}

Button* ScrollRectDotsEx::DotAt(int index) const {
    if (index < 0 || index >= DotCount()) return nullptr;
    return m_listSnapDots[index].get();
}

void ScrollRectDotsEx::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_Scroll", &ScrollRectDotsEx::m_Scroll);
    f.Add("m_SnapDots", &ScrollRectDotsEx::m_SnapDots);
    f.Add("m_SnapDotTemplate", &ScrollRectDotsEx::m_SnapDotTemplate);
    f.Add("m_SnapDotMax", &ScrollRectDotsEx::m_SnapDotMax);
}

}  // namespace Game
