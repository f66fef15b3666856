#include "boot/GameScheduler.h"

#include <gtest/gtest.h>

#include "boot/tests/BootTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "resources/ResManager.h"
#include "scene/SceneHelper.h"
#include "sdk/ServiceJournal.h"

namespace {

using boot_test::BootTest;
using engine::SystemLanguage;
using Game::GameScheduler;

class GameSchedulerTest : public BootTest {};

TEST_F(GameSchedulerTest, LanguageRule) {
    struct Case {
        const char* stored;
        SystemLanguage device;
        const char* chosen;
    } cases[] = {
        {"ChineseTraditional", SystemLanguage::English, "English"},  // contains "Chinese": ignored
        {"ChineseSimplified", SystemLanguage::Japanese, "Japanese"},
        {"English", SystemLanguage::German, "English"},
        {"Japanese", SystemLanguage::English, "Japanese"},
        {"", SystemLanguage::German, "German"},
        {"Klingon", SystemLanguage::German, "German"},       // not a language name: ignored
        {"english", SystemLanguage::German, "German"},       // names are exact
        {"", SystemLanguage::Italian, "Russian"},            // no row holds "Italian"
        {"", SystemLanguage::Chinese, "ChineseSimplified"},
    };
    for (const Case& c : cases) {
        engine::Application::SetSystemLanguage(c.device);
        EXPECT_EQ(GameScheduler::ChooseLanguage(c.stored), c.chosen) << '"' << c.stored << "\" on " << engine::SystemLanguageName(c.device);
    }
}

TEST_F(GameSchedulerTest, CreationStartsTheDeviceAndTheServices) {
    auto& journal = Game::SDK::ServiceJournal::Current();
    EXPECT_EQ(journal.Count("device", "Init"), 0u);
    GameScheduler* scheduler = GameScheduler::Instance();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_TRUE(scheduler->Initialize);
    EXPECT_EQ(journal.Count("device", "Init"), 1u);
    EXPECT_EQ(GameScheduler::Instance(), scheduler);
    EXPECT_EQ(scheduler->gameObject()->name(), "UGlobalGameObject");
}

TEST_F(GameSchedulerTest, TheFramePumpRunsOnlyOnceInitialised) {
    using Common::Utils::SceneHelper;
    auto* button = engine::GameObject::Create("Ok", nullptr, engine::GameObject::TransformKind::Rect)
                       ->AddComponent<engine::Button>();
    GameScheduler* scheduler = GameScheduler::Instance();
    scheduler->Initialize = false;
    SceneHelper::AddButtonCoolDown(button);
    engine_->AdvanceRealtime(1.0);
    Step(2);
    EXPECT_EQ(SceneHelper::m_checkCoolDownBtnList().size(), 1u);  // the scene helper's step did not run
    scheduler->Initialize = true;
    Step();
    EXPECT_TRUE(SceneHelper::m_checkCoolDownBtnList().empty());
}

TEST_F(GameSchedulerTest, QuittingResetsTheResourceQueue) {
    GameScheduler* scheduler = GameScheduler::Instance();
    ASSERT_NE(scheduler, nullptr);
    scheduler->Initialize = false;  // keep the pump from starting the queued load
    ResManager::Instance()->LuaAPI_ALoadSync("Assets/Configs/Nothing.txt", std::string("owner"), nullptr);
    EXPECT_EQ(ResManager::Instance()->WaitPoolCount(), 1u);
    engine::Application::Quit();
    EXPECT_EQ(ResManager::Instance()->WaitPoolCount(), 0u);
    EXPECT_EQ(GameScheduler::Instance(), nullptr);  // no new scheduler while quitting
}

}  // namespace
