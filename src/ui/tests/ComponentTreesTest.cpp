// The object tree of docs/content-format.md ("UI graphics, masks, world-space UI and
// controls") builds as it says, and copies keep the fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Files.h"
#include "engine/core/ObjectTree.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "ui/controls/ButtonAnim.h"
#include "ui/graphics/UI_outline.h"
#include "ui/masks/RectMask3D.h"
#include "ui/tests/UIComponentsFixture.h"
#include "ui/visibility/ObjectCrossCamera.h"
#include "ui/world/Canvas3D.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector3;

// Takes its input from the documentation itself, so a change to either the documented example or
// the components that breaks the match fails here.
class ComponentTrees : public uicomp::UIComponentsTest {
  protected:
    static std::string Example() {
        auto doc = base::ReadFile(fs::path(STOREY_SOURCE_DIR) / "docs" / "content-format.md");
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded and the early return is written out.
        EXPECT_TRUE(doc);
        if (!doc) return {};
        const size_t section = doc->find("### UI graphics, masks, world-space UI and controls");
        // Searching from the heading onwards skips any JSON block that stands earlier in the
        // document.
        const size_t open = doc->find("```json\n", section);
        EXPECT_NE(section, std::string::npos);
        EXPECT_NE(open, std::string::npos);
        // The opening fence with its line break is 8 characters long, so begin is the first
        // character of the JSON. The newline before the closing fence ends the text and is left
        // out.
        const size_t begin = open + 8;
        return doc->substr(begin, doc->find("\n```", begin) - begin);
    }
};

TEST_F(ComponentTrees, TheExampleOfTheContentFormatBuilds) {
    // The tagged camera exists before the tree does, so a component that looks for the main camera
    // as it wakes can find one.
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->AddComponent<engine::Camera>();
    auto tree = engine::ParseObjectTree(Example());
    ASSERT_TRUE(tree) << tree.error();
    engine::LogCapture log;
    GameObject* plates = engine::InstantiateTree(*tree, nullptr);
    ASSERT_NE(plates, nullptr);
    EXPECT_FALSE(log.Contains("Object tree:")) << "every field and type is known";
    // Stricter than the check above: each line logged during instantiation, whatever its subject,
    // becomes a failure that prints its text.
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;

    auto* c3d = plates->GetComponent<Game::Canvas3D>();
    ASSERT_NE(c3d, nullptr);
    EXPECT_EQ(c3d->MaxScale, 2);
    EXPECT_TRUE(c3d->LockScale());
    EXPECT_EQ(c3d->m_CurOffset, (Vector3{0, 0, -8}));

    GameObject* name = plates->transform()->Find("Name")->gameObject();
    auto* outline = name->GetComponent<Game::UI_outline>();
    EXPECT_EQ(outline->OutlineWidth(), 2);
    EXPECT_EQ(outline->OutlineColor(), engine::Color::Black());
    auto* follower = name->GetComponent<Game::UIFollow>();
    // The reference written in the JSON must have been resolved to the Anchor object of this very
    // tree, hence the pointer comparison.
    EXPECT_EQ(follower->Entity(), plates->transform()->Find("Anchor"));

    GameObject* shelf = plates->transform()->Find("Shelf")->gameObject();
    auto* mask = shelf->GetComponent<Game::RectMask3D>();
    EXPECT_EQ(mask->id(), 2);
    // Has to stop the test on null, since the next line dereferences the material.
    ASSERT_NE(mask->m_Material, nullptr);
    EXPECT_EQ(mask->m_Material->shaderName(), "UI/Mask3D");
    EXPECT_TRUE(shelf->GetComponent<Game::ButtonAnim>()->EnableScale());
    GameObject* model = shelf->transform()->Find("Model")->gameObject();
    EXPECT_EQ(model->GetComponent<Game::RectMaskItem3D>()->type(), Game::RectMaskItem3D::MaskType::Equal);
    EXPECT_TRUE(model->GetComponent<Game::ObjectCrossCamera>()->isIgnore);

    // The quad is not in the JSON; it is made at run time, so the count of 2 holds only after
    // stepping.
    Step(2);  // everything starts: the quad is made, the name follows its anchor
    EXPECT_EQ(shelf->transform()->childCount(), 2) << "the model and the quad";
    EXPECT_EQ(name->transform()->position(), plates->transform()->Find("Anchor")->position());

    // A copy keeps the declared fields and points its references into itself.
    GameObject* copy = engine::Instantiate(*plates);
    EXPECT_EQ(copy->GetComponent<Game::Canvas3D>()->MaxScale, 2);
    // The expected Anchor is the copy's own. Had the reference been copied unchanged, it would
    // still name the Anchor under plates and this would fail.
    EXPECT_EQ(copy->transform()->Find("Name")->gameObject()->GetComponent<Game::UIFollow>()->Entity(),
              copy->transform()->Find("Anchor"));
    EXPECT_TRUE(copy->transform()->Find("Shelf/Model")->gameObject()->GetComponent<Game::ObjectCrossCamera>()->isIgnore);
}

}  // namespace
