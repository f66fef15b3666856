/*
 * Checks how the engine's transforms place, link and find objects: rotation order, world against
 * local placement, reparenting, lookups by path, name, tag or type, and the anchored layout of
 * rectangles. The quaternion test needs no engine; the others run on the fixture, which builds a
 * fresh one for each test. Such a test creates a small tree of GameObjects, changes part of it and
 * compares the outcome with values worked out by hand. Trees are built parent first, because
 * Create takes the parent's transform. The reparenting test that reads the journal attaches its
 * recorder first and clears the journal before the step it measures.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Rect;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// The tolerance is absolute and applies to each component, since a quarter turn in floats leaves
// tiny remainders where the exact answer is 0.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Also an absolute tolerance: from 1024 upwards neighbouring floats lie more than 1e-4 apart, so a
// width such as 1920 has to match exactly, while small values may be slightly off.
void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.width, expected.width, 1e-4f);
    EXPECT_NEAR(actual.height, expected.height, 1e-4f);
}

// Adds nothing to EngineTest; it gives these tests their own suite name and access to journal_.
class Transforms : public EngineTest {};

TEST(Quaternions, EulerRoundTrip) {
    const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {350, 170, 5}, {45, 270, 90}};
    for (Vector3 e : cases) {
        SCOPED_TRACE(engine::ToString(e));
        // The rotations are compared, not the angles, because several angle triples describe one
        // rotation: 350 degrees about x is the same turn as -10.
        const Quaternion q = Quaternion::Euler(e);
        const Quaternion back = Quaternion::Euler(q.EulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.01f);
    }
    // z first, then x, then y: (0, 90, 0) turns +x to -z, (0, 0, 90) turns +x to +y
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Right(), {0, 0, -1});
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), {0, 1, 0});
    // The x turn takes +z to -y and the y turn after it leaves -y alone, so both sides are (0, -1,
    // 0). With y applied first, +z would go to +x and stay there, so this line pins the order.
    ExpectNear(Quaternion::Euler(90, 90, 0) * Vector3::Forward(), Quaternion::Euler(0, 90, 0) * Vector3::Down());
    ExpectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3::Forward(), {1, 0, 0});
}

TEST_F(Transforms, WorldPlacementFollowsTheParentChain) {
    GameObject* parent = GameObject::Create("P");
    parent->transform()->SetLocalPosition({10, 0, 0});
    parent->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("C", parent->transform());
    child->transform()->SetLocalPosition({1, 0, 0});
    // Scale applies first, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns
    // to (0, 0, -2) and moves to (10, 0, -2).
    ExpectNear(child->transform()->position(), {10, 0, -2});
    ExpectNear(child->transform()->lossyScale(), {2, 2, 2});
    ExpectNear(child->transform()->forward(), {1, 0, 0});
    ExpectNear(parent->transform()->InverseTransformPoint(child->transform()->position()), {1, 0, 0});

    // The way back undoes those steps in reverse: (10, 4, 0) less the parent's position is (0, 4,
    // 0), the y turn leaves that unchanged, and halving gives (0, 2, 0).
    child->transform()->SetPosition({10, 4, 0});
    ExpectNear(child->transform()->localPosition(), {0, 2, 0});
}

TEST_F(Transforms, SetParentKeepsWorldOrLocalPlacement) {
    GameObject* a = GameObject::Create("A");
    a->transform()->SetLocalPosition({5, 0, 0});
    a->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    GameObject* b = GameObject::Create("B");
    b->transform()->SetLocalPosition({1, 1, 0});

    // Keeping the world place means rewriting the local one: (1, 1, 0) is (-4, 1, 0) from A, which
    // A's quarter turn makes (1, 4, 0) in local terms.
    b->transform()->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {1, 1, 0});
    EXPECT_EQ(b->transform()->parent(), a->transform());

    GameObject* c = GameObject::Create("C");
    c->transform()->SetLocalPosition({1, 0, 0});
    // With false the local values stay and the world place moves: (1, 0, 0) turns to (0, 1, 0)
    // under A and lands at (5, 1, 0).
    c->transform()->SetParent(a->transform(), false);
    ExpectNear(c->transform()->localPosition(), {1, 0, 0});
    ExpectNear(c->transform()->position(), {5, 1, 0});

    b->transform()->SetParent(nullptr, true);
    ExpectNear(b->transform()->position(), {1, 1, 0});
    EXPECT_EQ(b->transform()->parent(), nullptr);
}

TEST_F(Transforms, SetParentRefusesACycle) {
    // The capture has to exist before the refused calls, as their log messages are counted at the
    // end.
    engine::LogCapture capture;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B", a->transform());
    // B already sits below A, so this would close a loop. The call must leave A at the top level,
    // as must the self-parenting below, and each refusal logs one message.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    a->transform()->SetParent(a->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_EQ(capture.Count("SetParent: cannot put"), 2u);
}

TEST_F(Transforms, ReparentingUnderAnInactiveParentDisables) {
    GameObject* off = GameObject::Create("Off");
    off->SetActive(false);
    GameObject* go = GameObject::Create("Go");
    AddRecorder(go, "Go");
    // Drops what the recorder noted while being added, so that the comparison below sees only the
    // effect of the reparenting.
    journal_.clear();
    go->transform()->SetParent(off->transform());
    EXPECT_FALSE(go->activeInHierarchy());
    // The object's own flag is untouched; only the state combined with its ancestors changes,
    // which is why a single OnDisable is expected.
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(journal_, Journal{"Go.OnDisable"});
}

TEST_F(Transforms, FindByPathAndSiblings) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", a->transform());
    GameObject* c = GameObject::Create("C", b->transform());
    GameObject* a2 = GameObject::Create("A2", root->transform());
    c->SetActive(false);
    Transform* r = root->transform();
    EXPECT_EQ(r->Find("A/B/C"), c->transform());  // inactive objects are found by path
    // A ".." step climbs from B back to A, and the path then goes down again. Below, an empty path
    // names the starting transform itself and an empty step is skipped.
    EXPECT_EQ(r->Find("A/B/../B/C"), c->transform());
    EXPECT_EQ(r->Find(""), r);
    EXPECT_EQ(r->Find("A//B"), b->transform());
    EXPECT_EQ(r->Find("B"), nullptr);  // only direct children at each step
    EXPECT_EQ(r->Find("A/X"), nullptr);

    EXPECT_EQ(a2->transform()->GetSiblingIndex(), 1);
    // The order goes from A, A2 to A2, A. The index 99 then puts A2 last again, at 1, and asking
    // for child 2 of two gives null.
    a2->transform()->SetAsFirstSibling();
    EXPECT_EQ(r->GetChild(0), a2->transform());
    a2->transform()->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(r->GetChild(1), a2->transform());
    EXPECT_EQ(r->GetChild(2), nullptr);
    EXPECT_TRUE(c->transform()->IsChildOf(r));
    EXPECT_FALSE(r->IsChildOf(c->transform()));
}

TEST_F(Transforms, GameObjectFindSeesActiveObjectsUnlessAskedOtherwise) {
    GameObject* ui = GameObject::Create("UI");
    GameObject* panel = GameObject::Create("Panel", ui->transform());
    GameObject* hidden = GameObject::Create("Hidden", panel->transform());
    hidden->SetActive(false);
    hidden->SetTag("Secret");
    panel->SetTag("Panel");
    // A bare name matches at any depth, while a name with a slash is followed from the top level;
    // a leading slash makes no difference.
    EXPECT_EQ(GameObject::Find("Panel"), panel);
    EXPECT_EQ(GameObject::Find("UI/Panel"), panel);
    EXPECT_EQ(GameObject::Find("/UI/Panel"), panel);
    EXPECT_EQ(GameObject::Find("Panel/Hidden"), nullptr);  // a path starts at a top-level object
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    // The path is right here, but its last object is inactive. FindIncludingInactive accepts the
    // same path, and tag lookup skips inactive objects as well.
    EXPECT_EQ(GameObject::Find("UI/Panel/Hidden"), nullptr);
    EXPECT_EQ(GameObject::FindIncludingInactive("Hidden"), hidden);
    EXPECT_EQ(GameObject::FindIncludingInactive("UI/Panel/Hidden"), hidden);
    EXPECT_EQ(GameObject::FindWithTag("Panel"), panel);
    EXPECT_EQ(GameObject::FindWithTag("Secret"), nullptr);
}

TEST_F(Transforms, GetComponentsInChildrenHonoursInactive) {
    GameObject* root = GameObject::Create("Root");
    GameObject* on = GameObject::Create("On", root->transform());
    GameObject* off = GameObject::Create("Off", root->transform());
    Recorder* r1 = AddRecorder(root, "1");
    Recorder* r2 = AddRecorder(on, "2");
    Recorder* r3 = AddRecorder(off, "3");
    // Switched off only after its recorder was added, so all three components exist and just the
    // filtering is tested.
    off->SetActive(false);
    // The search starts with the object itself and lists a parent before its children, in sibling
    // order; the vector comparison makes that order part of the contract.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{r1, r2}));
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true), (std::vector<Recorder*>{r1, r2, r3}));
    EXPECT_EQ(on->GetComponentInParent<Recorder>(), r2);
    EXPECT_EQ(root->GetComponent("Recorder"), r1);
    // Lookup by a base type finds the derived component too.
    EXPECT_EQ(root->GetComponent<engine::Behaviour>(), r1);
    EXPECT_EQ(GameObject::FindObjectsOfType<Recorder>().size(), 2u);
    EXPECT_EQ(GameObject::FindObjectsOfType<Recorder>(true).size(), 3u);
}

// The anchor rule in a 200 x 100 parent with a centred pivot: its rect is (-100, -50, 200, 100).
struct RectCase {
    // The cases fill these members by position, so their order must match the initialiser lists in
    // the test.
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect own;       // rect(): in the object's own space
    Rect inParent;  // RectInParent()
};

TEST_F(Transforms, RectTransformAnchorRule) {
    const RectCase cases[] = {
        {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 20}, {0, 0}, {-25, -10, 50, 20},
         {-25, -10, 50, 20}},
        {"bottom-left corner, offset", {0, 0}, {0, 0}, {0, 0}, {50, 20}, {10, 5}, {0, 0, 50, 20}, {-90, -45, 50, 20}},
        {"stretched full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-100, -50, 200, 100}, {-100, -50, 200, 100}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {-90, -45, 180, 90},
         {-90, -45, 180, 90}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {-100, -30, 200, 30}, {-100, 20, 200, 30}},
        {"bottom-right, pivot at the corner", {1, 0}, {1, 0}, {1, 0}, {40, 40}, {-5, 5}, {-40, 0, 40, 40},
         {55, -45, 40, 40}},
        {"partial stretch, top-left pivot", {0.25f, 0.25f}, {0.75f, 0.75f}, {0, 1}, {10, 0}, {0, 0}, {0, -50, 110, 50},
         {-50, -25, 110, 50}},
    };
    GameObject* parent = GameObject::Create("Parent", nullptr, GameObject::TransformKind::Rect);
    RectTransform* p = parent->rectTransform();
    p->SetSizeDelta({200, 100});
    ExpectRect(p->rect(), {-100, -50, 200, 100});  // a root measures against nothing: its size is sizeDelta
    GameObject* child = GameObject::Create("Child", parent->transform(), GameObject::TransformKind::Rect);
    RectTransform* r = child->rectTransform();
    // One child serves all cases, so each pass sets all five inputs and nothing carries over. Size
    // is the anchor span plus sizeDelta: in the last case 200 * 0.5 + 10 = 110 by 100 * 0.5 + 0 =
    // 50. The anchors span (-50, -25) to (50, 25); pivot (0, 1) picks their upper-left point (-50,
    // 25), so the rect starts at (-50, -25) in the parent.
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.what);
        r->SetAnchorMin(c.anchorMin);
        r->SetAnchorMax(c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetSizeDelta(c.sizeDelta);
        r->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(r->rect(), c.own);
        ExpectRect(r->RectInParent(), c.inParent);
        // offsets and local position agree with the rect
        const Vector2 lower = r->offsetMin(), upper = r->offsetMax();
        // Writing back the offsets just read must change nothing. Both were read before either is
        // written, so an error in the first setter cannot slip into the second value.
        r->SetOffsetMin(lower);
        r->SetOffsetMax(upper);
        ExpectRect(r->RectInParent(), c.inParent);
    }
}

TEST_F(Transforms, RectFollowsAParentResize) {
    GameObject* canvas = GameObject::Create("Canvas", nullptr, GameObject::TransformKind::Rect);
    canvas->rectTransform()->SetSizeDelta({1080, 1920});
    GameObject* bar = GameObject::Create("Bar", canvas->transform(), GameObject::TransformKind::Rect);
    RectTransform* r = bar->rectTransform();
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({1, 1});
    r->SetPivot({0.5f, 1});
    r->SetSizeDelta({0, 100});
    // The canvas reaches up to 1920 / 2 = 960 and the bar hangs 100 below that, hence 860. After
    // the resize the top is at 540 and the bar starts at 440, with no call on the bar itself.
    ExpectRect(r->RectInParent(), {-540, 860, 1080, 100});
    canvas->rectTransform()->SetSizeDelta({1920, 1080});
    ExpectRect(r->RectInParent(), {-960, 440, 1920, 100});
    // Passing the current y back keeps the bottom edge. The left edge moves from -960 to -950
    // while the right one stays at 960, so the width drops to 1910.
    r->SetOffsetMin({10, r->offsetMin().y});  // 10 px inset on the left
    ExpectRect(r->RectInParent(), {-950, 440, 1910, 100});
    Vector3 corners[4];
    r->GetWorldCorners(corners);
    // Corner 0 is the lower left and corner 2 the upper right. They equal the rect in the parent
    // because the canvas sits unrotated and unscaled at the origin.
    ExpectNear(corners[0], {-950, 440, 0});
    ExpectNear(corners[2], {960, 540, 0});
}

TEST_F(Transforms, AddingARectTransformReplacesThePlainOne) {
    GameObject* parent = GameObject::Create("P", nullptr, GameObject::TransformKind::Rect);
    parent->rectTransform()->SetSizeDelta({100, 100});
    GameObject* go = GameObject::Create("Go", parent->transform());
    GameObject* child = GameObject::Create("Child", go->transform());
    go->transform()->SetLocalPosition({3, 4, 5});
    // Watches the plain transform: the handle must turn false once the component is replaced, so
    // pointers taken before the call must not be used after it.
    engine::Handle<Transform> old(go->transform());
    RectTransform* rt = go->AddComponent<RectTransform>();
    EXPECT_EQ(go->transform(), rt);
    EXPECT_FALSE(old);
    EXPECT_EQ(rt->parent(), parent->transform());
    // Links are carried over in both directions: the child points to the new transform, and the
    // parent lists it in the old slot.
    EXPECT_EQ(child->transform()->parent(), rt);
    EXPECT_EQ(parent->transform()->GetChild(0), rt);
    ExpectNear(rt->localPosition(), {3, 4, 5});
    // A second request returns the existing component instead of replacing it again.
    EXPECT_EQ(go->AddComponent<RectTransform>(), rt);
}

}  // namespace
}  // namespace enginetest
