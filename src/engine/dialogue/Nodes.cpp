/*
 * Implements how the dialogue nodes load, bind and run. Loading fills a node's fields and tasks,
 * binding ties their parameters to the blackboard, and executing either moves the tree on through
 * Continue or Stop, or returns a status for the tree to act on. Work that ends later, such as a
 * subtitle or an action task, reports back through callbacks made by Answer and AnswerOnce, which
 * the tree ties to the current visit. Tasks and conditions run against the transform and
 * blackboard that the base class looks up through the tree.
 */
#include "engine/dialogue/Nodes.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/dialogue/DialogueActor.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/GraphLoader.h"

namespace engine::dialogue {

// ---- Node ----------------------------------------------------------------------------------------

DialogueActor* Node::finalActor() const {
    // A name that the tree cannot resolve falls back to the instigator, just like an empty name.
    if (!tree_) return nullptr;
    if (!actorName.empty()) {
        if (DialogueActor* named = tree_->GetActorReference(actorName)) return named;
    }
    return tree_->instigator();
}

// The tree's agent is used only when no actor is found; an actor's own transform is returned as it
// is.
Transform* Node::agentTransform() const {
    if (DialogueActor* actor = finalActor()) return actor->transform();
    return tree_ ? tree_->agent() : nullptr;
}

Blackboard* Node::graphBlackboard() const {
    return tree_ ? tree_->blackboard() : nullptr;
}

void Node::BindParams(Blackboard* bb) {
    ParamBinder binder(bb);
    VisitParams(binder);
    OnBindParams(bb);
}

Status Node::Error(std::string_view message) {
    Log::Error(fmt::format("{} '{}': {}", TypeName(), id_, message));
    return Status::Error;
}

void Node::Say(const Statement& statement, DialogueActor* actor, std::function<void()> onContinue) {
    SubtitlesRequestInfo info;
    info.actor = Handle<DialogueActor>(actor);
    info.statement = statement.BlackboardReplace(graphBlackboard());
    info.Continue = AnswerOnce("subtitles", std::move(onContinue));
    DialogueTree::RequestSubtitles(info);
}

// Without a tree the result is a callable that does nothing, so callers can invoke it without
// testing for empty.
std::function<void(int)> Node::Answer(const char* what, std::function<bool(int)> act) {
    if (!tree_) return [](int) {};
    return tree_->Answer(this, what, std::move(act));
}

std::function<void()> Node::AnswerOnce(const char* what, std::function<void()> act) {
    if (!tree_) return [] {};
    return tree_->AnswerOnce(this, what, std::move(act));
}

// ---- StatementNode ----------------------------------------------------------------------------------

Status Node::SayLine(const Statement& statement) {
    // The status is set before Continue, so this node already shows Success when the tree moves
    // on. Running is returned even if the presenter answers during Say.
    Say(statement, finalActor(), [this] {
        SetStatus(Status::Success);
        DLGTree()->Continue();
    });
    return Status::Running;
}

Status StatementNode::OnExecute() {
    return SayLine(statement);
}

void StatementNode::LoadFields(FieldReader& reader) {
    reader.ReadStatement("statement", statement);
}

// ---- ActionNode --------------------------------------------------------------------------------------

void ActionNode::SetAction(std::unique_ptr<ActionTask> task) {
    // Replacing the task destroys the previous one. A null task is accepted and makes the node
    // pass straight through.
    action = std::move(task);
    if (action) action->SetOwnerNode(this);
}

Status ActionNode::OnExecute() {
    if (!action) return Status::Success;  // nothing to do: straight on
    // Both outcomes call Continue, so a failed task marks the node Failure but does not by itself
    // end the dialogue. The task reports a bool while Answer takes an int, hence the 1 or 0 passed
    // below.
    auto answer = Answer("action", [this](int result) {
        SetStatus(result ? Status::Success : Status::Failure);
        DLGTree()->Continue();
        return true;
    });
    return action->Execute(agentTransform(), graphBlackboard(),
                           [answer = std::move(answer)](bool success) { answer(success ? 1 : 0); });
}

void ActionNode::OnUpdate(float deltaTime) {
    if (action) action->UpdateTask(deltaTime);
}

// Aborts the task along with the dialogue, since it may still be waiting to finish.
void ActionNode::OnStop() {
    if (action) action->Abort();
}

void ActionNode::OnBindParams(Blackboard* bb) {
    if (action) action->Bind(bb);
}

void ActionNode::LoadFields(FieldReader& reader) {
    SetAction(reader.ReadAction("action"));
}

// ---- ConditionNode ---------------------------------------------------------------------------------------

void ConditionNode::SetCondition(std::unique_ptr<ConditionTask> task) {
    condition = std::move(task);
    if (condition) condition->SetOwnerNode(this);
}

Status ConditionNode::OnExecute() {
    // A node without a condition counts as holding and takes connection 0.
    const bool holds = !condition || condition->CheckOnce(agentTransform(), graphBlackboard());
    // Without this test, Continue or Stop would be called on a dialogue that the check has already
    // ended.
    if (!DLGTree()->isRunning()) return Status::Failure;  // a handler stopped the dialogue
    const size_t branch = holds ? 0 : 1;
    // With one connection and a failed condition, branch 1 is not below size 1, so the dialogue
    // stops with success. The Failure returned then only records the answer, as the tree has
    // already been told what to do.
    if (branch >= outConnections().size()) {
        if (outConnections().empty() && holds) {
            DLGTree()->Continue(0);  // the end
        } else {
            DLGTree()->Stop(true);  // no branch for this answer: the dialogue is over
        }
        return holds ? Status::Success : Status::Failure;
    }
    DLGTree()->Continue(static_cast<int>(branch));
    return holds ? Status::Success : Status::Failure;
}

void ConditionNode::OnBindParams(Blackboard* bb) {
    if (condition) condition->Bind(bb);
}

void ConditionNode::LoadFields(FieldReader& reader) {
    SetCondition(reader.ReadCondition("condition"));
}

// ---- FinishNode
// ----------------------------------------------------------------------------------------------

Status FinishNode::OnExecute() {
    DLGTree()->Stop(success);
    return success ? Status::Success : Status::Failure;
}

void FinishNode::LoadFields(FieldReader& reader) {
    reader.Read("success", success);
}

// ---- ProbabilitySelector
// -----------------------------------------------------------------------------------------

void ProbabilitySelector::OnBindParams(Blackboard* bb) {
    // The weights are bound here because they sit inside the options, which this class does not
    // expose through VisitParams.
    for (Option& o : options) {
        o.weight.Bind(bb);
        if (o.condition) o.condition->Bind(bb);
    }
}

void ProbabilitySelector::LoadFields(FieldReader& reader) {
    // An option's position in the list is its connection index, so options[2] goes with next[2].
    // An absent weight stays at 1, and an absent condition leaves the option open.
    reader.ReadList("options", [this](FieldReader& item) {
        Option option;
        item.ReadParam("weight", option.weight);
        option.condition = item.ReadCondition("condition");
        if (option.condition) option.condition->SetOwnerNode(this);
        options.push_back(std::move(option));
    });
}

std::vector<int> ProbabilitySelector::SelectableIndexes() {
    std::vector<int> selectable;
    // Only indexes that have both a connection and an option count: with 3 connections and 2
    // options, 0 and 1 are considered. The original indexes are kept, so a result can go directly
    // to Continue.
    const size_t count = std::min(outConnections().size(), options.size());
    selectable.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ConditionTask* c = options[i].condition.get();
        if (!c || c->CheckOnce(agentTransform(), graphBlackboard()))
            selectable.push_back(static_cast<int>(i));
    }
    return selectable;
}

float ProbabilitySelector::WeightOf(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= options.size()) return 0;
    const float w = options[static_cast<size_t>(index)].weight.value();
    // Infinite weights count as 0 too, since one would make the total useless as a range for the
    // draw.
    return std::isfinite(w) && w > 0 ? w : 0;
}

float ProbabilitySelector::TotalWeight(const std::vector<int>& selectable) const {
    double total = 0;
    // Summed in double to lose less to rounding when there are many weights.
    for (int i : selectable) total += WeightOf(i);
    return static_cast<float>(total);
}

// For weights 1, 0 and 3, a draw of 2.5 passes option 0, leaving 1.5, skips option 1 and picks
// option 2. A draw of exactly 1 still picks option 0. A draw of 5 ends with 1 left over, far above
// the tolerance of 0.00004 for a total of 4, so nothing is picked.
int ProbabilitySelector::Pick(const std::vector<int>& selectable, float r) const {
    int last = -1;
    double total = 0;
    for (int i : selectable) {
        const float w = WeightOf(i);
        // Without this skip, a draw of 0 would pick an option of weight 0, because the comparison
        // below includes equality.
        if (w <= 0) continue;  // never picked, and it takes nothing off the draw
        if (r <= w) return i;
        r -= w;
        total += w;
        last = i;
    }
    // A draw of the full total can be left with a sliver after the subtractions; that
    // still belongs to the last option. A draw beyond the total picks nothing.
    if (last >= 0 && r <= total * 1e-5) return last;
    return -1;
}

int ProbabilitySelector::Draw(const std::vector<int>& selectable) const {
    const float total = TotalWeight(selectable);
    // Covers an empty list and one whose weights are all 0; no random number is drawn then.
    if (!(total > 0)) return -1;
    return Pick(selectable, Random::Range(0.0f, total));
}

// The conditions are evaluated once and the resulting list serves both the total and the pick.
// When nothing can be picked, Failure is returned without moving on, which makes the tree stop
// with failure.
Status ProbabilitySelector::OnExecute() {
    const std::vector<int> selectable = SelectableIndexes();
    const int chosen = Draw(selectable);
    if (chosen < 0) return Status::Failure;
    DLGTree()->Continue(chosen);
    return Status::Success;
}

}  // namespace engine::dialogue
