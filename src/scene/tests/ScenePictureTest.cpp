// Pictures of the scene: a material and a picture loaded by address through ResManager
// go to renderers through the scene helper and are drawn by the scene rasteriser; the
// screen snapshot draws the UI over the main camera's picture and marks the followed
// entity; the map options carry the agents' paths and the followed entities.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "content/Package.h"
#include "content/testing/EngineWithContent.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/raster/SceneRaster.h"
#include "resources/ContentLoadEx.h"
#include "resources/ResManager.h"
#include "scene/SceneHelper.h"
#include "scene/agents/AIPathNav.h"
#include "scene/camera/CameraFollow.h"
#include "scene/camera/ScenePicture.h"

namespace {

namespace fs = std::filesystem;
using engine::Color32;
using engine::GameObject;
using engine::Vector3;

// Each address is also the file's path below the source folder, so SetUp writes to src / kRed and
// the tests load kRed.
constexpr const char* kRed = "Assets/Res/Look/Red.mat";
constexpr const char* kBlue = "Assets/Res/Look/Blue.png";
constexpr const char* kTriangle = "Assets/Res/Look/Triangle.mesh";
constexpr const char* kStatue = "Assets/Res/Look/Statue.prefab";

// Writes a small set of assets to a temporary folder, starts an engine on the content made from
// them and adds a main camera ten units in front of the origin. Tests load by address and then
// compare single pixels with expected colours.
class ScenePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        // The manager is a singleton, so an instance left by an earlier test in the same process
        // would otherwise be carried into this one.
        ResManager::DestroyInstance();
        const fs::path src = dir.path() / "src";
        fs::create_directories(src / "Assets/Res/Look");
        ASSERT_TRUE(base::WriteFileAtomic(src / kRed, R"({"shader": "Lit", "colors": {"_BaseColor": [1, 0, 0, 1]}})"));
        // A prefab of one triangle from a mesh file, drawn with the red material.
        ASSERT_TRUE(base::WriteFileAtomic(src / kTriangle,
                                          R"({"vertices": [[-1, -1, 0], [0, 1, 0], [1, -1, 0]], "triangles": [0, 1, 2]})"));
        // The prefab repeats the mesh and material addresses as plain text; they have to stay
        // equal to kTriangle and kRed.
        ASSERT_TRUE(base::WriteFileAtomic(src / kStatue, R"({"name": "Statue", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Assets/Res/Look/Triangle.mesh"}},
            {"type": "MeshRenderer", "fields": {"materials": ["Assets/Res/Look/Red.mat"]}}]})"));
        auto blue = engine::Texture2D::Create(2, 2, Color32{0, 0, 255, 255});
        ASSERT_TRUE(base::WriteFileAtomic(src / kBlue, *blue->EncodeToPNG()));
        ASSERT_TRUE(base::WriteFileAtomic(
            src / "layout.json", R"({"bundles": [{"name": "look", "folders": ["Assets/Res/Look"], "builtin": true}]})"));
        // All asset files and the layout have to be on disk before this call, which takes the
        // source folder as its input.
        auto world = content::testing::StartEngineWithContent(src, dir.path());
        ASSERT_TRUE(world) << world.error();
        engineInstance = std::move(world->engine);
        package = std::move(world->package);
        Common::Extend::ContentLoadEx::Init();
        Common::Extend::ContentLoadEx::ResetTransformFunc();
        engine::raster::InstallSceneRasteriser();
        engine::RegisterRenderComponentTypes();  // the prefab names MeshFilter and MeshRenderer

        camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->transform()->SetPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        // A plain black background gives an exact value, (0, 0, 0, 255), for pixels that no object
        // covers.
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = engine::Color::Black();
    }
    // The draw function and the manager go before the package and the engine they work with.
    // Console logging, switched off in SetUp, is turned on again for whatever test runs next.
    void TearDown() override {
        engine::Camera::SetDrawFunction(nullptr);
        ResManager::DestroyInstance();
        package.reset();
        engineInstance.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    // Declared first and so destroyed last: the folder outlives the package and engine members
    // even if SetUp stops early.
    base::testing::TempDir dir;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<content::Package> package;
    GameObject* camGo = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(ScenePicture, AMaterialAndAPictureLoadedByAddressAreDrawn) {
    auto* res = ResManager::Instance();
    // The tag "scene" groups both loads; AUnload at the end of the test releases them by that same
    // tag.
    auto materialLoad = res->LuaAPI_LoadMaterialSync(kRed, "scene");
    auto textureLoad = res->LuaAPI_LoadTextureSync(kBlue, "scene");
    auto* red = materialLoad.ResultObjectAs<engine::Material>();
    auto* blue = textureLoad.ResultObjectAs<engine::Texture2D>();
    ASSERT_NE(red, nullptr) << materialLoad.OperationException();
    ASSERT_NE(blue, nullptr) << textureLoad.OperationException();

    GameObject* left = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    left->transform()->SetPosition({-2, 0, 0});
    Common::Utils::SceneHelper::SetMeshRendererMaterial(left->GetComponent<engine::MeshRenderer>(),
                                                        engine::SharedFrom(red), 0);
    GameObject* right = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    right->transform()->SetPosition({2, 0, 0});
    right->GetComponent<engine::MeshRenderer>()->sharedMaterial()->SetTexture("_MainTex", engine::SharedFrom(blue));

    engine::Screen::SetResolution(200, 100);  // the picture has the screen's shape
    const auto picture = Game::Camera::RenderMainCameraPicture(200, 100);
    ASSERT_NE(picture, nullptr);
    // The cubes are one unit wide, so the face towards the camera lies at z = -0.5 and these
    // points are the centres of the two front faces. Viewport coordinates run from 0 to 1 and are
    // scaled to pixels below: x = 0.5 would be column 100 of 200.
    const Vector3 l = camera->WorldToViewportPoint({-2, 0, -0.5f}), r = camera->WorldToViewportPoint({2, 0, -0.5f});
    const Color32 lc = picture->GetPixel(static_cast<int>(l.x * 200), static_cast<int>(l.y * 100));
    const Color32 rc = picture->GetPixel(static_cast<int>(r.x * 200), static_cast<int>(r.y * 100));
    // Shading may darken the colour, so the main channel only needs a lower bound, while the
    // channels absent from the material or picture must be exactly zero.
    EXPECT_GT(lc.r, 60);
    EXPECT_EQ(lc.g, 0);
    EXPECT_EQ(lc.b, 0);
    EXPECT_GT(rc.b, 60);
    EXPECT_EQ(rc.r, 0);
    // The corner pixel lies outside both cubes and shows the camera's background.
    EXPECT_EQ(picture->GetPixel(0, 0), (Color32{0, 0, 0, 255}));
    res->AUnload("scene");
}

TEST_F(ScenePicture, APrefabNamesItsMeshAndMaterialByAddress) {
    engine::Screen::SetResolution(100, 100);
    auto* res = ResManager::Instance();
    GameObject* statue = res->AInstantiateSyncEx(kStatue);
    ASSERT_NE(statue, nullptr);
    const auto* renderer = statue->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer->sharedMaterial(), nullptr);
    EXPECT_EQ(renderer->sharedMaterial()->name(), "Red");
    EXPECT_EQ(renderer->sharedMaterial()->shaderName(), "Lit");
    ASSERT_NE(renderer->drawnMesh(), nullptr);
    EXPECT_EQ(renderer->drawnMesh()->vertexCount(), 3);
    auto again = res->LuaAPI_LoadMaterialSync(kRed, "scene");
    // Pointer equality, not just equal contents: loading the address again must give the very
    // object the prefab's renderer uses.
    EXPECT_EQ(again.ResultObjectAs<engine::Material>(), renderer->sharedMaterial().get()) << "one material per address";

    const auto picture = Game::Camera::RenderMainCameraPicture(100, 100);
    // The triangle's middle is red; beside its base (below a slanted edge) the background.
    const Vector3 middle = camera->WorldToScreenPoint({0, -0.3f, 0});
    // The slanted edges meet at (0, 1), so at height 0.8 the triangle reaches only from x = -0.1
    // to 0.1 and -0.9 misses it. At height -0.3 it reaches from -0.65 to 0.65, so x = 0 is well
    // inside.
    const Vector3 outside = camera->WorldToScreenPoint({-0.9f, 0.8f, 0});
    EXPECT_GT(picture->GetPixel(static_cast<int>(middle.x), static_cast<int>(middle.y)).r, 60);
    EXPECT_EQ(picture->GetPixel(static_cast<int>(outside.x), static_cast<int>(outside.y)), (Color32{0, 0, 0, 255}));
    res->AUnload("scene");
    // The prefab was instantiated without a tag, so it is released under its own address, apart
    // from the material loaded under "scene".
    res->AUnload(kStatue);
}

TEST_F(ScenePicture, TheScreenSnapshotShowsTheSceneAndMarksTheFollowedEntity) {
    engine::Screen::SetResolution(120, 80);
    // The player has no renderer, so whatever colour appears at its position can only come from
    // the mark.
    GameObject* player = GameObject::Create("Player");
    player->transform()->SetPosition({1, 0, 0});
    auto* follow = camGo->AddComponent<Game::Camera::CameraFollow>();
    camGo->transform()->SetPosition({1, 0, -20});
    follow->SetEntity(player->transform());
    GameObject* box = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    box->transform()->SetPosition({-3, 0, 0});
    box->GetComponent<engine::MeshRenderer>()->sharedMaterial()->SetColor("_BaseColor", engine::Color::Red());
    engineInstance->Step();

    const fs::path file = dir.path() / "shot.png";
    ASSERT_TRUE(Game::Camera::SaveScreenSnapshot(file));
    // The picture is read back from disk and decoded, so the check covers the written file and not
    // just the picture in memory.
    auto bytes = base::ReadFile(file);
    ASSERT_TRUE(bytes);
    auto image = engine::DecodeImage(*bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 120);
    ASSERT_EQ(image->height, 80);
    // Projects with the camera as it stands after Step, so the sample stays right even if
    // following has moved it. Pixels are stored row by row: screen point (60, 40) is index 40 *
    // 120 + 60 = 4860.
    auto at = [&](Vector3 world) {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return image->pixels[static_cast<size_t>(static_cast<int>(s.y)) * 120 + static_cast<size_t>(static_cast<int>(s.x))];
    };
    const Color32 boxPixel = at({-3, 0, -0.5f});
    EXPECT_GT(boxPixel.r, 60);
    EXPECT_EQ(boxPixel.g, 0);
    // The mark is drawn in a fixed colour without shading, so this comparison can be exact.
    EXPECT_EQ(at({1, 0, 0}), (Color32{0, 255, 255, 255})) << "the followed entity's cross";
}

TEST_F(ScenePicture, TheMapCarriesTheAgentsPathsFromWhereTheyWalkAndTheFollowedEntities) {
    GameObject* npc = GameObject::Create("Npc");
    npc->transform()->SetPosition({0, 0, 0});
    auto* agent = npc->AddComponent<AIPathNav>();
    agent->path = {{0, 0, 0}, {2, 0, 0}, {2, 0, 5}, {9, 9, 9}};
    // Only the first three points count; (9, 9, 9) is a leftover beyond the corner count and must
    // not reach the map.
    agent->_PathCornerCount = 3;
    // The agent is heading for corner 1, so corner 0 is behind it. The expected first point is the
    // agent's own position, which here equals corner 0, followed by corners 1 and 2.
    agent->CurTargetPointIndex = 1;
    GameObject* idle = GameObject::Create("Idle");
    idle->AddComponent<AIPathNav>();  // no corners: no path
    GameObject* player = GameObject::Create("Player");
    auto* follow = camGo->AddComponent<Game::Camera::CameraFollow>();
    follow->SetEntity(player->transform());

    const auto options = Game::Camera::SceneMapOptions(300, 200);
    EXPECT_EQ(options.width, 300);
    // Two agents exist but only one path is expected, since the idle one has no corners.
    ASSERT_EQ(options.paths.size(), 1u);
    const std::vector<Vector3> expected{{0, 0, 0}, {2, 0, 0}, {2, 0, 5}};
    EXPECT_EQ(options.paths[0].points, expected) << "from the agent, through the corners still ahead";
    // The single mark belongs to the entity followed by the camera; the agents get none.
    ASSERT_EQ(options.marks.size(), 1u);
    EXPECT_EQ(options.marks[0].position, player->transform()->position());
    ASSERT_TRUE(Game::Camera::SaveSceneMap(dir.path() / "map.png", 300, 200));
}

}  // namespace
