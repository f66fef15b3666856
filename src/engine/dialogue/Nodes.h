#pragma once
// Dialogue nodes: the steps of a dialogue graph, joined by connections. The tree
// runs one node at a time; a node either moves the dialogue on itself (DLGTree()->
// Continue(i) along its outgoing connection i) or returns Running and moves it on
// later, from a presenter's answer or a task's end.
//
// What the tree makes of the status a node returns without having moved on:
// Running waits; Success continues along the first connection (or ends the dialogue
// when there is none); Failure and Error stop the dialogue with failure.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/dialogue/Blackboard.h"
#include "engine/dialogue/Statement.h"
#include "engine/dialogue/Status.h"
#include "engine/dialogue/Tasks.h"

namespace engine {
class Transform;
}

namespace engine::dialogue {

class DialogueActor;
class DialogueTree;
class FieldReader;
class Node;

struct Connection {
    Node* sourceNode = nullptr;
    Node* targetNode = nullptr;
};

class Node : public Object {
  public:
    // Any number of outgoing connections.
    static constexpr int kAnyConnections = -1;

    // The node's name in its graph file (unique in its graph).
    const std::string& id() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }
    // The name of the actor that speaks here; empty: the one who started the dialogue.
    std::string actorName;

    Status status() const { return status_; }
    void SetStatus(Status status) { status_ = status; }

    const std::vector<Connection*>& outConnections() const { return out_; }
    const std::vector<Connection*>& inConnections() const { return in_; }
    // The tree the node belongs to (null before it is added to one).
    DialogueTree* DLGTree() const { return tree_; }
    // The actor named by actorName (the instigator when unnamed or not set), or null.
    DialogueActor* finalActor() const;
    // The transform tasks and conditions run against: the actor's, else the tree's agent.
    Transform* agentTransform() const;
    Blackboard* graphBlackboard() const;

    // How many outgoing connections the node takes (kAnyConnections: no limit).
    virtual int maxOutConnections() const { return 1; }

    // Logs `message` as the node's error and gives Status::Error.
    Status Error(std::string_view message);

    // Called by the tree.
    Status Execute() { return OnExecute(); }
    // While the node is the current one and the dialogue runs, once per frame.
    virtual void OnUpdate(float /*deltaTime*/) {}
    // The dialogue stopped while this node was the current one.
    virtual void OnStop() {}
    // The dialogue starts again.
    virtual void OnReset() { status_ = Status::Idle; }
    // The node's own parameters under their graph-file keys (override: visit each).
    virtual void VisitParams(ParamVisitor& /*visitor*/) {}
    // Binds the node's parameters, then (OnBindParams) those of its tasks, to `bb`.
    void BindParams(Blackboard* bb);
    // Binds the parameters of the node's tasks and options.
    virtual void OnBindParams(Blackboard* /*bb*/) {}
    // Reads the node's fields other than its parameters from a dialogue graph file.
    virtual void LoadFields(FieldReader& /*reader*/) {}

    const char* TypeName() const override { return "Node"; }

  protected:
    virtual Status OnExecute() = 0;

    // Raises a subtitles request for `statement` (copied with the blackboard filled in);
    // `onContinue` runs once, when the presenter answers while this visit of the node lasts.
    void Say(const Statement& statement, DialogueActor* actor, std::function<void()> onContinue);
    // Says `statement` as finalActor() and, when the presenter answers, succeeds and goes
    // on along the first connection. Returns Running.
    Status SayLine(const Statement& statement);
    // One-shot answers for this visit of the node, see DialogueTree::Answer.
    std::function<void(int)> Answer(const char* what, std::function<bool(int)> act);
    std::function<void()> AnswerOnce(const char* what, std::function<void()> act);

  private:
    friend class DialogueTree;
    std::string id_;
    Status status_ = Status::Idle;
    DialogueTree* tree_ = nullptr;
    std::vector<Connection*> out_;
    std::vector<Connection*> in_;
};

// Says one line and goes on when the presenter answers.
class StatementNode : public Node {
  public:
    Statement statement{"This is a dialogue text"};

    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "StatementNode"; }

  protected:
    Status OnExecute() override;
};

// Runs an action task and goes on along its one connection when the task ends.
class ActionNode : public Node {
  public:
    std::unique_ptr<ActionTask> action;

    void SetAction(std::unique_ptr<ActionTask> task);
    void OnUpdate(float deltaTime) override;
    void OnStop() override;
    void OnBindParams(Blackboard* bb) override;
    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "ActionNode"; }

  protected:
    Status OnExecute() override;
};

// Checks a condition: connection 0 when it holds, 1 when not. Without a connection for
// the answer the dialogue ends (with success).
class ConditionNode : public Node {
  public:
    std::unique_ptr<ConditionTask> condition;

    void SetCondition(std::unique_ptr<ConditionTask> task);
    int maxOutConnections() const override { return 2; }
    void OnBindParams(Blackboard* bb) override;
    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "ConditionNode"; }

  protected:
    Status OnExecute() override;
};

// Ends the dialogue with its result.
class FinishNode : public Node {
  public:
    bool success = true;

    int maxOutConnections() const override { return 0; }
    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "FinishNode"; }

  protected:
    Status OnExecute() override;
};

// A weighted random branch: option i (a weight and an optional condition) belongs to
// outgoing connection i. Options without a connection, connections without an option,
// options whose condition fails and options without a positive weight are not picked.
class ProbabilitySelector : public Node {
  public:
    struct Option {
        Param<float> weight{1.0f};
        std::unique_ptr<ConditionTask> condition;
    };
    std::vector<Option> options;

    int maxOutConnections() const override { return kAnyConnections; }
    void OnBindParams(Blackboard* bb) override;
    void LoadFields(FieldReader& reader) override;
    const char* TypeName() const override { return "ProbabilitySelector"; }

    // The connection indexes, in order, whose option exists and whose condition holds
    // (each condition is checked once).
    std::vector<int> SelectableIndexes();
    // The weight of option i as a draw counts it: 0 for none, a negative or a NaN weight.
    float WeightOf(int index) const;
    // The sum of the weights of `selectable`.
    float TotalWeight(const std::vector<int>& selectable) const;
    // Walks `selectable` in order: the first i with r <= its weight, otherwise r goes
    // down by that weight. -1 when r passes them all, except that a sliver left by
    // rounding (r drawn as the full total) still picks the last option with weight.
    int Pick(const std::vector<int>& selectable, float r) const;
    // Draws r in [0, total] from engine::Random and picks; -1 when nothing can be picked.
    int Draw(const std::vector<int>& selectable) const;

  protected:
    Status OnExecute() override;
};

}  // namespace engine::dialogue
