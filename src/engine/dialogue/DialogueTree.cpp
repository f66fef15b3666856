/*
 * Keeps a dialogue graph and walks it one node at a time. A start sets enter_ and an answer sets
 * pending_; Drive's loop turns either into a call of Enter until both are empty, the run is paused
 * or it has ended. Nodes hand control to the outside through the class-wide events, and it returns
 * through Continue or the callbacks made by Answer and AnswerOnce. Those callbacks compare the
 * visit_ they were made under with the present one, which is how a late answer is told from a
 * current one.
 */
#include "engine/dialogue/DialogueTree.h"

#include <fmt/format.h>

#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/dialogue/DialogueActor.h"

namespace engine::dialogue {

DialogueTree::DialogueTree() : blackboard_(std::make_unique<Blackboard>()) {}

// Destruction does not go through Stop: no OnDisalogueFinished is raised and onFinish_ is not
// called. An owner that wants those stops the tree first, as the controller does.
DialogueTree::~DialogueTree() {
    if (driving_) Log::Error("DialogueTree '" + name + "' destroyed while it was taking a step");
    hook_.Reset();
}

// ---- the graph -------------------------------------------------------------------------------

Node* DialogueTree::AddNode(std::unique_ptr<Node> node) {
    // The returned pointer stays valid while nodes_ grows, because the vector moves the
    // unique_ptrs and not the nodes. The tree_ link set here is what Connect and SetPrimaryNode
    // check for membership.
    if (!node) return nullptr;
    node->tree_ = this;
    nodes_.push_back(std::move(node));
    Node* added = nodes_.back().get();
    if (!primary_) primary_ = added;
    return added;
}

// The order of calls matters: the first connection made from a node is index 0 for Continue, the
// next is index 1. With a maximum of 1 and one connection present, 1 >= 1 refuses the second and
// the graph is left unchanged.
base::Status DialogueTree::Connect(Node* source, Node* target) {
    if (!source || !target || source->tree_ != this || target->tree_ != this)
        return base::Fail("Connect: both nodes must belong to this tree");
    const int max = source->maxOutConnections();
    if (max != Node::kAnyConnections && static_cast<int>(source->out_.size()) >= max)
        return base::Fail(fmt::format("{} '{}' takes at most {} outgoing connection(s)", source->TypeName(),
                                      source->id(), max));
    // connections_ owns the object; the out_ and in_ lists of the two nodes hold plain pointers to
    // it, so a connection must live as long as the nodes do.
    connections_.push_back(std::make_unique<Connection>(Connection{source, target}));
    source->out_.push_back(connections_.back().get());
    target->in_.push_back(connections_.back().get());
    return {};
}

// A linear search in the order of adding: with duplicate ids the earliest node is found.
Node* DialogueTree::FindNode(std::string_view id) const {
    for (const auto& n : nodes_)
        if (n->id() == id) return n.get();
    return nullptr;
}

// Null or a node of another tree leaves the present primary node in place; it does not clear it.
void DialogueTree::SetPrimaryNode(Node* node) {
    if (node && node->tree_ == this) primary_ = node;
}

void DialogueTree::BindParameters() {
    for (const auto& n : nodes_) n->BindParams(blackboard_.get());
}

// Replaces the entry of a known name, so each name is listed once and GetActorReference can stop
// at its first match.
void DialogueTree::SetActorReference(std::string_view actorName, DialogueActor* actor) {
    for (auto& [n, a] : actors_) {
        if (n == actorName) {
            a = Handle<DialogueActor>(actor);
            return;
        }
    }
    actors_.emplace_back(std::string(actorName), Handle<DialogueActor>(actor));
}

DialogueActor* DialogueTree::GetActorReference(std::string_view actorName) const {
    for (const auto& [n, a] : actors_)
        if (n == actorName) return a.get();
    return nullptr;
}

DialogueActor* DialogueTree::instigator() const {
    return instigator_.get();
}

std::string DialogueTree::Describe() const {
    return "DialogueTree '" + name + "'";
}

// ---- the run ------------------------------------------------------------------------------------

void DialogueTree::StartDialogue(DialogueActor* instigator, std::function<void(bool)> onFinish) {
    if (running_) {
        // Resuming this way drops the new instigator and onFinish; the paused run keeps those it
        // was started with.
        if (paused_) {
            Resume();
            return;
        }
        Log::Warning(Describe() + " is already running; start ignored");
        return;
    }
    instigator_ = Handle<DialogueActor>(instigator);
    onFinish_ = std::move(onFinish);
    running_ = true;
    paused_ = false;
    current_ = nullptr;
    enter_ = nullptr;
    pending_.reset();
    lastChoice_.reset();
    entered_ = 0;
    // Remembers this start, so that the check after the event can tell it from a newer one.
    const uint64_t run = ++visit_;
    BindParameters();
    for (const auto& n : nodes_) n->OnReset();
    // The hook holds a handle instead of the bare pointer, so a tick that finds the tree gone does
    // nothing. Without a current engine there is no hook, and running tasks advance only when
    // Update is called directly.
    if (Engine* engine = Engine::Current()) {
        Handle<DialogueTree> self(this);
        hook_ = engine->AddFrameHook(FramePhase::Update, [self] {
            if (DialogueTree* t = self.get()) t->Tick();
        });
    }
    Events().OnDialogueStarted.Invoke(this);
    // running_ alone is not enough. If run is 7, a handler that stops the tree makes visit_ 8 and
    // one that starts it again makes it 9 with running_ true; going on here would then enter the
    // primary node a second time.
    if (!running_ || visit_ != run) return;  // a handler stopped or restarted it
    if (!primary_) {
        Log::Warning(Describe() + " has no nodes; it ends at once");
        Stop(false);
        return;
    }
    // If a start handler paused the tree, Drive enters nothing and enter_ stays set until Resume.
    enter_ = primary_;
    Drive();
}

// Raises a flag and does not interrupt a node: a step in progress finishes, then Drive's loop ends
// before the next one.
void DialogueTree::Pause() {
    if (!running_ || paused_) return;
    paused_ = true;
    Events().OnDialoguePaused.Invoke(this);
}

void DialogueTree::Resume() {
    if (!running_ || !paused_) return;
    paused_ = false;
    Drive();
}

// The run's state is cleared before any outside code is called. A nested Stop from OnStop or a
// handler therefore returns at once, and a finish handler may start the tree again.
void DialogueTree::Stop(bool success) {
    if (!running_) return;
    Node* last = current_;
    running_ = false;
    paused_ = false;
    ++visit_;  // every answer handed out so far is void
    pending_.reset();
    enter_ = nullptr;
    current_ = nullptr;
    hook_.Reset();
    if (last) last->OnStop();
    // Taken out of the member first, because a handler of OnDialogueFinished may start a new run
    // that stores its own onFinish_. The local one still belongs to the run that ended here.
    std::function<void(bool)> onFinish = std::move(onFinish_);
    onFinish_ = nullptr;
    // A choice is named only on success. lastChoice_ is left set here and cleared by the next
    // start.
    RunReport::Summary("dialogue", !success ? fmt::format("dialogue '{}' stopped without success", name)
                                   : lastChoice_
                                       ? fmt::format("dialogue '{}' ended with choice {}", name, *lastChoice_)
                                       : fmt::format("dialogue '{}' ended", name));
    Events().OnDialogueFinished.Invoke(this);
    if (onFinish) onFinish(success);
}

void DialogueTree::Continue(int index) {
    if (!running_ || !current_) {
        Log::Warning(fmt::format("{}: Continue({}) ignored, the dialogue is not running", Describe(), index));
        return;
    }
    // The first answer wins until Drive takes it, which during a pause means until Resume.
    if (pending_) {
        Log::Warning(fmt::format("{}: Continue({}) ignored, {} '{}' has already continued", Describe(), index,
                                 current_->TypeName(), current_->id()));
        return;
    }
    const size_t count = current_->outConnections().size();
    // With 3 connections, 0 to 2 are accepted; with none, just 0, which Drive reads as the end.
    // The sign is tested before the cast, since -1 as size_t would be a huge number.
    const bool offered = count == 0 ? index == 0 : index >= 0 && static_cast<size_t>(index) < count;
    if (!offered) {
        Log::Warning(fmt::format("{}: Continue({}) ignored, {} '{}' has {} outgoing connection(s)",
                                 Describe(), index, current_->TypeName(), current_->id(), count));
        return;
    }
    pending_ = index;
    if (!paused_) Drive();
}

void DialogueTree::Drive() {
    // An answer given inside a node's step lands here as pending_; the loop below,
    // already on the stack, takes it once the node has returned.
    if (driving_) return;
    driving_ = true;
    // A restart from inside a node also lands here: the nested Drive returns because driving_ is
    // set, and this loop then finds the new enter_.
    while (running_ && !paused_ && (enter_ || pending_)) {
        Node* next = nullptr;
        if (enter_) {
            next = enter_;
            // Cleared before the step, so that a restart during it can set enter_ anew.
            enter_ = nullptr;
        } else {
            const int index = *pending_;
            // Must be empty before the next node runs, or Continue would refuse that node's own
            // answer as a second one.
            pending_.reset();
            const auto& out = current_->outConnections();
            if (out.empty()) {
                Stop(true);
                // Loops instead of returning: a finish handler may have started the tree again,
                // and driving_ still has to be reset.
                continue;
            }
            next = out[static_cast<size_t>(index)]->targetNode;
        }
        Enter(next);
    }
    driving_ = false;
}

void DialogueTree::Enter(Node* node) {
    current_ = node;
    const uint64_t visit = ++visit_;
    ++entered_;
    entryFrame_ = Time::frameCount();
    node->SetStatus(Status::Running);
    const Status result = node->Execute();
    // Comes before all other checks, because after a stop or restart pending_ and current_ no
    // longer belong to this visit, and the result must not affect the new run.
    if (visit_ != visit) return;  // stopped (or restarted) from inside
    // An answer given during the step takes precedence over the returned result, which is not
    // stored as the node's status.
    if (pending_) return;         // answered already; the loop goes on
    node->SetStatus(result);
    switch (result) {
        case Status::Running:
        case Status::Idle:
            return;  // waits for its answer or its task
        case Status::Success:
            // Done without choosing: along the first connection (the end without one).
            pending_ = 0;
            return;
        case Status::Failure:
        case Status::Error:
            Log::Warning(fmt::format("{}: {} '{}' ended with {}; the dialogue stops", Describe(),
                                     node->TypeName(), node->id(), StatusName(result)));
            Stop(false);
            return;
    }
}

// A node entered in frame 120 is skipped by the hook in 120 and gets its first delta time in 121.
// The test sits here, so a direct call of Update is not held back by it.
void DialogueTree::Tick() {
    if (Time::frameCount() == entryFrame_) return;  // entered this frame: its time starts next frame
    Update();
}

void DialogueTree::Update() {
    if (!running_ || paused_ || driving_ || !current_) return;
    // The node may answer from here and drive the tree onward, so current_ can differ afterwards;
    // nothing is read after the call.
    current_->OnUpdate(Time::deltaTime());
}

// One answer handed out: valid for one visit of one node, and acts once. The callbacks
// made from it hold only the token, so they are cheap to make and to copy.
struct DialogueTree::AnswerToken {
    Handle<DialogueTree> tree;
    Handle<Node> node;
    uint64_t visit = 0;
    const char* what = "";
    // Copies of a callback share one token, so using one copy uses up all of them.
    bool used = false;
    // Answer fills act and AnswerOnce fills plain; the other stays empty.
    std::function<bool(int)> act;
    std::function<void()> plain;

    void Warn(const char* problem) const {
        const Node* n = node.get();
        Log::Warning(fmt::format("{} '{}' {}: {}; ignored", n ? n->TypeName() : "Node",
                                 n ? n->id() : std::string(), what, problem));
    }
    // True when the answer may act now (it is then marked as used).
    bool Take() {
        if (used) {
            Warn("answered twice");
            return false;
        }
        // A pause does not void an answer, since running_ stays true. An answer made in visit 12
        // is refused once the next node's entry has made it 13.
        const DialogueTree* t = tree.get();
        if (!t || !t->running_ || t->visit_ != visit || t->current_ != node.get()) {
            Warn("answered after the dialogue moved on or stopped");
            return false;
        }
        // Marked before the action runs, so calling the callback again from inside that action is
        // refused.
        used = true;
        return true;
    }
};

// Stamps the visit of the moment, so it has to be called while `node` is the current node; a token
// made before the node is entered is already out of date when the node runs.
std::shared_ptr<DialogueTree::AnswerToken> DialogueTree::NewAnswer(Node* node, const char* what) {
    auto token = std::make_shared<AnswerToken>();
    token->tree = Handle<DialogueTree>(this);
    token->node = Handle<Node>(node);
    token->visit = visit_;
    token->what = what;
    return token;
}

std::function<void(int)> DialogueTree::Answer(Node* node, const char* what, std::function<bool(int)> act) {
    auto token = NewAnswer(node, what);
    token->act = std::move(act);
    return [token](int arg) {
        if (!token->Take()) return;
        // A refused argument, such as an index out of range, reopens the token, and the presenter
        // can call the same callback again.
        if (!token->act(arg)) token->used = false;  // refused: still open
    };
}

std::function<void()> DialogueTree::AnswerOnce(Node* node, const char* what, std::function<void()> act) {
    auto token = NewAnswer(node, what);
    token->plain = std::move(act);
    return [token] {
        if (token->Take()) token->plain();
    };
}

// ---- class-wide ----------------------------------------------------------------------------------

DialogueEvents& DialogueTree::Events() {
    static EngineLocal<DialogueEvents> events;
    return events.get();
}

// Without a handler the request is dropped after the warning; it is not kept for a later
// subscriber.
void DialogueTree::RequestSubtitles(const SubtitlesRequestInfo& info) {
    const ClassEvent<const SubtitlesRequestInfo&>& e = Events().OnSubtitlesRequest;
    if (e.empty())
        Log::Warning("Dialogue: a subtitles request has no handler (subscribe to OnSubtitlesRequest)");
    e.Invoke(info);
}

void DialogueTree::RequestMultipleChoices(const MultipleChoiceRequestInfo& info) {
    const ClassEvent<const MultipleChoiceRequestInfo&>& e = Events().OnMultipleChoiceRequest;
    if (e.empty())
        Log::Warning(
            "Dialogue: a multiple-choice request has no handler (subscribe to OnMultipleChoiceRequest)");
    e.Invoke(info);
}

}  // namespace engine::dialogue
