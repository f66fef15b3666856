/*
 * Drives whole dialogues through the presenter and checks what it hears. Start runs a tree until a
 * node waits; the handlers journal each event and keep the requests, and the test then answers
 * through said or steps the engine to tick a task. The events are reached through static calls and
 * not through a tree, so a handler added in a test also hears the other trees of that test. With
 * answerAtOnce the presenter answers from inside its handler, which lets a run of statements
 * finish within Start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/dialogue/DialogueActor.h"
#include "engine/dialogue/DialogueTreeController.h"
#include "engine/dialogue/tests/DialogueTestSupport.h"

namespace dialoguetest {
namespace {

using ::testing::ElementsAre;

using DialogueTreeTest = DialogueTest;

TEST_F(DialogueTreeTest, StatementsWaitForTheirAnswerAndTheLastOneEndsTheDialogue) {
    DialogueTree tree;
    Chain(tree, 2);
    Start(tree);
    EXPECT_THAT(journal, ElementsAre("started", "say:1"));
    EXPECT_TRUE(tree.isRunning());
    said.back().CallContinue();
    said.back().CallContinue();
    EXPECT_THAT(journal, ElementsAre("started", "say:1", "say:2", "finished"));
    EXPECT_THAT(results, ElementsAre(true));
    EXPECT_FALSE(tree.isRunning());
}

TEST_F(DialogueTreeTest, AnswersInsideTheHandlerKeepAFlatStack) {
    // Each handler call notes where its stack is; a recursive continuation would move it
    // deeper with every statement.
    constexpr int kStatements = 20000;
    DialogueTree tree;
    Chain(tree, kStatements);
    uintptr_t shallowest = UINTPTR_MAX;
    uintptr_t deepest = 0;
    int calls = 0;
    DialogueTree::OnSubtitlesRequest().Set([&](const SubtitlesRequestInfo& info) {
        int marker = 0;
        auto here = reinterpret_cast<uintptr_t>(&marker);
        shallowest = std::min(shallowest, here);
        deepest = std::max(deepest, here);
        ++calls;
        info.CallContinue();
    });
    Start(tree);
    EXPECT_EQ(calls, kStatements);
    EXPECT_THAT(results, ElementsAre(true));
    // Nesting one call per statement would spread the markers over at least 20000 bytes even at
    // one byte a frame, so a spread below 4096 rules it out.
    EXPECT_LT(deepest - shallowest, 4096u);
    EXPECT_EQ(tree.nodesEntered(), static_cast<uint64_t>(kStatements));
}

TEST_F(DialogueTreeTest, EveryAnswerActsOnce) {
    DialogueTree tree;
    auto nodes = Chain(tree, 3);
    Start(tree);
    SubtitlesRequestInfo first = said.back();
    first.CallContinue();
    first.CallContinue();  // a second answer to line 1 must not skip line 2
    EXPECT_EQ(tree.currentNode(), nodes[1]);
    EXPECT_TRUE(log.Contains("answered twice; ignored"));

    SubtitlesRequestInfo second = said.back();
    tree.Stop(false);
    second.CallContinue();  // after the stop
    EXPECT_TRUE(log.Contains("answered after the dialogue moved on or stopped; ignored"));
    EXPECT_THAT(journal, ElementsAre("started", "say:1", "say:2", "finished"));
    EXPECT_THAT(results, ElementsAre(false));
}

TEST_F(DialogueTreeTest, AnIndexTheNodeDoesNotHaveIsIgnored) {
    DialogueTree tree;
    auto nodes = Chain(tree, 2);
    Start(tree);
    tree.Continue(1);  // one connection only
    tree.Continue(-1);
    EXPECT_EQ(tree.currentNode(), nodes[0]);
    EXPECT_EQ(log.Count("Continue("), 2u);
    tree.Continue(0);
    EXPECT_EQ(tree.currentNode(), nodes[1]);
}

TEST_F(DialogueTreeTest, AnAnswerWhilePausedIsAppliedOnResume) {
    DialogueTree tree;
    auto nodes = Chain(tree, 2);
    Start(tree);
    tree.Pause();
    said.back().CallContinue();
    EXPECT_EQ(tree.currentNode(), nodes[0]);
    EXPECT_TRUE(tree.isPaused());
    tree.StartDialogue();  // a start resumes a paused dialogue
    EXPECT_EQ(tree.currentNode(), nodes[1]);
    EXPECT_THAT(journal, ElementsAre("started", "say:1", "paused", "say:2"));
}

TEST_F(DialogueTreeTest, AHandlerMayStopAndRestartTheDialogue) {
    DialogueTree tree;
    Chain(tree, 2);
    int finishes = 0;
    DialogueTree::OnDialogueFinished().Add([&](DialogueTree* t) {
        if (++finishes == 1) t->StartDialogue();
    });
    answerAtOnce = true;
    DialogueTree::OnSubtitlesRequest().Add([&](const SubtitlesRequestInfo& info) {
        if (info.statement->text == "2" && finishes == 0) tree.Stop(false);
    });
    Start(tree);
    EXPECT_THAT(journal, ElementsAre("started", "say:1", "say:2", "finished", "started", "say:1", "say:2",
                                     "finished"));
    EXPECT_FALSE(tree.isRunning());
}

TEST_F(DialogueTreeTest, AFailingNodeStopsTheDialogueWithFailure) {
    DialogueTree tree;
    auto* selector = tree.AddNode<ProbabilitySelector>();
    auto* a = tree.AddNode<StatementNode>();
    ASSERT_TRUE(tree.Connect(selector, a));
    selector->options.emplace_back();
    // The only option weighs nothing, so the selector fails and its statement is never said.
    selector->options[0].weight = 0.0f;  // nothing to pick
    Start(tree);
    EXPECT_THAT(journal, ElementsAre("started", "finished"));
    EXPECT_THAT(results, ElementsAre(false));
    EXPECT_TRUE(log.Contains("ended with Failure; the dialogue stops"));
}

// A false answer with one branch, or any answer with none, finds nowhere to go: the dialogue then
// finishes with success and says no line, so a missing branch counts as an end and not as a
// failure.
TEST_F(DialogueTreeTest, ConditionNodesBranchOnTheirAnswer) {
    struct Case {
        bool answer;
        int branches;
        const char* said;  // "" when nothing is said
        bool success;
    };
    for (const Case& c : {Case{true, 2, "yes", true}, Case{false, 2, "no", true}, Case{false, 1, "", true},
                          Case{true, 0, "", true}}) {
        journal.clear();
        results.clear();
        DialogueTree tree;
        auto* check = tree.AddNode<ConditionNode>();
        check->SetCondition(std::make_unique<FixedCondition>(c.answer));
        auto* yes = tree.AddNode<StatementNode>();
        yes->statement.text = "yes";
        auto* no = tree.AddNode<StatementNode>();
        no->statement.text = "no";
        // The order of connecting decides the branch: the first is taken on true, the second on
        // false.
        if (c.branches > 0) {
            ASSERT_TRUE(tree.Connect(check, yes));
        }
        if (c.branches > 1) {
            ASSERT_TRUE(tree.Connect(check, no));
        }
        answerAtOnce = true;
        Start(tree);
        std::vector<std::string> expected{"started"};
        if (*c.said) expected.push_back(std::string("say:") + c.said);
        expected.push_back("finished");
        EXPECT_EQ(journal, expected) << c.answer << " " << c.branches;
        EXPECT_THAT(results, ElementsAre(c.success));
    }
}

TEST_F(DialogueTreeTest, ARunningTaskIsTickedFromTheFrameAfterItStarted) {
    DialogueTree tree;
    auto* act = tree.AddNode<ActionNode>();
    act->SetAction(std::make_unique<TimedAction>(1.0f));
    auto* after = tree.AddNode<StatementNode>();
    after->statement.text = "after";
    ASSERT_TRUE(tree.Connect(act, after));
    engine_->Step(0.25f);
    Start(tree);
    auto* task = static_cast<TimedAction*>(act->action.get());
    // Three steps of 0.25 give 0.75, short of the 1 second asked for; the fourth reaches 1.0 and
    // ends the action after 4 updates. Had the start itself ticked the task, the third step would
    // have ended it.
    for (int i = 0; i < 3; ++i) engine_->Step(0.25f);
    EXPECT_TRUE(task->isRunning());
    EXPECT_FLOAT_EQ(task->elapsedTime(), 0.75f);
    engine_->Step(0.25f);
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->updates, 4);
    EXPECT_THAT(journal, ElementsAre("started", "say:after"));
    EXPECT_EQ(act->status(), Status::Success);
}

TEST_F(DialogueTreeTest, StoppingAbortsTheRunningTask) {
    DialogueTree tree;
    auto* act = tree.AddNode<ActionNode>();
    act->SetAction(std::make_unique<TimedAction>(1.0f));
    Start(tree);
    auto* task = static_cast<TimedAction*>(act->action.get());
    auto late = task->EndActionOnce(true);
    tree.Stop(false);
    EXPECT_FALSE(task->isRunning());
    // The callback was made during the run but is called after the stop aborted it, so it only
    // logs a warning and the journal gains nothing.
    late();
    EXPECT_TRUE(log.Contains("answered after it ended or its dialogue stopped"));
    EXPECT_THAT(journal, ElementsAre("started", "finished"));
    // Ten steps make 2.5 seconds, well past the task's 1; updates staying at 0 shows that a
    // stopped dialogue no longer ticks its task.
    for (int i = 0; i < 10; ++i) engine_->Step(0.25f);
    EXPECT_EQ(task->updates, 0);
}

TEST_F(DialogueTreeTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    ClassEvent<int> event("TestEvent");
    std::vector<int> heard;
    // The throwing handler is added first, so the second one hearing 3 shows that Invoke goes on
    // after a failure.
    event.Add([](int) { throw std::runtime_error("boom"); });
    event.Add([&](int v) { heard.push_back(v); });
    event.Invoke(3);
    EXPECT_THAT(heard, ElementsAre(3));
    EXPECT_TRUE(log.Contains("TestEvent handler failed: boom"));
}

TEST_F(DialogueTreeTest, ARequestWithoutAHandlerIsReported) {
    // Takes out the presenter's handler that SetUp added. With nobody to show the line, the tree
    // logs a warning and keeps waiting on the node.
    DialogueTree::OnSubtitlesRequest().Clear();
    DialogueTree tree;
    Chain(tree, 1);
    Start(tree);
    EXPECT_TRUE(log.Contains("a subtitles request has no handler"));
    EXPECT_TRUE(tree.isRunning());
}

TEST_F(DialogueTreeTest, NodesSpeakAsTheirNamedActorOrTheInstigator) {
    auto* hostGo = engine::GameObject::Create("Host");
    auto* host = hostGo->AddComponent<DialogueActor>();
    auto* mia = engine::GameObject::Create("MiaObject")->AddComponent<DialogueActor>();
    mia->actorName = "Mia";
    DialogueTree tree;
    auto nodes = Chain(tree, 3);
    nodes[1]->actorName = "Mia";
    nodes[2]->actorName = "Nobody";  // not set on the tree: the instigator speaks
    tree.SetActorReference("Mia", mia);
    answerAtOnce = true;
    tree.StartDialogue(host);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0].actor.get(), host);
    EXPECT_EQ(said[1].actor.get(), mia);
    EXPECT_EQ(said[1].actor->ActorName(), "Mia");
    EXPECT_EQ(said[2].actor.get(), host);
}

TEST_F(DialogueTreeTest, AControllerMayReplaceItsTreeFromInsideThatTreesHandler) {
    auto* go = engine::GameObject::Create("Chat");
    auto* controller = go->AddComponent<DialogueTreeController>();
    auto first = std::make_unique<DialogueTree>();
    Chain(*first, 2);
    controller->SetDialogue(std::move(first));
    bool replaced = false;
    DialogueTree::OnSubtitlesRequest().Add([&](const SubtitlesRequestInfo& info) {
        if (!replaced) {
            replaced = true;
            auto next = std::make_unique<DialogueTree>();
            Chain(*next, 1);
            // Replacing stops the first tree, which reports false to its onFinish. That tree's own
            // code is still running further up the call stack, so its deletion has to wait until
            // the handler has returned.
            controller->SetDialogue(std::move(next));
        }
        info.CallContinue();  // the old tree has stopped: ignored with a warning
    });
    controller->StartDialogue([&](bool success) { results.push_back(success); });
    EXPECT_THAT(results, ElementsAre(false));
    EXPECT_FALSE(controller->isRunning());
    engine_->Step();  // the old tree goes now
    // From here both the presenter and the handler above answer the line; the first answer counts
    // and the second is ignored.
    answerAtOnce = true;
    controller->StartDialogue([&](bool success) { results.push_back(success); });
    EXPECT_THAT(results, ElementsAre(false, true));
    EXPECT_THAT(journal, ElementsAre("started", "say:1", "finished", "started", "say:1", "finished"));
}

TEST_F(DialogueTreeTest, DestroyingTheControllerStopsItsDialogue) {
    auto* go = engine::GameObject::Create("Chat");
    auto* controller = go->AddComponent<DialogueTreeController>();
    auto tree = std::make_unique<DialogueTree>();
    Chain(*tree, 2);
    controller->SetDialogue(std::move(tree));
    controller->StartDialogue([&](bool success) { results.push_back(success); });
    SubtitlesRequestInfo pending = said.back();
    engine::Destroy(go);
    engine_->Step();
    EXPECT_THAT(results, ElementsAre(false));
    // The copied request outlives its controller; calling it has to notice that the dialogue is
    // over and only warn.
    pending.CallContinue();
    EXPECT_TRUE(log.Contains("ignored"));
}

}  // namespace
}  // namespace dialoguetest
