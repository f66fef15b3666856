#pragma once
// Game::ScrollRectDotsEx: one dot per snap page of a ScrollRectEx.
//
// Dots are copies of m_SnapDotTemplate (an object with a Button; one is added when it
// has none) under m_SnapDots, at most m_SnapDotMax of them. The dot of the list's snap
// index is not interactable (it shows as the selected one); clicking another dot snaps
// the list to that row and calls m_dotClickFunc(index). UpdateDots() makes the dots for
// the list's row count one frame later (call it after the list's data changed); the
// dots follow the list's snap index by themselves.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
}  // namespace engine

namespace Game {

class ScrollRectEx;

class ScrollRectDotsEx : public engine::Behaviour {
    STOREY_COMPONENT(ScrollRectDotsEx)

  public:
    engine::Handle<ScrollRectEx> m_Scroll;
    engine::Handle<engine::RectTransform> m_SnapDots;     // the dots' parent (default: the template's)
    engine::Handle<engine::GameObject> m_SnapDotTemplate;
    int m_SnapDotMax = 10;
    std::function<void(int)> m_dotClickFunc;

    void UpdateDots();
    void SetDotClickFunc(std::function<void(int)> func) { m_dotClickFunc = std::move(func); }
    // Dots made so far (shown or not), and one of them.
    int DotCount() const { return static_cast<int>(m_listSnapDots.size()); }
    engine::Button* DotAt(int index) const;

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    static engine::Routine NextFrameDots(engine::Handle<ScrollRectDotsEx> self);
    void BuildDots();
    void RefreshDots();
    void Click(int index);

    std::vector<engine::Handle<engine::Button>> m_listSnapDots;
    engine::Handle<ScrollRectEx> subscribed_;
    engine::UIEvent<int, int>::ListenerId listener_ = 0;
    engine::RoutineHandle routine_;
};

}  // namespace Game
