/*
 * Checks the lighting and look components by building small scenes in a headless engine, stepping
 * them with a fixed frame time and reading back lights, materials, volume settings, meshes and log
 * text. The base fixture registers the component types before a test builds anything, and derived
 * fixtures add a builder for the component they examine. The light control and the pulsing glint
 * are added to an inactive object, given their values and then activated, so that order matters.
 * Start and per-frame work show only after Frames() has run, while direct calls such as
 * setMainLight() are checked at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ObjectTree.h"
#include "engine/core/RunReport.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Gradient.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Volume.h"
#include "engine/ui/Image.h"
#include "scene/SceneLua.h"
#include "scene/lighting/LightColorControl.h"
#include "scene/lighting/LineRendererCircle.h"
#include "scene/lighting/LookComponents.h"
#include "scene/lighting/MaterialUtil.h"

namespace {

using Common::Utils::MaterialUtil;
using engine::Color;
using engine::GameObject;

// 1/64 is exact in binary floating point, so frame times add up without rounding: 64 frames make
// exactly one second and 32 exactly half.
constexpr float kFrame = 1.0f / 64.0f;

class LightingHelpersTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Parsed trees name their components by type, such as "Volume" in Control(), so the types
        // are registered before a test instantiates one.
        Common::Utils::RegisterSceneComponentTypes();
        engine::RegisterRenderComponentTypes();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(kFrame);
    }
    // Captures log output for the length of a test. A test that repeats a check in a loop has to
    // clear it, or a message from an earlier round would satisfy a later one.
    engine::LogCapture log_;
};

// ---- LightColorControl ---------------------------------------------------------------------

class LightColorControlTest : public LightingHelpersTest {
  protected:
    // A scene with "Sun", a "Global Volume" with colour adjustments (off) and the control.
    LightColorControl* Control(bool lightControl) {
        // The volume is built before the control wakes because Start looks it up in the scene;
        // nothing here assigns globalVolue. Its adjustments begin inactive so that a test can see
        // Start switch them on.
        auto tree = engine::ParseObjectTree(R"({"name": "Global Volume", "components": [{"type": "Volume",
            "fields": {"profile": {"components": [{"type": "ColorAdjustments", "active": false}]}}}]})");
        EXPECT_TRUE(tree) << tree.error();
        engine::InstantiateTree(*tree);
        auto* sun = GameObject::Create("Sun")->AddComponent<engine::Light>();
        GameObject* go = GameObject::Create("DayNight");
        // The object stays inactive until light, gradients, range and materials are set, so the
        // control does not wake with default fields.
        go->SetActive(false);
        auto* c = go->AddComponent<LightColorControl>();
        c->mainLight = engine::Handle<engine::Light>(sun);
        c->IsUseLightControl = lightControl;
        // Red and green follow the time while blue stays at 0.5, so a colour tells which time was
        // sampled: 0.25 gives (0.25, 0.25, 0.5).
        c->mainLightChange.colorKeys = {{Color(0, 0, 0.5f), 0}, {Color(1, 1, 0.5f), 1}};
        // This gradient's alpha is the share of the way from min_intensity to max_intenxity: alpha
        // 0 gives 0.2, alpha 1 gives 1.2.
        c->strong.alphaKeys = {{0.0f, 0}, {1.0f, 1}};
        c->min_intensity = 0.2f;
        c->max_intenxity = 1.2f;
        timed_ = engine::Material::Create("Sky");
        timed_->SetFloat("Time", 0);
        timed_->SetFloat("Time1", 0);
        plain_ = engine::Material::Create("Wall");
        // The null entry exercises empty slots on each call of setMainLight().
        c->m_ChangeMats = {timed_, plain_, nullptr};
        go->SetActive(true);
        return c;
    }
    // Goes through the volume the control found itself, so call it only after Frames(1) has let
    // Start fill globalVolue.
    engine::ColorAdjustments* Grading(LightColorControl* c) {
        return c->globalVolue.get()->profile()->TryGet<engine::ColorAdjustments>();
    }
    std::shared_ptr<engine::Material> timed_, plain_;
};

TEST_F(LightColorControlTest, StartFindsTheGlobalVolumeAndSwitchesItsColourAdjustmentsOn) {
    LightColorControl* c = Control(true);
    Frames(1);  // Start
    ASSERT_NE(c->globalVolue.get(), nullptr);
    engine::ColorAdjustments* grading = Grading(c);
    ASSERT_NE(grading, nullptr);
    EXPECT_TRUE(grading->active);
    EXPECT_EQ(grading->colorFilter.value, Color(0, 0, 0.5f)) << "mainLightChange at time 0";
}

TEST_F(LightColorControlTest, WithLightControlTheLightFollowsTheGradientsAndTheMaterialsTheTime) {
    LightColorControl* c = Control(true);
    Frames(1);
    // A flat 0.5 replaces the ramp, so the expected intensity depends on this gradient and not on
    // the time; the old ramp would give 0.45 at time 0.25.
    c->strong.alphaKeys = {{0.5f, 0}, {0.5f, 1}};
    c->setMainLight(0.25f);
    EXPECT_FLOAT_EQ(c->time, 0.25f);
    // The materials receive the remainder 1 - time, here 1 - 0.25, and not the time itself.
    EXPECT_FLOAT_EQ(timed_->GetFloat("Time"), 0.75f);
    EXPECT_FLOAT_EQ(timed_->GetFloat("Time1"), 0.75f);
    EXPECT_FALSE(plain_->HasProperty("Time")) << "materials without the property are left alone";
    engine::Light* sun = c->mainLight.get();
    EXPECT_FLOAT_EQ(sun->color.r, 0.25f);
    EXPECT_FLOAT_EQ(sun->color.b, 0.5f);
    EXPECT_FLOAT_EQ(sun->intensity, 0.7f) << "0.2 + 0.5 x (1.2 - 0.2)";
    EXPECT_EQ(Grading(c)->colorFilter.value, Color(0, 0, 0.5f)) << "the volume is not touched";
}

TEST_F(LightColorControlTest, WithoutLightControlTheVolumeTakesTheColour) {
    LightColorControl* c = Control(false);
    Frames(1);
    // Start switched the adjustments on; turning them off shows that setMainLight() writes the
    // colour without touching the switch.
    Grading(c)->active = false;
    c->setMainLight(0.5f);
    EXPECT_EQ(Grading(c)->colorFilter.value, Color(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(Grading(c)->active) << "the on switch is unchanged";
    EXPECT_EQ(c->mainLight.get()->color, Color::White());
    EXPECT_FLOAT_EQ(c->mainLight.get()->intensity, 1.0f);
    // Without a main light nothing happens at all.
    engine::Destroy(c->mainLight.get()->gameObject());
    Frames(1);
    c->setMainLight(0.9f);
    // The call leaves before it writes the time or the materials, so both keep the results of the
    // earlier 0.5 call.
    EXPECT_FLOAT_EQ(c->time, 0.5f);
    EXPECT_FLOAT_EQ(timed_->GetFloat("Time"), 0.5f);
}

TEST_F(LightColorControlTest, TheSummaryLineFollowsTheProgressAndOutlivesTheControl) {
    LightColorControl* c = Control(true);
    // Returns the first report line with the lighting prefix. Both returns must be std::string
    // because the lambda's return type is deduced from them, and the result is a copy.
    const auto line = [] {
        for (const std::string& l : engine::RunReport::Lines())
            if (l.starts_with("lighting ")) return l;
        return std::string("none");
    };
    EXPECT_EQ(line(), "none") << "nothing set yet";
    c->setMainLight(1.0f);
    EXPECT_EQ(line(), "lighting 'DayNight' went from 1.00 to 1.00");
    // These values lie between the first and the last one. The line keeps only its two ends, so
    // none of them shows in the text below.
    for (float p = 1.0f; p > 0.3f; p -= 0.1f) c->setMainLight(p);
    c->setMainLight(0.25f);
    EXPECT_EQ(line(), "lighting 'DayNight' went from 1.00 to 0.25");
    engine::Destroy(c->gameObject());
    Frames(1);
    EXPECT_EQ(line(), "lighting 'DayNight' went from 1.00 to 0.25") << "the last state stands";
}

TEST_F(LightColorControlTest, TheShadowSwitches) {
    LightColorControl* c = Control(true);
    engine::Light* sun = c->mainLight.get();
    // The cases run in order on one light. None stands before each Soft result, so that Soft has
    // to come from the call under test and not from an earlier one.
    struct Case {
        void (LightColorControl::*use)();
        engine::LightShadows expected;
    } cases[] = {{&LightColorControl::UseHardShadow, engine::LightShadows::Hard},
                 {&LightColorControl::UseNoShadow, engine::LightShadows::None},
                 {&LightColorControl::UseSoftShadow, engine::LightShadows::Soft},
                 {&LightColorControl::UseNoShadow, engine::LightShadows::None},
                 {&LightColorControl::UseDefaultShadow, engine::LightShadows::Soft}};
    for (const Case& k : cases) {
        (c->*k.use)();
        EXPECT_EQ(sun->shadows, k.expected);
    }
}

// ---- MaterialUtil --------------------------------------------------------------------------

TEST_F(LightingHelpersTest, EachPropertyOverrideReplacesTheRenderersOtherOverrides) {
    auto* r = engine::CreatePrimitive(engine::PrimitiveType::Cube)->GetComponent<engine::MeshRenderer>();
    auto shared = r->sharedMaterial();
    MaterialUtil::SetRendererPropertyColor(r, "_BaseColor", Color::Red());
    EXPECT_EQ(r->propertyBlock().GetColor("_BaseColor"), Color::Red());
    auto tex = engine::Texture2D::Create(2, 2);
    MaterialUtil::SetRendererPropertyTexture(r, "_MainTex", tex);
    // The texture call starts from an empty block, so the colour set before it is gone; calling
    // these helpers in turn does not combine their overrides.
    EXPECT_FALSE(r->propertyBlock().HasColor("_BaseColor"));
    EXPECT_EQ(r->propertyBlock().GetTexture("_MainTex"), tex);
    engine::MaterialPropertyBlock copy = MaterialUtil::GetRendererPropertyBlock(r);
    EXPECT_EQ(copy.GetTexture("_MainTex"), tex);
    copy.SetFloat("_X", 1);
    EXPECT_FALSE(r->propertyBlock().HasFloat("_X")) << "a copy";
    EXPECT_EQ(r->sharedMaterial(), shared) << "no material copied";
    // The override lives in the renderer's block, so other users of the shared material do not see
    // it.
    EXPECT_FALSE(shared->HasProperty("_MainTex"));
    EXPECT_TRUE(MaterialUtil::GetRendererPropertyBlock(nullptr).isEmpty());
}

TEST_F(LightingHelpersTest, ASpriteOverrideCopiesItsRectangleAndLetsTheLastCopyGo) {
    auto* r = engine::CreatePrimitive(engine::PrimitiveType::Quad)->GetComponent<engine::MeshRenderer>();
    auto atlas = engine::Texture2D::Create(8, 8, engine::Color32{0, 0, 0, 255});
    // The two coloured pixels are opposite corners of the sprite's rectangle, which starts at (2,
    // 3) and is 3 by 2. Subtracting the origin maps (2, 3) to (0, 0) of the copy and (4, 4) to (2,
    // 1).
    atlas->SetPixel(2, 3, {255, 0, 0, 255});
    atlas->SetPixel(4, 4, {0, 255, 0, 255});
    auto icon = engine::Sprite::Create(atlas, {2, 3, 3, 2});
    MaterialUtil::SetRendererPropertySprite(r, "_MainTex", icon);
    // A weak pointer watches the copy without keeping it alive.
    std::weak_ptr<engine::Texture2D> first = r->propertyBlock().GetTexture("_MainTex");
    ASSERT_FALSE(first.expired());
    auto made = first.lock();
    EXPECT_EQ(made->width(), 3);
    EXPECT_EQ(made->height(), 2);
    EXPECT_EQ(made->GetPixel(0, 0), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(made->GetPixel(2, 1), (engine::Color32{0, 255, 0, 255}));
    EXPECT_GE(made->appliedCount(), 1u);
    // This strong reference has to go before the next call, or it would keep the first copy alive
    // and the expiry check would fail.
    made.reset();
    MaterialUtil::SetRendererPropertySprite(r, "_MainTex", icon);
    EXPECT_TRUE(first.expired()) << "each call frees the texture the previous one made";
    ASSERT_NE(r->propertyBlock().GetTexture("_MainTex"), nullptr);

    auto locked = engine::Texture2D::Create(4, 4);
    // The second argument gives up pixel access, so the helper has nothing to copy from and must
    // refuse the sprite.
    locked->Apply(false, true);
    locked->SetName("Packed");
    // Kept to compare identity afterwards: a refused sprite leaves the earlier override in place
    // instead of clearing it.
    auto kept = r->propertyBlock().GetTexture("_MainTex");
    MaterialUtil::SetRendererPropertySprite(r, "_MainTex", engine::Sprite::Create(locked, {0, 0, 4, 4}));
    EXPECT_TRUE(log_.Contains("SetRendererPropertySprite: texture 'Packed' is not readable"));
    EXPECT_EQ(r->propertyBlock().GetTexture("_MainTex"), kept);
}

// ---- LineRendererCircle --------------------------------------------------------------------

class LineRendererCircleTest : public LightingHelpersTest {
  protected:
    // The height is twice the width, so the width is the shorter side and sets the radius. The
    // Rect transform is requested at creation because the size is set through rectTransform().
    LineRendererCircle* Circle(float size = 100) {
        GameObject* go = GameObject::Create("Timer", nullptr, GameObject::TransformKind::Rect);
        go->rectTransform()->SetSizeDelta({size, size * 2});
        return go->AddComponent<LineRendererCircle>();
    }
};

TEST_F(LineRendererCircleTest, SliceCountsFollowTheFillAmount) {
    // A pie slice is one triangle with 3 vertices, a ring slice two triangles with 4. A full fill
    // has 360 slices, hence 1080 or 1440 vertices; a half fill has 179, hence 537 or 716.
    struct Case {
        float fillAmount;
        bool fill;
        size_t triangles;
        size_t vertices;
    } cases[] = {
        {1.0f, true, 360, 1080},  {0.5f, true, 179, 537}, {0.0f, true, 0, 0},
        {1.0f, false, 720, 1440}, {0.5f, false, 358, 716},
    };
    LineRendererCircle* circle = Circle();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fillAmount << (c.fill ? " pie" : " ring"));
        circle->fill = c.fill;
        circle->SetFillAmount(c.fillAmount);
        const engine::UIMesh& mesh = circle->mesh();
        EXPECT_EQ(mesh.indices.size(), c.triangles * 3);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        for (int index : mesh.indices) ASSERT_LT(index, static_cast<int>(mesh.vertices.size()));
    }
    circle->segments = 0;
    circle->SetFillAmount(1);
    EXPECT_TRUE(circle->mesh().vertices.empty()) << "no segments, nothing drawn";
    circle->segments = -4;
    // Marks the mesh dirty by hand after the field is written, so that mesh() builds again with
    // the negative count.
    circle->SetVerticesDirty();
    EXPECT_TRUE(circle->mesh().vertices.empty());
}

TEST_F(LineRendererCircleTest, TheCircleFitsTheShorterSideAndAFullFillCloses) {
    LineRendererCircle* circle = Circle(100);  // 100 x 200: radius 50 about the centre pivot
    circle->thickness = 10;
    circle->fill = false;
    circle->SetFillAmount(1);
    const engine::UIMesh& mesh = circle->mesh();
    ASSERT_EQ(mesh.vertices.size(), 1440u);
    // A ring slice stores its vertices as previous outer, current outer, current inner, previous
    // inner. Indexes 0 and 3 are therefore where slice 1 starts, at -50 and -(50 - 10) = -40.
    const auto& first = mesh.vertices[0].position;
    EXPECT_FLOAT_EQ(first.x, -50);  // the previous outer point of slice 1: (outer, 0)
    EXPECT_FLOAT_EQ(first.y, 0);
    const auto& innerStart = mesh.vertices[3].position;
    EXPECT_FLOAT_EQ(innerStart.x, -40) << "the ring is thickness pixels wide inside";
    // The last slice fills the final four entries, so 1440 - 3 = 1437 is its second vertex, the
    // current outer point. The tolerance covers rounding in the computed angle.
    const auto& lastOuter = mesh.vertices[mesh.vertices.size() - 3].position;
    EXPECT_NEAR(lastOuter.x, -50, 1e-3f) << "the last slice ends where the first began";
    EXPECT_NEAR(lastOuter.y, 0, 1e-3f);
    EXPECT_EQ(mesh.vertices[0].uv0, (engine::Vector2{0, 1}));
    EXPECT_EQ(mesh.vertices[2].uv0, (engine::Vector2{1, 0}));
}

TEST_F(LineRendererCircleTest, TheTextureDefaultsToWhiteAndANewOneMarksTheMeshDirty) {
    LineRendererCircle* circle = Circle();
    EXPECT_EQ(circle->mainTexture(), engine::Texture2D::whiteTexture());
    // Performs the build still pending after creation, so that the count below covers only
    // rebuilds caused by the texture.
    circle->mesh();
    const int builds = circle->rebuildCount();
    auto tex = engine::Texture2D::Create(4, 4);
    circle->SetTexture(tex);
    EXPECT_EQ(circle->mainTexture(), tex);
    circle->mesh();
    EXPECT_EQ(circle->rebuildCount(), builds + 1);
    circle->SetTexture(tex);
    circle->mesh();
    EXPECT_EQ(circle->rebuildCount(), builds + 1) << "the same texture changes nothing";
}

// ---- Rotate, AnimatableBrightness, GlintEffect ---------------------------------------------

TEST_F(LightingHelpersTest, RotateTurnsOneHundredDegreesASecondWhateverItsStart) {
    for (engine::Vector3 start : {engine::Vector3{0, 0, 0}, engine::Vector3{30, 45, 0}, engine::Vector3{0, 200, 10}}) {
        GameObject* go = GameObject::Create("Fan");
        go->transform()->SetEulerAngles(start);
        const engine::Vector3 before = go->transform()->eulerAngles();
        go->AddComponent<Rotate>();
        // 64 frames are one second, so only the yaw grows, by 100 degrees: 45 becomes 145 and 200
        // becomes 300.
        Frames(64);
        const engine::Quaternion expected = engine::Quaternion::Euler({before.x, before.y + 100, before.z});
        const engine::Quaternion actual = go->transform()->rotation();
        // A quaternion and its negative stand for the same rotation, so the absolute dot product
        // is compared with 1; comparing components could fail on the sign alone.
        const float dot = std::fabs(expected.x * actual.x + expected.y * actual.y + expected.z * actual.z +
                                    expected.w * actual.w);
        EXPECT_NEAR(dot, 1.0f, 1e-4f);
        engine::Destroy(go);
    }
}

TEST_F(LightingHelpersTest, AnimatableBrightnessDrivesTheImagesOwnMaterialEveryFrame) {
    GameObject* go = GameObject::Create("Badge", nullptr, GameObject::TransformKind::Rect);
    auto* image = go->AddComponent<engine::Image>();
    auto* b = go->AddComponent<AnimatableBrightness>();
    ASSERT_NE(image->assignedMaterial(), nullptr);
    EXPECT_FLOAT_EQ(image->assignedMaterial()->GetFloat("_Value"), 0.0f);
    EXPECT_FLOAT_EQ(image->assignedMaterial()->GetFloat("_Brightness"), 1.0f);
    b->intensity = 0.4f;
    b->brightness = 1.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(image->assignedMaterial()->GetFloat("_Value"), 0.4f);
    EXPECT_FLOAT_EQ(image->assignedMaterial()->GetFloat("_Brightness"), 1.5f);
    // The shared default must stay free of the property, or other graphics that use it would
    // change too.
    EXPECT_FALSE(engine::Graphic::defaultGraphicMaterial()->HasProperty("_Value"));
}

TEST_F(LightingHelpersTest, GlintPulsesBetweenTheBrightnessesAndStopsBlack) {
    GameObject* go = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    auto shared = go->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    go->SetActive(false);
    auto* glint = go->AddComponent<GlintEffect>();
    glint->color = Color(1, 0, 0);
    glint->minBrightness = 0.25f;
    glint->maxBrightness = 0.75f;
    glint->rate = 2;  // a rise takes half a second
    go->SetActive(true);
    glint->StartGlinting();
    auto material = glint->_materials.at(0);
    EXPECT_NE(material, shared) << "the renderer's own copy";
    EXPECT_TRUE(material->IsKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(shared->IsKeywordEnabled("_EMISSION"));
    EXPECT_TRUE(glint->isGlinting());
    std::vector<float> v;
    // 96 frames are 1.5 seconds, enough for a rise, a fall and another rise. A frame moves _v by
    // 0.5 x 2 / 64 = 1/64, so 32 frames lead from 0.25 to 0.75, and index 31 holds the top.
    for (int i = 0; i < 96; ++i) {
        Frames(1);
        v.push_back(glint->_v);
    }
    EXPECT_FLOAT_EQ(*std::max_element(v.begin(), v.end()), 0.75f);
    EXPECT_FLOAT_EQ(*std::min_element(v.begin(), v.end()), 0.25f);
    EXPECT_FLOAT_EQ(v[31], 0.75f) << "at the top after half a second";
    EXPECT_LT(v[50], 0.75f) << "then falling";
    // The emission colour is the glint colour scaled by _v, so with red at 1 the red channel shows
    // the brightness directly.
    const Color c = material->GetColor("_EmissionColor");
    EXPECT_FLOAT_EQ(c.r, glint->_v);
    EXPECT_FLOAT_EQ(c.g, 0);
    glint->StopGlinting();
    EXPECT_FALSE(glint->isGlinting());
    EXPECT_EQ(material->GetColor("_EmissionColor"), Color::Black());
    EXPECT_FALSE(material->IsKeywordEnabled("_EMISSION"));
    // Stopping blackens the material but leaves _v at its last value; the frames that follow show
    // that the pulse no longer advances.
    const float stopped = glint->_v;
    Frames(5);
    EXPECT_EQ(glint->_v, stopped);
}

TEST_F(LightingHelpersTest, EditedGlintValuesOutOfRangeAreReset) {
    auto* glint = GameObject::Create("Gem")->AddComponent<GlintEffect>();
    // Values as edited, values after OnValidate() and the message it must log. One limit outside 0
    // to 1 is reset alone, such as 1.5 to 1, while limits in the wrong order are both reset: 0.8
    // and 0.7 become 0 and 1.
    struct Case {
        float min, max, rate;
        float wantMin, wantMax, wantRate;
        const char* message;
    } cases[] = {
        {-0.1f, 0.7f, 1, 0, 0.7f, 1, "最低亮度超出取值范围[0, 1]，已重置为0。"},
        {0.5f, 1.5f, 1, 0.5f, 1, 1, "最高亮度超出取值范围[0, 1]，已重置为1。"},
        {0.8f, 0.7f, 1, 0, 1, 1, "最低亮度[MinBrightness]必须低于最高亮度[MaxBrightness]，已分别重置为0/1！"},
        {0.5f, 0.7f, 31, 0.5f, 0.7f, 1, "闪烁频率超出取值范围[0.2, 30.0]，已重置为1.0。"},
        {0.5f, 0.7f, 0.1f, 0.5f, 0.7f, 1, "闪烁频率超出取值范围[0.2, 30.0]，已重置为1.0。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Two rows expect the same rate message, so old output must go or the second could pass on
        // the first one's text.
        log_.Clear();
        glint->minBrightness = c.min;
        glint->maxBrightness = c.max;
        glint->rate = c.rate;
        glint->OnValidate();
        EXPECT_FLOAT_EQ(glint->minBrightness, c.wantMin);
        EXPECT_FLOAT_EQ(glint->maxBrightness, c.wantMax);
        EXPECT_FLOAT_EQ(glint->rate, c.wantRate);
        EXPECT_TRUE(log_.Contains(c.message));
        // The stored span follows the corrected limits: -0.1 and 0.7 become 0 and 0.7, which gives
        // 0.7 and not 0.8.
        EXPECT_FLOAT_EQ(glint->_deltaBrightness, c.wantMax - c.wantMin);
    }
}

}  // namespace
