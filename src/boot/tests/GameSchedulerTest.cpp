#include "boot/GameScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "base/testing/TempDir.h"
#include "boot/tests/BootTestSupport.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Selectable.h"
#include "localisation/LocalizationManager.h"
#include "resources/ResManager.h"
#include "scene/SceneHelper.h"
#include "sdk/ServiceJournal.h"

namespace {

namespace fs = std::filesystem;
using boot_test::BootTest;
using engine::SystemLanguage;
using Game::GameScheduler;

class GameSchedulerTest : public BootTest {
  protected:
    void TearDown() override {
        package_.reset();
        BootTest::TearDown();
    }
    static void SetUpTestSuite() {
        builtDir_.emplace();
        built_ = builtDir_->path() / "content";
        auto report = content::build::BuildContent(fs::path(STOREY_SOURCE_DIR) / "sample", built_);
        ASSERT_TRUE(report) << (report ? "" : report.error());
    }
    static void TearDownTestSuite() { builtDir_.reset(); }
    // The sample's built-in content in the streaming assets, and the content package
    // started over it, as the launcher does before it creates the scheduler.
    void StartContent() {
        package_.reset();
        fs::remove_all(dir_ / "streaming" / "aa");
        fs::copy(built_ / "aa", dir_ / "streaming" / "aa", fs::copy_options::recursive);
        StartEngine();
        package_ = std::make_unique<content::Package>(content::PackageOptionsFromEngine());
        auto init = package_->InitializeAsync();
        for (int i = 0; i < 500 && !init.IsDone(); ++i) Step();
        ASSERT_EQ(init.Status(), content::AsyncOperationStatus::Succeeded) << init.OperationException();
        init.Release();
    }
    // The sample built once for the suite, in a folder of its own.
    static inline std::optional<base::testing::TempDir> builtDir_;
    static inline fs::path built_;
    std::unique_ptr<content::Package> package_;
};

// A stored name wins only if it is exactly a language name and does not contain "Chinese";
// otherwise the device language decides, and one without a row falls back to Russian. The Chinese
// exclusion covers stored names only, as the last row shows: a Chinese device still gets
// ChineseSimplified.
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
        {"Klingon", SystemLanguage::German, "German"},  // not a language name: ignored
        {"english", SystemLanguage::German, "German"},  // names are exact
        {"", SystemLanguage::Italian, "Russian"},       // no row holds "Italian"
        {"", SystemLanguage::Chinese, "ChineseSimplified"},
    };
    for (const Case& c : cases) {
        engine::Application::SetSystemLanguage(c.device);
        EXPECT_EQ(GameScheduler::ChooseLanguage(c.stored), c.chosen)
            << '"' << c.stored << "\" on " << engine::SystemLanguageName(c.device);
    }
}

TEST_F(GameSchedulerTest, CreationStartsTheDeviceAndTheServices) {
    auto& journal = Game::SDK::ServiceJournal::Current();
    // Nothing has asked for the scheduler yet, so the Init counted below comes from its creation.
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
    // Creation sets the flag, so it is cleared by hand to hold the pump back.
    scheduler->Initialize = false;
    SceneHelper::AddButtonCoolDown(button);
    // The cool-down has run out before the first step, so only the flag can explain why the button
    // stays in the list and then leaves it.
    engine_->AdvanceRealtime(1.0);
    Step(2);
    EXPECT_EQ(SceneHelper::m_checkCoolDownBtnList().size(), 1u);  // the scene helper's step did not run
    scheduler->Initialize = true;
    Step();
    EXPECT_TRUE(SceneHelper::m_checkCoolDownBtnList().empty());
}

TEST_F(GameSchedulerTest, ResetSwitchesTheLanguageAndTheSwitchAlwaysCompletes) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        const char* chosen;
    } cases[] = {
        {"ChineseTraditional", "German"},
        {"Klingon", "German"},   // an unknown stored name would leave Initialize false for ever
        {"English", "English"},  // the sample has an English table: it is loaded
        {"", "German"},
        {nullptr, "German"},
    };
    for (const Case& c : cases) {
        StartContent();
        engine::Application::SetSystemLanguage(SystemLanguage::German);
        if (c.stored) engine::Prefs::SetString(GameScheduler::kLanguageKey, c.stored);
        GameScheduler::Instance()->Reset();
        // The table loads on the content package's workers: wait by the clock, not
        // by a frame count, so a loaded machine cannot make the load look stuck.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!LocalizationManager::Initialize() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(LocalizationManager::Initialize()) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(LocalizationManager::curLanguage(), c.chosen) << (c.stored ? c.stored : "(none)");
        if (std::string(c.chosen) == "English") {
            EXPECT_FALSE(LocalizationManager::Instance()->GetValue("TXT_TIP_DOWNLOADING").empty());
        }
    }
}

TEST_F(GameSchedulerTest, QuittingResetsTheResourceQueue) {
    GameScheduler* scheduler = GameScheduler::Instance();
    ASSERT_NE(scheduler, nullptr);
    scheduler->Initialize = false;  // keep the pump from starting the queued load
    // One load is queued and stays queued, so the count of 0 after Quit can only come from the
    // quit handling.
    ResManager::Instance()->LuaAPI_ALoadSync("Assets/Configs/Nothing.txt", std::string("owner"), nullptr);
    EXPECT_EQ(ResManager::Instance()->WaitPoolCount(), 1u);
    engine::Application::Quit();
    EXPECT_EQ(ResManager::Instance()->WaitPoolCount(), 0u);
    EXPECT_EQ(GameScheduler::Instance(), nullptr);  // no new scheduler while quitting
}

}  // namespace
