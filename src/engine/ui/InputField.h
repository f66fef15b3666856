#pragma once
// engine::InputField: an editable single- or multi-line text.
//
// A press focuses it; while focused, typed keys (letters, digits, space, Backspace)
// and text given to ProcessText (what an on-screen keyboard or IME delivers) edit it.
// Return ends editing on a single-line field (a newline on MultiLineNewline); losing
// the selection also ends it. Every change is checked against contentType and
// characterLimit, shown in textComponent (as '*' for passwords) and reported through
// onValueChanged; the end of editing reports onEndEdit.
#include <string>
#include <string_view>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable, public IUpdateSelectedHandler, public IPointerClickHandler {
    STOREY_COMPONENT(InputField)

  public:
    enum class ContentType : int {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9
    };
    enum class LineType : int { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    Handle<Text> textComponent;
    Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    // Most characters (code points) the text may hold; 0 is no limit.
    int characterLimit = 0;
    bool readOnly = false;
    char asteriskChar = '*';
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    UIEvent<std::string> onSubmit;

    const std::string& text() const { return text_; }
    // Sets the text (validated and cut to the limit) and reports the change.
    void SetText(std::string_view text) { SetTextInternal(text, true); }
    void SetTextWithoutNotify(std::string_view text) { SetTextInternal(text, false); }
    bool isFocused() const { return focused_; }
    bool multiLine() const { return lineType != LineType::SingleLine; }

    void ActivateInputField();
    void DeactivateInputField();
    // Appends typed text at the end while focused (characters that the content type
    // refuses are dropped; a '\n' on a single-line field ends editing).
    void ProcessText(std::string_view typed);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData&) override {}
    void OnUpdateSelected(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void SetTextInternal(std::string_view text, bool notify);
    bool Accepts(char32_t c, const std::u32string& current) const;
    void Append(char32_t c);
    void Backspace();
    void UpdateLabel();
    void SetTextField(std::string t) { SetTextWithoutNotify(t); }
    std::string textField() const { return text_; }

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
