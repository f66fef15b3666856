// TweenUtil on a fixed clock: what each operation animates and which script
// events it posts (and when it posts none).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTree.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenComponents.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "lua/LuaManager.h"
#include "lua/tween/TweenUtil.h"

namespace {

using Common::Utils::TweenUtil;
using engine::GameObject;
using engine::Vector3;

// Runs TweenUtil on an engine stepped by hand in frames of 0.1 s, so a tween of 0.5 s ends on the
// fifth frame. SetUp starts the Lua host and installs a dispatch function that appends each event
// to a global Lua table, which Events reads back. The tests thereby follow the whole route from a
// TweenUtil call through the end of the tween to the script side. Calls that are refused are
// checked through the messages in log_.
class TweenUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several tests provoke log messages on purpose. The setting is static and outlives the
        // fixture, so TearDown turns it back on.
        engine::Log::SetConsoleEnabled(false);
        engine_ = std::make_unique<engine::Engine>();
        // Build names these components by strings in JSON, so their types have to be registered
        // before a tree is made.
        engine::tween::RegisterTweenComponentTypes();
        LuaManager* host = LuaManager::Instance();
        host->InitLuaEnv();
        // table.concat joins the arguments with a space: a command with a parameter is stored as
        // "CART_GO p2", one without as its bare name.
        host->SafeDoString(R"(
            events = {}
            LuaManager.Instance:SetDispathcLuaEventFunc(function(...)
                events[#events + 1] = table.concat({...}, " ")
            end)
        )");
    }
    void TearDown() override {
        // The engine goes first, so that messages from its shutdown stay off the console too.
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(0.1f);
    }
    std::vector<std::string> Events() {
        auto events = LuaManager::Instance()->LuaEnv()->GetGlobal<std::vector<std::string>>("events");
        // A table that cannot be read comes back as an empty list.
        return events.ok() ? events.value() : std::vector<std::string>{};
    }
    GameObject* Build(const std::string& json) {
        auto spec = engine::ParseObjectTree(json);
        // A parse error is recorded here and the caller gets null. error() is asked for only when
        // there is one.
        EXPECT_TRUE(spec.ok()) << (spec.ok() ? "" : spec.error());
        return spec.ok() ? engine::InstantiateTree(*spec) : nullptr;
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::LogCapture log_;
};

TEST_F(TweenUtilTest, PlayTweenPostsItsCommandWhenTheFirstTweenCompletes) {
    GameObject* go = Build(R"({"name": "Star", "components": [{"type": "TweenAnimation", "fields": {"tweens": [
        {"kind": "Scale", "endValue": [2, 2, 2], "duration": 0.5, "autoPlay": false},
        {"kind": "Move", "endValue": [9, 9, 9], "duration": 5, "autoPlay": false}]}}]})");
    // With autoPlay off, frames alone must not start either tween.
    Frames(2);
    EXPECT_FALSE(TweenUtil::IsTweenPlaying(go));
    TweenUtil::PlayTween(go, std::string("STAR_DONE"));
    EXPECT_TRUE(TweenUtil::IsTweenPlaying(go));
    // Five frames are exactly the 0.5 s of the Scale tween; the Move tween would need 5 s.
    Frames(5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"STAR_DONE"}));
    EXPECT_EQ(go->transform()->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(go->transform()->position(), (Vector3{0, 0, 0})) << "only the first tween plays";

    TweenUtil::RestartTween(go);
    EXPECT_EQ(go->transform()->localScale(), (Vector3{1, 1, 1}));
    EXPECT_FALSE(TweenUtil::IsTweenPlaying(go)) << "back at 0, not playing";
    // The tween has completed once already and can play again, so completing it did not remove it
    // from the component.
    TweenUtil::PlayTween(go, std::nullopt);
    Frames(5);
    // The count staying at 1 also shows that the command of the first play is not posted again by
    // the second.
    EXPECT_EQ(Events().size(), 1u) << "no command, no event";
}

TEST_F(TweenUtilTest, AnObjectWithoutATweenPostsNothing) {
    // Two ways to have no tween are covered: a component with an empty list here, and an object
    // without the component below.
    GameObject* empty = Build(R"({"name": "Empty", "components": [{"type": "TweenAnimation", "fields": {"tweens": []}}]})");
    GameObject* bare = GameObject::Create("Bare");
    TweenUtil::PlayTween(empty, std::string("NEVER"));
    TweenUtil::PlayTween(bare, std::string("NEVER"));
    TweenUtil::PlayTween(nullptr, std::string("NEVER"));
    TweenUtil::RestartTween(bare);
    EXPECT_FALSE(TweenUtil::IsTweenPlaying(bare));
    Frames(3);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(log_.Contains("TweenUtil.PlayTween: 'Empty' has no tween"));
    EXPECT_TRUE(log_.Contains("TweenUtil.PlayTween: 'Bare' has no tween"));
    EXPECT_TRUE(log_.Contains("TweenUtil.PlayTween: no object"));
}

TEST_F(TweenUtilTest, TweenMoveYRisesBySixty) {
    GameObject* go = GameObject::Create("Coin");
    go->transform()->SetPosition({1, 5, 0});
    EXPECT_TRUE(TweenUtil::TweenMoveY(go, std::string("UP")).IsActive());
    // TweenMoveY takes no duration; its own length has to fit into these ten frames, 1 s.
    Frames(10);
    EXPECT_NEAR(go->transform()->position().y, 65, 1e-4) << "by 60, not to 2 * 5 + 60";
    EXPECT_EQ(go->transform()->position().x, 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"UP"}));
}

TEST_F(TweenUtilTest, TweenLocalMoveXAndTweenMove) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({100, 0, 0});
    GameObject* go = GameObject::Create("Child", parent->transform());
    go->transform()->SetLocalPosition({10, 0, 0});
    // 40 is an offset from the current local x, not a target: 10 + 40 = 50. The parent at x = 100
    // plays no part in it.
    TweenUtil::TweenLocalMoveX(go, 40, 0.5f, std::string("SLID"));
    Frames(5);
    EXPECT_NEAR(go->transform()->localPosition().x, 50, 1e-4);

    GameObject* walker = GameObject::Create("Walker");
    TweenUtil::TweenMove(walker, {0, 0, -10}, 1.0f, std::string("ARRIVED"), true);
    // Checked before any frame has run, so the turn is made by the call itself and not by the
    // tween.
    EXPECT_NEAR(walker->transform()->forward().z, -1, 1e-4) << "faces the end at once";
    Frames(5);
    // Half of the 1 s covers half of the 10 units, which gives z = -5.
    EXPECT_NEAR(walker->transform()->position().z, -5, 1e-4) << "linear";
    Frames(5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"SLID", "ARRIVED"}));
}

TEST_F(TweenUtilTest, RotationsAndTheCallbackThatPostsNoEvent) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    int called = 0;
    // The vector is not read as Euler angles: one degree about x would leave forward close to +z,
    // whereas it has to end along +x.
    TweenUtil::TweenRotate(a, {1, 0, 0}, 0.5f, std::string("TURNED"));
    TweenUtil::TweenRotateCallback(b, {-1, 0, 0}, 0.5f, [&] { ++called; });
    auto local = TweenUtil::TweenRotateLocal(c, {0, 720, 0}, 1.0f, std::string("SPUN"));
    Frames(5);
    EXPECT_NEAR(a->transform()->forward().x, 1, 1e-4);
    EXPECT_NEAR(b->transform()->forward().x, -1, 1e-4);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"TURNED"})) << "the callback form posts nothing";
    // In-out circular over 720 degrees: half way in time is half way round (a full turn).
    EXPECT_NEAR(local.lock()->Elapsed(), 0.5f, 1e-4);
    // A full turn ends on the identity, which is also where it began, so the elapsed time checked
    // above is what tells this from a tween that never ran.
    EXPECT_LT(engine::Quaternion::Angle(c->transform()->localRotation(), engine::Quaternion::Identity()), 0.05f);
    Frames(5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"TURNED", "SPUN"}));
}

TEST_F(TweenUtilTest, TweenGuideChangeStartsAtTheDefaultSizeAndKeepsWholeNumbers) {
    auto* rect = GameObject::Create("Guide", nullptr, GameObject::TransformKind::Rect)->rectTransform();
    auto tween = TweenUtil::TweenGuideChange(rect, {333, 77}, 100, 50);
    // The size is set by the call itself, before the first frame.
    EXPECT_EQ(rect->sizeDelta(), (engine::Vector2{100, 50}));
    // Four frames see the sizes in between: whole numbers, with x already above the starting 100.
    // The fifth lands on the goal, 0.5 s after the start.
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        const engine::Vector2 s = rect->sizeDelta();
        EXPECT_EQ(s.x, std::round(s.x));
        EXPECT_EQ(s.y, std::round(s.y));
        EXPECT_GT(s.x, 100);
    }
    Frames(1);
    EXPECT_EQ(rect->sizeDelta(), (engine::Vector2{333, 77}));
    EXPECT_TRUE(Events().empty());
    // A null rect gives back an inactive handle, which can be queried like any other.
    EXPECT_FALSE(TweenUtil::TweenGuideChange(nullptr, {1, 1}, 1, 1).IsActive());
}

TEST_F(TweenUtilTest, TweenPathStopsTheBodysTweensThenWalksItAlongThePath) {
    GameObject* go = GameObject::Create("Worker");
    auto* body = go->AddComponent<engine::Rigidbody>();
    // A kinematic body is not moved by gravity or forces, so its position comes from the tween
    // alone.
    body->isKinematic = true;
    // At 10 s this path is still running when the second call comes, so there is something to
    // stop.
    TweenUtil::TweenPath(go, {{50, 0, 0}}, 10.0f, std::string("OLD_PATH"));
    Frames(2);
    EXPECT_EQ(engine::tween::TweenManager::Current().TweensOf(body).size(), 1u) << "the path tween runs on the body";
    TweenUtil::TweenPath(go, {{0, 0, 4}, {4, 0, 4}}, 1.0f, std::string("WALKED"));
    EXPECT_EQ(engine::tween::TweenManager::Current().TweensOf(body).size(), 1u) << "the old one was stopped";
    Frames(10);
    const Vector3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 4, 1e-3);
    EXPECT_NEAR(p.z, 4, 1e-3);
    EXPECT_GT(go->transform()->forward().x, 0.9f) << "faces along the end of the path";
    // With the 2 and 10 frames before, this makes 112 frames or 11.2 s. The 10 s path would have
    // ended by now and posted OLD_PATH had it survived.
    Frames(100);
    EXPECT_EQ(Events(), (std::vector<std::string>{"WALKED"})) << "the stopped path never completes";
}

TEST_F(TweenUtilTest, TweenPathWithoutABodyOrPointsPostsNothing) {
    GameObject* bare = GameObject::Create("Bare");
    GameObject* walker = GameObject::Create("Walker");
    // The walker needs a body to get past that check and be refused for its empty path instead.
    walker->AddComponent<engine::Rigidbody>();
    TweenUtil::TweenPath(bare, {{1, 0, 0}}, 0.2f, std::string("NEVER"));
    TweenUtil::TweenPath(walker, {}, 0.2f, std::string("NEVER"));
    TweenUtil::TweenPath(nullptr, {{1, 0, 0}}, 0.2f, std::string("NEVER"));
    // Five frames are 0.5 s, well past the 0.2 s asked for, so an event from any of the calls
    // would have shown up.
    Frames(5);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(bare->transform()->position(), (Vector3{0, 0, 0}));
    EXPECT_TRUE(log_.Contains("TweenUtil.TweenPath: 'Bare' has no physics body"));
    EXPECT_TRUE(log_.Contains("TweenUtil.TweenPath: no points for 'Walker'"));
    EXPECT_TRUE(log_.Contains("TweenUtil.TweenPath: no object"));
}

TEST_F(TweenUtilTest, DoTipsNoteTimeline) {
    GameObject* note = GameObject::Create("Note", nullptr, GameObject::TransformKind::Rect);
    auto* text = note->AddComponent<engine::Text>();
    TweenUtil::DoTipsNote(note, text, std::string("NOTE_DONE"));
    Frames(5);
    // At 0.5 s the rise to 100 is finished while the text is still visible; the fade and the event
    // are due by 1 s.
    EXPECT_NEAR(note->transform()->localPosition().y, 100, 1e-3);
    EXPECT_GT(text->color().a, 0);
    EXPECT_TRUE(Events().empty());
    Frames(5);
    EXPECT_EQ(text->color().a, 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"NOTE_DONE"}));

    TweenUtil::DoTipsNote(note, nullptr, std::string("NEVER"));
    // 1.2 s is longer than the whole timeline above, so the event would have come by now.
    Frames(12);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(log_.Contains("TweenUtil.DoTipsNote: no text"));
}

TEST_F(TweenUtilTest, DoFlyIconsMoveHopsFliesHidesPulsesAndPosts) {
    GameObject* icon = GameObject::Create("Icon");
    GameObject* goal = GameObject::Create("Bag");
    goal->transform()->SetPosition({10, 0, 0});
    TweenUtil::SetRandomSource([] { return 0.25f; });  // angle pi/2, radius 0.4: a hop straight up
    TweenUtil::DoFlyIconsMove(icon, {2, 2, 0}, goal, std::string("ICON_IN"));
    EXPECT_EQ(icon->transform()->position(), (Vector3{2, 2, 0}));
    Frames(1);
    EXPECT_NEAR(icon->transform()->position().x, 2, 1e-4);
    // One frame is the whole 0.1 s hop. With the angle straight up, x stays at 2 and y becomes 2 +
    // 0.4 = 2.4.
    EXPECT_NEAR(icon->transform()->position().y, 2.4f, 1e-4);
    goal->transform()->SetPosition({20, 0, 0});  // it flies to where the goal was
    Frames(5);  // 0.6 s: past 0.1 + 0.05 + 0.4
    EXPECT_EQ(icon->transform()->position(), (Vector3{10, 0, 0}));
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(Events(), (std::vector<std::string>{"ICON_IN"}));
    Frames(1);
    // The flight ended at 0.55 s. The goal is at the peak of its pulse in frame 7 (0.7 s) and back
    // at its own scale in frame 8.
    EXPECT_NEAR(goal->transform()->localScale().x, 1.1f, 1e-4);
    Frames(1);
    EXPECT_NEAR(goal->transform()->localScale().x, 1.0f, 1e-4);

    // Without a command: the same flight and pulse, no event.
    icon->SetActive(true);
    TweenUtil::DoFlyIconsMove(icon, {0, 0, 0}, goal, std::nullopt);
    // Seven frames stop at the same peak as before, so the 1.1 below also shows that the timing
    // does not depend on the command.
    Frames(7);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_NEAR(goal->transform()->localScale().x, 1.1f, 1e-4);
    EXPECT_EQ(Events().size(), 1u);

    TweenUtil::DoFlyIconsMove(icon, {0, 0, 0}, nullptr, std::string("NEVER"));
    EXPECT_TRUE(log_.Contains("TweenUtil.DoFlyIconsMove: no goal"));
}

TEST_F(TweenUtilTest, PlayDoPathPostsEachEnabledEventOncePerOccurrence) {
    GameObject* go = Build(R"({"name": "Cart", "components": [{"type": "TweenPathAnimation", "fields": {
        "waypoints": [[3, 0, 0]], "duration": 0.5, "autoPlay": false, "hasOnPlay": true, "hasOnComplete": true}}]})");
    TweenUtil::PlayDoPath(go, "CART_GO", "CART_STOP", "p1", "c1");
    TweenUtil::PlayDoPath(go, "CART_GO", "CART_STOP", "p2", "c2");  // again before it starts: replaces
    Frames(6);
    // Each occurrence carries the parameter of the latest call; nothing of p1 or c1 remains.
    EXPECT_EQ(Events(), (std::vector<std::string>{"CART_GO p2", "CART_STOP c2"}));

    auto* path = go->GetComponent<engine::tween::TweenPathAnimation>();
    path->hasOnPlay = false;
    // The path has run to its end, so it must go back to the start before it can play again.
    path->Rewind();
    TweenUtil::PlayDoPath(go, "CART_GO", "", "p3", "c3");  // on play disabled, on complete not asked for
    Frames(6);
    // The count staying at 2 also shows that the commands of the earlier call are not posted again
    // by this run.
    EXPECT_EQ(Events().size(), 2u);

    // An object without the path component is reported in the log by name and otherwise left
    // alone.
    TweenUtil::PlayDoPath(GameObject::Create("NoPath"), "A", "B", "", "");
    EXPECT_TRUE(log_.Contains("TweenUtil.PlayDoPath: 'NoPath' has no path tween"));
}

}  // namespace
