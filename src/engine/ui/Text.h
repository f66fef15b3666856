#pragma once
// engine::Text: a text label. Headless it lays text out with a fixed-advance font:
// every character is half the font size wide (full width for East Asian wide
// characters), and a line is fontSize * lineSpacing tall. With supportRichText the
// tags <b>, <i>, <color=...>, <size=N>, <material=N> and <quad .../> are not shown;
// <size> and <color> apply to the characters they enclose.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/MaskableGraphic.h"
#include "engine/ui/Layout.h"

namespace engine {

enum class FontStyle : int { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int { Truncate = 0, Overflow = 1 };

// The fixed-advance font metric.
struct FontMetrics {
    // Width of one character at `fontSize`.
    static float Advance(char32_t codePoint, float fontSize);
    static float LineHeight(float fontSize, float lineSpacing) { return fontSize * lineSpacing; }
    static bool IsWide(char32_t codePoint);
};

// Text laid out in a rectangle: one box per visible character, in the text's local space.
struct TextLayout {
    struct Glyph {
        char32_t codePoint = 0;
        Rect box;
        Color color;
    };
    struct Line {
        float width = 0;
        float height = 0;
        float y = 0;  // top of the line
    };
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    float width = 0;   // the widest line
    float height = 0;  // all lines
    int fontSize = 0;  // the size used (best fit may shrink it)
};

struct TextSettings {
    std::string text;
    float fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    Color color = Color::White();
    Rect rect;  // where the text is placed (its local rectangle)
};

// Lays out text; also used for preferred sizes (with a rectangle of infinite width).
TextLayout LayoutText(const TextSettings& settings);
// The text without rich-text tags.
std::string StripRichText(std::string_view text);

class Text : public MaskableGraphic, public ILayoutElement {
    STOREY_COMPONENT(Text)

  public:
    const std::string& text() const { return text_; }
    void SetText(std::string_view text);
    const std::string& font() const { return font_; }
    void SetFont(std::string_view font) { font_ = font; }
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s) { fontStyle_ = s; }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s);
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool v);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    bool alignByGeometry = false;
    HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return vOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m);
    bool resizeTextForBestFit() const { return bestFit_; }
    void SetResizeTextForBestFit(bool v);
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // The text as shown (rich-text tags removed when they are supported).
    std::string displayedText() const;
    // The layout in the current rectangle.
    TextLayout Layout() const;
    TextSettings Settings() const;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    // The widest line without wrapping.
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    // The height of all lines, wrapped to the current width.
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    static void DeclareFields(FieldList& f);

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    std::string text_;
    std::string font_ = "Arial";
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1.0f;
    bool richText_ = true;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
};

}  // namespace engine
