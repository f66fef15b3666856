// The text components: registration over their life, what Localize shows, the
// start-up check, right-to-left text from the Arabic table, and creation by name.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectTree.h"
#include "localisation/LocalisationLua.h"
#include "localisation/TextLocalization.h"
#include "localisation/TextLocalization3D.h"
#include "localisation/tests/LocalisationFixture.h"

using namespace loctest;
using Game::TextLocalization;
using Game::TextLocalization3D;

namespace {

// Drives localized labels through enabling, disabling, destruction and language changes, and
// compares their text with the packed tables. The fixture starts each test in English, and
// MakeLabel builds a label on an inactive object so that activation registers it with its fields
// in place. After each language switch a test waits on Settle before it reads any text.
// Registration is observed through the manager's list, and the start-up check through the captured
// log.
constexpr const char* kStartError = "Txt控件没勾选preserveNumbers，阿拉伯语显示会有问题:";

class ComponentsTest : public LocalisationTest {
  protected:
    void SetUp() override {
        LocalisationTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it must be tested
        // here before loc is used.
        if (HasFatalFailure()) return;
        loc->SwitchLanguage("English");
        ASSERT_TRUE(Settle());
    }
    template <typename T>
    T* MakeLabel(const std::string& name, const std::string& id, bool enabled = true) {
        // The object gets a rect transform for the 3D label too, so one helper serves both
        // component types.
        auto* go = engine::GameObject::Create(name, nullptr, engine::GameObject::TransformKind::Rect);
        go->SetActive(false);  // fields first, as an object tree would set them
        auto* label = go->AddComponent<T>();
        label->textID = id;
        label->isLocalizationEnabled = enabled;
        go->SetActive(true);
        return label;
    }
    // Compares addresses only and never dereferences an entry.
    bool Listed(ILocalization* item) {
        for (ILocalization* e : loc->LocalizitionList())
            if (e == item) return true;
        return false;
    }
};

TEST_F(ComponentsTest, ALabelFollowsTheTableWhileEnabled) {
    auto* label = MakeLabel<TextLocalization>("Title", "TXT_TITLE");
    EXPECT_TRUE(Listed(label));
    EXPECT_EQ(label->text(), "Storey");

    label->SetEnabled(false);
    EXPECT_FALSE(Listed(label));
    loc->SwitchLanguage("Chinese");
    ASSERT_TRUE(Settle());
    // The table is already Chinese at this point, so the old English text shows that the language
    // change skipped this label.
    EXPECT_EQ(label->text(), "Storey") << "not refreshed while disabled";

    label->SetEnabled(true);  // registers again and catches up at once
    EXPECT_TRUE(Listed(label));
    EXPECT_EQ(label->text(), "楼层");

    loc->SwitchLanguage("English");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(label->text(), "Storey");
}

TEST_F(ComponentsTest, ALabelWithLocalizationOffKeepsItsText) {
    auto* label = MakeLabel<TextLocalization>("Free", "TXT_TITLE", false);
    label->SetText("typed by hand");
    loc->SwitchLanguage("Chinese");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(label->text(), "typed by hand");
    EXPECT_TRUE(Listed(label)) << "still registered";
}

TEST_F(ComponentsTest, ADestroyedLabelLeavesTheList) {
    auto* label = MakeLabel<TextLocalization>("Gone", "TXT_TITLE");
    auto* sign = MakeLabel<TextLocalization3D>("GoneToo", "TXT_TITLE");
    // Activation has already registered the label once. The list must still end up empty, so
    // removal has to cope with a repeated registration.
    loc->RegLocalization(label);  // a script registered it a second time
    engine::Destroy(label->gameObject());
    engine::Destroy(sign->gameObject());
    Step();
    EXPECT_TRUE(loc->LocalizitionList().empty());
    loc->SwitchLanguage("Arabic");
    ASSERT_TRUE(Settle());  // the walk reaches nothing freed
}

TEST_F(ComponentsTest, StartingWithoutPreserveNumbersLogsTheObjectsName) {
    engine::LogCapture log;
    auto* plain = MakeLabel<TextLocalization>("PriceLabel", "TXT_COINS");
    auto* ready = MakeLabel<TextLocalization>("ReadyLabel", "TXT_COINS");
    ready->SetPreserveNumbers(true);
    MakeLabel<TextLocalization3D>("Sign3D", "TXT_COINS");  // the 3D label has no such check
    (void)plain;
    // The check belongs to the component's start, so a frame has to pass before the log is read.
    Step();
    // Three labels were made but only one message is expected: ReadyLabel has the flag and Sign3D
    // is not checked.
    EXPECT_EQ(log.Count(kStartError), 1u);
    EXPECT_TRUE(log.Contains(std::string(kStartError) + "PriceLabel"));
}

TEST_F(ComponentsTest, ArabicTextIsShownRightToLeft) {
    auto* withFlag = MakeLabel<TextLocalization>("Floors", "TXT_FLOOR_COUNT");
    withFlag->SetPreserveNumbers(true);
    auto* sign = MakeLabel<TextLocalization3D>("Sign", "TXT_WELCOME");
    loc->SwitchLanguage("Arabic");
    ASSERT_TRUE(Settle());
    // The placeholder is still unfilled here, and its braces must come through the reordering
    // intact for a later format call.
    EXPECT_EQ(withFlag->text(), "عدد الطوابق: {0}");
    EXPECT_EQ(withFlag->fixedText(), "{0} :قباوطلا ددع");
    EXPECT_EQ(sign->text(), "مرحبا بك في برج ستوري!");
    EXPECT_EQ(sign->fixedText(), "!يروتس جرب يف كب ابحرم");
}

TEST_F(ComponentsTest, ComponentsAreMadeByNameFromObjectTrees) {
    // The tree below names its component by a string, so the types are registered before it is
    // instantiated.
    Game::RegisterLocalisationComponentTypes();
    auto spec = engine::ParseObjectTree(R"({"name": "Panel", "rectTransform": {}, "components": [
        {"type": "TextLocalization", "fields": {"textID": "TXT_TIP_CHECK_SERVER", "isLocalizationEnabled": true,
                                                "preserveNumbers": true}}]})");
    ASSERT_TRUE(spec) << spec.error();
    auto* go = engine::InstantiateTree(*spec, {});
    ASSERT_NE(go, nullptr);
    auto* label = go->GetComponent<TextLocalization>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->preserveNumbers());
    // The text is already in place without a Step, so the fields were set before the label was
    // enabled.
    EXPECT_EQ(label->text(), "Connecting to the server...");
    EXPECT_TRUE(Listed(label));
}

}  // namespace
