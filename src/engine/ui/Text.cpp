/*
 * Keeps a label's settings and turns them into a mesh and into preferred sizes. A setter that
 * changes a stored value marks the mesh dirty, and the layout too where the measured size may
 * change. Settings gathers the fields and the current rectangle into one value, LayoutText places
 * the characters, and OnPopulateMesh turns the resulting boxes into quads. Nothing is cached here,
 * so each size query lays the text out again.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::SetText(std::string_view text) {
    // Setting the same string again returns before anything is marked, so it causes no rebuild.
    if (text == text_) return;
    text_ = text;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetLineSpacing(float s) {
    if (s == lineSpacing_) return;
    lineSpacing_ = s;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetSupportRichText(bool v) {
    if (v == richText_) return;
    richText_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetAlignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    // Alignment shifts lines inside the rectangle but does not change their measured width or
    // height, so the layout is not marked.
    SetVerticesDirty();
}
void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
    if (m == hOverflow_) return;
    hOverflow_ = m;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetVerticalOverflow(VerticalWrapMode m) {
    if (m == vOverflow_) return;
    vOverflow_ = m;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetResizeTextForBestFit(bool v) {
    if (v == bestFit_) return;
    bestFit_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

std::string Text::displayedText() const {
    return richText_ ? StripRichText(text_) : text_;
}

TextSettings Text::Settings() const {
    TextSettings s;
    s.text = text_;
    s.fontSize = static_cast<float>(fontSize_);
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.alignment = alignment_;
    s.horizontalOverflow = hOverflow_;
    s.verticalOverflow = vOverflow_;
    s.bestFit = bestFit_;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    s.color = color_;
    const RectTransform* rt = rectTransform();
    s.rect = rt ? rt->rect() : Rect{};
    return s;
}

TextLayout Text::Layout() const {
    return LayoutText(Settings());
}

float Text::preferredWidth() const {
    TextSettings s = Settings();
    // Overflow lifts the wrap width to infinity, so only newlines break lines, and without best
    // fit the size does not depend on the current rectangle.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.bestFit = false;
    return LayoutText(s).width;
}

float Text::preferredHeight() const {
    TextSettings s = Settings();
    // The wrap mode is kept, so the result depends on the current width, which has to be settled
    // first. Truncation would leave out lines below the present height; three plain lines at size
    // 14 and spacing 1 must report 42.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.bestFit = false;
    return LayoutText(s).height;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const TextLayout layout = Layout();
    for (const auto& g : layout.glyphs) {
        const Color32 c = Color32::FromColor(g.color);
        // Read before the four corners are added, because the triangles index from it: the second
        // glyph starts at 4 and uses 4, 5, 6 and 6, 7, 4.
        const int start = vh.currentVertCount();
        vh.AddVert({g.box.xMin(), g.box.yMin(), 0}, c, {0, 0});
        vh.AddVert({g.box.xMin(), g.box.yMax(), 0}, c, {0, 1});
        vh.AddVert({g.box.xMax(), g.box.yMax(), 0}, c, {1, 1});
        vh.AddVert({g.box.xMax(), g.box.yMin(), 0}, c, {1, 0});
        vh.AddTriangle(start, start + 1, start + 2);
        vh.AddTriangle(start + 2, start + 3, start);
    }
}

void Text::DeclareFields(FieldList& f) {
    MaskableGraphic::DeclareFields(f);
    f.AddProperty("font", &Text::font, &Text::SetFont);
    f.AddProperty("fontSize", &Text::fontSize, &Text::SetFontSize);
    f.AddProperty("fontStyle", &Text::fontStyle, &Text::SetFontStyle);
    f.AddProperty("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing);
    f.AddProperty("supportRichText", &Text::supportRichText, &Text::SetSupportRichText);
    f.AddProperty("alignment", &Text::alignment, &Text::SetAlignment);
    f.Add("alignByGeometry", &Text::alignByGeometry);
    f.AddProperty("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow);
    f.AddProperty("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow);
    f.AddProperty("resizeTextForBestFit", &Text::resizeTextForBestFit, &Text::SetResizeTextForBestFit);
    f.Add("resizeTextMinSize", &Text::resizeTextMinSize);
    f.Add("resizeTextMaxSize", &Text::resizeTextMaxSize);
    f.AddProperty("text", &Text::text, &Text::SetText);
}

}  // namespace engine
