/*
 * Runs the branching phone-chat nodes: one asks the presenter for a choice and waits, the other
 * settles its branch within a single call. Both follow a branch by passing a connection index to
 * the tree's Continue, so the order of the choices must match the order of the outgoing
 * connections. Handlers and conditions run in the middle of execution and may stop the dialogue,
 * which is why the running state is tested after them.
 */
#include "scene/dialogue/PhoneChatNodes.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/dialogue/DialogueActor.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/GraphLoader.h"
#include "scene/dialogue/ScriptEvents.h"

using engine::dialogue::DialogueTree;
using engine::dialogue::FieldReader;
using engine::dialogue::Status;

// ---- statements ----------------------------------------------------------------------------

// ---- choices -----------------------------------------------------------------------------------

Status PhoneChatMultipleChoiceNode::OnExecute() {
    if (outConnections().empty()) return Error("There are no connections to the Multiple Choice Node!");

    engine::dialogue::MultipleChoiceRequestInfo info;
    info.actor = engine::Handle<engine::dialogue::DialogueActor>(finalActor());
    std::vector<int> offered;
    const size_t connected = outConnections().size();
    // The condition is tested before the connection, so a choice that is ruled out anyway is
    // skipped without a warning. A choice with no condition passes.
    for (size_t i = 0; i < availableChoices.size(); ++i) {
        PhoneChatChoice& choice = availableChoices[i];
        if (choice.condition && !choice.condition->CheckOnce(agentTransform(), graphBlackboard())) continue;
        if (i >= connected) {
            // A choice without a connection could be picked but never followed.
            engine::Log::Warning(fmt::format("{} '{}': choice {} has no outgoing connection; not offered",
                                             TypeName(), id(), i));
            continue;
        }
        choice.statement.Localize();
        // The option carries its position in availableChoices, not its place in the shown list.
        // With three connected choices and the middle condition failing, the presenter gets 0 and
        // 2, and answering 2 follows the third connection.
        info.options.push_back({choice.statement.BlackboardReplace(graphBlackboard()), static_cast<int>(i)});
        offered.push_back(static_cast<int>(i));
    }
    if (!DLGTree()->isRunning()) return Status::Failure;  // a condition's handler stopped it
    // With every choice filtered out there would be nothing to answer, and the node would stay
    // Running, so the dialogue is stopped instead.
    if (info.options.empty()) {
        DLGTree()->Stop(false);
        return Status::Failure;
    }
    info.availableTime = availableTime;
    // Only the first incoming connection is looked at; the empty test must come first because
    // front() needs an element.
    info.showLastStatement = !inConnections().empty() && dynamic_cast<engine::dialogue::StatementNode*>(
                                                             inConnections().front()->sourceNode);
    // The answer comes after OnExecute has returned Running, so the list of offered indexes moves
    // into the callback. Checking against it also refuses indexes that exist but were filtered
    // out, such as 1 in the example above.
    info.SelectOption = Answer("selection", [this, offered = std::move(offered)](int index) {
        if (std::find(offered.begin(), offered.end(), index) == offered.end()) {
            engine::Log::Warning(
                fmt::format("{} '{}': option {} was not offered; ignored", TypeName(), id(), index));
            return false;
        }
        OnOptionSelected(index);
        return true;
    });
    DialogueTree::RequestMultipleChoices(info);
    return Status::Running;
}

void PhoneChatMultipleChoiceNode::OnOptionSelected(int index) {
    // OnExecute left the node Running, so its final status is set here, before the tree moves on.
    SetStatus(Status::Success);
    DLGTree()->NoteChoice(index);
    if (!saySelection) {
        DLGTree()->Continue(index);
        return;
    }
    // Continue waits in the callback, so the branch is followed only after the line has been
    // answered. The statement was localised when the options were built.
    Say(availableChoices[static_cast<size_t>(index)].statement, finalActor(),
        [this, index] { DLGTree()->Continue(index); });
}

// The choices own their conditions, so the node passes the blackboard on to them itself.
void PhoneChatMultipleChoiceNode::OnBindParams(engine::dialogue::Blackboard* bb) {
    for (PhoneChatChoice& c : availableChoices)
        if (c.condition) c.condition->Bind(bb);
}

void PhoneChatMultipleChoiceNode::LoadFields(FieldReader& reader) {
    reader.Read("availableTime", availableTime);
    reader.Read("saySelection", saySelection);
    // Each item is appended in file order, which fixes its index and raises maxOutConnections by
    // one. The choice must be moved because its condition is held by a unique_ptr.
    reader.ReadList("availableChoices", [this](FieldReader& item) {
        PhoneChatChoice choice;
        item.Read("isUnfolded", choice.isUnfolded);
        item.ReadStatement("statement", choice.statement);
        choice.condition = item.ReadCondition("condition");
        if (choice.condition) choice.condition->SetOwnerNode(this);
        availableChoices.push_back(std::move(choice));
    });
}

// ---- probability selector ----------------------------------------------------------------------------

Status PhoneChatProbabilitySelector::OnExecute() {
    // Clears the outcome of an earlier run, which would otherwise pass for a stored one when no
    // handler writes.
    recordId.SetValue(-1);
    Game::DialogueScript::Post({Game::DialogueScript::kCheckProbabilitySelector, this});
    if (!DLGTree()->isRunning()) return Status::Failure;  // the handler stopped the dialogue

    const int stored = recordId.value();
    const int branches = static_cast<int>(outConnections().size());
    if (stored != -1) {
        // With three branches, 0 to 2 are replayed, while 3 or -2 is logged and falls through to a
        // new draw.
        if (stored >= 0 && stored < branches) {
            DLGTree()->Continue(stored);  // replayed as stored, conditions and weights aside
            return Status::Success;
        }
        engine::Log::Warning(
            fmt::format("{} '{}' (uid {}): stored outcome {} is not one of its {} branches; drawn afresh",
                        TypeName(), id(), uid.value(), stored, branches));
    }

    const int chosen = Draw(SelectableIndexes());
    if (chosen < 0) return Status::Failure;
    // Written before the save event because the handler reads the branch from this parameter. When
    // nothing can be drawn, the node fails earlier and no save event is posted.
    recordId.SetValue(chosen);
    Game::DialogueScript::Post({Game::DialogueScript::kSaveProbabilitySelector, this});
    DLGTree()->Continue(chosen);
    return Status::Success;
}
