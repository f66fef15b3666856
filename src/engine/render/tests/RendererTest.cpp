// Renderers and their materials, property blocks, meshes and primitives, and the
// render components as object templates carry them.
#include <gtest/gtest.h>

#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"

namespace {

using engine::Material;
using engine::Mesh;
using engine::PrimitiveType;
using engine::Vector3;

class Renderers : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Registered for each test after the engine has started, so that trees can name the render
        // components.
        engine::RegisterRenderComponentTypes();
    }
};

TEST_F(Renderers, MaterialsAreCopiedOncePerRendererAndTheSharedOnesStayUntouched) {
    auto shared = Material::Create("Lit");
    shared->SetColor("_BaseColor", engine::Color::White());
    auto* a = engine::CreatePrimitive(PrimitiveType::Cube)->GetComponent<engine::MeshRenderer>();
    auto* b = engine::CreatePrimitive(PrimitiveType::Cube)->GetComponent<engine::MeshRenderer>();
    // The same material fills both slots on purpose: materials() must still hand out a separate
    // copy for each slot.
    a->SetSharedMaterials({shared, shared});
    b->SetSharedMaterial(shared);

    auto own = a->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], shared);
    EXPECT_NE(own[0], own[1]);
    EXPECT_EQ(own[0]->name(), "Lit (Instance)");
    own[0]->SetColor("_BaseColor", engine::Color::Red());
    EXPECT_EQ(shared->GetColor("_BaseColor"), engine::Color::White());
    // Reading materials() on a leaves b on the shared material, so recolouring a's copy cannot
    // reach b.
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(a->materials(), own) << "a second call returns the same copies";

    // What is assigned is drawn as given; the next materials() copies it for this renderer.
    a->SetMaterials({own[0], shared});
    EXPECT_EQ(a->sharedMaterials()[1], shared);
    auto again = a->materials();
    // Slot 0 already held this renderer's own copy and is kept; only the shared material in slot 1
    // is copied anew.
    EXPECT_EQ(again[0], own[0]);
    EXPECT_NE(again[1], shared);
}

TEST_F(Renderers, APropertyBlockIsCopiedAndAnEmptyOneRemovesIt) {
    auto* r = engine::CreatePrimitive(PrimitiveType::Sphere)->GetComponent<engine::MeshRenderer>();
    engine::MaterialPropertyBlock block;
    block.SetColor("_BaseColor", engine::Color::Blue());
    r->SetPropertyBlock(block);
    // Changing the block after it was handed over must not reach the renderer; a caller has to set
    // the block again for new values to count.
    block.SetFloat("_Value", 2);
    EXPECT_TRUE(r->HasPropertyBlock());
    EXPECT_FALSE(r->propertyBlock().HasFloat("_Value")) << "the renderer kept a copy";
    EXPECT_EQ(r->propertyBlock().GetColor("_BaseColor"), engine::Color::Blue());
    r->SetPropertyBlock(engine::MaterialPropertyBlock{});
    EXPECT_FALSE(r->HasPropertyBlock());
}

// Checks the size, centre and winding of each primitive. A plane is flat in y and a quad in z, so
// those sizes are 0.
TEST_F(Renderers, PrimitivesHaveTheirSizesAndFaceOutward) {
    const struct {
        PrimitiveType type;
        Vector3 size;
    } cases[] = {
        {PrimitiveType::Cube, {1, 1, 1}},    {PrimitiveType::Sphere, {1, 1, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
        {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto& mesh = Mesh::Primitive(c.type);
        SCOPED_TRACE(mesh->name());
        const Vector3 size = mesh->bounds().size();
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
        EXPECT_NEAR(size.z, c.size.z, 1e-4f);
        EXPECT_NEAR(mesh->bounds().center.Magnitude(), 0, 1e-4f);
        // One normal per vertex is needed because the winding check below looks normals up by
        // vertex index.
        ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
        const auto& tris = mesh->GetTriangles(0);
        ASSERT_FALSE(tris.empty());
        for (size_t t = 0; t < tris.size(); t += 3) {
            const Vector3 a = mesh->vertices[tris[t]], b = mesh->vertices[tris[t + 1]], d = mesh->vertices[tris[t + 2]];
            // For corners (0, 0, 0), (0, 1, 0), (1, 0, 0) the edges are (0, 1, 0) and (1, 0, 0)
            // and their cross product is (0, 0, -1): that triangle faces -z.
            const Vector3 facing = Vector3::Cross(b - a, d - a);
            // A triangle with two corners in one place has no area and so no direction to compare;
            // it is passed over.
            if (facing.SqrMagnitude() < 1e-12f) continue;
            // Clockwise seen from the front: the cross product points out along the normal.
            EXPECT_GT(Vector3::Dot(facing, mesh->normals[tris[t]] + mesh->normals[tris[t + 2]]), 0) << "triangle " << t / 3;
        }
    }
    // Primitive() hands out a common mesh, while CreatePrimitive() makes a new one that can be
    // edited without changing the others.
    EXPECT_NE(Mesh::CreatePrimitive(PrimitiveType::Cube), Mesh::Primitive(PrimitiveType::Cube));
}

TEST_F(Renderers, ATriangleListNamingAMissingVertexIsRefused) {
    auto mesh = Mesh::Create("m");
    mesh->vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // Three vertices allow indices 0 to 2, so 3 is refused, and so is a list that does not make
    // whole triangles.
    EXPECT_FALSE(mesh->SetTriangles({0, 1, 3}));
    EXPECT_FALSE(mesh->SetTriangles({0, 1}));
    // Filling submesh 1 makes the count 2 although submesh 0 was never given triangles. Asking for
    // a submesh past the end gives an empty list.
    EXPECT_TRUE(mesh->SetTriangles({0, 1, 2}, 1));
    EXPECT_EQ(mesh->subMeshCount(), 2);
    EXPECT_TRUE(mesh->GetTriangles(5).empty());
}

TEST_F(Renderers, WorldBoundsFollowTheTransform) {
    engine::GameObject* go = engine::CreatePrimitive(PrimitiveType::Cube);
    go->transform()->SetPosition({10, 0, 0});
    go->transform()->SetLocalScale({2, 4, 2});
    // The unit cube is scaled by 4 in y, so its world height is 4, and its centre moves with the
    // object to x = 10.
    const engine::Bounds b = go->GetComponent<engine::MeshRenderer>()->bounds();
    EXPECT_NEAR(b.center.x, 10, 1e-4f);
    EXPECT_NEAR(b.size().y, 4, 1e-4f);
}

TEST_F(Renderers, TemplatesCarryMeshesMaterialsAndBones) {
    // Knows only the name Skin and gives it the shader Toon, so a material that came through here
    // can be told from one made out of its name. Null means the name is unknown.
    engine::RenderAssets::SetMaterialResolver([](std::string_view name) -> std::shared_ptr<Material> {
        if (name != "Skin") return nullptr;
        auto m = Material::Create("Toon");
        m->SetName("Skin");
        return m;
    });
    // References are paths from the root of the template: Hips/Spine is the child Spine of Actor's
    // child Hips.
    auto tree = engine::ParseObjectTree(R"({"name": "Actor", "children": [
        {"name": "Hips", "children": [{"name": "Spine"}]},
        {"name": "Box", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Cube"}},
            {"type": "MeshRenderer", "fields": {"materials": ["Skin", "Glass"], "renderingLayerMask": 0}}]},
        {"name": "Skin", "components": [
            {"type": "SkinnedMeshRenderer", "fields": {"sharedMesh": "Capsule",
             "bones": [{"$ref": "Hips"}, {"$ref": "Hips/Spine"}], "rootBone": {"$ref": "Hips"}}}]}]})");
    ASSERT_TRUE(tree) << tree.error();
    engine::GameObject* actor = engine::InstantiateTree(*tree);
    // The resolver is shared by the whole program, so it is taken out again; the materials checked
    // below were already found while the tree was built.
    engine::RenderAssets::SetMaterialResolver(nullptr);

    auto* box = actor->transform()->Find("Box")->gameObject();
    EXPECT_EQ(box->GetComponent<engine::MeshFilter>()->sharedMesh, Mesh::Primitive(PrimitiveType::Cube));
    auto* mr = box->GetComponent<engine::MeshRenderer>();
    ASSERT_EQ(mr->materialCount(), 2);
    EXPECT_EQ(mr->sharedMaterials()[0]->shaderName(), "Toon");
    EXPECT_EQ(mr->sharedMaterials()[1]->shaderName(), "Glass") << "an unknown name is a shader name";
    EXPECT_EQ(mr->renderingLayerMask, 0u);
    auto* skin = actor->transform()->Find("Skin")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_EQ(skin->bones.size(), 2u);
    EXPECT_EQ(skin->bones[1]->gameObject()->name(), "Spine");
    EXPECT_EQ(skin->rootBone.get(), actor->transform()->Find("Hips"));
    // Box comes before Skin among the children, so its renderer is the first one found.
    EXPECT_EQ(actor->GetComponentInChildren<engine::Renderer>(), mr) << "renderers are found by their base";
    EXPECT_NE(actor->transform()->Find("Skin")->gameObject()->GetComponent("Renderer"), nullptr);

    engine::GameObject* copy = engine::Instantiate(*actor);
    auto* copied = copy->transform()->Find("Skin")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    EXPECT_EQ(copied->bones[1]->gameObject()->name(), "Spine");
    // Both actors have a bone named Spine, so the name alone proves nothing; the parent check
    // shows that the reference was moved to the copy. The mesh, in contrast, is shared by both.
    EXPECT_TRUE(copied->bones[1]->IsChildOf(copy->transform())) << "bones point into the copy";
    EXPECT_EQ(copied->sharedMesh, skin->sharedMesh);
}

}  // namespace
