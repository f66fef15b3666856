#pragma once
// Game::TipsHelper: shows a tip while the pointer is over its object. The tip is the
// object set in `tip`, or the object's first child.
#include "engine/core/GameObject.h"
#include "engine/ui/EventData.h"

namespace Game {

class TipsHelper : public engine::Behaviour,
                   public engine::IPointerEnterHandler,
                   public engine::IPointerExitHandler {
    STOREY_COMPONENT(TipsHelper)

  public:
    engine::Handle<engine::GameObject> tip;

    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;

    static void DeclareFields(engine::FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("tip", &TipsHelper::tip);
    }

  protected:
    void Start() override;

  private:
    void Show(bool on);
};

}  // namespace Game
