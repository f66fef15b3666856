/*
 * Lets dialogue graphs pause, hand out awards, query the scripts and move the view. The pause and
 * the award each build a PhoneChatStatement and send it as a subtitle request, but the pause ends
 * through OnUpdate and the award through the request's Continue callback. The other two tasks post
 * script events and finish within the same call.
 */
#include "scene/dialogue/PhoneChatTasks.h"

#include <fmt/format.h>

#include <memory>

#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/GraphLoader.h"
#include "scene/dialogue/ChatStatements.h"
#include "scene/dialogue/ScriptEvents.h"

using engine::dialogue::DialogueTree;
using engine::dialogue::FieldReader;
using engine::dialogue::Status;
using engine::dialogue::SubtitlesRequestInfo;

// ---- PhoneChatWait -------------------------------------------------------------------------------

void PhoneChatWait::OnExecute() {
    // The line is filled in completely before it moves into the request, since the local pointer
    // is empty afterwards.
    auto line = std::make_shared<PhoneChatStatement>();
    line->SetSpecialType(PhoneChatStatement::kWait);
    line->SetHead("");
    line->SetUid(uid.value());
    line->SetAutoFiniash(true);
    SubtitlesRequestInfo request;
    request.statement = std::move(line);
    request.Continue = [] {};  // the pause ends by time, not by the scripts
    DialogueTree::RequestSubtitles(request);
}

void PhoneChatWait::OnUpdate() {
    // The limit is read anew on each update: with waitTime 1.0, an update at 0.98 goes on and one
    // at 1.01 ends the task. Any finishStatus other than Success ends it as failed.
    if (elapsedTime() >= waitTime.value() || PhoneChatStatement::IsNoteData())
        EndAction(finishStatus == Status::Success);
}

std::string PhoneChatWait::info() const {
    return fmt::format("Wait {0} sec.", waitTime.value());
}

void PhoneChatWait::LoadFields(FieldReader& reader) {
    ActionTask::LoadFields(reader);
    reader.Read("finishStatus", finishStatus);
}

// ---- PhoneChatAwardActionTask ------------------------------------------------------------------------

void PhoneChatAwardActionTask::OnExecute() {
    auto line = std::make_shared<PhoneChatStatement>();
    line->SetSpecialType(PhoneChatStatement::kAward);
    line->SetHappens(happens.value());
    line->SetParameters(parameters.value());
    line->SetAutoFiniash(autoFiniash.value());
    line->SetUid(statementId.value());
    SubtitlesRequestInfo request;
    request.statement = std::move(line);
    // Nothing in OnExecute ends the task, so it stays active until this callback is called.
    request.Continue = EndActionOnce(true);  // runs until the scripts have handed out the award
    DialogueTree::RequestSubtitles(request);
}

void PhoneChatAwardActionTask::LoadFields(FieldReader& reader) {
    ActionTask::LoadFields(reader);
    reader.Read("finishStatus", finishStatus);
}

// ---- PhoneChatBossCheckTask -----------------------------------------------------------------------------

bool PhoneChatBossCheckTask::OnCheck() {
    // The handler has run by the time Post returns, so the value read next already includes what
    // it wrote.
    Game::DialogueScript::Post({Game::DialogueScript::kCheckBossInScene, this});
    return bossInScene.value();
}

// Shows the value held at the moment, without asking the scripts.
std::string PhoneChatBossCheckTask::info() const {
    return std::string(" BossInScene == ") + (bossInScene.value() ? "True" : "False");
}

// ---- LocatePosition ---------------------------------------------------------------------------------------

void LocatePosition::OnExecute() {
    // Without a target no event is posted, yet the task still ends as a success, so the dialogue
    // is not held up.
    if (engine::Transform* target = lookTo.value().get())
        Game::DialogueScript::Post({Game::DialogueScript::kLocatePosition,
                                    Game::DialogueScript::Vector(target->position()), showMoving});
    EndAction(true);
}

void LocatePosition::LoadFields(FieldReader& reader) {
    ActionTask::LoadFields(reader);
    reader.Read("showMoving", showMoving);
}
