#pragma once
// Test helper: a dialogue presenter that writes down what dialogues show and keeps the
// requests, so a test can answer them. Journal lines: "started", "paused",
// "finished", "say:<text>", "choose:<text>=<index>,<text>=<index>,...".
//
//   class MyTest : public engine::testing::HeadlessEngineTest, public engine::dialogue::testing::PresenterLog
//   {
//       void SetUp() override { HeadlessEngineTest::SetUp(); Subscribe(); }
//   };
#include <string>
#include <vector>

#include "engine/dialogue/DialogueTree.h"

namespace engine::dialogue::testing {

class PresenterLog {
  public:
    // Adds the handlers to the running engine's dialogue events. Without
    // `startAndPause` the journal leaves out "started" and "paused".
    void Subscribe(bool startAndPause = true) {
        if (startAndPause) {
            DialogueTree::OnDialogueStarted().Add([this](DialogueTree*) { journal.push_back("started"); });
            DialogueTree::OnDialoguePaused().Add([this](DialogueTree*) { journal.push_back("paused"); });
        }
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

    // Starts `tree`; its result goes to `results`.
    void Start(DialogueTree& tree) {
        tree.StartDialogue(nullptr, [this](bool success) { results.push_back(success); });
    }

    std::vector<std::string> journal;
    std::vector<SubtitlesRequestInfo> said;
    std::vector<MultipleChoiceRequestInfo> asked;
    std::vector<bool> results;  // what each start's onFinish heard
    bool answerAtOnce = false;  // continue every line from inside the handler
};

}  // namespace engine::dialogue::testing
