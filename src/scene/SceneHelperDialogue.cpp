// SceneHelper's dialogue operations: the scripts' presenter subscribes here, and sets
// blackboard values and starts dialogues without native code of its own.
#include "engine/core/Log.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/DialogueTreeController.h"
#include "scene/SceneHelper.h"

namespace Common::Utils {

using engine::dialogue::Blackboard;
using engine::dialogue::DialogueTree;

namespace {

// With del set, the event is cleared as a whole and the handler is dropped unused, so a caller
// that unsubscribes need not pass the function it registered.
template <typename Event, typename Handler>
void Replace(Event& event, Handler handler, bool del) {
    if (del)
        event.Clear();
    else
        event.Set(std::move(handler));
}

}  // namespace

// The event comes from a static accessor and belongs to no single tree; the handler learns which
// dialogue is meant from the pointer it receives.
void SceneHelper::OnDialogueStarted(std::function<void(DialogueTree*)> handler, bool del) {
    Replace(DialogueTree::OnDialogueStarted(), std::move(handler), del);
}

void SceneHelper::OnDialoguePaused(std::function<void(DialogueTree*)> handler, bool del) {
    Replace(DialogueTree::OnDialoguePaused(), std::move(handler), del);
}

void SceneHelper::OnDialogueFinished(std::function<void(DialogueTree*)> handler, bool del) {
    Replace(DialogueTree::OnDialogueFinished(), std::move(handler), del);
}

void SceneHelper::OnSubtitlesRequest(
    std::function<void(const engine::dialogue::SubtitlesRequestInfo&)> handler, bool del) {
    Replace(DialogueTree::OnSubtitlesRequest(), std::move(handler), del);
}

void SceneHelper::OnMultipleChoiceRequest(
    std::function<void(const engine::dialogue::MultipleChoiceRequestInfo&)> handler, bool del) {
    Replace(DialogueTree::OnMultipleChoiceRequest(), std::move(handler), del);
}

// Passes the tree's blackboard on without checking it, because SetGraphBlackboardValue ignores a
// null one.
void SceneHelper::SetDTBlockboard(DialogueTree* tree, std::string_view name,
                                  const engine::dialogue::VarValue& value) {
    if (!tree) return;
    SetGraphBlackboardValue(tree->blackboard(), name, value);
}

// The result of SetVariableValue is discarded on purpose, so a caller is not told whether the
// value was stored.
void SceneHelper::SetGraphBlackboardValue(Blackboard* blackboard, std::string_view name,
                                          const engine::dialogue::VarValue& value) {
    if (!blackboard) return;
    (void)blackboard->SetVariableValue(name, value);
}

// Returns a raw pointer that carries no ownership. Null is the answer for a null blackboard, so
// callers must test it before use.
engine::dialogue::Variable* SceneHelper::GetGraphBloackboardValue(Blackboard* blackboard,
                                                                  std::string_view name) {
    return blackboard ? blackboard->GetVariable(name) : nullptr;
}

// A null controller is ignored without a log line.
void SceneHelper::StartDialogueTree(engine::dialogue::DialogueTreeController* controller) {
    if (controller) controller->StartDialogue();
}

}  // namespace Common::Utils
