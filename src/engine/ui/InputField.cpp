#include "engine/ui/InputField.h"

#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            ++i;  // a malformed byte is dropped
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cb >> 6) != 2) ok = false;
            cp = (cp << 6) | (cb & 0x3F);
        }
        i += ok ? static_cast<size_t>(len) : 1;
        if (ok) out.push_back(cp);
    }
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c > 0x7F;
}
}  // namespace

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
        if (characterLimit > 0 && static_cast<int>(kept.size()) >= characterLimit) break;
        if (Accepts(c, kept)) kept.push_back(c);
    }
    std::string result = Encode(kept);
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
    text_ = Encode(current);
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

void InputField::Backspace() {
    std::u32string current = Decode(text_);
    if (current.empty()) return;
    current.pop_back();
    text_ = Encode(current);
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin) {
            // Pins and passwords never show their characters.
            const size_t n = Decode(text_).size();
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
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::ProcessText(std::string_view typed) {
    if (!focused_) return;
    for (char32_t c : Decode(typed)) {
        if ((c == '\n' || c == '\r') && lineType != LineType::MultiLineNewline) {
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
    f.AddProperty("text", &InputField::textField, &InputField::SetTextField);
}

}  // namespace engine
