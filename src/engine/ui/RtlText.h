#pragma once
// Right-to-left text labels: the 2D label (RtlText, a Text) and the world-space
// label (RtlText3D). Both keep the text as written (logical order) and hand the
// drawing side the same text in display order, so Arabic and Hebrew read right
// to left on a renderer that lays characters out left to right.
//
// The display order, line by line:
//   - A line whose first strong character is right-to-left reads right to left:
//     the whole line is reversed, except that runs of left-to-right text (Latin
//     words with the spaces and numbers between them) keep their own order.
//   - Any other line reads left to right: only its runs of right-to-left text
//     (right-to-left letters with the spaces, punctuation and numbers between
//     them) are reversed in place.
//   - With preserveNumbers, numbers inside reversed text ("12", "3.5", "10:30")
//     keep their reading order; without it they are reversed with the letters,
//     which shows them backwards.
//   - Brackets in reversed text are mirrored; a letter keeps its combining marks.
//   - Rich-text tags are never reversed: they split a line into pieces that are
//     each put in display order on their own.
// No letter shaping is done: the headless font has one glyph per code point.
//
//     auto* label = go->AddComponent<engine::RtlText>();
//     label->SetPreserveNumbers(true);
//     label->SetText("...");        // label->text() gives it back as written
//     label->fixedText();           // what is drawn
#include <string>
#include <string_view>

#include "engine/ui/Text.h"

namespace engine {

namespace Rtl {
// A strong right-to-left character (Hebrew, Arabic, Syriac, Thaana, N'Ko and their
// presentation forms), not counting the Arabic-Indic digits.
bool IsRightToLeft(char32_t codePoint);
// The text in display order (see above).
std::string ToDisplayOrder(std::string_view logical, bool preserveNumbers);
}  // namespace Rtl

class RtlText : public Text {
    STOREY_COMPONENT(RtlText)

  public:
    // The text as written. (Text::text() on the same object gives the display order.)
    const std::string& text() const { return original_; }
    void SetText(std::string_view text);
    // The text in display order: what the label lays out and draws.
    const std::string& fixedText() const { return Text::text(); }

    bool preserveNumbers() const { return preserveNumbers_; }
    void SetPreserveNumbers(bool preserve);

    // The Text fields, with "text" read and written as written, and "preserveNumbers".
    static void DeclareFields(FieldList& f);

  private:
    void Refresh();

    std::string original_;
    bool preserveNumbers_ = false;
};

// A world-space text label (no canvas): the text in display order for the scene's
// text renderer, with its size and colour.
class RtlText3D : public Behaviour {
    STOREY_COMPONENT(RtlText3D)

  public:
    const std::string& text() const { return original_; }
    void SetText(std::string_view text);
    const std::string& fixedText() const { return fixed_; }

    bool preserveNumbers() const { return preserveNumbers_; }
    void SetPreserveNumbers(bool preserve);

    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }

    static void DeclareFields(FieldList& f);

  private:
    std::string original_;
    std::string fixed_;
    bool preserveNumbers_ = false;
    Color color_ = Color::White();
    float fontSize_ = 36;
};

}  // namespace engine
