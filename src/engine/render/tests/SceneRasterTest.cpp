// The scene rasteriser on known scenes: a red box in front of a blue wall seen straight
// on, whose pixels must lie where the camera's projection puts the box; depth, clip
// planes, orthographic projection, the camera stack, viewports, materials and the
// top-down map.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/raster/SceneRaster.h"
#include "engine/render/raster/TopDownMap.h"

namespace {

using engine::Camera;
using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::PrimitiveType;
using engine::RenderTexture;
using engine::Vector3;

// Twice as wide as high, so a mix-up of width and height in the projection shows in the pixel
// positions.
constexpr int kW = 200, kH = 100;
const Color32 kBackground{0, 0, 0, 255};

// Shading darkens a colour by an amount the tests do not fix, so the main channel only has to pass
// 60. The other two must be exactly 0, which rules out blends of two objects.
bool IsRed(Color32 c) { return c.r > 60 && c.g == 0 && c.b == 0; }
bool IsBlue(Color32 c) { return c.b > 60 && c.r == 0 && c.g == 0; }
bool IsGreen(Color32 c) { return c.g > 60 && c.r == 0 && c.b == 0; }

class SceneRaster : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Makes Camera::Render() draw through the rasteriser; TearDown takes the draw function out
        // again.
        engine::raster::InstallSceneRasteriser();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        // The camera is not turned, so it looks along +z with the origin 10 units in front of it.
        // Distances in the tests are z + 10.
        camGo->transform()->SetPosition({0, 0, -10});
        camera = camGo->AddComponent<Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();
        target = RenderTexture::Create(kW, kH);
        camera->targetTexture = target;
    }
    void TearDown() override {
        Camera::SetDrawFunction(nullptr);
        HeadlessEngineTest::TearDown();
    }
    // A primitive with one material of `color`.
    GameObject* Make(PrimitiveType type, Vector3 at, Vector3 scale, Color color) {
        GameObject* go = engine::CreatePrimitive(type);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(scale);
        auto material = engine::Material::Create("Lit");
        material->SetColor("_BaseColor", color);
        go->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return go;
    }
    // A 40 x 40 blue wall facing the camera at z = 5, and a red 2 x 2 x 2 box at the origin.
    void BoxBeforeWall(bool wallFirst = true) {
        auto wall = [&] {
            // A plane is 10 x 10 and faces up, so scale 4 makes it 40 x 40 and the turn about x
            // stands it upright.
            GameObject* w = Make(PrimitiveType::Plane, {0, 0, 5}, {4, 1, 4}, Color::Blue());
            w->transform()->SetEulerAngles({-90, 0, 0});  // facing -z, toward the camera
        };
        if (wallFirst) wall();
        box = Make(PrimitiveType::Cube, {0, 0, 0}, {2, 2, 2}, Color::Red());
        if (!wallFirst) wall();
    }
    // Row 0 is the bottom of the picture, the same direction in which WorldToScreenPoint counts y.
    Color32 At(int x, int y) const { return target->GetPixel(x, y); }

    Camera* camera = nullptr;
    std::shared_ptr<RenderTexture> target;
    GameObject* box = nullptr;
};

TEST_F(SceneRaster, TheBoxCoversThePixelsItsProjectionGivesWhateverTheDrawOrder) {
    for (bool wallFirst : {true, false}) {
        SCOPED_TRACE(wallFirst);
        // Each pass begins with a fresh engine, camera and target; otherwise the box and wall of
        // the first pass would still be there in the second.
        StartEngine();
        SetUp();
        BoxBeforeWall(wallFirst);
        camera->Render();
        // The front face's corners through the camera's own projection.
        const Vector3 lo = camera->WorldToScreenPoint({-1, -1, -1});
        const Vector3 hi = camera->WorldToScreenPoint({1, 1, -1});
        ASSERT_LT(lo.x, hi.x);
        // A pixel is covered when its centre, at x + 0.5, lies between the edges. The left edge
        // 90.38 gives ceil(89.88) = 90, and the right edge 109.62 gives ceil(109.12) - 1 = 109.
        const int x0 = static_cast<int>(std::ceil(lo.x - 0.5f)), x1 = static_cast<int>(std::ceil(hi.x - 0.5f)) - 1;
        const int y0 = static_cast<int>(std::ceil(lo.y - 0.5f)), y1 = static_cast<int>(std::ceil(hi.y - 0.5f)) - 1;
        EXPECT_EQ(x0, 90);  // the left edge at 100 - 100 / (9 tan 30 * 2) = 90.38
        EXPECT_EQ(x1, 109);
        int red = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                if (inside) {
                    EXPECT_TRUE(IsRed(At(x, y))) << x << "," << y;
                    ++red;
                } else {
                    EXPECT_TRUE(IsBlue(At(x, y))) << x << "," << y;
                }
            }
        // Red pixels are counted only inside the target, so this also shows that the whole
        // rectangle, 20 x 20 pixels, fits in the picture.
        EXPECT_EQ(red, (x1 - x0 + 1) * (y1 - y0 + 1));
    }
}

TEST_F(SceneRaster, FacesAreShadedFlatSoTheSidesOfABoxDiffer) {
    Make(PrimitiveType::Cube, {0, 0, 0}, {2, 2, 2}, Color::White());
    // From this corner the camera sees three faces at once: the top, the one toward -z and the one
    // toward +x. The points below are the centres of those faces, away from any edge.
    camera->transform()->SetPosition({6, 6, -6});
    camera->transform()->LookAt(Vector3::Zero());
    camera->Render();
    const Vector3 top = camera->WorldToScreenPoint({0, 1, 0});
    const Vector3 front = camera->WorldToScreenPoint({0, 0, -1});
    const Vector3 side = camera->WorldToScreenPoint({1, 0, 0});
    const Color32 t = At(static_cast<int>(top.x), static_cast<int>(top.y));
    const Color32 f = At(static_cast<int>(front.x), static_cast<int>(front.y));
    const Color32 s = At(static_cast<int>(side.x), static_cast<int>(side.y));
    EXPECT_GT(t.r, f.r) << "the light comes from above";
    EXPECT_NE(f.r, s.r);
    EXPECT_EQ(t.r, t.g) << "white stays grey";
    EXPECT_EQ(At(0, 0), kBackground);
}

TEST_F(SceneRaster, AnOrthographicCameraDrawsTheBoxAtItsSizeInPixels) {
    BoxBeforeWall();
    camera->orthographic = true;
    // The size is half the height of the view. The box reaches from -1 to 1, which is columns 90
    // to 109 and rows 40 to 59 around the middle at (100, 50).
    camera->orthographicSize = 5;  // 10 units over 100 pixels: 10 pixels a unit
    camera->Render();
    struct Case {
        int x, y;
        bool red;
    };
    // The cases come in pairs, the last pixel inside and the first one outside, for the left,
    // right, bottom and top edge. The wall fills the rest of the view, so a pixel off the box must
    // be blue.
    for (const Case c : {Case{90, 50, true}, Case{89, 50, false}, Case{109, 50, true}, Case{110, 50, false},
                         Case{100, 40, true}, Case{100, 39, false}, Case{100, 59, true}, Case{100, 60, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(IsRed(At(c.x, c.y)), c.red);
        if (!c.red) {
            EXPECT_TRUE(IsBlue(At(c.x, c.y)));
        }
    }
}

TEST_F(SceneRaster, TheClipPlanesCutWhatLiesOutsideThem) {
    BoxBeforeWall();
    struct Case {
        float nearClip, farClip;
        bool box, wall;
    };
    // The box's front face is 9 from the camera, its back 11, the wall 15.
    for (const Case c : {Case{0.3f, 1000, true, true}, Case{0.3f, 12, true, false}, Case{0.3f, 8, false, false},
                         Case{10, 1000, true, true}, Case{12, 1000, false, true}}) {
        SCOPED_TRACE(std::to_string(c.nearClip) + " " + std::to_string(c.farClip));
        camera->nearClipPlane = c.nearClip;
        camera->farClipPlane = c.farClip;
        camera->Render();
        EXPECT_EQ(IsRed(At(100, 50)), c.box);
        // Column 20 lies well left of the box, so it shows the wall or, when that is clipped, the
        // background.
        EXPECT_EQ(IsBlue(At(20, 50)), c.wall);
        if (!c.wall) {
            EXPECT_EQ(At(20, 50), kBackground);
        }
    }
}

TEST_F(SceneRaster, AFloorReachingBehindTheCameraIsClippedAtTheNearPlane) {
    // The camera stands over a large floor: below the horizon floor, above it nothing,
    // and nothing from behind the camera folds over the sky.
    Make(PrimitiveType::Plane, {0, -1, 0}, {100, 1, 100}, Color::Green());
    // The floor passes under the camera and on behind it. A corner behind the camera has no usable
    // projection, so triangles must be cut at the near plane before they are projected.
    camera->Render();
    // Both edges and the middle are looked at. A level camera has its horizon at half the height,
    // so row kH / 2 + 1 is just above it.
    for (int x : {0, 100, 199}) {
        EXPECT_TRUE(IsGreen(At(x, 0))) << x;
        EXPECT_EQ(At(x, kH - 1), kBackground) << x;
        EXPECT_EQ(At(x, kH / 2 + 1), kBackground) << x;
    }
}

TEST_F(SceneRaster, OverlayCamerasDrawTheirLayersOnTopWithTheirOwnDepth) {
    BoxBeforeWall();
    // A green box far behind the wall, on layer 8 that only the overlay camera sees.
    GameObject* marker = Make(PrimitiveType::Cube, {-6, 0, 20}, {2, 2, 2}, Color::Green());
    marker->SetLayer(8);
    // The layer mask has one bit per layer. The base camera drops bit 8 and the overlay keeps only
    // that bit, so no object is drawn by both.
    camera->cullingMask = ~(1 << 8);
    GameObject* overlayGo = GameObject::Create("Overlay");
    // The overlay stands where the base camera does, so a point projected through the base camera
    // also finds what the overlay drew.
    overlayGo->transform()->SetPosition({0, 0, -10});
    Camera* overlay = overlayGo->AddComponent<Camera>();
    overlay->cullingMask = 1 << 8;
    overlay->GetRenderData()->renderType = engine::CameraRenderType::Overlay;
    camera->GetRenderData()->AddToStack(overlay);
    camera->Render();
    // The marker's near face is 29 from the camera and the wall only 15. Tested against the base
    // camera's depth it would be hidden; green here shows that the overlay starts with depth of
    // its own.
    const Vector3 p = camera->WorldToScreenPoint({-6, 0, 19});
    EXPECT_TRUE(IsGreen(At(static_cast<int>(p.x), static_cast<int>(p.y)))) << "over the wall in front of it";
    EXPECT_TRUE(IsRed(At(100, 50)));
    // Without the overlay nothing draws layer 8, and the wall shows at the same pixel.
    overlay->SetEnabled(false);
    camera->Render();
    EXPECT_TRUE(IsBlue(At(static_cast<int>(p.x), static_cast<int>(p.y))));
}

TEST_F(SceneRaster, ACameraDrawsOnlyInsideItsViewport) {
    BoxBeforeWall();
    // White differs from both the background and the objects, so any pixel touched outside the
    // viewport would show.
    target->Clear(Color::White());
    camera->rect = {0.5f, 0, 0.5f, 1};
    camera->Render();
    EXPECT_EQ(At(50, 50), (Color32{255, 255, 255, 255})) << "left half untouched";
    // The viewport covers columns 100 to 199, so its middle, where the box is, falls on column
    // 150.
    EXPECT_TRUE(IsRed(At(150, 50))) << "the box in the middle of the right half";
    EXPECT_TRUE(IsBlue(At(105, 50)));
}

TEST_F(SceneRaster, ColoursComeFromBlocksMaterialsAndTextures) {
    // The white base colour leaves the texture's colours as they are. The quad is centred on
    // column 100, so columns 95 and 105 fall on different texels.
    GameObject* quad = Make(PrimitiveType::Quad, {0, 0, 0}, {8, 8, 1}, Color::White());
    auto* renderer = quad->GetComponent<engine::MeshRenderer>();
    // A texture of two texels: red on the left, green on the right.
    auto texture = engine::Texture2D::Create(2, 1);
    texture->SetPixel(0, 0, {255, 0, 0, 255});
    texture->SetPixel(1, 0, {0, 255, 0, 255});
    renderer->sharedMaterial()->SetTexture("_MainTex", texture);
    camera->Render();
    EXPECT_TRUE(IsRed(At(95, 50)));
    EXPECT_TRUE(IsGreen(At(105, 50)));

    engine::MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::Blue());
    // The block also replaces the texture: with the material's own one still in use, the red and
    // green texels would keep the quad from showing plain blue.
    block.SetTexture("_MainTex", engine::Texture2D::whiteTexture());
    renderer->SetPropertyBlock(block);
    camera->Render();
    EXPECT_TRUE(IsBlue(At(95, 50))) << "the block's values win";

    // One slot holding null is still drawn, in magenta; a renderer with no slots at all is not
    // drawn, as the next test shows.
    renderer->SetSharedMaterials({nullptr});
    camera->Render();
    const Color32 missing = At(100, 50);
    EXPECT_GT(missing.r, 60);
    EXPECT_EQ(missing.r, missing.b);
    EXPECT_EQ(missing.g, 0) << "a missing material shows magenta";
}

// Each case hides the box in one way and expects the wall to show in its place.
TEST_F(SceneRaster, HiddenRenderersAreNotDrawn) {
    struct Case {
        const char* what;
        void (*hide)(GameObject*);
    };
    const Case cases[] = {
        {"disabled", [](GameObject* go) { go->GetComponent<engine::MeshRenderer>()->SetEnabled(false); }},
        {"inactive", [](GameObject* go) { go->SetActive(false); }},
        {"no rendering layer", [](GameObject* go) { go->GetComponent<engine::MeshRenderer>()->renderingLayerMask = 0; }},
        {"culled layer", [](GameObject* go) { go->SetLayer(9); }},
        {"no materials", [](GameObject* go) { go->GetComponent<engine::MeshRenderer>()->SetSharedMaterials({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene per case, so that a box hidden by one case cannot make the next one pass.
        StartEngine();
        SetUp();
        // Layer 9 is masked for all cases, but only the one that moves the box to that layer is
        // affected by it.
        camera->cullingMask = ~(1 << 9);
        BoxBeforeWall();
        c.hide(box);
        camera->Render();
        EXPECT_TRUE(IsBlue(At(100, 50)));
    }
}

TEST_F(SceneRaster, ThePictureOfACameraIsOpaqueAndLeavesItsTargetAlone) {
    BoxBeforeWall();
    // A background with alpha 0 must still come out with alpha 255 in the picture.
    camera->backgroundColor = {0, 0, 0, 0};
    camera->transform()->SetPosition({0, 0, 6});  // past the wall, looking at nothing
    const auto picture = engine::raster::RenderCameraPicture(*camera, 40, 20);
    // The picture has the size asked for, not the 200 x 100 of the camera's target, and the target
    // is still set on the camera afterwards.
    EXPECT_EQ(picture->width(), 40);
    EXPECT_EQ(picture->GetPixel(5, 5), kBackground);
    EXPECT_EQ(camera->targetTexture, target);
    // The point lies straight ahead, so the marker is centred at (20, 10) in a picture of 40 x 20.
    // With size 3 it still covers the pixel three columns to the right.
    engine::raster::DrawWorldMarker(*camera, *picture, {0, 0, 10}, Color::Green(), 3);
    EXPECT_EQ(picture->GetPixel(20, 10), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(picture->GetPixel(23, 10), (Color32{0, 255, 0, 255}));
    // The camera is at z = 6 looking along +z, so the origin is behind it. Projected without that
    // check, the point would land on the centre pixel and turn it red.
    engine::raster::DrawWorldMarker(*camera, *picture, {0, 0, 0}, Color::Red(), 3);  // behind: nothing
    EXPECT_EQ(picture->GetPixel(20, 10), (Color32{0, 255, 0, 255}));
}

TEST_F(SceneRaster, TheTopDownMapShowsObjectsPathsAndTheCamerasView) {
    Make(PrimitiveType::Cube, {4, 0, 4}, {2, 2, 2}, Color::Red());
    camera->transform()->SetPosition({0, 10, -10});
    // Aimed at the origin, which is where the line of sight meets the ground and where the map is
    // checked for the camera's colour.
    camera->transform()->LookAt({0, 0, 0});
    engine::raster::TopDownMapOptions options;
    options.width = 300;
    options.height = 300;
    options.drawGrid = false;
    // A path along x = -4 from z = 0 to 6, looked at halfway. Its green of 0.5 is stored as 128.
    options.paths.push_back({{{-4, 0, 0}, {-4, 0, 6}}, Color{1, 0.5f, 0, 1}});
    const auto map = engine::raster::RenderTopDownMap(options);
    // Finds a map pixel by world position with the same options the map was drawn with; other
    // options would place the point elsewhere.
    auto px = [&](Vector3 world) {
        const engine::Vector2 p = engine::raster::TopDownMapPoint(options, world);
        return map->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(IsRed(px({4, 0, 4}))) << "the box from above";
    EXPECT_EQ(px({-4, 0, 3}), (Color32{255, 128, 0, 255})) << "the path";
    EXPECT_EQ(px({0, 10, -10}), (Color32{255, 230, 26, 255})) << "the main camera";
    EXPECT_EQ(px({0, 0, 0}), (Color32{255, 230, 26, 255})) << "where its line of sight meets the ground";
    EXPECT_EQ(px({4, 0, -8}), (Color32{20, 20, 26, 255})) << "the background";
    const engine::Vector2 north = engine::raster::TopDownMapPoint(options, {0, 0, 6});
    const engine::Vector2 south = engine::raster::TopDownMapPoint(options, {0, 0, -6});
    EXPECT_GT(north.y, south.y) << "north is up";

    base::testing::TempDir dir;
    // Saving draws the map again from the options, and reading it back shows that the file is a
    // picture of the width asked for.
    ASSERT_TRUE(engine::raster::SaveTopDownMap(dir.path() / "map.png", options));
    auto bytes = base::ReadFile(dir.path() / "map.png");
    ASSERT_TRUE(bytes);
    auto decoded = engine::DecodeImage(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 300);
}

TEST_F(SceneRaster, TheMapOutlinesABoxStandingOnGroundOfItsOwnShade) {
    // From above the box's top and the ground are lit alike: only the outline parts them.
    Make(PrimitiveType::Plane, {0, 0, 0}, {2, 1, 2}, Color::White());
    Make(PrimitiveType::Cube, {0, 0.5f, 0}, {2, 1, 2}, Color::White());
    engine::raster::TopDownMapOptions options;
    options.width = 200;
    options.height = 200;
    options.drawGrid = false;
    // Grid lines and the camera drawn over the map could darken the pixels counted below, so both
    // are switched off.
    options.drawCameras = false;
    const auto map = engine::raster::RenderTopDownMap(options);
    auto at = [&](Vector3 world) {
        const engine::Vector2 p = engine::raster::TopDownMapPoint(options, world);
        return map->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The ground sample lies inside the 20 x 20 plane and well away from the box, whose sides are
    // at -1 and 1.
    const Color32 top = at({0, 1, 0}), ground = at({-5, 0, -5});
    EXPECT_EQ(top, ground) << "one shade without the outline";
    // Along the row through the box's middle: the ground, a darker ring, the top.
    const int y = static_cast<int>(engine::raster::TopDownMapPoint(options, {0, 0, 0}).y);
    // The row runs from x = -3 to 3 and so crosses the outline once on each side of the box.
    const int left = static_cast<int>(engine::raster::TopDownMapPoint(options, {-3, 0, 0}).x);
    const int right = static_cast<int>(engine::raster::TopDownMapPoint(options, {3, 0, 0}).x);
    int darker = 0;
    for (int x = left; x <= right; ++x)
        if (map->GetPixel(x, y).r < top.r / 2 + 10) ++darker;
    // Two to four dark pixels allow a line one or two pixels wide on each side. More would mean
    // lines inside the top or on the ground.
    EXPECT_GE(darker, 2) << "both sides of the box are outlined";
    EXPECT_LE(darker, 4) << "only the silhouette";
}

TEST_F(SceneRaster, CameraRendersAreOutlinedOnlyWhileAnOutlineScopeIsOpen) {
    // A box on ground of its own colour, seen from straight above.
    Make(PrimitiveType::Plane, {0, 0, 0}, {4, 1, 4}, Color::White());
    Make(PrimitiveType::Cube, {0, 0.5f, 0}, {2, 1, 2}, Color::White());
    camera->transform()->SetPosition({0, 10, 0});
    // A quarter turn about x points the camera straight down, so only the top of the box is
    // visible and it is lit like the ground.
    camera->transform()->SetEulerAngles({90, 0, 0});
    // Draws again on each call, so the count reflects whether a scope is open at that moment.
    // Pixel 5 is far left of the box and gives the ground's shade; a pixel is dark below half of
    // that plus 10.
    auto darkPixelsAcrossTheMiddle = [&] {
        camera->Render();
        const Color32 ground = At(5, kH / 2);
        int dark = 0;
        for (int x = 0; x < kW; ++x)
            if (At(x, kH / 2).r < ground.r / 2 + 10) ++dark;
        return dark;
    };
    EXPECT_EQ(darkPixelsAcrossTheMiddle(), 0) << "a plain render: top and ground alike";
    {
        // The scope needs a name: an unnamed one would end with its own statement, before the
        // render below. Outlines stop when the block closes, as the last check shows.
        const engine::raster::OutlineScope outlined;
        const int dark = darkPixelsAcrossTheMiddle();
        EXPECT_GE(dark, 2) << "both sides of the box";
        EXPECT_LE(dark, 4);
    }
    EXPECT_EQ(darkPixelsAcrossTheMiddle(), 0) << "the scope has closed";
}

}  // namespace
