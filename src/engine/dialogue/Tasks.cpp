/*
 * Carries a task through its runs: Execute sets the context, marks the action running and calls
 * OnExecute, UpdateTask adds time, and EndAction or Abort leaves the running state. That state
 * guards each step, so ending twice does nothing the second time. VisitParams serves both binding
 * to a blackboard and loading from a file.
 */
#include "engine/dialogue/Tasks.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/dialogue/GraphLoader.h"
#include "engine/dialogue/Nodes.h"

namespace engine::dialogue {

// ---- Task ------------------------------------------------------------------------------

void Task::SetOwnerNode(Node* node) {
    owner_ = Handle<Node>(node);
}

void Task::Bind(Blackboard* bb) {
    blackboard_ = Handle<Blackboard>(bb);
    ParamBinder binder(bb);
    VisitParams(binder);
}

void Task::SetContext(Transform* agent, Blackboard* bb) {
    agent_ = Handle<Transform>(agent);
    // The parameters are bound again only when the board differs from the last one.
    if (bb != blackboard_.get()) Bind(bb);
}

void Task::LoadFields(FieldReader& reader) {
    VisitParams(reader);
}

// ---- ActionTask ---------------------------------------------------------------------------

Status ActionTask::Execute(Transform* agent, Blackboard* bb, std::function<void(bool)> onEnd) {
    if (isRunning()) Abort();
    SetContext(agent, bb);
    ++run_;
    // The state is complete before OnExecute because an action may call EndAction inside it, which
    // needs Running and onEnd_ in place; the return below then gives the result.
    status_ = Status::Running;
    elapsed_ = 0;
    onEnd_ = std::move(onEnd);
    OnExecute();
    return status_;
}

void ActionTask::UpdateTask(float deltaTime) {
    if (!isRunning()) return;
    elapsed_ += deltaTime;
    OnUpdate();
}

void ActionTask::EndAction(bool success) {
    if (!isRunning()) return;
    status_ = success ? Status::Success : Status::Failure;
    OnStop();
    // Taken out first: the listener may start this task again.
    std::function<void(bool)> onEnd = std::move(onEnd_);
    // A moved-from std::function has unspecified content, so it is emptied explicitly.
    onEnd_ = nullptr;
    if (onEnd) onEnd(success);
}

void ActionTask::Abort() {
    if (!isRunning()) return;
    status_ = Status::Idle;
    onEnd_ = nullptr;
    OnStop();
}

std::function<void()> ActionTask::EndActionOnce(bool success) {
    auto used = std::make_shared<bool>(false);
    return [self = Handle<ActionTask>(this), run = run_, used, success] {
        ActionTask* task = self.get();
        if (*used) {
            Log::Warning(std::string(task ? task->TypeName() : "ActionTask") + ": answered twice; ignored");
            return;
        }
        // The run number catches an answer made in run 1 that arrives during run 2, when isRunning
        // alone would let it through.
        if (!task || task->run_ != run || !task->isRunning()) {
            Log::Warning(std::string(task ? task->TypeName() : "ActionTask") +
                         ": answered after it ended or its dialogue stopped; ignored");
            return;
        }
        *used = true;
        task->EndAction(success);
    };
}

void ActionTask::LoadFields(FieldReader& reader) {
    Task::LoadFields(reader);
}

// ---- ConditionTask ---------------------------------------------------------------------------

bool ConditionTask::CheckOnce(Transform* agent, Blackboard* bb) {
    SetContext(agent, bb);
    // Works as an exclusive or: a true check with invert set answers false.
    return OnCheck() != invert;
}

void ConditionTask::LoadFields(FieldReader& reader) {
    Task::LoadFields(reader);
    reader.Read("invert", invert);
}

std::string CheckBoolean::info() const {
    return value.isBound() ? "[" + value.name() + "]" : (value.value() ? "true" : "false");
}

}  // namespace engine::dialogue
