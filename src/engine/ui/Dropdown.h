#pragma once
// engine::Dropdown: a choice among options, shown in its caption. Headless there is
// no pop-up list: value is set by code (or scripts), which updates the caption and
// reports onValueChanged.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;
class Image;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    STOREY_COMPONENT(Dropdown)

  public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
        static void DeclareFields(RecordFields<OptionData>& f);
    };

    Handle<Text> captionText;
    Handle<Image> captionImage;
    Handle<RectTransform> templateRect;
    std::vector<OptionData> options;
    UIEvent<int> onValueChanged;

    int value() const { return value_; }
    // Clamped to the options; reports the change.
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& more);
    void RefreshShownValue();
    void Show() {}
    void Hide() {}

    void OnPointerClick(PointerEventData&) override {}
    void OnSubmit(BaseEventData&) override {}
    static void DeclareFields(FieldList& f);

  protected:
    void Start() override { RefreshShownValue(); }

  private:
    void Set(int v, bool notify);
    int valueField() const { return value_; }
    void SetValueField(int v) { value_ = v; }
    int value_ = 0;
};

}  // namespace engine
