/*
 * Checks colour gradients, conversion between RGB and HSV, and volumes and lights built from
 * object trees. The gradient and conversion tests are plain calculations that need no engine,
 * while the volume test runs on the headless engine because it creates and copies objects. Colours
 * are compared channel by channel with a small tolerance, since they come out of float arithmetic.
 */
#include <gtest/gtest.h>

#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Gradient.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Volume.h"

namespace {

using engine::Color;
using engine::Gradient;

void ExpectColor(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST(GradientTest, BlendsBetweenKeysAndHoldsOutsideThem) {
    Gradient g;
    // Colour and alpha have separate keys and are blended separately. At 0.5 the colour is halfway
    // from blue at 0.25 to red at 0.75, giving (0.5, 0, 0.5), and alpha is 0.2 + 0.8 * 0.5 = 0.6.
    // At 0 the colour holds blue, its first key.
    g.colorKeys = {{Color(1, 0, 0), 0.75f}, {Color(0, 0, 1), 0.25f}};  // any order
    g.alphaKeys = {{0.2f, 0}, {1.0f, 1}};
    struct Case {
        float t;
        Color expected;
    } cases[] = {
        {0.0f, {0, 0, 1, 0.2f}},  {0.25f, {0, 0, 1, 0.4f}}, {0.5f, {0.5f, 0, 0.5f, 0.6f}},
        {0.75f, {1, 0, 0, 0.8f}}, {1.0f, {1, 0, 0, 1}},      {7.0f, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(g.Evaluate(c.t), c.expected);
    }
    g.mode = engine::GradientMode::Fixed;
    // Fixed mode takes the next key instead of blending: from 0.5 that is red at 0.75 and alpha 1
    // at 1.0.
    ExpectColor(g.Evaluate(0.5f), {1, 0, 0, 1});
    ExpectColor(Gradient{}.Evaluate(0.3f), Color::White());
}

TEST(ColorHsvTest, ConvertsBothWays) {
    struct Case {
        Color rgb;
        float h, s, v;
    } cases[] = {
        {{1, 0, 0}, 0, 1, 1},           {{0, 1, 0}, 1.0f / 3, 1, 1}, {{0, 0, 1}, 2.0f / 3, 1, 1},
        {{1, 1, 1}, 0, 0, 1},           {{0, 0, 0}, 0, 0, 0},        {{0.5f, 0.25f, 0.25f}, 0, 0.5f, 0.5f},
        {{1, 0, 0.5f}, 11.0f / 12, 1, 1},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that all three outputs are written, also for greys and black, where
        // hue has no meaning and is given as 0.
        float h = -1, s = -1, v = -1;
        engine::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        ExpectColor(engine::HSVToRGB(h, s, v), c.rgb);
    }
    ExpectColor(engine::HSVToRGB(0.25f, 0.5f, 0), Color::Black());
    // With the last argument false a value of 2 is held to 1, so the result is plain white.
    ExpectColor(engine::HSVToRGB(0, 0, 2, false), Color::White());
}

class VolumeTest : public engine::testing::HeadlessEngineTest {};

TEST_F(VolumeTest, ProfilesLoadFromTreesAndEachVolumeChangesItsOwnCopy) {
    // The types must be registered before the tree is built, as it names its components by type.
    engine::RegisterRenderComponentTypes();
    auto tree = engine::ParseObjectTree(R"({"name": "Global Volume", "components": [
        {"type": "Volume", "fields": {"weight": 0.5, "profile": {"name": "Day", "components": [
            {"type": "ColorAdjustments", "active": false, "colorFilter": [1, 0.5, 0.25], "postExposure": 0.5}]}}},
        {"type": "Light", "fields": {"intensity": 0.7, "shadows": 2, "color": "#FF8000"}}]})");
    ASSERT_TRUE(tree) << tree.error();
    engine::GameObject* go = engine::InstantiateTree(*tree);
    auto* volume = go->GetComponent<engine::Volume>();
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->weight, 0.5f);
    auto shared = volume->sharedProfile;
    auto* grading = shared->TryGet<engine::ColorAdjustments>();
    ASSERT_NE(grading, nullptr);
    EXPECT_FALSE(grading->active);
    // A setting named in the tree is loaded as overridden; contrast is not named and stays off.
    EXPECT_TRUE(grading->colorFilter.overrideState);
    ExpectColor(grading->colorFilter.value, {1, 0.5f, 0.25f, 1});
    EXPECT_FALSE(grading->contrast.overrideState);

    auto* other = engine::Instantiate(*go)->GetComponent<engine::Volume>();
    EXPECT_EQ(other->sharedProfile, shared) << "copies share the profile";
    // Asking for profile() gives this volume its own copy, so the override lands there and the
    // shared profile, which the other volume also uses, keeps its filter.
    volume->profile()->TryGet<engine::ColorAdjustments>()->colorFilter.Override(Color::Red());
    EXPECT_NE(volume->profile(), shared);
    EXPECT_EQ(volume->profile()->name(), "Day (Instance)");
    ExpectColor(shared->TryGet<engine::ColorAdjustments>()->colorFilter.value, {1, 0.5f, 0.25f, 1});

    auto* light = go->GetComponent<engine::Light>();
    EXPECT_FLOAT_EQ(light->intensity, 0.7f);
    EXPECT_EQ(light->shadows, engine::LightShadows::Soft);
    // The middle byte of #FF8000 is hexadecimal 80, which is 128 of 255.
    EXPECT_NEAR(light->color.g, 128 / 255.0f, 1e-5f);
}

}  // namespace
