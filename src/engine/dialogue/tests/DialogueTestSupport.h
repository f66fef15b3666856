#pragma once
// Shared by the dialogue runtime tests: a fresh engine per test, a presenter that
// writes down what the dialogue shows and keeps the answers, and small test tasks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/Tasks.h"

namespace dialoguetest {

using namespace engine::dialogue;

// Journal lines: "started", "paused", "finished", "say:<text>", "choose:<text>=<index>,...".
class DialogueTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        DialogueTree::OnDialogueStarted().Add([this](DialogueTree*) { journal.push_back("started"); });
        DialogueTree::OnDialoguePaused().Add([this](DialogueTree*) { journal.push_back("paused"); });
        DialogueTree::OnDialogueFinished().Add([this](DialogueTree*) { journal.push_back("finished"); });
        DialogueTree::OnSubtitlesRequest().Add([this](const SubtitlesRequestInfo& info) {
            journal.push_back("say:" + info.statement->text);
            said.push_back(info);
            if (answerAtOnce) info.CallContinue();
        });
        DialogueTree::OnMultipleChoiceRequest().Add([this](const MultipleChoiceRequestInfo& info) {
            std::string line = "choose:";
            for (const auto& o : info.options)
                line += o.statement->text + "=" + std::to_string(o.index) + ",";
            journal.push_back(line);
            asked.push_back(info);
        });
    }

    // A chain of plain statement nodes "1", "2", ... n.
    std::vector<StatementNode*> Chain(DialogueTree& tree, int n) {
        std::vector<StatementNode*> nodes;
        for (int i = 1; i <= n; ++i) {
            auto* node = tree.AddNode<StatementNode>();
            node->statement.text = std::to_string(i);
            if (!nodes.empty()) {
                EXPECT_TRUE(tree.Connect(nodes.back(), node));
            }
            nodes.push_back(node);
        }
        return nodes;
    }

    void Start(DialogueTree& tree) {
        tree.StartDialogue(nullptr, [this](bool success) { results.push_back(success); });
    }

    std::vector<std::string> journal;
    std::vector<SubtitlesRequestInfo> said;
    std::vector<MultipleChoiceRequestInfo> asked;
    std::vector<bool> results;  // what onFinish heard
    bool answerAtOnce = false;
    engine::LogCapture log;
};

// A condition with a fixed answer that counts its checks.
class FixedCondition : public ConditionTask {
  public:
    explicit FixedCondition(bool answer = true) : answer(answer) {}
    bool answer;
    int checks = 0;

  protected:
    bool OnCheck() override {
        ++checks;
        return answer;
    }
};

// Ends with success once `seconds` of task time have passed.
class TimedAction : public ActionTask {
  public:
    explicit TimedAction(float seconds = 1) : seconds(seconds) {}
    float seconds;
    int updates = 0;

  protected:
    void OnUpdate() override {
        ++updates;
        if (elapsedTime() >= seconds) EndAction(true);
    }
};

}  // namespace dialoguetest
