/*
 * Keeps the text of an editable field as UTF-8 in text_ and edits it as code points: typing and
 * Backspace decode the string, change its end and encode it again. Characters come from the key
 * poll in OnUpdateSelected, from ProcessText or from SetText, and each passes Accepts and the
 * length limit before it is stored. A change refreshes the label first and then raises the event.
 * The focus flag gates typed input but not SetText, and clearing it is what raises onEndEdit.
 */
#include "engine/ui/InputField.h"

#include "base/Utf8.h"

#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// Code points of `s`; a malformed byte is dropped (typed text never carries one on).
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        size_t length = 1;
        const char32_t c = base::DecodeUtf8At(s, i, length);
        // A malformed byte comes back as the replacement character with length 1, while a real
        // U+FFFD in the text takes three bytes, so the length tells them apart.
        if (c != base::kReplacementCharacter || length > 1) out.push_back(c);
        i += length;
    }
    return out;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char32_t c) {
    // Everything above ASCII counts as a letter, so Name takes 'é'; the ASCII-only types add their
    // own c < 0x80 test.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c > 0x7F;
}
}  // namespace

// `current` is the text before `c`, so position rules look only at what came earlier: a number
// takes '-' only while it is empty, and a second '.' or '@' is refused. Newlines depend on the
// line type alone.
bool InputField::Accepts(char32_t c, const std::u32string& current) const {
    if (c == '\n' || c == '\r') return lineType == LineType::MultiLineNewline;
    if (c < 0x20 && c != '\t') return false;
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
        case ContentType::Custom:
            return true;
        case ContentType::IntegerNumber:
            return IsDigit(c) || (c == '-' && current.empty());
        case ContentType::DecimalNumber:
            if (IsDigit(c)) return true;
            if (c == '-') return current.empty();
            if (c == '.') return current.find(U'.') == std::u32string::npos;
            return false;
        case ContentType::Pin:
            return IsDigit(c);
        case ContentType::Alphanumeric:
            return IsDigit(c) || (c < 0x80 && IsLetter(c));
        case ContentType::Name:
            return IsLetter(c) || c == ' ' || c == '\'' || c == '-';
        case ContentType::EmailAddress:
            if (c == '@') return current.find(U'@') == std::u32string::npos;
            return IsDigit(c) || (c < 0x80 && IsLetter(c)) ||
                   std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.").find(c) != std::u32string_view::npos;
    }
    return true;
}

void InputField::SetTextInternal(std::string_view text, bool notify) {
    const std::u32string in = Decode(text);
    std::u32string kept;
    for (char32_t c : in) {
        // The limit counts kept characters, so refused ones use none of it: an IntegerNumber field
        // limited to 3 turns "a12b34" into "123".
        if (characterLimit > 0 && static_cast<int>(kept.size()) >= characterLimit) break;
        if (Accepts(c, kept)) kept.push_back(c);
    }
    std::string result = base::EncodeUtf8(kept);
    // An unchanged text raises no event even with notify set, but the label is still refreshed.
    if (result == text_) {
        UpdateLabel();
        return;
    }
    text_ = std::move(result);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::Append(char32_t c) {
    std::u32string current = Decode(text_);
    if (characterLimit > 0 && static_cast<int>(current.size()) >= characterLimit) return;
    if (!Accepts(c, current)) return;
    current.push_back(c);
    text_ = base::EncodeUtf8(current);
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

// Removes one whole code point, which may be several bytes of text_.
void InputField::Backspace() {
    std::u32string current = Decode(text_);
    if (current.empty()) return;
    current.pop_back();
    text_ = base::EncodeUtf8(current);
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin) {
            // Pins and passwords never show their characters.
            const size_t n = Decode(text_).size();
            // One mark for each code point, so "é" gives one and not two.
            t->SetText(std::string(n, asteriskChar));
        } else {
            t->SetText(text_);
        }
    }
    if (Graphic* p = placeholder.get()) p->gameObject()->SetActive(text_.empty());
}

void InputField::ActivateInputField() {
    if (!IsActive() || !IsInteractable() || readOnly) return;
    focused_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that ends editing again gets the early return and
    // onEndEdit fires once per focus.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::ProcessText(std::string_view typed) {
    if (!focused_) return;
    for (char32_t c : Decode(typed)) {
        if ((c == '\n' || c == '\r') && lineType != LineType::MultiLineNewline) {
            // onSubmit comes before onEndEdit, and the rest of `typed` is dropped.
            onSubmit.Invoke(text_);
            DeactivateInputField();
            return;
        }
        Append(c);
    }
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!focused_) return;
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    // Keys are polled in code order, not in the order pressed, so B and A going down in the same
    // frame give "ab". With Shift, C maps to 'A' + 2.
    for (int k = static_cast<int>(KeyCode::A); k <= static_cast<int>(KeyCode::Z); ++k)
        if (Input::GetKeyDown(static_cast<KeyCode>(k)))
            Append(static_cast<char32_t>((shift ? 'A' : 'a') + (k - static_cast<int>(KeyCode::A))));
    for (int k = static_cast<int>(KeyCode::Alpha0); k <= static_cast<int>(KeyCode::Alpha9); ++k)
        if (Input::GetKeyDown(static_cast<KeyCode>(k)))
            Append(static_cast<char32_t>('0' + (k - static_cast<int>(KeyCode::Alpha0))));
    if (Input::GetKeyDown(KeyCode::Space)) Append(' ');
    if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
    if (Input::GetKeyDown(KeyCode::Return)) ProcessText("\n");
    if (Input::GetKeyDown(KeyCode::Escape)) DeactivateInputField();
    e.Use();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
    f.Add("textComponent", &InputField::textComponent);
    f.Add("placeholder", &InputField::placeholder);
    f.Add("contentType", &InputField::contentType);
    f.Add("lineType", &InputField::lineType);
    f.Add("characterLimit", &InputField::characterLimit);
    f.Add("readOnly", &InputField::readOnly);
    // Goes through SetTextField, so a text set this way is validated but raises no event.
    f.AddProperty("text", &InputField::textField, &InputField::SetTextField);
}

}  // namespace engine
