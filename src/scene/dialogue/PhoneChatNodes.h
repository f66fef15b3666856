#pragma once
// The phone-chat dialogue nodes.
//
// StatementNodeLocalization / StatementTalk: show one localised line and go on when
// the scripts answer. PhoneChatMultipleChoiceNode: offers the choices whose condition
// holds, under their own indexes, and follows the outgoing connection of the one
// picked (saying it first with saySelection). PhoneChatProbabilitySelector: a
// weighted random branch whose outcome the scripts may store and replay, through
// "EVENT_CHECK_PROBABILITY_SELECTOR" and "EVENT_SAVE_PROBABILITY_SELECTOR".
#include <memory>
#include <string>
#include <vector>

#include "engine/dialogue/GraphLoader.h"
#include "engine/dialogue/Nodes.h"
#include "scene/dialogue/ChatStatements.h"

// Says one line, localised anew each time, and goes on when the scripts answer.
template <typename Line>
class LocalizedStatementNode : public engine::dialogue::Node {
  public:
    explicit LocalizedStatementNode(const char* defaultText) : statement(defaultText) {}

    Line statement;

    void LoadFields(engine::dialogue::FieldReader& reader) override {
        reader.ReadStatement("statement", statement);
    }

  protected:
    engine::dialogue::Status OnExecute() override {
        statement.Localize();
        return SayLine(statement);
    }
};

class StatementNodeLocalization : public LocalizedStatementNode<PhoneChatStatement> {
  public:
    StatementNodeLocalization() : LocalizedStatementNode("This is a dialogue text") {}
    const char* TypeName() const override { return "StatementNodeLocalization"; }
};

class StatementTalk : public LocalizedStatementNode<TalkStatement> {
  public:
    StatementTalk() : LocalizedStatementNode("This is a uitalk text") {}
    const char* TypeName() const override { return "StatementTalk"; }
};

class PhoneChatMultipleChoiceNode : public engine::dialogue::Node {
  public:
    class PhoneChatChoice {
      public:
        PhoneChatChoice() = default;
        explicit PhoneChatChoice(PhoneChatStatement statement) : statement(std::move(statement)) {}

        bool isUnfolded = true;  // editor state only
        PhoneChatStatement statement;
        std::unique_ptr<engine::dialogue::ConditionTask> condition;
    };

    float availableTime = 0;
    bool saySelection = false;
    std::vector<PhoneChatChoice> availableChoices;

    int maxOutConnections() const override { return static_cast<int>(availableChoices.size()); }
    void OnBindParams(engine::dialogue::Blackboard* bb) override;
    void LoadFields(engine::dialogue::FieldReader& reader) override;
    const char* TypeName() const override { return "PhoneChatMultipleChoiceNode"; }

  protected:
    engine::dialogue::Status OnExecute() override;

  private:
    void OnOptionSelected(int index);
};

class PhoneChatProbabilitySelector : public engine::dialogue::ProbabilitySelector {
  public:
    engine::dialogue::Param<int> uid{0};
    // -1, or the branch to take: the scripts write a stored outcome here while handling
    // the check event, and read the branch just chosen in the save event.
    engine::dialogue::Param<int> recordId{-1};

    void VisitParams(engine::dialogue::ParamVisitor& v) override {
        v.Visit("uid", uid);
        v.Visit("recordId", recordId);
    }
    const char* TypeName() const override { return "PhoneChatProbabilitySelector"; }

  protected:
    engine::dialogue::Status OnExecute() override;
};
