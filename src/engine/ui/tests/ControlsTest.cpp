/*
 * Exercises the ready-made controls and the mesh, event, text and asset code under them. The
 * fixture makes a canvas and an event system; tests then set components directly or send pointer
 * and key input through the injector, and check values, listener calls and mesh vertices. Tap
 * steps its own frames, while an injected key press needs a Step after it to be handled. Graphics
 * bring their mesh up to date when it is asked for, so mesh checks need no frame. The text layout
 * test calls plain functions and needs no engine.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/testing/UITestSupport.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::VertexHelper;

// Doubles every position.
class DoubleEffect : public engine::BaseMeshEffect {
    STOREY_COMPONENT(DoubleEffect)

  public:
    void ModifyMesh(VertexHelper& vh) override {
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            engine::UIVertex v;
            vh.PopulateUIVertex(v, i);
            v.position = v.position * 2.0f;
            // The loop works on a local vertex, so it has to be written back for the change to
            // reach the mesh.
            vh.SetUIVertex(v, i);
        }
    }
};

// Moves every position one unit right.
class ShiftEffect : public engine::BaseMeshEffect {
    STOREY_COMPONENT(ShiftEffect)

  public:
    // Shifting after doubling and doubling after shifting give different results, which lets the
    // test tell the order of the effects: -5 becomes -9 one way and -8 the other.
    void ModifyMesh(VertexHelper& vh) override {
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            engine::UIVertex v;
            vh.PopulateUIVertex(v, i);
            v.position.x += 1;
            vh.SetUIVertex(v, i);
        }
    }
};

// Sums half the cross product of two edges for each triangle, in x and y only. The absolute value
// makes the winding irrelevant, and triangles that overlap count twice, so a match with the
// expected area also speaks against overlaps. An empty mesh gives 0.
float MeshArea(const engine::UIMesh& m) {
    float area = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const auto a = m.vertices[static_cast<size_t>(m.indices[i])].position;
        const auto b = m.vertices[static_cast<size_t>(m.indices[i + 1])].position;
        const auto c = m.vertices[static_cast<size_t>(m.indices[i + 2])].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    return area;
}

class Controls : public UITest {
  protected:
    // The base set-up comes first: it registers the component types and creates the engine that
    // the canvas and event system need.
    void SetUp() override {
        UITest::SetUp();
        canvas_ = MakeCanvas();
        es_ = MakeEventSystem();
    }
    engine::Canvas* canvas_ = nullptr;
    engine::EventSystem* es_ = nullptr;
};

TEST_F(Controls, RebuildRunsTheFillThenEachEnabledEffectInComponentOrder) {
    engine::Image* img = MakeImage("Img", canvas_->transform(), {0, 0, 10, 10});
    auto* dbl = img->gameObject()->AddComponent<DoubleEffect>();
    img->gameObject()->AddComponent<ShiftEffect>();
    // quad corners at (-5..5): doubled then shifted
    const auto& m = img->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.vertices[0].position.x, -9.0f);
    EXPECT_EQ(m.vertices[2].position.x, 11.0f);
    const int built = img->rebuildCount();
    img->mesh();
    EXPECT_EQ(img->rebuildCount(), built);  // clean: no rebuild
    dbl->SetEnabled(false);                 // an effect going off marks the graphic dirty
    EXPECT_EQ(img->mesh().vertices[0].position.x, -4.0f);
    EXPECT_EQ(img->rebuildCount(), built + 1);
    img->rectTransform()->SetSizeDelta({20, 10});  // a new size rebuilds too
    // Now 20 wide about its centre, the quad starts at -10, and the shift alone gives -9. This
    // equals the first value only because of the numbers used; the doubling is still off.
    EXPECT_EQ(img->mesh().vertices[0].position.x, -9.0f);
}

// The 100 x 80 image has an area of 8000, and each fill must keep the given share of it. The
// radial rows use quarter, half, full and empty sweeps, where the symmetry of a rectangle makes
// the swept area equal to the amount.
TEST_F(Controls, ImageFillsAndSlices) {
    engine::Image* img = MakeImage("Img", canvas_->transform(), {0, 0, 100, 80});
    img->SetType(engine::Image::Type::Filled);
    struct Case {
        engine::Image::FillMethod method;
        int origin;
        float amount;
        float areaShare;
    };
    const Case cases[] = {
        {engine::Image::FillMethod::Horizontal, 0, 0.25f, 0.25f},
        {engine::Image::FillMethod::Vertical, 1, 0.6f, 0.6f},
        {engine::Image::FillMethod::Radial360, 2, 0.25f, 0.25f},
        {engine::Image::FillMethod::Radial360, 0, 0.5f, 0.5f},
        {engine::Image::FillMethod::Radial180, 0, 0.5f, 0.5f},
        {engine::Image::FillMethod::Radial90, 0, 1.0f, 1.0f},
        {engine::Image::FillMethod::Radial360, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method) * 100 + c.origin * 10);
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillAmount(c.amount);
        EXPECT_NEAR(MeshArea(img->mesh()), 8000 * c.areaShare, 1.0f);
    }
    // horizontal from the right keeps the right end
    img->SetFillMethod(engine::Image::FillMethod::Horizontal);
    img->SetFillOrigin(1);
    img->SetFillAmount(0.25f);
    // Filling from the right keeps the last quarter of -50 to 50, so the left edge of the mesh is
    // at 25.
    EXPECT_NEAR(img->mesh().vertices[0].position.x, 25.0f, 1e-4f);

    auto tex = engine::Texture2D::Create(30, 30);
    img->SetSprite(engine::Sprite::Create(tex, {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10}));
    img->SetType(engine::Image::Type::Sliced);
    EXPECT_EQ(img->mesh().vertices.size(), 36u);  // nine quads
    img->SetFillCenter(false);
    EXPECT_EQ(img->mesh().vertices.size(), 32u);
    // Without the centre only the frame remains: the middle is 100 - 20 by 80 - 20, so 8000 - 4800
    // = 3200.
    EXPECT_NEAR(MeshArea(img->mesh()), 8000 - 80 * 60, 1e-2f);
    // borders wider than the rectangle shrink in proportion
    img->rectTransform()->SetSizeDelta({10, 80});
    // Two borders of 10 do not fit a width of 10, so both are halved to 5 and meet at x = 0.
    EXPECT_NEAR(img->mesh().vertices[0].position.x, -5, 1e-4f);
    // Quads are laid out column by column: the left column takes vertices 0 to 11, so 12 starts
    // the middle one, and 12 and 14 are opposite corners of its first quad.
    EXPECT_NEAR(img->mesh().vertices[12].position.x, 0, 1e-4f);  // the middle column has no width left
    EXPECT_NEAR(img->mesh().vertices[14].position.x, 0, 1e-4f);
}

TEST_F(Controls, ButtonClicksOnlyWhenInteractable) {
    engine::Image* img = MakeImage("Ok", canvas_->transform(), {100, 100, 100, 50});
    auto* button = img->gameObject()->AddComponent<engine::Button>();
    int a = 0, b = 0;
    const auto idA = button->onClick.AddListener([&] { ++a; });
    button->onClick.AddListener([&] { ++b; });
    Step();
    Tap({150, 125});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(button->onClick.RemoveListener(idA));
    Tap({150, 125});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    button->SetInteractable(false);
    Tap({150, 125});
    EXPECT_EQ(b, 2);
    EXPECT_EQ(img->tint(), button->colors.disabledColor);  // the disabled look
    button->SetInteractable(true);
    // A group above the button blocks it too, although the button's own flag is on again.
    auto* group = canvas_->gameObject()->AddComponent<engine::CanvasGroup>();
    group->interactable = false;
    Tap({150, 125});
    EXPECT_EQ(b, 2);
    // The group is switched back on first, so the last tap is a real click that finds no listener.
    group->interactable = true;
    button->onClick.RemoveAllListeners();
    Tap({150, 125});
    EXPECT_EQ(b, 2);
    EXPECT_EQ(button->onClick.GetListenerCount(), 0u);
}

TEST_F(Controls, ListenersMayChangeTheListWhileItRuns) {
    engine::UIEvent<int> ev;
    std::vector<std::string> calls;
    // The first listener captures this id by reference and reads it only during Invoke, after the
    // assignment below has filled it in.
    engine::UIEvent<int>::ListenerId second = 0;
    ev.AddListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        ev.RemoveListener(second);                               // not run this time
        ev.AddListener([&](int) { calls.push_back("added"); });  // runs from the next call
    });
    second = ev.AddListener([&](int) { calls.push_back("second"); });
    // An exception from a listener is logged and does not stop those after it.
    ev.AddListener([&](int) { throw std::runtime_error("boom"); });
    ev.AddListener([&](int) { calls.push_back("last"); });
    engine::LogCapture log;
    ev.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "last"}));
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(Controls, SliderValuesVisualsAndPointer) {
    GameObject* sliderGo = MakeRect("Slider", canvas_->transform(), {100, 100, 200, 20});
    GameObject* fillArea = MakeRect("Fill Area", sliderGo->transform(), {0, 0, 200, 20});
    fillArea->rectTransform()->SetAnchorMax({1, 1});
    fillArea->rectTransform()->SetSizeDelta({0, 0});
    fillArea->rectTransform()->SetAnchoredPosition({0, 0});
    fillArea->rectTransform()->SetPivot({0, 0});
    GameObject* fill = MakeImage("Fill", fillArea->transform(), {0, 0, 0, 0})->gameObject();
    // The fill has no size of its own, so its anchors alone decide its width; the slider moves
    // anchorMax.x to show the value.
    fill->rectTransform()->SetSizeDelta({0, 0});
    fill->rectTransform()->SetPivot({0, 0});
    fill->rectTransform()->SetAnchoredPosition({0, 0});
    // The raycaster finds graphics, so the slider needs one of its own to be pressed where the
    // fill does not reach.
    auto* bg = sliderGo->AddComponent<engine::Image>();
    (void)bg;
    auto* slider = sliderGo->AddComponent<engine::Slider>();
    slider->fillRect = fill->rectTransform();
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider->SetValue(0.375f);
    EXPECT_FLOAT_EQ(slider->value(), 0.375f);
    EXPECT_FLOAT_EQ(fill->rectTransform()->anchorMax().x, 0.375f);
    slider->SetValue(0.375f);  // no change, no report
    slider->SetValue(7);       // clamped
    EXPECT_EQ(seen, (std::vector<float>{0.375f, 1.0f}));
    // equal limits: no division by zero
    slider->SetMinValue(2);
    slider->SetMaxValue(2);
    EXPECT_EQ(slider->normalizedValue(), 0.0f);
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    slider->SetValue(3.6f);
    EXPECT_EQ(slider->value(), 4.0f);
    // pressing at three quarters of the width
    slider->SetWholeNumbers(false);
    slider->SetMinValue(0);
    slider->SetMaxValue(1);
    Step();
    // The slider spans x = 100 to 300, so (250 - 100) / 200 = 0.75.
    Tap({250, 110});
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
}

TEST_F(Controls, TogglesInAGroupKeepOneOn) {
    auto* group =
        MakeRect("Group", canvas_->transform(), {0, 0, 800, 600})->AddComponent<engine::ToggleGroup>();
    std::vector<engine::Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        auto* t = MakeImage("T" + std::to_string(i), group->transform(),
                            {100.0f + 100.0f * static_cast<float>(i), 100, 50, 50})
                      ->gameObject()
                      ->AddComponent<engine::Toggle>();
        t->SetIsOnWithoutNotify(false);
        t->SetGroup(group);
        toggles.push_back(t);
    }
    Step();  // the group's start turns the first one on
    EXPECT_TRUE(toggles[0]->isOn());
    std::vector<std::string> changes;
    // The listeners are added after the first Step, so the automatic switch-on is not recorded.
    // The index is captured by value because the loop variable is gone when a listener runs.
    for (int i = 0; i < 3; ++i)
        toggles[static_cast<size_t>(i)]->onValueChanged.AddListener(
            [&, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    Tap({225, 125});
    // The order matters: the toggle going off reports before the one coming on.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"}));
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    Tap({225, 125});  // clicking the one that is on cannot switch it off
    EXPECT_TRUE(toggles[1]->isOn());
    group->allowSwitchOff = true;
    Tap({225, 125});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(Controls, InputFieldEditsWhileFocused) {
    GameObject* go = MakeImage("Input", canvas_->transform(), {100, 100, 200, 40})->gameObject();
    auto* label = MakeRect("Text", go->transform(), {0, 0, 200, 40})->AddComponent<engine::Text>();
    auto* input = go->AddComponent<engine::InputField>();
    input->textComponent = label;
    input->characterLimit = 6;
    std::vector<std::string> changes, ends;
    input->onValueChanged.AddListener([&](std::string s) { changes.push_back(s); });
    input->onEndEdit.AddListener([&](std::string s) { ends.push_back(s); });
    Step();
    engine::InputInjector::PressKey(engine::KeyCode::A);
    Step();
    EXPECT_TRUE(input->text().empty());  // not focused yet
    Tap({200, 120});
    EXPECT_TRUE(input->isFocused());
    // This key went down before the field had focus and must not turn up in the text later; the
    // text expected below starts with "hi".
    engine::InputInjector::ReleaseKey(engine::KeyCode::A);
    Step();
    engine::InputInjector::PressKey(engine::KeyCode::H);
    engine::InputInjector::PressKey(engine::KeyCode::I);
    Step();
    // The limit counts characters, not UTF-8 bytes: h, i, the two Chinese characters, the space
    // and t make six, though they take ten bytes.
    input->ProcessText("你好 there");  // cut at six characters
    EXPECT_EQ(input->text(), "hi你好 t");
    EXPECT_EQ(label->text(), "hi你好 t");
    engine::InputInjector::PressKey(engine::KeyCode::Backspace);
    Step();
    EXPECT_EQ(input->text(), "hi你好 ");
    engine::InputInjector::PressKey(engine::KeyCode::Return);
    Step();
    EXPECT_FALSE(input->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"hi你好 "}));
    EXPECT_EQ(changes.back(), "hi你好 ");
    // numbers only; tapping elsewhere ends the edit
    input->contentType = engine::InputField::ContentType::IntegerNumber;
    input->SetText("-12a3");
    EXPECT_EQ(input->text(), "-123");
    Tap({200, 120});
    input->ProcessText("4-5");
    // A minus is taken only in first place, so "4-5" adds 45; the six characters just meet the
    // limit.
    EXPECT_EQ(input->text(), "-12345");
    Tap({600, 500});
    EXPECT_FALSE(input->isFocused());
    EXPECT_EQ(ends.back(), "-12345");
    input->contentType = engine::InputField::ContentType::Password;
    input->SetText("abc");
    EXPECT_EQ(label->text(), "***");
}

TEST_F(Controls, DropdownKeepsItsValueInsideItsOptions) {
    GameObject* go = MakeImage("Drop", canvas_->transform(), {100, 100, 200, 40})->gameObject();
    auto* caption = MakeRect("Label", go->transform(), {0, 0, 200, 40})->AddComponent<engine::Text>();
    auto* dd = go->AddComponent<engine::Dropdown>();
    dd->captionText = caption;
    dd->AddOptions(std::vector<std::string>{"Low", "Mid", "High"});
    std::vector<int> seen;
    dd->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    dd->SetValue(2);
    EXPECT_EQ(caption->text(), "High");
    dd->SetValue(9);  // clamped: already the last one
    dd->SetValue(-3);
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));
    dd->ClearOptions();
    EXPECT_EQ(caption->text(), "");
    // Naming the vector type picks the overload for option data and makes the inner braces one
    // default option.
    dd->AddOptions(std::vector<engine::Dropdown::OptionData>{{}});
    EXPECT_EQ(dd->options.size(), 1u);
}

// Each narrow character is half the font size wide, so the 14 characters need 70 at size 10 and do
// not fit into 50. The space where the line breaks is not counted in the line's width: 9 * 5 = 45.
TEST(TextLayout, WrapsAlignsTruncatesAndFits) {
    engine::TextSettings s;
    s.text = "aaaa bbbb cccc";
    s.fontSize = 10;  // 5 per character, 10 per line
    s.rect = {0, 0, 50, 100};
    engine::TextLayout l = engine::LayoutText(s);
    ASSERT_EQ(l.lines.size(), 2u);  // "aaaa bbbb" is 45 wide, "cccc" goes to the next line
    EXPECT_FLOAT_EQ(l.lines[0].width, 45);
    // Spaces make no glyphs, so three words of four letters give 12, and glyph 8 is the first c.
    EXPECT_EQ(l.glyphs.size(), 12u);
    EXPECT_FLOAT_EQ(l.glyphs[8].box.y, 80);  // second line, upper-left alignment
    s.alignment = engine::TextAnchor::LowerRight;
    l = engine::LayoutText(s);
    EXPECT_FLOAT_EQ(l.glyphs[11].box.xMax(), 50);
    EXPECT_FLOAT_EQ(l.glyphs[11].box.y, 0);
    s.rect.height = 15;  // only one line fits
    l = engine::LayoutText(s);
    EXPECT_EQ(l.lines.size(), 1u);
    s.bestFit = true;
    s.minSize = 4;
    s.maxSize = 30;
    l = engine::LayoutText(s);
    // Size 8 fails both ways: one line would be 14 * 4 = 56 wide, and two lines would be 16 high.
    EXPECT_EQ(l.fontSize, 7);  // two lines of 7: 14 high; "aaaa bbbb cccc" is 49 wide at 7
    EXPECT_EQ(engine::StripRichText("<b>Hi</b> <size=30>big</size> <color=#ff0000>red</color> <nope>"),
              "Hi big red <nope>");
    // The reset clears best fit, which would otherwise choose its own size for the next text.
    s = {};
    s.text = "中文ab";
    s.fontSize = 10;
    s.rect = {0, 0, 1000, 100};
    EXPECT_FLOAT_EQ(engine::LayoutText(s).width, 30);  // wide characters take the full size
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(Controls, TreesNameSpritesAndMaterialsThroughTheResolvers) {
    auto star = engine::Sprite::Create(engine::Texture2D::Create(16, 16), {0, 0, 16, 16});
    star->SetName("Icons/Star");
    engine::UIAssets::SetSpriteResolver(
        [star](std::string_view name) { return name == "Icons/Star" ? star : nullptr; });
    auto tree = engine::ParseObjectTree(R"({"name": "Icons", "rectTransform": {}, "children": [
        {"name": "A", "rectTransform": {}, "components": [{"type": "Image", "fields": {"sprite": "Icons/Star", "material": "UI/Outline"}}]},
        {"name": "B", "rectTransform": {}, "components": [{"type": "Image", "fields": {"sprite": "Icons/Missing"}}]}
    ]})");
    ASSERT_TRUE(tree) << tree.error();
    engine::LogCapture log;
    GameObject* root = engine::InstantiateTree(*tree, canvas_->transform());
    auto* a = root->transform()->Find("A")->gameObject()->GetComponent<engine::Image>();
    auto* b = root->transform()->Find("B")->gameObject()->GetComponent<engine::Image>();
    EXPECT_EQ(a->sprite(), star);
    EXPECT_EQ(a->material()->shaderName(), "UI/Outline");
    EXPECT_EQ(b->sprite(), nullptr);
    EXPECT_EQ(b->material(), engine::Graphic::defaultGraphicMaterial());
    EXPECT_TRUE(log.Contains("sprite"));  // the unknown name is reported
    // The resolver is shared by the whole program, so it is removed before later tests run. It
    // also means that the copy below cannot look up its sprites by name.
    engine::UIAssets::SetSpriteResolver(nullptr);
    // a copy shares the original's assets, also ones no resolver knows
    auto made = engine::Sprite::Create(engine::Texture2D::Create(8, 8), {0, 0, 8, 8});
    // This sprite was never given to a resolver, so the copy can only have it from the original.
    b->SetSprite(made);
    GameObject* copy = engine::Instantiate(*root);
    auto* copyA = copy->transform()->Find("A")->gameObject()->GetComponent<engine::Image>();
    EXPECT_EQ(copyA->sprite(), star);
    EXPECT_EQ(copyA->material(), a->material());
    EXPECT_EQ(copy->transform()->Find("B")->gameObject()->GetComponent<engine::Image>()->sprite(), made);
    EXPECT_EQ(engine::Texture2D::whiteTexture()->GetPixel(3, 3), engine::Color32(255, 255, 255, 255));
}

}  // namespace
}  // namespace uitest
