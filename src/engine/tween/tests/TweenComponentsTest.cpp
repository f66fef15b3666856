// The editor-set tween components, built from object trees as templates carry them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/tween/TweenComponents.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace engine::tween;
using engine::GameObject;
using engine::Vector3;

// Gives each test a headless engine in which the tween component types can be named in JSON, plus
// helpers to step frames and build trees.
class TweenComponentsTest : public engine::testing::HeadlessEngineTest {
protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        RegisterTweenComponentTypes();
    }
    // Each step is 0.1 s, so Frames(5) takes a one-second tween to its half.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(0.1f);
    }
    // A parse error is recorded as a non-fatal failure and gives null, so callers assert on the
    // result before they use it.
    GameObject* Build(const std::string& json) {
        auto spec = engine::ParseObjectTree(json);
        EXPECT_TRUE(spec.ok()) << (spec.ok() ? "" : spec.error());
        return spec.ok() ? engine::InstantiateTree(*spec) : nullptr;
    }
};

TEST_F(TweenComponentsTest, AnimationFromATemplateWaitsForPlayAndReplaysAfterARewind) {
    GameObject* root = Build(R"({
        "name": "Badge",
        "transform": {"localPosition": [0, 10, 0]},
        "components": [{"type": "TweenAnimation", "fields": {"tweens": [
            {"kind": "LocalMoveY", "endFloat": 20, "duration": 1, "ease": "Linear", "relative": true, "autoPlay": false},
            {"kind": "Scale", "endValue": [2, 2, 2], "duration": 0.5, "loopType": "Yoyo", "loops": 2, "autoPlay": false}
        ]}}]
    })");
    ASSERT_TRUE(root);
    auto* anim = root->GetComponent<TweenAnimation>();
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->tweenCount(), 2u);
    auto first = anim->GetTween(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ease(), Ease::Linear);
    EXPECT_EQ(anim->GetTween(1)->loopType(), LoopType::Yoyo);
    // With autoPlay false on both entries, passing frames must leave the object at its authored
    // height of 10.
    Frames(3);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(root->transform()->localPosition().y, 10);

    int completed = 0;
    first->OnComplete([&] { ++completed; });
    // Plays the first tween alone. Its end is relative, so 20 is added to the start of 10: the
    // linear move is at 20 after half a second and at 30 after a full one.
    first->Play();
    EXPECT_TRUE(anim->IsPlaying());
    Frames(5);
    EXPECT_NEAR(root->transform()->localPosition().y, 20, 1e-4);
    Frames(5);
    EXPECT_NEAR(root->transform()->localPosition().y, 30, 1e-4);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(first->IsActive()) << "editor tweens stay to be played again";

    // Rewinding writes the start value back within the call, before any frame. The completion
    // callback stays attached, so the second run raises the count to 2.
    first->Rewind();
    EXPECT_EQ(root->transform()->localPosition().y, 10);
    first->Play();
    Frames(10);
    EXPECT_EQ(completed, 2);
    // An index past the two entries gives null.
    EXPECT_EQ(anim->GetTween(5), nullptr);
}

TEST_F(TweenComponentsTest, TweensThatCannotBeMadeAreLoggedAndLeaveAGap) {
    // Capturing starts before Build, so messages logged while the tree is built and those logged
    // by GetTween both land here.
    engine::LogCapture log;
    GameObject* plain = Build(R"({
        "name": "Plain",
        "components": [{"type": "TweenAnimation", "fields": {"tweens": [
            {"kind": "Fade", "endFloat": 0},
            {"kind": "Move", "endValue": [1, 0, 0]}
        ]}}]
    })");
    ASSERT_TRUE(plain);
    auto* anim = plain->GetComponent<TweenAnimation>();
    // Plain has no graphic to fade. The failed entry keeps its place as null, so the Move entry is
    // still found at index 1 and indices go on matching the authored list.
    EXPECT_EQ(anim->GetTween(0), nullptr);
    EXPECT_TRUE(log.Contains("TweenAnimation on 'Plain': Fade needs a graphic on 'Plain'"));
    EXPECT_NE(anim->GetTween(1), nullptr) << "the others are made";

    // One unknown ease name makes the whole tweens field unreadable. The component itself is still
    // added, which is why GetComponent can be used below while GetTween(0) is null.
    GameObject* bad = Build(R"({
        "name": "Bad",
        "components": [{"type": "TweenAnimation", "fields": {"tweens": [{"kind": "Move", "ease": "NoSuchEase"}]}}]
    })");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(log.Contains("Object tree: field TweenAnimation.tweens on 'Bad' could not be read"));
    EXPECT_EQ(bad->GetComponent<TweenAnimation>()->GetTween(0), nullptr);
}

TEST_F(TweenComponentsTest, AnimationTargetsAnotherObjectAndDiesWithItsComponent) {
    GameObject* root = Build(R"({
        "name": "Root",
        "components": [{"type": "TweenAnimation", "fields": {"tweens": [
            {"kind": "Move", "target": {"$ref": "Arrow"}, "endValue": [0, 5, 0], "ease": "Linear"}
        ]}}],
        "children": [{"name": "Arrow"}]
    })");
    ASSERT_TRUE(root);
    auto tween = root->GetComponent<TweenAnimation>()->GetTween(0);
    ASSERT_TRUE(tween);
    // The entry gives neither duration nor autoPlay. Reaching 2.5 of 5 after 0.5 s shows that it
    // plays by itself and lasts one second by default.
    Frames(5);
    EXPECT_NEAR(root->transform()->Find("Arrow")->position().y, 2.5f, 1e-4);
    EXPECT_EQ(root->transform()->position().y, 0);
    // Only the component is destroyed; Root and Arrow stay. The tween must therefore end with the
    // component that made it, not just with its target. The pointer held here lets the test ask it
    // afterwards.
    engine::Destroy(root->GetComponent<TweenAnimation>());
    Frames(1);
    EXPECT_FALSE(tween->IsActive());

    // A tween whose target went before it was made does not fall back to animating its own object.
    engine::Handle<GameObject> doomed(GameObject::Create("Doomed"));
    engine::Destroy(doomed);
    Frames(1);
    auto* anim = GameObject::Create("Pointer")->AddComponent<TweenAnimation>();
    anim->tweens.push_back(TweenSpec{});
    // The handle was set and its object has since gone, which must be told apart from a target
    // that was never set.
    anim->tweens.back().target = doomed;
    engine::LogCapture log;
    EXPECT_EQ(anim->GetTween(0), nullptr);
    EXPECT_TRUE(log.Contains("the target of a tween is gone"));
}

TEST_F(TweenComponentsTest, PathComponentRaisesOnlyItsEnabledEventsToItsListeners) {
    GameObject* root = Build(R"({
        "name": "Cart",
        "components": [{"type": "TweenPathAnimation", "fields": {
            "waypoints": [[5, 0, 0], [5, 0, 5]], "duration": 1, "ease": "Linear", "pathType": "Linear",
            "autoPlay": false, "hasOnPlay": false, "hasOnComplete": true, "lockPosition": "Y"
        }}]
    })");
    ASSERT_TRUE(root);
    auto* path = root->GetComponent<TweenPathAnimation>();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->lockPosition.bits, kAxisY);
    std::vector<std::string> heard;
    // Counts the listener's lifetime: one reference is held here and another by the capture of the
    // second completion listener.
    auto held = std::make_shared<int>(0);
    path->AddOnPlayListener([&heard] { heard.push_back("play"); });
    const auto first = path->AddOnCompleteListener([&heard] { heard.push_back("complete 1"); });
    path->AddOnCompleteListener([&heard, held] { heard.push_back("complete 2"); });
    // Nothing plays until Play is called, since autoPlay is false.
    Frames(2);
    EXPECT_FALSE(path->IsPlaying());
    path->Play();
    EXPECT_TRUE(path->IsPlaying());
    Frames(10);
    EXPECT_EQ(heard, (std::vector<std::string>{"complete 1", "complete 2"})) << "on play is not enabled";
    EXPECT_NEAR(root->transform()->position().z, 5, 1e-4);

    // A listener's id works once: the second removal finds nothing and returns false.
    EXPECT_TRUE(path->RemoveListener(first));
    EXPECT_FALSE(path->RemoveListener(first));
    // The flag is switched on after the listener was added and after a full run, and it still
    // takes effect. The next run adds "play" and then only "complete 2", as the first completion
    // listener is gone.
    path->hasOnPlay = true;
    path->Restart();
    // Restart puts the cart back at its starting point at once, without waiting for a frame.
    EXPECT_EQ(root->transform()->position(), (Vector3{0, 0, 0}));
    Frames(10);
    EXPECT_EQ(heard, (std::vector<std::string>{"complete 1", "complete 2", "play", "complete 2"}));

    // Fetched before the object is destroyed, because path must not be used after that.
    auto tween = path->GetTween();
    engine::Destroy(root);
    Frames(1);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(held.use_count(), 1) << "listeners go with the component";
}

TEST_F(TweenComponentsTest, CopiesOfATemplateCarryTheirSettings) {
    // The loop type is given as the number 1 here and by name in the first test; both forms read
    // as Yoyo.
    GameObject* root = Build(R"({
        "name": "Pulse",
        "components": [{"type": "TweenAnimation", "fields": {"tweens": [
            {"kind": "Scale", "endValue": [3, 3, 3], "ease": "InOutCirc", "loops": -1, "loopType": 1}
        ]}}]
    })");
    ASSERT_TRUE(root);
    GameObject* copy = engine::Instantiate(*root);
    auto* anim = copy->GetComponent<TweenAnimation>();
    ASSERT_EQ(anim->tweens.size(), 1u);
    EXPECT_EQ(anim->tweens[0].ease, Ease::InOutCirc);
    EXPECT_EQ(anim->tweens[0].loopType, LoopType::Yoyo);
    EXPECT_EQ(anim->GetTween(0)->loops(), -1);
    // The copy's tween must act on the copy's own transform, not on that of the object it was
    // copied from.
    EXPECT_EQ(TweenManager::Current().TweensOf(copy->transform()).size(), 1u);
}

TEST_F(TweenComponentsTest, TheDocumentedExampleBuilds) {
    // docs/content-format.md, "Tween components": the JSON block of that section.
    auto doc = base::ReadFile(std::string(STOREY_SOURCE_DIR) + "/docs/content-format.md");
    ASSERT_TRUE(doc.ok());
    const std::string& text = *doc;
    const size_t section = text.find("### Tween components");
    ASSERT_NE(section, std::string::npos);
    // Searching from the section heading skips JSON blocks that come earlier in the document. The
    // opening fence with its newline is eight characters, so the block starts at open + 8 and is
    // close - open - 8 long.
    const size_t open = text.find("```json\n", section);
    const size_t close = text.find("\n```", open + 8);
    ASSERT_NE(open, std::string::npos);
    engine::RegisterUIComponentTypes();
    engine::LogCapture log;
    GameObject* coin = Build(text.substr(open + 8, close - open - 8));
    ASSERT_TRUE(coin);
    // The streamed message is evaluated only when the expectation fails, so front() is called only
    // when there is a line to show.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    auto* anim = coin->GetComponent<TweenAnimation>();
    ASSERT_EQ(anim->tweenCount(), 2u);
    EXPECT_EQ(anim->tweens[0].ease, Ease::OutBack);
    ASSERT_TRUE(anim->GetTween(1));
    EXPECT_FLOAT_EQ(anim->GetTween(1)->delay(), 0.5f);
    auto* path = coin->GetComponent<TweenPathAnimation>();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->waypoints.size(), 2u);
    EXPECT_TRUE(path->orientToPath);
    EXPECT_EQ(path->lockPosition.bits, kAxisY);
}

}  // namespace
