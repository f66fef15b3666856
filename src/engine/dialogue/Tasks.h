#pragma once
// Tasks: the small units of game logic that action and condition nodes host.
//
// An ActionTask runs from Execute until it ends itself with EndAction (at once, on a
// later update, or when something outside answers it); the hosting node hears the
// result once. A ConditionTask answers true or false at once (CheckOnce).
//
//   class Beep : public ActionTask {
//       void OnExecute() override { Play(); EndAction(true); }
//   };
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/dialogue/Blackboard.h"
#include "engine/dialogue/Status.h"

namespace engine {
class Transform;
}

namespace engine::dialogue {

class FieldReader;
class Node;

class Task : public Object {
  public:
    // The transform of the actor the task runs for (or the dialogue's agent), and the
    // blackboard of the graph; both may be null.
    Transform* agent() const { return agent_.get(); }
    Blackboard* blackboard() const { return blackboard_.get(); }
    // The node hosting the task, or null.
    Node* ownerNode() const { return owner_.get(); }
    void SetOwnerNode(Node* node);

    // Binds the task's parameters to the graph's blackboard.
    void Bind(Blackboard* bb);
    // The task's parameters under their graph-file keys (override: visit each).
    virtual void VisitParams(ParamVisitor& /*visitor*/) {}
    // A label for tools ("Wait 1 sec.").
    virtual std::string info() const { return TypeName(); }
    // Reads the fields from a dialogue graph file (the parameters; override to read
    // more, calling this first).
    virtual void LoadFields(FieldReader& reader);

    const char* TypeName() const override { return "Task"; }

  protected:
    void SetContext(Transform* agent, Blackboard* bb);

  private:
    Handle<Transform> agent_;
    Handle<Blackboard> blackboard_;
    Handle<Node> owner_;
};

class ActionTask : public Task {
  public:
    // Starts the action. `onEnd` hears the result once, when the action ends (not when
    // it is aborted). Returns Running, or the result when the action ended inside.
    Status Execute(Transform* agent, Blackboard* bb, std::function<void(bool success)> onEnd = {});
    // Advances a running action by `deltaTime` seconds of task time, then updates it.
    void UpdateTask(float deltaTime);
    // Ends a running action (does nothing otherwise).
    void EndAction(bool success = true);
    // Stops a running action without a result.
    void Abort();

    bool isRunning() const { return status_ == Status::Running; }
    Status status() const { return status_; }
    // Task time since Execute.
    float elapsedTime() const { return elapsed_; }

    // A callback that ends this run of the action with `success`, once: a second call,
    // or a call after the action has ended or been aborted, is ignored with a warning.
    std::function<void()> EndActionOnce(bool success);

    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "ActionTask"; }

  protected:
    virtual void OnExecute() {}
    virtual void OnUpdate() {}
    // The action ended or was aborted.
    virtual void OnStop() {}

  private:
    Status status_ = Status::Idle;
    float elapsed_ = 0;
    uint64_t run_ = 0;  // counts executions, so answers for an earlier run are ignored
    std::function<void(bool)> onEnd_;
};

class ConditionTask : public Task {
  public:
    // Reverses the answer.
    bool invert = false;

    // The answer for `agent` and `bb`.
    bool CheckOnce(Transform* agent, Blackboard* bb);

    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "ConditionTask"; }

  protected:
    virtual bool OnCheck() = 0;
};

// True when a boolean parameter (usually bound to a blackboard variable) is true.
class CheckBoolean final : public ConditionTask {
  public:
    Param<bool> value{false};

    std::string info() const override;
    void VisitParams(ParamVisitor& v) override { v.Visit("value", value); }
    const char* TypeName() const override { return "CheckBoolean"; }

  protected:
    bool OnCheck() override { return value.value(); }
};

}  // namespace engine::dialogue
