#pragma once
// The phone-chat tasks.
//
// PhoneChatWait: a pause line (specialType 1) for the scripts to show; it ends by task
// time (waitTime seconds) or at once while PhoneChatStatement's NoteData flag is set.
// PhoneChatAwardActionTask: an award line (specialType 2) that runs until the scripts
// answer it. PhoneChatBossCheckTask: asks the scripts through
// "EVENT_CHECK_BOSS_IN_SCENCE" and answers with what they wrote into bossInScene.
// LocatePosition: asks the scripts to move the building view to a transform
// ("EVENT_S_BUILDING_LOCATE_POSITION") and ends at once.
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/dialogue/Tasks.h"

class PhoneChatWait : public engine::dialogue::ActionTask {
  public:
    engine::dialogue::Param<int> uid{0};
    engine::dialogue::Param<float> waitTime{1.0f};
    engine::dialogue::Status finishStatus = engine::dialogue::Status::Success;

    std::string info() const override;
    void VisitParams(engine::dialogue::ParamVisitor& v) override {
        v.Visit("uid", uid);
        v.Visit("waitTime", waitTime);
    }
    void LoadFields(engine::dialogue::FieldReader& reader) override;
    const char* TypeName() const override { return "PhoneChatWait"; }

  protected:
    void OnExecute() override;
    void OnUpdate() override;
};

class PhoneChatAwardActionTask : public engine::dialogue::ActionTask {
  public:
    engine::dialogue::Param<int> statementId{0};
    engine::dialogue::Param<std::vector<std::string>> happens;
    engine::dialogue::Param<std::vector<std::string>> parameters;
    engine::dialogue::Param<bool> autoFiniash{false};
    engine::dialogue::Status finishStatus = engine::dialogue::Status::Success;

    void VisitParams(engine::dialogue::ParamVisitor& v) override {
        v.Visit("statementId", statementId);
        v.Visit("happens", happens);
        v.Visit("parameters", parameters);
        v.Visit("autoFiniash", autoFiniash);
    }
    void LoadFields(engine::dialogue::FieldReader& reader) override;
    const char* TypeName() const override { return "PhoneChatAwardActionTask"; }

  protected:
    void OnExecute() override;
};

class PhoneChatBossCheckTask : public engine::dialogue::ConditionTask {
  public:
    engine::dialogue::Param<int> uid{0};
    engine::dialogue::Param<int> bossId{0};
    engine::dialogue::Param<bool> bossInScene{false};

    std::string info() const override;
    void VisitParams(engine::dialogue::ParamVisitor& v) override {
        v.Visit("uid", uid);
        v.Visit("bossId", bossId);
        v.Visit("bossInScene", bossInScene);
    }
    const char* TypeName() const override { return "PhoneChatBossCheckTask"; }

  protected:
    bool OnCheck() override;
};

class LocatePosition : public engine::dialogue::ActionTask {
  public:
    engine::dialogue::Param<engine::Handle<engine::Transform>> lookTo;
    bool showMoving = true;

    void VisitParams(engine::dialogue::ParamVisitor& v) override { v.Visit("lookTo", lookTo); }
    void LoadFields(engine::dialogue::FieldReader& reader) override;
    const char* TypeName() const override { return "LocatePosition"; }

  protected:
    void OnExecute() override;
};
