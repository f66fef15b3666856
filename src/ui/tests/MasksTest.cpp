// 3D rect masks: the stencil quad and its material, and the items' material settings.
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/snapshot/UISnapshot.h"
#include "ui/masks/RectMask3D.h"
#include "ui/tests/UIComponentsFixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using Game::RectMask3D;
using Game::RectMaskItem3D;

// Masks are built inactive and start on the first Step() after MakeMask, so a test can still
// change them in between. The static helpers read the stencil quad a mask holds and the material
// that quad draws with.
class Masks : public uicomp::UIComponentsTest {
  protected:
    // A mask of `size` with `pivot`, set up before it starts.
    RectMask3D* MakeMask(Vector2 size, Vector2 pivot) {
        GameObject* go = MakeRect("View", MakeCanvas()->transform(), {400, 300}, size, pivot);
        // Inactive while it is put together, so the mask cannot wake before it has its material.
        // Without one it would warn.
        go->SetActive(false);
        auto* mask = go->AddComponent<RectMask3D>();
        mask->m_Material = engine::Material::Create("UI/Mask3D");
        go->SetActive(true);
        return mask;
    }
    // The pointer is borrowed, and a mask that has not started may have no quad yet, so step
    // first.
    static GameObject* Quad(const RectMask3D* mask) { return mask->m_Mask3D.get(); }
    // Asks the renderer again on each call. Tests call it after every change instead of keeping a
    // material that the mask may have replaced.
    static std::shared_ptr<engine::Material> QuadMaterial(const RectMask3D* mask) {
        return Quad(mask)->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    }
};

TEST_F(Masks, TheQuadCoversTheRectangleForEachPivot) {
    struct Case {
        Vector2 pivot;
        Vector3 position;
    };
    // The quad sits at the rectangle's centre as seen from the pivot, (0.5 - pivot) * size: pivot
    // (1, 0) gives (-0.5 * 200, 0.5 * 100) = (-100, 50).
    for (const Case& c : {Case{{0, 0}, {100, 50, 0}}, Case{{0.5f, 0.5f}, {0, 0, 0}}, Case{{1, 0}, {-100, 50, 0}}}) {
        RectMask3D* mask = MakeMask({200, 100}, c.pivot);
        Step();  // the mask starts
        GameObject* quad = Quad(mask);
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->transform()->localScale(), (Vector3{200, 100, 0})) << c.pivot.x;
        EXPECT_EQ(quad->transform()->localPosition(), c.position) << c.pivot.x << "," << c.pivot.y;
        EXPECT_EQ(quad->transform()->parent(), mask->transform());
    }
}

// Being a 2D rect mask too, it clips the 2D controls below it: in a snapshot an image
// larger than the mask shows only inside the mask's rectangle.
TEST_F(Masks, TheSnapshotClipsTheControlsBelowTheMask) {
    RectMask3D* mask = MakeMask({200, 100}, {0.5f, 0.5f});  // 300..500 x 250..350
    // Centred in the mask, the picture spans 200..600 x 150..450. Both pixels expected to be black
    // therefore lie on the picture, and only the clipping can hide them.
    MakeRect("Picture", mask->transform(), {100, 50}, {400, 300})->AddComponent<engine::Image>();
    Step();
    engine::UISnapshotOptions options;
    options.outlineSafeArea = false;
    const engine::UISnapshotImage img = engine::RenderUISnapshot(options);
    const engine::Color32 white(255, 255, 255, 255), black(0, 0, 0, 255);
    EXPECT_EQ(img.At(400, 300), white);
    EXPECT_EQ(img.At(310, 260), white);
    EXPECT_EQ(img.At(290, 300), black) << "left of the mask";
    // Row 240 from the top is y 600 - 1 - 240 = 359, above the mask's upper edge at 350.
    EXPECT_EQ(img.At(400, 240), black) << "above the mask";
}

TEST_F(Masks, TheQuadIsNamedOnTheUILayerAndDrawsWithItsOwnCopyOfTheMaterial) {
    RectMask3D* mask = MakeMask({200, 100}, {0.5f, 0.5f});
    Step();
    GameObject* quad = Quad(mask);
    EXPECT_EQ(quad->name(), "Mask3D");
    EXPECT_EQ(quad->layer(), engine::LayerMask::NameToLayer("UI"));
    const auto own = QuadMaterial(mask);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, mask->m_Material) << "the renderer's own instance";
    // No id was set, so this is the default, 1. The next test relies on it when it sets 1 as the
    // same value.
    EXPECT_EQ(own->GetInt("_ID"), 1);
    EXPECT_EQ(own->GetInt("_TextureMask"), 0);
    EXPECT_EQ(own->GetTexture("_Mask"), engine::Texture2D::whiteTexture());
    EXPECT_FALSE(mask->m_Material->IsKeywordEnabled("_TextureMask"));

    // The keyword goes on the material given to the mask, while the _TextureMask number goes on
    // the quad's own copy, so the two are checked in different places.
    mask->SetEnableTexture(true);
    EXPECT_TRUE(mask->m_Material->IsKeywordEnabled("_TextureMask"));
    EXPECT_EQ(QuadMaterial(mask)->GetInt("_TextureMask"), 1);
    EXPECT_EQ(mask->transform()->childCount(), 1) << "the quad is made once";
}

TEST_F(Masks, OnlyANewIdRefreshesTheQuad) {
    RectMask3D* mask = MakeMask({200, 100}, {0.5f, 0.5f});
    Step();
    // Resizing alone does not move the quad. That makes its old width of 200 the sign that
    // SetId(1) returned without a refresh.
    mask->rectTransform()->SetSizeDelta({300, 100});
    mask->SetId(1);  // the same value: nothing happens
    EXPECT_EQ(Quad(mask)->transform()->localScale().x, 200);
    mask->SetId(4);
    EXPECT_EQ(QuadMaterial(mask)->GetInt("_ID"), 4);
    EXPECT_EQ(Quad(mask)->transform()->localScale().x, 300) << "and the quad follows the rectangle";
}

TEST_F(Masks, AMask3DChildThatIsThereIsReusedNotDoubled) {
    GameObject* go = MakeRect("View", MakeCanvas()->transform(), {400, 300}, {200, 100});
    GameObject* saved = engine::CreatePrimitive(engine::PrimitiveType::Quad);
    saved->SetName("Mask3D");
    // Parented without keeping its world placement, and named like the quad the mask makes for
    // itself, so the mask can adopt it.
    saved->transform()->SetParent(go->transform(), false);
    go->SetActive(false);
    auto* mask = go->AddComponent<RectMask3D>();
    mask->m_Material = engine::Material::Create("UI/Mask3D");
    // This refresh has to find the child by itself, and the start that follows must neither add a
    // second quad nor lose the id.
    mask->SetId(7);  // refreshes before the mask has started
    go->SetActive(true);
    Step();
    EXPECT_EQ(go->transform()->childCount(), 1);
    EXPECT_EQ(Quad(mask), saved);
    EXPECT_EQ(saved->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetInt("_ID"), 7);
}

TEST_F(Masks, AMaskWithoutAMaterialPlacesItsQuadAndWarnsOnce) {
    // Capturing begins before the component is added, so a warning counts whichever step gives it.
    engine::LogCapture log;
    GameObject* go = MakeRect("View", MakeCanvas()->transform(), {400, 300}, {200, 100}, {0, 0});
    auto* mask = go->AddComponent<RectMask3D>();
    Step();
    mask->SetId(2);
    // The start, the new id and this switch each reach the missing material, yet only one warning
    // may appear.
    mask->SetEnableTexture(true);
    ASSERT_NE(Quad(mask), nullptr);
    EXPECT_EQ(Quad(mask)->transform()->localPosition(), (Vector3{100, 50, 0}));
    EXPECT_EQ(log.Count("has no material for its stencil quad"), 1u);
}

TEST_F(Masks, AnItemSetsTheIdAndComparisonOnEveryMaterialBelowIt) {
    GameObject* model = GameObject::Create("Model");
    GameObject* body = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    body->transform()->SetParent(model->transform(), false);
    GameObject* hidden = engine::CreatePrimitive(engine::PrimitiveType::Sphere);
    hidden->transform()->SetParent(model->transform(), false);
    // An inactive child must get the settings too, or it would show with the wrong comparison once
    // it is switched on.
    hidden->SetActive(false);
    GameObject* bare = GameObject::Create("Bare", model->transform());
    bare->AddComponent<engine::MeshRenderer>();  // no material
    // Kept from before the item wakes, to tell afterwards that the renderers moved to instances
    // and that this material stayed as it was.
    const auto shared = body->GetComponent<engine::MeshRenderer>()->sharedMaterial();

    engine::LogCapture log;
    // The item applies its settings when it wakes, so the object is inactive until m_ID is set.
    model->SetActive(false);
    auto* item = model->AddComponent<RectMaskItem3D>();
    item->m_ID = 3;
    model->SetActive(true);  // wakes: applies
    EXPECT_TRUE(item->isAwake);
    for (GameObject* go : {body, hidden}) {
        const auto m = go->GetComponent<engine::MeshRenderer>()->sharedMaterial();
        EXPECT_NE(m, shared) << "each renderer's own instance";
        EXPECT_EQ(m->GetInt("_ID"), 3) << go->name();
        EXPECT_EQ(m->GetInt("_MaskComp"), 8) << "Always";
    }
    EXPECT_FALSE(shared->HasProperty("_ID")) << "the shared material is left alone";
    EXPECT_EQ(log.Count("Model not instantiated"), 1u) << "the renderer without a material";

    // A change of type after waking is applied at once: the comparison goes from 8 (Always) to 3
    // (Equal) with no frame in between.
    item->SetType(RectMaskItem3D::MaskType::Equal);
    EXPECT_EQ(body->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetInt("_MaskComp"), 3);
}

TEST_F(Masks, AnItemOnAnImageNeverChangesTheSharedDefaultMaterial) {
    GameObject* go = MakeRect("Icon", MakeCanvas()->transform(), {400, 300}, {50, 50});
    auto* image = go->AddComponent<engine::Image>();
    go->AddComponent<RectMaskItem3D>()->SetType(RectMaskItem3D::MaskType::Equal);
    ASSERT_NE(image->assignedMaterial(), nullptr);
    EXPECT_NE(image->assignedMaterial(), engine::Graphic::defaultGraphicMaterial());
    EXPECT_EQ(image->material()->GetInt("_MaskComp"), 3);
    // The default material is shared between graphics, so a value written to it would show up on
    // images that have no item.
    EXPECT_FALSE(engine::Graphic::defaultGraphicMaterial()->HasProperty("_MaskComp"));
}

}  // namespace
