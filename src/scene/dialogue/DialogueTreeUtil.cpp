/*
 * Hands five presenter callbacks to DialogueTree's static events, one callback to each.
 */
#include "scene/dialogue/DialogueTreeUtil.h"

#include <utility>

using engine::dialogue::DialogueTree;

// The handlers arrive by value and are moved on, so what they captured is handed over, not copied
// again. They are added, so a second call subscribes a second set.
void DialogueTreeUtil::InitDialogueTree(TreeHandler OnDialogueStarted, TreeHandler OnDialoguePaused,
                                        TreeHandler OnDialogueFinished, SubtitlesHandler OnSubtitlesRequest,
                                        ChoicesHandler OnMultipleChoiceRequest) {
    DialogueTree::OnDialogueStarted().Add(std::move(OnDialogueStarted));
    DialogueTree::OnDialoguePaused().Add(std::move(OnDialoguePaused));
    DialogueTree::OnDialogueFinished().Add(std::move(OnDialogueFinished));
    DialogueTree::OnSubtitlesRequest().Add(std::move(OnSubtitlesRequest));
    DialogueTree::OnMultipleChoiceRequest().Add(std::move(OnMultipleChoiceRequest));
}
