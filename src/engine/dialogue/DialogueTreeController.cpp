/*
 * Builds and owns the dialogue tree of one scene object and passes start, stop, pause and resume
 * on to it. The tree comes from the graph field on first demand, or from SetDialogue, which
 * LoadGraph also ends in and which closes the way through the field. Stop, pause and resume look
 * at tree_ directly, so they never cause a build. A replaced tree is stopped, parked in retired_
 * and freed by the next Update.
 */
#include "engine/dialogue/DialogueTreeController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/dialogue/DialogueActor.h"

namespace engine::dialogue {

DialogueTreeController::~DialogueTreeController() {
    if (tree_) tree_->Stop(false);
}

DialogueTree* DialogueTreeController::dialogue() {
    if (!tree_ && !builtFromSpec_ && !graph.empty()) {
        // Set before the attempt, so a graph that fails to load is reported once and not built
        // again on each call. While the field is empty the flag stays false, and a graph filled in
        // later is still used.
        builtFromSpec_ = true;
        auto loaded = BuildDialogueTree(graph.value);
        if (loaded) {
            tree_ = std::move(*loaded);
            if (tree_->name.empty()) tree_->name = name();
            tree_->SetAgent(transform());
        } else {
            Log::Error("DialogueTreeController on '" + name() + "': " + loaded.error());
        }
    }
    return tree_.get();
}

base::Status DialogueTreeController::LoadGraph(std::string_view json, const GraphLoadOptions& options) {
    auto loaded = LoadDialogueTree(json, options);
    if (!loaded) {
        Log::Error("DialogueTreeController on '" + name() + "': " + loaded.error());
        return base::Fail(loaded.error());
    }
    SetDialogue(std::move(*loaded));
    return {};
}

// Passing null leaves the controller without a dialogue, and the graph field does not bring one
// back.
void DialogueTreeController::SetDialogue(std::unique_ptr<DialogueTree> tree) {
    builtFromSpec_ = true;  // the graph field no longer applies
    if (tree_) {
        tree_->Stop(false);
        retired_.push_back(std::move(tree_));  // its handlers may be on the stack right now
    }
    tree_ = std::move(tree);
    if (tree_) {
        if (tree_->name.empty()) tree_->name = name();
        tree_->SetAgent(transform());
    }
}

void DialogueTreeController::StartDialogue(std::function<void(bool)> onFinish) {
    DialogueTree* tree = dialogue();
    if (!tree) {
        Log::Warning("DialogueTreeController on '" + name() + "' has no dialogue to start");
        // The caller still hears a result, so code waiting on onFinish is not left hanging.
        if (onFinish) onFinish(false);
        return;
    }
    tree->StartDialogue(GetComponent<DialogueActor>(), std::move(onFinish));
}

void DialogueTreeController::StopDialogue(bool success) {
    if (tree_) tree_->Stop(success);
}

void DialogueTreeController::PauseDialogue() {
    if (tree_) tree_->Pause();
}

void DialogueTreeController::ResumeDialogue() {
    if (tree_) tree_->Resume();
}

void DialogueTreeController::Update() {
    retired_.clear();
}

void DialogueTreeController::OnDestroy() {
    // The destructor stops the tree too; that second Stop does nothing when the tree is no longer
    // running.
    if (tree_) tree_->Stop(false);
}

}  // namespace engine::dialogue
