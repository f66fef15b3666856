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
#include "engine/dialogue/testing/PresenterLog.h"

namespace dialoguetest {

using namespace engine::dialogue;

// A fresh engine per test with a presenter that writes down what the dialogue shows.
class DialogueTest : public engine::testing::HeadlessEngineTest,
                     public engine::dialogue::testing::PresenterLog {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Subscribe();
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
