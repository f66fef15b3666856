#pragma once
// DialogueTree: a dialogue graph and its run.
//
//   tree->StartDialogue(actor, [](bool success) { ... });   // OnDialogueStarted, then the first node
//   // ... the presenter answers requests; tasks end ...
//   tree->Pause(); tree->Resume(); tree->Stop(false);       // OnDialoguePaused / OnDialogueFinished
//
// The presenter (usually the scripts) subscribes to the class-wide events: the
// started, paused and finished events get the tree; OnSubtitlesRequest and
// OnMultipleChoiceRequest get what to show and the answer to call. Requests are raised
// synchronously from inside a node, and the presenter may answer at once from inside
// its handler: the tree then takes the next step after the node has returned, in a
// loop, so a long chain of immediate answers keeps a flat stack.
//
// Answers act once. Continue(i) with an index the current node does not have, a
// second answer to the same request, and an answer after the dialogue moved on or
// stopped are ignored with a warning. While paused, an answer is kept and applied on
// Resume.
//
// While it runs, the tree ticks the current node once per frame (an action node's
// running task) from an Update frame hook of the engine; a node is first ticked in
// the frame after it was entered.
//
// Class-wide events belong to the running engine. Main thread only. A tree must not be
// destroyed from inside its own handlers (DialogueTreeController defers that).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/dialogue/Blackboard.h"
#include "engine/dialogue/ClassEvent.h"
#include "engine/dialogue/Nodes.h"
#include "engine/dialogue/Requests.h"

namespace engine::dialogue {

class DialogueActor;
class DialogueTree;

struct DialogueEvents {
    ClassEvent<DialogueTree*> OnDialogueStarted{"OnDialogueStarted"};
    ClassEvent<DialogueTree*> OnDialoguePaused{"OnDialoguePaused"};
    ClassEvent<DialogueTree*> OnDialogueFinished{"OnDialogueFinished"};
    ClassEvent<const SubtitlesRequestInfo&> OnSubtitlesRequest{"OnSubtitlesRequest"};
    ClassEvent<const MultipleChoiceRequestInfo&> OnMultipleChoiceRequest{"OnMultipleChoiceRequest"};
};

class DialogueTree final : public Object {
  public:
    DialogueTree();
    ~DialogueTree() override;

    std::string name;

    // ---- the graph ----------------------------------------------------------------------
    Node* AddNode(std::unique_ptr<Node> node);
    template <typename T, typename... A>
    T* AddNode(A&&... args) {
        return static_cast<T*>(AddNode(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Appends an outgoing connection of `source`; fails when it has its maximum already
    // or a node is not of this tree.
    base::Status Connect(Node* source, Node* target);
    const std::vector<std::unique_ptr<Node>>& allNodes() const { return nodes_; }
    Node* FindNode(std::string_view id) const;
    // The node a dialogue starts with (the first added unless set).
    Node* primaryNode() const { return primary_; }
    void SetPrimaryNode(Node* node);
    Blackboard* blackboard() const { return blackboard_.get(); }
    // Binds every parameter of the graph to its blackboard (done on each start too).
    void BindParameters();

    // Actors by the names nodes use.
    void SetActorReference(std::string_view name, DialogueActor* actor);
    DialogueActor* GetActorReference(std::string_view name) const;
    // The transform conditions and tasks run against when a node has no actor.
    void SetAgent(Transform* agent) { agent_ = Handle<Transform>(agent); }
    Transform* agent() const { return agent_.get(); }

    // ---- the run ----------------------------------------------------------------------------
    // Starts the dialogue from the primary node (resumes it when paused; a warning when
    // it already runs). `onFinish` hears the result when it ends.
    void StartDialogue(DialogueActor* instigator = nullptr, std::function<void(bool success)> onFinish = {});
    void Pause();
    void Resume();
    // Ends the dialogue (nothing when it does not run): the current node's task is
    // aborted, OnDialogueFinished is raised and `onFinish` called.
    void Stop(bool success = true);
    // Goes on along outgoing connection `index` of the current node; from a node without
    // connections, index 0 ends the dialogue with success.
    void Continue(int index = 0);
    // A choice node records the option answered: the run's summary line names the last
    // one of the dialogue ("dialogue 'Welcome' ended with choice 2").
    void NoteChoice(int index) { lastChoice_ = index; }
    // Ticks the current node (the frame hook calls this).
    void Update();

    bool isRunning() const { return running_; }
    bool isPaused() const { return paused_; }
    Node* currentNode() const { return running_ ? current_ : nullptr; }
    DialogueActor* instigator() const;
    // Counts the nodes entered since the dialogue started.
    uint64_t nodesEntered() const { return entered_; }

    // A callback for the current visit of `node`: it calls `act` once; `act` returns
    // false to refuse the argument (the callback stays usable). Calls after the node was
    // left or the dialogue stopped, and calls once it has acted, are ignored with a
    // warning naming the node and `what` (a text that lives as long as the program).
    std::function<void(int)> Answer(Node* node, const char* what, std::function<bool(int)> act);
    // The same for an answer without an argument.
    std::function<void()> AnswerOnce(Node* node, const char* what, std::function<void()> act);

    // ---- class-wide -----------------------------------------------------------------------
    static DialogueEvents& Events();
    static ClassEvent<DialogueTree*>& OnDialogueStarted() { return Events().OnDialogueStarted; }
    static ClassEvent<DialogueTree*>& OnDialoguePaused() { return Events().OnDialoguePaused; }
    static ClassEvent<DialogueTree*>& OnDialogueFinished() { return Events().OnDialogueFinished; }
    static ClassEvent<const SubtitlesRequestInfo&>& OnSubtitlesRequest() {
        return Events().OnSubtitlesRequest;
    }
    static ClassEvent<const MultipleChoiceRequestInfo&>& OnMultipleChoiceRequest() {
        return Events().OnMultipleChoiceRequest;
    }
    // Hand a request to the subscribed handlers (a warning when there are none).
    static void RequestSubtitles(const SubtitlesRequestInfo& info);
    static void RequestMultipleChoices(const MultipleChoiceRequestInfo& info);

    const char* TypeName() const override { return "DialogueTree"; }

  private:
    struct AnswerToken;
    std::shared_ptr<AnswerToken> NewAnswer(Node* node, const char* what);

    void Drive();
    void Enter(Node* node);
    void Tick();
    std::string Describe() const;

    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::unique_ptr<Blackboard> blackboard_;
    Node* primary_ = nullptr;
    std::vector<std::pair<std::string, Handle<DialogueActor>>> actors_;
    Handle<Transform> agent_;
    Handle<DialogueActor> instigator_;

    bool running_ = false;
    bool paused_ = false;
    bool driving_ = false;  // inside Drive's loop
    Node* current_ = nullptr;
    Node* enter_ = nullptr;       // the node to enter next (a start)
    std::optional<int> pending_;  // the current node's chosen connection, not yet taken
    uint64_t visit_ = 0;          // changes with every node entered, every start and stop
    uint64_t entered_ = 0;
    uint64_t entryFrame_ = 0;
    std::function<void(bool)> onFinish_;
    std::optional<int> lastChoice_;
    FrameHook hook_;
};

}  // namespace engine::dialogue
