#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/CoolDownBtnItem.h"
#include "common/SceneTree.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

using Common::Utils::AddChildToParent;
using Common::Utils::FindTheChild;
using Common::Utils::FindTheChildByGo;
using engine::GameObject;
using engine::Vector3;

class SceneTree : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine_ = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        // The engine goes first, while console output is still off, so whatever it logs on the way
        // down stays silent as well.
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    static GameObject* Child(GameObject* parent, const char* name) {
        return GameObject::Create(name, parent->transform());
    }
    std::unique_ptr<engine::Engine> engine_;
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Two objects are named Target, one three levels below A and one directly below B, so the returned
// pointer tells which route the search took.
TEST_F(SceneTree, FindTheChildSearchesDepthFirstOnlyWhenAskedTo) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = Child(root, "A");
    GameObject* deep = Child(Child(Child(a, "x"), "y"), "Target");  // three levels below A
    GameObject* b = Child(root, "B");
    GameObject* shallow = Child(b, "Target");
    GameObject* hidden = Child(b, "Hidden");
    hidden->SetActive(false);

    // Root's direct children are A and B only, and A's only direct child is x, so without
    // recursion neither call can reach a Target.
    EXPECT_EQ(FindTheChild(root, "Target", false), nullptr);
    EXPECT_EQ(FindTheChild(a, "Target", false), nullptr);
    EXPECT_EQ(FindTheChildByGo(a, "Target", true), deep);
    // A's whole subtree comes before B, however deep the hit in A lies
    EXPECT_EQ(FindTheChildByGo(root, "Target", true), deep);
    EXPECT_EQ(FindTheChildByGo(b, "Target", false), shallow);
    // a relative path is tried at every level; inactive objects count
    EXPECT_EQ(FindTheChildByGo(root, "y/Target", true), deep);
    // The path itself spells out the two levels, so the shallow Target is reached from the root
    // without recursion.
    EXPECT_EQ(FindTheChildByGo(root, "B/Target", false), shallow);
    EXPECT_EQ(FindTheChildByGo(root, "Hidden", true), hidden);
    // The cast selects the GameObject overload; a bare nullptr would fit the Transform overload
    // equally well and not compile.
    EXPECT_EQ(FindTheChild(static_cast<GameObject*>(nullptr), "Target", true), nullptr);
    EXPECT_EQ(FindTheChildByGo(root, "Nowhere", true), nullptr);
}

// A plain name takes a faster walk than a path; both must answer alike, objects being
// destroyed (and everything below them) included.
TEST_F(SceneTree, APlainNameFindsWhatTheSamePathFinds) {
    GameObject* root = GameObject::Create("Root");
    std::vector<GameObject*> all{root};
    std::mt19937 rng(11);
    for (int i = 0; i < 400; ++i) {
        GameObject* parent = all[rng() % all.size()];
        all.push_back(Child(parent, ("N" + std::to_string(rng() % 40)).c_str()));
    }
    for (int i = 0; i < 12; ++i) engine::Destroy(all[1 + rng() % (all.size() - 1)]);
    for (int n = 0; n < 40; ++n) {
        const std::string name = "N" + std::to_string(n);
        SCOPED_TRACE(name);
        engine::Transform* plain = FindTheChild(root, name, true);
        EXPECT_EQ(plain, FindTheChild(root, "./" + name, true));
        if (plain) {
            EXPECT_FALSE(plain->gameObject()->IsDestroyPending());
        }
    }
}

// The parent is moved, scaled and turned, so that keeping the world placement and keeping the
// local values give visibly different results.
TEST_F(SceneTree, AddChildToParentWithAndWithoutKeepingWorldPlacement) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    parent->transform()->SetEulerAngles({0, 90, 0});
    // Each child starts at the top level with a placement that is neither zero nor one, so a reset
    // that was left out would show up.
    auto makeChild = [] {
        GameObject* c = GameObject::Create("Child");
        c->transform()->SetPosition({1, 2, 3});
        c->transform()->SetLocalScale({3, 3, 3});
        c->transform()->SetEulerAngles({0, 0, 45});
        return c;
    };

    GameObject* kept = makeChild();
    AddChildToParent(parent->transform(), kept->transform(), true);
    EXPECT_EQ(kept->transform()->parent(), parent->transform());
    ExpectNear(kept->transform()->position(), {1, 2, 3});
    // World scale 3 under a parent of scale 2 means the local scale has become 1.5.
    ExpectNear(kept->transform()->lossyScale(), {3, 3, 3});

    GameObject* reset = makeChild();
    AddChildToParent(parent->transform(), reset->transform(), false);
    EXPECT_EQ(reset->transform()->parent(), parent->transform());
    ExpectNear(reset->transform()->localPosition(), Vector3::Zero());
    ExpectNear(reset->transform()->localScale(), Vector3::One());
    ExpectNear(reset->transform()->position(), {10, 0, 0});  // on the parent's origin
    // With the local angles at zero, the child's world rotation equals the parent's 90 degree turn
    // about Y.
    EXPECT_LT(engine::Quaternion::Angle(reset->transform()->rotation(), parent->transform()->rotation()),
              0.01f);

    // no parent: the top level of the scene, placement reset
    AddChildToParent(nullptr, reset->transform(), false);
    // This call also takes the child away from its old parent, which the child count at the end
    // relies on.
    EXPECT_EQ(reset->transform()->parent(), nullptr);
    ExpectNear(reset->transform()->position(), Vector3::Zero());
    AddChildToParent(parent->transform(), nullptr, false);  // nothing to move: no-op
    // Only the first child, kept, is still there: the second one was moved to the top level just
    // before.
    EXPECT_EQ(parent->transform()->childCount(), 1);
}

TEST_F(SceneTree, CoolDownRecordsExpireAfterThreeTenthsOfRealTime) {
    GameObject* go = GameObject::Create("Btn", nullptr, GameObject::TransformKind::Rect);
    auto* btn = go->AddComponent<engine::Button>();
    auto* other =
        GameObject::Create("Other", nullptr, GameObject::TransformKind::Rect)->AddComponent<engine::Button>();
    // Moves the clock off its start, so the record is not made at time zero.
    engine_->Step(0.016f);
    Common::Utils::CoolDownBtnItem item(btn);
    EXPECT_TRUE(item.IsSelfBtn(btn));
    EXPECT_FALSE(item.IsSelfBtn(other));
    EXPECT_FALSE(item.IsSelfBtn(nullptr));
    engine_->AdvanceRealtime(0.2);
    EXPECT_FALSE(item.CheckIsCoolDown());
    // The elapsed time is now nominally 0.3, right on the limit. Sums such as 0.016 + 0.2 + 0.1
    // are not exact in double, and the small tolerance in CheckIsCoolDown keeps rounding from
    // deciding the result.
    engine_->AdvanceRealtime(0.1);
    EXPECT_TRUE(item.CheckIsCoolDown());
    // real time, not game time: a stopped game clock does not hold the record
    engine::Time::SetTimeScale(0);
    Common::Utils::CoolDownBtnItem paused(btn);
    // 17 steps of 1/60 second make about 0.283 seconds, just short of the limit.
    for (int i = 0; i < 17; ++i) engine_->Step(1.0f / 60.0f);
    EXPECT_FALSE(paused.CheckIsCoolDown());
    // 19 steps in total make about 0.317 seconds. The borderline count of 18, exactly 0.3 on
    // paper, is passed over without a check.
    for (int i = 0; i < 2; ++i) engine_->Step(1.0f / 60.0f);
    EXPECT_TRUE(paused.CheckIsCoolDown());
}

}  // namespace
