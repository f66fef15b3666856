/*
 * Checks the splash view and the prompt through the objects they place under the UI canvas: the
 * tests find elements by path, press buttons directly and read the labels back. A press runs its
 * listeners at once, while closing a view only marks its object for destruction until the frame
 * runs, so tests call Step before they expect it to be gone. UpdateView is created and held by the
 * test, whereas HintView is reached through a static Show that reuses a prompt that is already
 * open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/HintView.h"
#include "boot/Labels.h"
#include "boot/UpdateView.h"
#include "ui/GameCanvas.h"
#include "boot/tests/BootTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace {

using boot_test::BootTest;
using engine::GameObject;
using Game::BaseView;
using Game::GameCanvas;
using Game::HintView;
using Game::UpdateView;
using ::testing::ElementsAre;

class ViewsTest : public BootTest {
  protected:
    static GameObject* Find(const char* path) {
        engine::Transform* t = GameCanvas::UICanvas()->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    static std::string TextAt(GameObject* root, const char* path) {
        engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
        auto* label = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
        return label ? Game::LabelText(label) : "<none>";
    }
    static engine::Button* ButtonAt(GameObject* root, const char* path) {
        engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
    }
    // Looks the prompt up afresh on each call. It gives null as soon as the prompt starts to
    // close, even though the object lives until the frame runs.
    static GameObject* Prompt() { return Find("NotchFit/HintView"); }
};

TEST_F(ViewsTest, TheSplashStartsAsTheLauncherExpects) {
    auto view = BaseView::CreateView<UpdateView>();
    GameObject* root = Find("NotchFit/Launcher");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(view->UIObj(), root);
    EXPECT_TRUE(root->transform()->Find("Frame/top/Logo_en")->gameObject()->activeSelf());
    EXPECT_FALSE(root->transform()->Find("warning")->gameObject()->activeSelf());
    EXPECT_FALSE(root->transform()->Find("RemindBtn")->gameObject()->activeSelf());
    EXPECT_FALSE(
        root->transform()->Find("gameInfo/userid")->gameObject()->activeSelf());  // no stored "userid"

    // The tip opener (once a script shows it) opens the tip panel, its closer closes it.
    GameObject* panel = root->transform()->Find("TipPanel")->gameObject();
    root->transform()->Find("RemindBtn")->gameObject()->SetActive(true);
    ButtonAt(root, "RemindBtn")->Press();
    EXPECT_TRUE(panel->activeSelf());
    ButtonAt(root, "TipPanel/bg/closeBtn")->Press();
    EXPECT_FALSE(panel->activeSelf());

    view->Close();
    // The button outlives Close until the frame runs, so its listeners must be removed by Close
    // itself or a press could still reach the closed view.
    EXPECT_EQ(ButtonAt(root, "RemindBtn")->onClick.GetListenerCount(), 0u);
    EXPECT_TRUE(root->IsDestroyPending());
}

TEST_F(ViewsTest, VersionLabelAndUserId) {
    WriteVersionRecord(R"(version = { app_ver = "1.2.0", res_ver = "5", })");
    engine_->app().version = "1.2.0";  // the application package's version text
    // The stored id and the version record must be there before the view is created, because
    // nothing refreshes the labels afterwards in this test.
    engine::Prefs::SetString("userid", "88120");
    auto view = BaseView::CreateView<UpdateView>();
    GameObject* root = view->UIObj();
    // The parts are joined with dots, with the version 1.2.0 first and the record's res_ver of 5
    // last.
    EXPECT_EQ(TextAt(root, "gameInfo/version/num"), "1.2.0.10000.5");
    EXPECT_TRUE(root->transform()->Find("gameInfo/userid")->gameObject()->activeSelf());
    EXPECT_EQ(TextAt(root, "gameInfo/userid/num"), "88120");
}

TEST_F(ViewsTest, ProgressTextBarAndReset) {
    auto view = BaseView::CreateView<UpdateView>();
    GameObject* root = view->UIObj();
    GameObject* logs = root->transform()->Find("Logs")->gameObject();

    // One call fills two labels. An empty text clears both, but only the Logs object is also
    // hidden.
    view->SetProgressText("Downloading 1.0/2.0MB[50.0%]");
    EXPECT_EQ(TextAt(root, "TxtProgress"), "Downloading 1.0/2.0MB[50.0%]");
    EXPECT_EQ(TextAt(root, "Logs"), "Downloading 1.0/2.0MB[50.0%]");
    EXPECT_TRUE(logs->activeSelf());
    view->SetProgressText("");
    EXPECT_EQ(TextAt(root, "TxtProgress"), "");
    EXPECT_FALSE(logs->activeSelf());

    // The setter takes a percentage and the getter returns a fraction, so 37.5 reads back as
    // 0.375.
    view->SetProgress(37.5f);
    EXPECT_FLOAT_EQ(view->Progress(), 0.375f);
    view->SetStatusText("Checking");
    EXPECT_EQ(view->StatusText(), "Checking");

    // Gives Reset a text to clear; the status "Checking" and the progress of 0.375 are still set
    // from above.
    view->SetProgressText("x");
    view->Reset();
    EXPECT_EQ(view->StatusText(), "");
    EXPECT_EQ(view->ProgressText(), "");
    EXPECT_FLOAT_EQ(view->Progress(), 0.0f);
}

TEST_F(ViewsTest, AMissingElementMakesItsSetterALoggedNoOp) {
    // A "Launcher" of the game's own under the canvas, without a status label or a bar.
    GameObject* notchFit = Find("NotchFit");
    // It has to exist before CreateView, which then takes over the object with this name instead
    // of building its own.
    GameObject* custom =
        GameObject::Create("Launcher", notchFit->transform(), GameObject::TransformKind::Rect);
    GameObject::Create("TxtProgress", custom->transform(), GameObject::TransformKind::Rect)
        ->AddComponent<engine::Text>();
    engine::LogCapture log;
    auto view = BaseView::CreateView<UpdateView>();
    EXPECT_EQ(view->UIObj(), custom);
    // Two calls on the missing label must leave one log line, so the absence is reported once and
    // not on every call.
    view->SetStatusText("a");
    view->SetStatusText("b");
    view->SetProgress(10);
    // The label that does exist keeps working beside the missing ones.
    view->SetProgressText("works");
    EXPECT_EQ(view->ProgressText(), "works");
    EXPECT_EQ(log.Count("has no status label (TxtHint)"), 1u);
    EXPECT_EQ(log.Count("has no progress bar (SplashBar)"), 1u);
}

TEST_F(ViewsTest, APromptWithoutCancelClosesThenRunsItsAction) {
    std::vector<std::string> calls;
    // The action records whether the prompt can still be found while it runs, which shows that
    // closing comes before the action. With no cancel action given, the cancel button is hidden.
    HintView::Show("Download 50.0MB?",
                   [&] { calls.push_back(std::string("confirm, closing=") + (Prompt() ? "no" : "yes")); });
    GameObject* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->activeSelf());
    EXPECT_EQ(TextAt(prompt, HintView::kContentPath), "Download 50.0MB?");
    EXPECT_FALSE(prompt->transform()->Find(HintView::kCancelPath)->gameObject()->activeSelf());

    ButtonAt(prompt, HintView::kConfirmPath)->Press();
    // The closing prompt's button still exists in this frame, so the action must be guarded
    // against running twice.
    ButtonAt(prompt, HintView::kConfirmPath)->Press();  // a second press in the same frame
    EXPECT_THAT(calls, ElementsAre("confirm, closing=yes"));
    EXPECT_TRUE(prompt->IsDestroyPending());
    Step();
    EXPECT_EQ(Prompt(), nullptr);
}

TEST_F(ViewsTest, ASecondShowReusesTheOpenPromptAndReplacesTextAndActions) {
    std::vector<std::string> calls;
    HintView::Show(
        "first", [&] { calls.push_back("first confirm"); }, [&] { calls.push_back("first cancel"); });
    GameObject* prompt = Prompt();
    // The id tells a reused object from a new one at the same path.
    const auto id = prompt->instance_id();
    EXPECT_TRUE(prompt->transform()->Find(HintView::kCancelPath)->gameObject()->activeSelf());

    // Show replaces the whole prompt state: without a cancel action the button is hidden again,
    // although the first call had shown it.
    HintView::Show("second", [&] { calls.push_back("second confirm"); });
    ASSERT_EQ(Prompt()->instance_id(), id);
    EXPECT_EQ(TextAt(prompt, HintView::kContentPath), "second");
    EXPECT_FALSE(prompt->transform()->Find(HintView::kCancelPath)->gameObject()->activeSelf());
    // A single child under NotchFit shows that no second prompt was stacked on the first.
    EXPECT_EQ(Find("NotchFit")->transform()->childCount(), 1);

    HintView::Show(
        "third", [&] { calls.push_back("third confirm"); }, [&] { calls.push_back("third cancel"); });
    ButtonAt(prompt, HintView::kCancelPath)->Press();
    // Earlier actions are replaced, not queued, so one press runs the third cancel alone.
    EXPECT_THAT(calls, ElementsAre("third cancel"));
}

TEST_F(ViewsTest, AnActionThatOpensTheNextPromptKeepsIt) {
    // The download-failure prompt's retry may show the prompt again from its own action.
    int retries = 0;
    // The function captures itself by reference so that it can pass itself on, and must therefore
    // stay in scope while a prompt can still call it. The first press makes retries 1 and shows a
    // new prompt; the second makes it 2 and shows none.
    std::function<void()> retry = [&] {
        ++retries;
        if (retries < 2) HintView::Show("failed, retry?", retry);
    };
    HintView::Show("failed, retry?", retry);
    const auto firstId = Prompt()->instance_id();
    ButtonAt(Prompt(), HintView::kConfirmPath)->Press();
    ASSERT_NE(Prompt(), nullptr);
    // The first prompt is already closing when its action runs, so Show must build a new object.
    // Reusing the old one would lose the new prompt when the frame destroys it.
    EXPECT_NE(Prompt()->instance_id(), firstId);
    Step();
    ASSERT_NE(Prompt(), nullptr);  // the new prompt outlives the frame its predecessor closed in
    ButtonAt(Prompt(), HintView::kConfirmPath)->Press();
    Step();
    EXPECT_EQ(retries, 2);
    // The second retry opened nothing, so after this frame no prompt is left.
    EXPECT_EQ(Prompt(), nullptr);
}

}  // namespace
