/*
 * Checks how JSON object trees become live objects and how those are copied, captured back to
 * JSON, loaded as scenes and fetched as prefabs. Text goes through ParseObjectTree, which rejects
 * a malformed structure, and then InstantiateTree, which builds the objects and sets fields and
 * references before Awake runs. The Door component carries one field of each kind and writes what
 * it saw to a journal shared with the fixture, so the tests can tell both the values and the
 * order. Scene tests call Step before they look for the effects of destruction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "base/Files.h"
#include "base/testing/TempDir.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Transform;
using engine::Vector3;
using ::testing::ElementsAre;

// A nested record inside a component field. The names given to Add are the keys looked up in the
// JSON, and the defaulted equality lets a whole vector of hinges be compared at once.
struct Hinge {
    std::string Key;
    float Value = 0;
    static void DeclareFields(engine::RecordFields<Hinge>& f) {
        f.Add("Key", &Hinge::Key);
        f.Add("Value", &Hinge::Value);
    }
    friend bool operator==(const Hinge&, const Hinge&) = default;
};

// Trees store this as its number, so "swing": 1 reads back as Out.
enum class Swing { In = 0, Out = 1 };

void ExpectNearVec(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// A component with one field of each kind; Awake notes what it saw.
class Door : public engine::Behaviour {
    STOREY_COMPONENT(Door)

public:
    std::string label = "door";
    int width = 1;
    float speed = 1;
    bool locked = false;
    Vector3 offset;
    engine::Color tint = engine::Color::White();
    Swing swing = Swing::In;
    std::vector<Hinge> hinges;
    Handle<Transform> handle;      // inside the tree
    Handle<GameObject> frame;      // inside or outside the tree
    Handle<Door> partner;          // a component reference
    // Holds "label/width/handle name" as they stood when Awake ran, or "-" for an empty handle. It
    // is not declared as a field, so a tree cannot set it and a value here comes from Awake.
    std::string seenAtAwake;

    static void DeclareFields(engine::FieldList& f) {
        // The base class adds its own fields first; without this call they would be missing from
        // Door's list.
        Behaviour::DeclareFields(f);
        f.Add("label", &Door::label);
        f.Add("width", &Door::width);
        f.Add("speed", &Door::speed);
        f.Add("locked", &Door::locked);
        f.Add("offset", &Door::offset);
        f.Add("tint", &Door::tint);
        f.Add("swing", &Door::swing);
        f.Add("hinges", &Door::hinges);
        f.Add("handle", &Door::handle);
        f.Add("frame", &Door::frame);
        f.Add("partner", &Door::partner);
    }

protected:
    void Awake() override {
        seenAtAwake = label + "/" + std::to_string(width) + "/" + (handle ? handle->name() : "-");
        // The journal pointer is shared and may be null, in which case Awake still fills
        // seenAtAwake.
        if (g_journal) g_journal->push_back("Awake " + label);
    }
};

// A room with two doors that exercises each field kind. A $ref is a path from the root of the
// tree: "Knob" is a child, the empty path is Room itself, and "Back" in a Door field means the
// Door on that child. Back is inactive and its Door disabled, so the tests can check that both
// flags survive and that its Awake is held off.
const char* kDoorTree = R"({
  "name": "Room",
  "tag": "Room",
  "layer": "UI",
  "transform": {"localPosition": [1, 2, 3], "localRotation": [0, 90, 0], "localScale": [2, 2, 2]},
  "components": [
    {"type": "Door", "fields": {
      "label": "front", "width": 3, "speed": 2.5, "locked": true, "offset": [1, 0, 0], "tint": "#FF000080",
      "swing": 1, "hinges": [{"Key": "top", "Value": 0.5}, {"Key": "bottom", "Value": 1}],
      "handle": {"$ref": "Knob"}, "frame": {"$ref": ""}, "partner": {"$ref": "Back"}}}
  ],
  "children": [
    {"name": "Knob", "transform": {"localPosition": [0, 1, 0]}},
    {"name": "Back", "active": false, "components": [{"type": "Door", "enabled": false, "fields": {"label": "back"}}]}
  ]
})";

class ObjectTrees : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Door has to be registered before a tree that names it is instantiated, because an
        // unknown type is only logged and skipped.
        engine::ComponentTypes::Register<Door>();
    }
};

TEST_F(ObjectTrees, TreeBuildsObjectsWithFieldsSetBeforeAwake) {
    auto tree = engine::ParseObjectTree(kDoorTree);
    ASSERT_TRUE(tree) << tree.error();
    GameObject* room = engine::InstantiateTree(*tree);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->name(), "Room");
    EXPECT_EQ(room->tag(), "Room");
    // The tree gives the layer by name, and "UI" resolves to number 5.
    EXPECT_EQ(room->layer(), 5);
    ExpectNearVec(room->transform()->localPosition(), {1, 2, 3});
    ExpectNearVec(room->transform()->localEulerAngles(), {0, 90, 0});

    Door* door = room->GetComponent<Door>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->seenAtAwake, "front/3/Knob");  // fields and references were there for Awake
    EXPECT_FLOAT_EQ(door->speed, 2.5f);
    EXPECT_TRUE(door->locked);
    EXPECT_EQ(door->swing, Swing::Out);
    // The last pair of digits in #FF000080 is alpha: 0x80 is 128, and 128/255 is about 0.502.
    EXPECT_NEAR(door->tint.a, 128.0f / 255, 1e-6);
    EXPECT_EQ(door->hinges, (std::vector<Hinge>{{"top", 0.5f}, {"bottom", 1}}));
    EXPECT_EQ(door->frame.get(), room);
    // Transform::Find reaches Back although it is inactive, which the checks on its Door depend
    // on.
    Door* back = room->transform()->Find("Back")->gameObject()->GetComponent<Door>();
    EXPECT_EQ(door->partner.get(), back);
    EXPECT_FALSE(back->enabled());
    EXPECT_TRUE(back->seenAtAwake.empty());  // inactive: no Awake yet
    EXPECT_THAT(journal_, ElementsAre("Awake front"));
}

TEST_F(ObjectTrees, UnknownTypesAndFieldsAreReportedAndSkipped) {
    engine::LogCapture capture;
    // Parsing accepts this tree because its structure is sound. Unknown types, unknown fields and
    // values of the wrong kind come to light only at instantiation, so the capture has to be in
    // place before then.
    auto tree = engine::ParseObjectTree(R"({"name": "X", "components": [
        {"type": "NoSuchThing"},
        {"type": "Door", "fields": {"label": 5, "colour": "red", "width": 2}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* x = engine::InstantiateTree(*tree);
    EXPECT_EQ(x->componentCount(), 2u);  // transform and door
    EXPECT_EQ(x->GetComponent<Door>()->width, 2);
    // A number cannot be read into a string, so label keeps its default, and the bad field does
    // not stop width from being set.
    EXPECT_EQ(x->GetComponent<Door>()->label, "door");
    EXPECT_TRUE(capture.Contains("Object tree: unknown component type 'NoSuchThing' on 'X', skipped"));
    EXPECT_TRUE(capture.Contains("Object tree: Door on 'X' has no field 'colour'"));
    EXPECT_TRUE(capture.Contains("Object tree: field Door.label on 'X' could not be read"));
}

TEST_F(ObjectTrees, MalformedTreesAreErrors) {
    const char* bad[] = {
        "{",                                              // not JSON
        "[]",                                             // not an object
        R"({"name": 3})",                                 // wrong type
        R"({"children": {}})",                            // children not an array
        R"({"components": [{"fields": {}}]})",            // component without type
        R"({"componets": []})",                           // misspelt key
        R"({"layer": 40})",                               // layer out of range
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(engine::ParseObjectTree(text));
    }
    // The brackets balance, so this is well-formed JSON and its depth of 1000 is the only ground
    // for refusing it.
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "[";
    for (int i = 0; i < 1000; ++i) deep += "]";
    EXPECT_FALSE(engine::Value::ParseJson(deep));  // refused, no stack exhaustion
    // A key that starts with a dollar sign passes, whereas the misspelt "componets" above makes
    // the whole tree an error.
    EXPECT_TRUE(engine::ParseObjectTree(R"({"name": "ok", "$comment": "ignored"})"));
}

TEST_F(ObjectTrees, InstantiateCopiesComponentsFieldsAndChildren) {
    auto tree = engine::ParseObjectTree(kDoorTree);
    ASSERT_TRUE(tree);
    GameObject* outside = GameObject::Create("Outside");
    GameObject* room = engine::InstantiateTree(*tree);
    // These edits to the live object differ from the tree (frame was Room itself, width was 3), so
    // the copy can match them only if it is made from the object and not from the JSON.
    room->GetComponent<Door>()->frame = outside;  // a reference leaving the tree
    room->GetComponent<Door>()->width = 7;
    // Drops the Awake of the first room, so that the check at the end sees only what the copy did.
    journal_.clear();

    GameObject* copy = engine::Instantiate(*room);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Room(Clone)");
    Door* door = copy->GetComponent<Door>();
    ASSERT_NE(door, nullptr);
    EXPECT_NE(door, room->GetComponent<Door>());
    EXPECT_EQ(door->seenAtAwake, "front/7/Knob");
    EXPECT_EQ(door->hinges.size(), 2u);
    // A reference to something inside the copied tree is redirected to its counterpart in the
    // copy. Had it kept pointing at the original's Knob, the two rooms would share a child.
    EXPECT_EQ(door->handle.get(), copy->transform()->Find("Knob"));  // pointed at the copy's child
    EXPECT_EQ(door->frame.get(), outside);                           // outside reference kept
    Door* back = copy->transform()->Find("Back")->gameObject()->GetComponent<Door>();
    EXPECT_EQ(door->partner.get(), back);
    EXPECT_FALSE(back->gameObject()->activeSelf());
    EXPECT_FALSE(back->enabled());
    EXPECT_EQ(copy->transform()->childCount(), 2);
    EXPECT_EQ(copy->tag(), "Room");
    EXPECT_THAT(journal_, ElementsAre("Awake front"));
}

TEST_F(ObjectTrees, InstantiatePlacement) {
    GameObject* original = GameObject::Create("O");
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetLocalPosition({100, 0, 0});
    original->transform()->SetParent(holder->transform(), false);
    original->transform()->SetLocalPosition({1, 2, 3});
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetLocalPosition({0, 50, 0});

    // With no parent given, the copy becomes a root at the original's world position: holder (100,
    // 0, 0) plus local (1, 2, 3) gives (101, 2, 3).
    GameObject* free = engine::Instantiate(*original);
    ExpectNearVec(free->transform()->position(), {101, 2, 3});  // world placement of the original
    EXPECT_EQ(free->transform()->parent(), nullptr);

    // With a parent alone, the local position is what is kept, so the copy moves with its new
    // parent: (0, 50, 0) plus (1, 2, 3) gives (1, 52, 3).
    GameObject* local = engine::Instantiate(*original, parent->transform());
    ExpectNearVec(local->transform()->localPosition(), {1, 2, 3});
    ExpectNearVec(local->transform()->position(), {1, 52, 3});

    // Passing true keeps the world position instead, so the copy stays at (101, 2, 3) even though
    // its parent is at height 50.
    GameObject* world = engine::Instantiate(*original, parent->transform(), true);
    ExpectNearVec(world->transform()->position(), {101, 2, 3});
    EXPECT_EQ(world->transform()->parent(), parent->transform());

    Door* d = original->AddComponent<Door>();
    d->label = "copied";
    // Instantiating a component copies the object it sits on and returns the matching component of
    // the copy.
    Door* dc = engine::Instantiate(*d);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->label, "copied");
    EXPECT_NE(dc->gameObject(), original);
}

TEST_F(ObjectTrees, RectTreeUnderACanvasKeepsItsAnchoring) {
    GameObject* canvas = GameObject::Create("Canvas", nullptr, GameObject::TransformKind::Rect);
    canvas->rectTransform()->SetSizeDelta({1080, 1920});
    auto tree = engine::ParseObjectTree(R"({"name": "Bar",
        "rectTransform": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-40, 120]},
        "children": [{"name": "Icon", "rectTransform": {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                      "pivot": [0, 0.5], "sizeDelta": [80, 80], "anchoredPosition": [10, 0]}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* bar = engine::InstantiateTree(*tree, canvas->transform());
    // The canvas spans -540 to 540 across and -960 to 960 up. The bar stretches over the full
    // width less 40, so it is 1040 wide from -520. Its anchors and pivot are at the top edge, 960,
    // so with a height of 120 it starts at 840.
    const engine::Rect r = bar->rectTransform()->RectInParent();
    EXPECT_FLOAT_EQ(r.x, -520);
    EXPECT_FLOAT_EQ(r.y, 840);
    EXPECT_FLOAT_EQ(r.width, 1040);
    EXPECT_FLOAT_EQ(r.height, 120);
    // In the bar's own space, y runs from -120 to 0. The icon's anchor is at half height, -60, and
    // its centred pivot takes off half of 80, giving -100. Across, -520 plus the anchored 10 gives
    // -510.
    const engine::Rect icon = bar->transform()->Find("Icon")->gameObject()->rectTransform()->RectInParent();
    EXPECT_FLOAT_EQ(icon.x, -510);  // 10 px in from the bar's left edge
    EXPECT_FLOAT_EQ(icon.y, -100);  // centred in the 120 px bar whose pivot is its top edge
    // a copy under the same canvas lands in the same place
    GameObject* copy = engine::Instantiate(*bar, canvas->transform());
    EXPECT_EQ(copy->rectTransform()->RectInParent(), r);
}

TEST_F(ObjectTrees, CaptureRoundTrip) {
    auto tree = engine::ParseObjectTree(kDoorTree);
    ASSERT_TRUE(tree);
    GameObject* room = engine::InstantiateTree(*tree);
    // Capturing turns the live references back into $ref paths, which the next parse has to
    // resolve again.
    const std::string json = engine::ObjectTreeToJson(engine::CaptureObjectTree(*room));
    auto again = engine::ParseObjectTree(json);
    ASSERT_TRUE(again) << again.error() << "\n" << json;
    GameObject* rebuilt = engine::InstantiateTree(*again);
    Door* door = rebuilt->GetComponent<Door>();
    EXPECT_EQ(door->label, "front");
    // The first room is still alive with a Knob of its own, so this shows that the path was
    // resolved within the rebuilt tree.
    EXPECT_EQ(door->handle.get(), rebuilt->transform()->Find("Knob"));
    EXPECT_EQ(door->partner->label, "back");
    // Comparing the full text catches a loss or change in values that the checks above do not
    // name, provided the first capture wrote them.
    EXPECT_EQ(engine::ObjectTreeToJson(engine::CaptureObjectTree(*rebuilt)), json);
}

// ---- scenes -----------------------------------------------------------------------------

class Scenes : public EngineTest {};

TEST_F(Scenes, SingleLoadDestroysTheOldSceneButNotPersistentObjects) {
    AddRecorder(GameObject::Create("Old"), "Old");
    GameObject* keep = GameObject::Create("Keep");
    AddRecorder(keep, "Keep");
    engine::DontDestroyOnLoad(keep);
    Step();
    // Clears the start-up entries, leaving the journal to show what the scene load causes.
    journal_.clear();

    auto scene = engine::SceneManager::LoadSceneFromJson(R"({"name": "Second", "objects": [{"name": "New"}]})");
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), *scene);
    EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
    // Old can no longer be found as soon as the load returns, before the next Step. Its OnDestroy
    // is looked for only after that Step.
    EXPECT_EQ(GameObject::Find("Old"), nullptr);
    EXPECT_NE(GameObject::Find("New"), nullptr);
    Step();
    EXPECT_THAT(Filter(journal_, "OnDestroy"), ElementsAre("Old.OnDestroy"));
    EXPECT_NE(GameObject::Find("Keep"), nullptr);
    // new objects go to the active scene
    EXPECT_EQ(GameObject::Create("Later")->scene(), *scene);
}

TEST_F(Scenes, AdditiveLoadAndUnload) {
    GameObject* first = GameObject::Create("First");
    engine::Scene* untitled = first->scene();
    // The JSON has no name of its own, so the scene takes the one passed as the last argument.
    auto extra = engine::SceneManager::LoadSceneFromJson(R"({"objects": [{"name": "Extra"}]})",
                                                         engine::LoadSceneMode::Additive, "Extra");
    ASSERT_TRUE(extra);
    EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
    EXPECT_EQ((*extra)->name(), "Extra");
    EXPECT_TRUE(engine::SceneManager::UnloadScene(*extra));
    Step();
    EXPECT_EQ(GameObject::Find("Extra"), nullptr);
    EXPECT_NE(GameObject::Find("First"), nullptr);
    EXPECT_FALSE(engine::SceneManager::UnloadScene(untitled));  // the last loaded scene stays
}

TEST_F(Scenes, ReferencesAcrossTopLevelObjects) {
    // This fixture does not register Door as ObjectTrees does, so the test does it itself.
    engine::ComponentTypes::Register<Door>();
    auto scene = engine::SceneManager::LoadSceneFromJson(R"({"name": "S", "objects": [
        {"name": "A", "components": [{"type": "Door", "fields": {"handle": {"$ref": "B/Knob"}}}]},
        {"name": "B", "children": [{"name": "Knob"}]}]})");
    ASSERT_TRUE(scene);
    // In a scene the path begins with the name of a top-level object. A is listed before B, so the
    // reference cannot be resolved until the objects after it exist as well.
    EXPECT_EQ(GameObject::Find("A")->GetComponent<Door>()->handle.get(), GameObject::Find("B/Knob")->transform());
}

class SceneFiles : public EngineTest {
protected:
    void SetUp() override {
        // This SetUp does not call the base one. It sets the console and journal itself, writes
        // the files, and then creates the engine with options that point at the temporary folders.
        engine::Log::SetConsoleEnabled(false);
        g_journal = &journal_;
        std::filesystem::create_directories(dir_ / "Scenes");
        std::filesystem::create_directories(dir_ / "Resources" / "Prefabs");
        ASSERT_TRUE(base::WriteFileAtomic(dir_ / "Scenes" / "Entry.json",
                                          R"({"name": "Entry", "objects": [{"name": "GameEntry"}]})"));
        ASSERT_TRUE(base::WriteFileAtomic(dir_ / "Resources" / "Prefabs" / "Box.json", R"({"name": "Box"})"));
        // This file lies beside both folders, so "../outside" names a real file from either of
        // them. A refusal therefore cannot be put down to the file being missing.
        ASSERT_TRUE(base::WriteFileAtomic(dir_ / "outside.json", R"({"name": "Outside"})"));
        engine::EngineOptions options;
        options.scenesPath = dir_ / "Scenes";
        options.resourcesPath = dir_ / "Resources";
        engine_ = std::make_unique<engine::Engine>(options);
    }
    base::testing::TempDir temp_;
    // Members are initialised in the order they are declared, so temp_ has to stay above dir_.
    std::filesystem::path dir_ = temp_.path();
};

TEST_F(SceneFiles, LoadSceneByNameFromSourcesThenTheFolder) {
    auto entry = engine::SceneManager::LoadScene("Entry");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_NE(GameObject::Find("GameEntry"), nullptr);

    // The source answers only for "Entry" and returns nullopt for other names. Entry.json is still
    // in the folder, so finding FromSource afterwards proves that sources are asked first.
    uint64_t source = engine::SceneManager::AddSceneSource([](std::string_view name) -> std::optional<std::string> {
        if (name == "Entry") return std::string(R"({"objects": [{"name": "FromSource"}]})");
        return std::nullopt;
    });
    ASSERT_TRUE(engine::SceneManager::LoadScene("Entry"));
    EXPECT_NE(GameObject::Find("FromSource"), nullptr);
    engine::SceneManager::RemoveSceneSource(source);

    EXPECT_FALSE(engine::SceneManager::LoadScene("Missing"));
    EXPECT_FALSE(engine::SceneManager::LoadScene("../outside"));  // stays inside the scenes folder
}

TEST_F(SceneFiles, ResourcesFromBuiltinsAndTheFolder) {
    engine::LogCapture capture;
    ASSERT_TRUE(engine::Resources::AddBuiltin("Prefabs/UICanvasTest", R"({"name": "UICanvas", "children": [{"name": "NotchFit"}]})"));
    // The text is parsed when it is added, so a broken template is refused here and not at the
    // first Load.
    EXPECT_FALSE(engine::Resources::AddBuiltin("Prefabs/Broken", "{"));

    engine::Prefab* canvas = engine::Resources::Load("Prefabs/UICanvasTest");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(engine::Resources::Load("Prefabs/UICanvasTest"), canvas);  // parsed once per engine
    GameObject* copy = engine::Instantiate(*canvas);
    EXPECT_EQ(copy->name(), "UICanvas(Clone)");
    EXPECT_NE(copy->transform()->Find("NotchFit"), nullptr);

    engine::Prefab* box = engine::Resources::Load("Prefabs/Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->tree().name, "Box");
    // A missing template gives null and a log line, while the next path is refused although its
    // file exists.
    EXPECT_EQ(engine::Resources::Load("Prefabs/Nothing"), nullptr);
    EXPECT_EQ(engine::Resources::Load("../outside"), nullptr);
    EXPECT_TRUE(capture.Contains("Resources.Load: no template at 'Prefabs/Nothing'"));
    engine::Resources::RemoveBuiltin("Prefabs/UICanvasTest");
}

}  // namespace
}  // namespace enginetest
