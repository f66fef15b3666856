// The outline effect, the polygon image and the empty raycast graphic: their meshes,
// and how the UI snapshot draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/snapshot/UISnapshot.h"
#include "ui/graphics/EmptyRaycast.h"
#include "ui/graphics/PolygonImage.h"
#include "ui/graphics/UI_outline.h"
#include "ui/tests/UIComponentsFixture.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using Game::UI_outline;

// One absolute tolerance serves positions and texture coordinates alike. The smallest shift
// tested, 0.02 in u, is 200 times larger, so an outline that left uv0 where it was could not pass.
constexpr float kEps = 1e-4f;

// Compares each axis by itself, so a failure tells which one is off. The checks are not fatal: a
// loop over vertices goes on and reports every wrong corner.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// Sets only the position and uv0. The other fields keep the defaults of UIVertex, so what the
// outline tests find in them afterwards was written by ApplyOutline.
UIVertex Corner(Vector3 position, Vector2 uv) {
    UIVertex v;
    v.position = position;
    v.uv0 = uv;
    return v;
}

// Adds nothing to the base fixture; it gives the suite its name. MakeCanvas, MakeRect,
// MakeEventSystem, Step and Click are inherited.
class Graphics : public uicomp::UIComponentsTest {};

// ---- UI_outline ------------------------------------------------------------------------

TEST_F(Graphics, AnOutlinedQuadGrowsByTheWidthAndKeepsItsTextureScale) {
    engine::Canvas* canvas = MakeCanvas();
    engine::GameObject* go = MakeRect("Label", canvas->transform(), {400, 300}, {100, 50});
    auto* graphic = go->AddComponent<engine::RawImage>();
    // The graphic comes first, so that the effect finds one to set up as soon as it is added.
    auto* outline = go->AddComponent<UI_outline>();
    outline->SetOutlineColor({0.1f, 0.2f, 0.3f, 0.4f});
    outline->SetOutlineWidth(2);

    // The material and the canvas channels are checked before the first mesh() call, which shows
    // that they are set up with the component and not while a mesh is built.
    EXPECT_EQ(graphic->material()->shaderName(), "UI/Outline");
    const uint32_t channels = engine::kShaderChannelTexCoord1 | engine::kShaderChannelTexCoord2 |
                              engine::kShaderChannelTexCoord3 | engine::kShaderChannelTangent |
                              engine::kShaderChannelNormal;
    // Masked with the five bits, so other channels the canvas may have switched on do not matter.
    // The five match the fields read below: uv1, uv2, uv3, the tangent and the normal.
    EXPECT_EQ(canvas->additionalShaderChannels & channels, channels);

    const engine::UIMesh& mesh = graphic->mesh();
    // Fatal, because the loop below indexes six vertices.
    ASSERT_EQ(mesh.vertices.size(), 6u) << "a triangle list: one vertex per corner";
    // The quad's corners (pivot at its centre) and where they go: 2 units out on each
    // axis, the texture coordinates 2/100 and 2/50 further.
    struct Expected {
        Vector2 position;
        Vector2 uv;
    };
    // The quad grows from 100 x 50 to 104 x 54, and its uv span to 1.04 x 1.08. One unit still
    // covers 0.01 in u and 0.02 in v, so the texture keeps its size and is not stretched over the
    // band.
    const Expected ll{{-52, -27}, {-0.02f, -0.04f}}, ul{{-52, 27}, {-0.02f, 1.04f}};
    const Expected ur{{52, 27}, {1.02f, 1.04f}}, lr{{52, -27}, {1.02f, -0.04f}};
    // Two triangles, ll-ul-ur and ur-lr-ll. Both copies of ll and of ur must land on the same
    // point, or the quad would open along its diagonal.
    const Expected expected[6] = {ll, ul, ur, ur, lr, ll};
    for (size_t i = 0; i < 6; ++i) {
        const UIVertex& v = mesh.vertices[i];
        ExpectNear(v.position.xy(), expected[i].position, "position");
        ExpectNear(v.uv0, expected[i].uv, "uv0");
        ExpectNear(v.uv1, {0, 0}, "uv1: the incoming rectangle's minimum");
        ExpectNear(v.uv2, {1, 1}, "uv2: its maximum");
        // A uv channel holds two floats here, so the colour is split: red and green travel in uv3,
        // blue and alpha in z and w of the tangent.
        ExpectNear(v.uv3, {0.1f, 0.2f}, "uv3: red and green");
        EXPECT_EQ(v.tangent, (engine::Vector4{0, 0, 0.3f, 0.4f})) << "blue and alpha";
        EXPECT_EQ(v.normal, (Vector3{0, 0, 2})) << "the width";
        EXPECT_EQ(v.color, Color32(255, 255, 255, 255)) << "colour unchanged";
    }

    // Only the difference from this count matters. It is read after mesh() has run, so no earlier
    // change is still waiting to be built.
    const int built = graphic->rebuildCount();
    outline->SetOutlineWidth(3);
    // -50 - 3 = -53: the new width is applied to the original corner. Growing the mesh that was
    // already outlined would give -52 - 3 = -55.
    EXPECT_NEAR(graphic->mesh().vertices[0].position.x, -53, kEps) << "a new width rebuilds the mesh";
    EXPECT_EQ(graphic->rebuildCount(), built + 1);

    // The values it already has change nothing: the mesh is not rebuilt.
    outline->SetOutlineWidth(3);
    outline->SetOutlineColor({0.1f, 0.2f, 0.3f, 0.4f});
    // The flag has to be read before the next mesh() call, since building the mesh clears it. The
    // count after that call then confirms that nothing was rebuilt.
    EXPECT_FALSE(graphic->verticesDirty());
    (void)graphic->mesh();
    EXPECT_EQ(graphic->rebuildCount(), built + 1);
    outline->SetOutlineColor(engine::Color::Black());
    EXPECT_TRUE(graphic->verticesDirty()) << "a new colour marks the vertices";
}

TEST_F(Graphics, OutlineEdgeCases) {
    // One component serves all the cases below, so each sets the width it needs first.
    // ApplyOutline is called directly on hand-made vertex lists.
    UI_outline* outline = MakeRect("Label", MakeCanvas()->transform(), {400, 300}, {100, 50})
                              ->AddComponent<UI_outline>();  // no graphic: nothing to set up
    // The corners' uv0 run from (0, 0) to (1, 1), so the uv rectangle of this triangle has its
    // maximum at (1, 1), the value expected in uv2 further down.
    const std::vector<UIVertex> triangle = {Corner({0, 0, 0}, {0, 0}), Corner({10, 0, 0}, {1, 0}),
                                            Corner({10, 10, 0}, {1, 1})};

    // A trailing partial triangle passes through unchanged.
    std::vector<UIVertex> seven = triangle;
    // Two whole triangles and one vertex more: 7 = 2 * 3 + 1. Indices 0 to 5 get outlined and
    // index 6 is the remainder.
    seven.insert(seven.end(), triangle.begin(), triangle.end());
    seven.push_back(Corner({5, 5, 0}, {0.5f, 0.5f}));
    // Copied first, because ApplyOutline changes the list in place.
    const UIVertex last = seven.back();
    outline->SetOutlineWidth(1);
    outline->ApplyOutline(seven);
    // Compares the whole vertex, so the extra channels must not be written either.
    EXPECT_EQ(seven[6], last);
    EXPECT_NE(seven[0].position, triangle[0].position);
    EXPECT_NE(seven[5].position, triangle[2].position) << "the second triangle is outlined";

    // Width 0: positions and uv0 stay, the channels are written all the same.
    std::vector<UIVertex> flat = triangle;
    outline->SetOutlineWidth(0);
    outline->SetOutlineColor({1, 0, 0, 1});
    outline->ApplyOutline(flat);
    for (size_t i = 0; i < 3; ++i) {
        // Exact comparison is meant here: with a width of 0 there is no offset that could bring in
        // a rounding error.
        EXPECT_EQ(flat[i].position, triangle[i].position);
        EXPECT_EQ(flat[i].uv0, triangle[i].uv0);
        EXPECT_EQ(flat[i].uv2, Vector2(1, 1));
        EXPECT_EQ(flat[i].uv3, Vector2(1, 0));
        // The width travels in z of the normal, so a width of 0 gives the zero vector.
        EXPECT_EQ(flat[i].normal, Vector3::Zero());
    }

    // Degenerate triangles (a point, a line) divide by nothing: every value stays finite.
    std::vector<UIVertex> degenerate = {Corner({3, 3, 0}, {0, 0}), Corner({3, 3, 0}, {1, 0}),
                                        Corner({3, 3, 0}, {1, 1}), Corner({0, 0, 0}, {0, 0}),
                                        Corner({5, 0, 0}, {1, 0}), Corner({10, 0, 0}, {1, 1})};
    // The first triangle has no extent on either axis and the second none in y, so a uv step per
    // unit taken from them would divide by zero. The width is above 0 so that this step counts; an
    // infinity or NaN would reach the values checked below.
    outline->SetOutlineWidth(2);
    outline->ApplyOutline(degenerate);
    for (const UIVertex& v : degenerate) {
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
        EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y)) << v.uv0.x << "," << v.uv0.y;
    }
}

TEST_F(Graphics, AGraphicThatAlreadyUsesTheOutlineShaderKeepsItsMaterial) {
    engine::GameObject* go = MakeRect("Label", MakeCanvas()->transform(), {400, 300}, {100, 50});
    auto* graphic = go->AddComponent<engine::RawImage>();
    auto own = engine::Material::Create("UI/Outline");
    own->SetFloat("_Soft", 0.5f);
    // Assigned before the effect is added, so the effect meets a graphic that already draws with
    // the outline shader. Replacing this material would lose the value set on it.
    graphic->SetMaterial(own);
    go->AddComponent<UI_outline>();
    EXPECT_EQ(graphic->assignedMaterial(), own);

    auto other = engine::Material::Create("UI/Default");
    graphic->SetMaterial(other);
    auto* outline = go->GetComponent<UI_outline>();
    // The material assigned above uses another shader. Switching the effect off and on makes it
    // look at the graphic again and put an outline material in place.
    outline->SetEnabled(false);
    outline->SetEnabled(true);  // every enable checks again
    EXPECT_NE(graphic->assignedMaterial(), other);
    EXPECT_EQ(graphic->assignedMaterial()->shaderName(), "UI/Outline");
}

TEST_F(Graphics, TheSnapshotDrawsTheOutlineBandInTheOutlineColour) {
    engine::Screen::SetResolution(200, 100);
    engine::Canvas* canvas = MakeCanvas();
    engine::GameObject* go = MakeRect("Box", canvas->transform(), {100, 50}, {100, 50});  // x 50..150, y 25..75
    go->AddComponent<engine::RawImage>()->SetColor(Color::Red());
    auto* outline = go->AddComponent<UI_outline>();
    outline->SetOutlineColor(Color::Green());
    outline->SetOutlineWidth(2);

    engine::UISnapshotOptions options;
    // Switched off so that the pixels compared below come from the controls alone.
    options.outlineSafeArea = false;
    const engine::UISnapshotImage img = engine::RenderUISnapshot(options);
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    // Rows from the top: row 50 is the middle; columns 48 and 49 are the left band.
    EXPECT_EQ(img.At(100, 50), red);
    EXPECT_EQ(img.At(50, 50), red) << "the graphic's own edge";
    EXPECT_EQ(img.At(49, 50), green);
    EXPECT_EQ(img.At(48, 50), green);
    EXPECT_EQ(img.At(47, 50), black) << "outside the band";
    // The box fills columns 50 to 149, so the right band is columns 150 and 151.
    EXPECT_EQ(img.At(151, 50), green);
    // UI y counts from the bottom and image rows from the top: y 76 is row 100 - 1 - 76 = 23,
    // inside the band, and y 78 is row 21, just beyond it.
    EXPECT_EQ(img.At(100, 100 - 1 - 76), green) << "the top band (y 75..77)";
    EXPECT_EQ(img.At(100, 100 - 1 - 78), black);

    outline->SetEnabled(false);
    const engine::UISnapshotImage plain = engine::RenderUISnapshot(options);
    EXPECT_EQ(plain.At(49, 50), black) << "no effect, no band";
}

// ---- PolygonImage ------------------------------------------------------------------------

// A 100 x 100 sprite (1 x 1 units around its centre) whose mesh is a pentagon: the
// square without its upper-left corner.
std::shared_ptr<engine::Sprite> PentagonSprite() {
    auto sprite = engine::Sprite::Create(engine::Texture2D::Create(100, 100), {0, 0, 100, 100});
    // Points are in sprite pixels from the lower-left corner, and the triangles fan out from point
    // 0. Nine indices set this mesh apart from a plain quad with six. The check is not fatal
    // because a fatal one cannot be used in a function that returns a value.
    EXPECT_TRUE(sprite->OverrideGeometry({{0, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 50}},
                                         {0, 1, 2, 0, 2, 3, 0, 3, 4}));
    return sprite;
}

TEST_F(Graphics, APolygonImageStretchesTheSpriteMeshOntoItsRectangle) {
    engine::GameObject* go = MakeRect("Badge", MakeCanvas()->transform(), {400, 300}, {200, 100});
    auto* image = go->AddComponent<engine::Image>();
    image->SetSprite(PentagonSprite());
    image->SetColor({0, 0, 1, 1});
    go->AddComponent<Game::PolygonImage>();

    const engine::UIMesh& mesh = image->mesh();
    ASSERT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(mesh.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    // Each point is scaled from the 100 x 100 sprite to the 200 x 100 rectangle and moved by half
    // its size: (50, 100) goes to (50 * 2 - 100, 100 - 50) = (0, 50), and (0, 50) to (-100, 0).
    const Vector2 expected[5] = {{-100, -50}, {100, -50}, {100, 50}, {0, 50}, {-100, 0}};
    for (size_t i = 0; i < 5; ++i) {
        ExpectNear(mesh.vertices[i].position.xy(), expected[i], "position");
        EXPECT_EQ(mesh.vertices[i].color, Color32(0, 0, 255, 255));
        EXPECT_EQ(mesh.vertices[i].normal, Vector3::Zero());
    }
    ExpectNear(mesh.vertices[0].uv0, {0, 0}, "lower-left uv");
    ExpectNear(mesh.vertices[2].uv0, {1, 1}, "upper-right uv");
}

TEST_F(Graphics, APolygonImageLeavesMeshesItCannotImprove) {
    engine::Transform* canvas = MakeCanvas()->transform();
    // Builds one image per case, takes its mesh without the effect and expects the same vertices
    // and indices once the effect is added.
    auto mesh = [&](auto setUp) {
        engine::GameObject* go = MakeRect("Image", canvas, {400, 300}, {200, 100});
        auto* image = go->AddComponent<engine::Image>();
        setUp(*image);
        // A copy, not a reference: mesh() hands out the graphic's own mesh, which would otherwise
        // be compared with itself.
        const engine::UIMesh without = image->mesh();
        go->AddComponent<Game::PolygonImage>();
        EXPECT_EQ(image->mesh().vertices, without.vertices);
        EXPECT_EQ(image->mesh().indices, without.indices);
    };
    // A quad sprite (6 indices).
    mesh([](engine::Image& i) { i.SetSprite(engine::Sprite::Create(engine::Texture2D::Create(8, 8), {0, 0, 8, 8})); });
    // A sliced image (more than 4 vertices).
    mesh([](engine::Image& i) {
        // Borders of 10 on each side leave a 10 x 10 middle, so slicing has nine parts to draw.
        auto sprite = engine::Sprite::Create(engine::Texture2D::Create(30, 30), {0, 0, 30, 30}, {0.5f, 0.5f}, 100,
                                             {10, 10, 10, 10});
        i.SetSprite(sprite);
        i.SetType(engine::Image::Type::Sliced);
    });
    // No sprite.
    mesh([](engine::Image&) {});
}

TEST_F(Graphics, TheSnapshotShowsOnlyThePolygon) {
    engine::Screen::SetResolution(200, 100);
    engine::GameObject* go = MakeRect("Badge", MakeCanvas()->transform(), {100, 50}, {100, 100});  // x 50..150, y 0..100
    auto* image = go->AddComponent<engine::Image>();
    image->SetSprite(PentagonSprite());
    engine::UISnapshotOptions options;
    options.outlineSafeArea = false;
    const Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
    // Taken before the effect is added, to prove that this pixel is drawn without it. Otherwise
    // the black expected below could come from an image that never reached the corner.
    EXPECT_EQ(engine::RenderUISnapshot(options).At(55, 5), white) << "the upper-left corner, drawn as a rectangle";
    go->AddComponent<Game::PolygonImage>();
    const engine::UISnapshotImage img = engine::RenderUISnapshot(options);
    // Pixel (55, 5) is the sprite point (5, 94). The cut edge runs from (0, 50) to (50, 100) and
    // is at height 55 there, so the point lies above it, outside the polygon.
    EXPECT_EQ(img.At(55, 5), black) << "the cut corner is not drawn";
    EXPECT_EQ(img.At(145, 5), white) << "the upper-right corner is";
    EXPECT_EQ(img.At(100, 50), white);
}

// ---- EmptyRaycast ------------------------------------------------------------------------

TEST_F(Graphics, AnEmptyRaycastDrawsNothingButTakesClicks) {
    engine::Screen::SetResolution(200, 100);
    MakeEventSystem();
    engine::GameObject* go = MakeRect("Area", MakeCanvas()->transform(), {100, 50}, {60, 40});
    auto* area = go->AddComponent<Game::EmptyRaycast>();
    // The button shares the object with the empty graphic, whose rectangle is what the click has
    // to hit.
    auto* button = go->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    EXPECT_TRUE(area->mesh().vertices.empty());
    engine::UISnapshotOptions options;
    options.outlineSafeArea = false;
    EXPECT_EQ(engine::RenderUISnapshot(options).At(100, 50), Color32(0, 0, 0, 255));
    Step();
    // The area spans x 70..130 and y 30..70, so this click hits its centre and the one at (10, 10)
    // misses it.
    Click({100, 50});
    EXPECT_EQ(clicks, 1);
    Click({10, 10});
    EXPECT_EQ(clicks, 1) << "outside its rectangle";
}

}  // namespace
