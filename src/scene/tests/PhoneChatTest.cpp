/*
 * Runs small dialogue graphs written as JSON and checks what the phone chat nodes say, ask and
 * report to the Lua scripts. The fixture takes the place of the chat display: journal lists in
 * order what was shown, said and asked keep the requests, and a test answers them with
 * CallContinue() or CallSelectOption(). A dispatcher installed through Run() plays the script side
 * and can write its answer into the node or task it receives. Scoped random sources and explicit
 * engine steps make draws and waits repeatable. Blackboard variables that a node reads have to be
 * set between Load() and Start().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "scene/dialogue/ChatStatements.h"
#include "scene/dialogue/PhoneChatNodes.h"
#include "scene/dialogue/PhoneChatTasks.h"
#include "scene/tests/DialogueTestFixture.h"

namespace scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PhoneChatTest : public DialogueFixture {
  protected:
    // A dispatcher that writes each selector event down (name uid recordId) and answers
    // the check from `stored[uid]`.
    void RecordSelectorEvents() {
        // Both tables are Lua globals, so later Run() calls can fill stored and Strings() can read
        // events; installing the dispatcher again empties them. The answer is written before the
        // event is noted, so a check line shows the answered recordId, or -1 when nothing is
        // stored.
        Run(R"(
            events, stored = {}, {}
            LuaManager.Instance:SetDispathcLuaEventFunc(function(name, node)
                if name == "EVENT_CHECK_PROBABILITY_SELECTOR" and stored[node.uid] then
                    node.recordId = stored[node.uid]
                end
                events[#events + 1] = name .. " " .. node.uid .. " " .. node.recordId
            end)
        )");
    }
};

// Option i leads to entry i of next. The last option counts only while "open" is true, so the
// weights add up to 1 + 0 + 3 = 4 with it and to 1 without it.
constexpr const char* kSelector = R"({"nodes": [
  {"id": "pick", "type": "PhoneChatProbabilitySelector", "uid": 77,
   "options": [{"weight": 1}, {"weight": 0}, {"weight": 3, "condition": {"type": "CheckBoolean", "value": {"var": "open"}}}],
   "next": ["a", "b", "c"]},
  {"id": "a", "type": "StatementNodeLocalization", "statement": {"text": "A"}},
  {"id": "b", "type": "StatementNodeLocalization", "statement": {"text": "B"}},
  {"id": "c", "type": "StatementNodeLocalization", "statement": {"text": "C"}}]})";

TEST_F(PhoneChatTest, TheSelectorWalksTheWeightsAndReportsTheBranchItChose) {
    // A draw equal to the running weight still belongs to that option, so 1.0 picks A. 1.5 passes
    // A with 0.5 left, which the zero weight of B cannot hold, so C takes it; 4.0, the full total,
    // also ends at C.
    struct Case {
        float r;
        bool open;  // option 2's condition
        const char* said;
        const char* saved;
    };
    for (const Case& c : {Case{1.0f, true, "say:A", "EVENT_SAVE_PROBABILITY_SELECTOR 77 0"},
                          Case{1.5f, true, "say:C", "EVENT_SAVE_PROBABILITY_SELECTOR 77 2"},
                          Case{4.0f, true, "say:C", "EVENT_SAVE_PROBABILITY_SELECTOR 77 2"},
                          Case{1.0f, false, "say:A", "EVENT_SAVE_PROBABILITY_SELECTOR 77 0"}}) {
        // Installed again for each case so that events holds just this case's check and save.
        RecordSelectorEvents();
        journal.clear();
        auto tree = Load(kSelector);
        tree->blackboard()->SetVariableValue("open", VarValue(c.open));
        float total = -1;
        // Returns the case's draw and notes the upper bound it was asked for, which is the sum of
        // the weights in play.
        engine::ScopedRandomSource source([&](float, float max) {
            total = max;
            return c.r;
        });
        Start(*tree);
        EXPECT_THAT(journal, ElementsAre(c.said)) << c.r;
        EXPECT_FLOAT_EQ(total, c.open ? 4.0f : 1.0f);  // only selectable options count
        EXPECT_THAT(Strings("events"), ElementsAre("EVENT_CHECK_PROBABILITY_SELECTOR 77 -1", c.saved)) << c.r;
    }
}

TEST_F(PhoneChatTest, AStoredOutcomeIsReplayedWhateverItsWeightOrCondition) {
    RecordSelectorEvents();
    Run("stored[77] = 1");  // weight 0
    auto tree = Load(kSelector);
    // No random source is installed, because a stored outcome is followed without a draw.
    Start(*tree);
    EXPECT_THAT(journal, ElementsAre("say:B"));
    EXPECT_THAT(Strings("events"), ElementsAre("EVENT_CHECK_PROBABILITY_SELECTOR 77 1"));  // no save

    Run("stored[77] = 2; events = {}");  // its condition ("open" is unset) fails
    journal.clear();
    auto again = Load(kSelector);
    Start(*again);
    EXPECT_THAT(journal, ElementsAre("say:C"));
}

TEST_F(PhoneChatTest, AStoredOutcomeOutsideTheBranchesIsDrawnAfresh) {
    RecordSelectorEvents();
    Run("stored[77] = 7");
    auto tree = Load(kSelector);
    // With "open" unset only option 0 counts, so the total is 1 and 0.5 lands on A. The fresh
    // result 0 is then reported for saving in the usual way.
    engine::ScopedRandomSource source([](float, float) { return 0.5f; });
    Start(*tree);
    EXPECT_THAT(journal, ElementsAre("say:A"));
    EXPECT_TRUE(log.Contains("stored outcome 7 is not one of its 3 branches; drawn afresh"));
    EXPECT_EQ(Strings("events").back(), "EVENT_SAVE_PROBABILITY_SELECTOR 77 0");
}

TEST_F(PhoneChatTest, WithoutAnAnswerEachRunDrawsAgain) {
    // No dispatcher: the check event is dropped and recordId stays -1.
    auto tree = Load(kSelector);
    tree->blackboard()->SetVariableValue("open", VarValue(true));
    // Captured by reference below, so changing it between the runs changes the next draw: 0.5
    // picks A, while 3.5 leaves 2.5 after A and falls to C.
    float r = 0.5f;
    engine::ScopedRandomSource source([&](float, float) { return r; });
    Start(*tree);
    // Stopping adds "finished" to the journal and lets the same tree start again; the second run
    // must not reuse the first outcome.
    tree->Stop();
    r = 3.5f;
    Start(*tree);
    EXPECT_THAT(journal, ElementsAre("say:A", "finished", "say:C"));
}

TEST_F(PhoneChatTest, OptionsWithoutAConnectionAreNeverPicked) {
    auto tree = Load(R"({"nodes": [
      {"id": "pick", "type": "PhoneChatProbabilitySelector", "options": [{"weight": 2}, {"weight": 2}], "next": ["a"]},
      {"id": "a", "type": "StatementNodeLocalization", "statement": {"text": "A"}}]})");
    // Drawing the maximum aims at the last option in play. If the unconnected option 1 counted,
    // the total would be 4 and the draw would fall on it; without it the total is 2 and A is
    // picked.
    engine::ScopedRandomSource source([](float, float max) { return max; });
    Start(*tree);
    EXPECT_THAT(journal, ElementsAre("say:A"));
}

// Choice 1 has a condition that is constantly false, which leaves a gap in the middle of the list.
// Each choice has its own reply, so the journal shows which branch was taken.
constexpr const char* kChoices = R"({"variables": [{"name": "who", "value": "Ann"}], "nodes": [
  {"id": "intro", "type": "StatementNode", "statement": {"text": "Pick one, [who]"}, "next": ["ask"]},
  {"id": "ask", "type": "PhoneChatMultipleChoiceNode", "availableTime": 5,
   "availableChoices": [
     {"statement": {"text": "Zero"}},
     {"statement": {"text": "One"}, "condition": {"type": "CheckBoolean", "value": false}},
     {"statement": {"text": "Two [who]"}}],
   "next": ["r0", "r1", "r2"]},
  {"id": "r0", "type": "StatementNode", "statement": {"text": "got 0"}},
  {"id": "r1", "type": "StatementNode", "statement": {"text": "got 1"}},
  {"id": "r2", "type": "StatementNode", "statement": {"text": "got 2"}}]})";

TEST_F(PhoneChatTest, AnExcludedChoiceLeavesTheOthersTheirOwnIndexes) {
    auto tree = Load(kChoices);
    Start(*tree);
    // The dialogue waits on the intro line; answering it moves on to the choice node.
    said.back().CallContinue();
    ASSERT_EQ(asked.size(), 1u);
    const MultipleChoiceRequestInfo& request = asked.back();
    // The offered choices keep their positions 0 and 2. Renumbered to 0 and 1, the second one
    // would lead to r1.
    EXPECT_EQ(journal.back(), "choose:Zero=0,Two Ann=2,");
    EXPECT_FLOAT_EQ(request.availableTime, 5.0f);
    EXPECT_TRUE(request.showLastStatement);  // after a plain statement node
    // A refused index must leave the request open, since the next selection still has to succeed.
    request.CallSelectOption(1);             // not offered
    EXPECT_TRUE(log.Contains("option 1 was not offered; ignored"));
    request.CallSelectOption(2);
    request.CallSelectOption(0);  // once only
    // There is no "finished" entry because the reply line itself is left unanswered.
    EXPECT_THAT(journal, ElementsAre("say:Pick one, Ann", "choose:Zero=0,Two Ann=2,", "say:got 2"));
}

TEST_F(PhoneChatTest, SaySelectionShowsThePickedLineBeforeGoingOn) {
    for (bool say : {true, false}) {
        journal.clear();
        auto tree = Load(kChoices);
        // The cast relies on the graph declaring "ask" with this node type. The switch is set
        // before Start() so that the run sees it.
        static_cast<PhoneChatMultipleChoiceNode*>(tree->FindNode("ask"))->saySelection = say;
        // Lets the fixture continue statements by itself, so Start() runs through to the choice
        // and the selection runs through to the end. The choice is still answered by the test.
        answerAtOnce = true;
        Start(*tree);
        // asked also holds the request of the earlier round, so the newest one is taken.
        asked.back().CallSelectOption(0);
        if (say)
            EXPECT_THAT(journal, ElementsAre("say:Pick one, Ann", "choose:Zero=0,Two Ann=2,", "say:Zero",
                                             "say:got 0", "finished"));
        else
            EXPECT_THAT(journal, ElementsAre("say:Pick one, Ann", "choose:Zero=0,Two Ann=2,", "say:got 0",
                                             "finished"));
        answerAtOnce = false;
    }
}

TEST_F(PhoneChatTest, ChoicesAfterALocalisedStatementDoNotKeepIt) {
    // The choice leads back to its own node just to have a connection; no option is selected, so
    // the loop is not entered.
    auto tree = Load(R"({"nodes": [
      {"id": "intro", "type": "StatementNodeLocalization", "statement": {"text": "hi"}, "next": ["ask"]},
      {"id": "ask", "type": "PhoneChatMultipleChoiceNode", "availableChoices": [{"statement": {"text": "ok"}}], "next": ["ask"]}]})");
    answerAtOnce = true;
    Start(*tree);
    ASSERT_EQ(asked.size(), 1u);
    // A plain statement node before the choices gives true in the index test above, so the flag
    // depends on the kind of node that spoke last.
    EXPECT_FALSE(asked[0].showLastStatement);
}

TEST_F(PhoneChatTest, AChoiceNodeThatCannotGoOnStopsTheDialogue) {
    // The first graph offers a choice but has no connection, which is logged. The second has a
    // connection, but its only choice is excluded and nothing is left to offer; a null message
    // means that no log text is checked.
    struct Case {
        const char* json;
        const char* logged;
    };
    for (const Case& c : {Case{R"({"nodes": [{"id": "ask", "type": "PhoneChatMultipleChoiceNode",
                      "availableChoices": [{"statement": {"text": "x"}}]}]})",
                               "There are no connections to the Multiple Choice Node!"},
                          Case{R"({"nodes": [{"id": "ask", "type": "PhoneChatMultipleChoiceNode",
                      "availableChoices": [{"statement": {"text": "x"}, "condition": {"type": "CheckBoolean", "value": false}}],
                      "next": ["ask"]}]})",
                               nullptr}}) {
        results.clear();
        journal.clear();
        auto tree = Load(c.json);
        Start(*tree);
        // The dialogue reports failure, and the journal has no "choose:" entry, so no request went
        // out before it stopped.
        EXPECT_THAT(results, ElementsAre(false));
        EXPECT_THAT(journal, ElementsAre("finished"));
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

// The wait is an action that still sends a statement, one without words, which the journal notes
// as "say:".
constexpr const char* kWait = R"({"nodes": [
  {"id": "w", "type": "ActionNode", "action": {"type": "PhoneChatWait", "uid": 42, "waitTime": 1}, "next": ["after"]},
  {"id": "after", "type": "StatementNode", "statement": {"text": "after"}}]})";

TEST_F(PhoneChatTest, AWaitEndsAfterItsTimeOnAFixedClock) {
    auto tree = Load(kWait);
    Start(*tree);
    ASSERT_EQ(said.size(), 1u);
    // The cast checks the kind of statement that was sent, and the assertion after it guards the
    // reads that follow.
    auto* line = dynamic_cast<const PhoneChatStatement*>(said[0].statement.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->specialType(), PhoneChatStatement::kWait);
    EXPECT_EQ(line->uid(), 42);
    EXPECT_TRUE(line->autoFiniash());
    EXPECT_EQ(said[0].actor.get(), nullptr);
    said[0].CallContinue();  // the scripts cannot end a wait
    // Three steps reach 0.75 of the 1 second, so nothing new may be said yet. The fourth reaches
    // exactly 1.0, as 0.25 has no rounding error in binary.
    for (int i = 0; i < 3; ++i) engine_->Step(0.25f);
    EXPECT_EQ(journal.size(), 1u);
    engine_->Step(0.25f);
    EXPECT_THAT(journal, ElementsAre("say:", "say:after"));
}

TEST_F(PhoneChatTest, AWaitEndsAtOnceWhileTheNoteFlagIsSetWithItsFinishStatus) {
    PhoneChatStatement any;
    // The flag is read through a static function, so setting it on this otherwise unused statement
    // also reaches the wait below, which would else last 100 seconds.
    any.SetNoteData(true);
    EXPECT_TRUE(PhoneChatStatement::IsNoteData());
    auto tree = Load(R"({"nodes": [
      {"id": "w", "type": "ActionNode", "action": {"type": "PhoneChatWait", "waitTime": 100, "finishStatus": "Failure"}, "next": ["after"]},
      {"id": "after", "type": "StatementNode", "statement": {"text": "after"}}]})");
    Start(*tree);
    engine_->Step(0.01f);
    EXPECT_THAT(journal, ElementsAre("say:", "say:after"));
    auto* node = static_cast<ActionNode*>(tree->FindNode("w"));
    // The configured finish status reaches both the task and its node, yet the graph has gone on
    // to "after": a failed action does not block its connection.
    EXPECT_EQ(node->action->status(), Status::Failure);
    EXPECT_EQ(node->status(), Status::Failure);
}

TEST_F(PhoneChatTest, AnAwardRunsUntilTheScriptsAnswerIt) {
    // happens comes from the list variable gifts while parameters is given directly; both must
    // arrive in the statement with their order kept.
    auto tree = Load(R"({"variables": [{"name": "gifts", "value": ["coins", "gem"]}], "nodes": [
      {"id": "g", "type": "ActionNode", "action": {"type": "PhoneChatAwardActionTask", "statementId": 9,
       "happens": {"var": "gifts"}, "parameters": ["10", "1"], "autoFiniash": true}, "next": ["after"]},
      {"id": "after", "type": "StatementNode", "statement": {"text": "after"}}]})");
    Start(*tree);
    ASSERT_EQ(said.size(), 1u);
    auto* line = dynamic_cast<const PhoneChatStatement*>(said[0].statement.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->specialType(), PhoneChatStatement::kAward);
    EXPECT_EQ(line->uid(), 9);
    EXPECT_THAT(line->happens(), ElementsAre("coins", "gem"));
    EXPECT_THAT(line->parameters(), ElementsAre("10", "1"));
    EXPECT_TRUE(line->autoFiniash());
    // 2.5 seconds pass without an answer and the task keeps running, although autoFiniash is true;
    // the flag by itself does not end an award.
    for (int i = 0; i < 5; ++i) engine_->Step(0.5f);
    EXPECT_EQ(journal.size(), 1u);
    said[0].CallContinue();
    said[0].CallContinue();
    EXPECT_THAT(journal, ElementsAre("say:", "say:after"));
    EXPECT_TRUE(log.Contains("answered twice; ignored"));
}

TEST_F(PhoneChatTest, TheBossCheckAsksTheScripts) {
    // The answer travels back through the task: the dispatcher sets bossInScene on the object it
    // was given, and the condition takes its result from there. bossHere is a global so that each
    // round can change it.
    Run(R"(
        events, bossHere = {}, false
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name, task)
            events[#events + 1] = name .. " " .. task.uid .. " " .. task.bossId
            task.bossInScene = bossHere
        end)
    )");
    // The first connection is taken when the condition holds, the second when it does not.
    const char* graph = R"({"nodes": [
      {"id": "c", "type": "ConditionNode", "condition": {"type": "PhoneChatBossCheckTask", "uid": 5, "bossId": 12}, "next": ["yes", "no"]},
      {"id": "yes", "type": "StatementNode", "statement": {"text": "boss"}},
      {"id": "no", "type": "StatementNode", "statement": {"text": "calm"}}]})";
    for (bool here : {true, false}) {
        Run(std::string("bossHere = ") + (here ? "true" : "false"));
        journal.clear();
        auto tree = Load(graph);
        Start(*tree);
        EXPECT_THAT(journal, ElementsAre(here ? "say:boss" : "say:calm"));
    }
    // events is not cleared between the rounds, so two equal lines show that each run asks the
    // scripts again.
    EXPECT_THAT(Strings("events"),
                ElementsAre("EVENT_CHECK_BOSS_IN_SCENCE 5 12", "EVENT_CHECK_BOSS_IN_SCENCE 5 12"));
}

TEST_F(PhoneChatTest, LocatePositionPostsTheTargetsPositionOrNothing) {
    // This event passes a position and a flag instead of a node. %g prints whole coordinates
    // without decimals, so (1, 2, 3) reads "1 2 3".
    Run(R"(
        events = {}
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name, position, showMoving)
            events[#events + 1] = string.format("%s %g %g %g %s", name, position.x, position.y, position.z, tostring(showMoving))
        end)
    )");
    const char* graph = R"({"nodes": [
      {"id": "go", "type": "ActionNode", "action": {"type": "LocatePosition", "lookTo": {"var": "target"}, "showMoving": false}, "next": ["after"]},
      {"id": "after", "type": "StatementNode", "statement": {"text": "after"}}]})";
    auto* building = engine::GameObject::Create("Building");
    building->transform()->SetPosition({1, 2, 3});
    auto tree = Load(graph);
    tree->blackboard()->SetVariableValue("target", VarValue(building));
    Start(*tree);
    // Here target stays unset: no event goes out, yet the action finishes and the dialogue goes
    // on.
    auto untargeted = Load(graph);
    Start(*untargeted);
    EXPECT_THAT(journal, ElementsAre("say:after", "say:after"));
    EXPECT_THAT(Strings("events"), ElementsAre("EVENT_S_BUILDING_LOCATE_POSITION 1 2 3 false"));
}

TEST_F(PhoneChatTest, UidsAreFiveDigitsFromOneToEight) {
    // Many ordinary draws make a stray 0 or 9, or a wrong length, likely to show; the exact ends
    // of the range are pinned down below.
    for (int i = 0; i < 2000; ++i) {
        const std::string uid = std::to_string(PhoneChatStatement::GetUid());
        ASSERT_EQ(uid.size(), 5u) << uid;
        ASSERT_EQ(uid.find_first_of("09"), std::string::npos) << uid;
    }
    {
        // Answering each draw with its lower bound turns every digit into 1. The enclosing block
        // removes this source before the next one is installed.
        engine::ScopedRandomSource lowest([](float lo, float) { return lo; });
        EXPECT_EQ(PhoneChatStatement::GetUid(), 11111);
    }
    // The upper bound itself can be returned by a source, and it must still give the digit 8 and
    // not 9.
    engine::ScopedRandomSource highest([](float, float hi) { return hi; });
    EXPECT_EQ(PhoneChatStatement::GetUid(), 88888);
}

TEST_F(PhoneChatTest, LinesAreLocalisedOnEveryExecution) {
    // The graphs differ only in node type. The first sends a PhoneChatStatement and the second a
    // TalkStatement, and both must localise in the same way.
    const char* graphs[] = {
        R"({"variables": [{"name": "who", "value": "Ann"}], "nodes": [{"id": "s", "type": "StatementNodeLocalization",
            "statement": {"text": "raw", "isLocalizationEnabled": true, "textID": "TXT_HI", "nameID": "TXT_NAME"}}]})",
        R"({"variables": [{"name": "who", "value": "Ann"}], "nodes": [{"id": "s", "type": "StatementTalk",
            "statement": {"text": "raw", "isLocalizationEnabled": true, "textID": "TXT_HI", "nameID": "TXT_NAME"}}]})",
    };
    for (const char* graph : graphs) {
        said.clear();
        UseTexts(R"({"keys": ["TXT_HI", "TXT_NAME"], "values": ["Hello [who]", "Mia"]})");
        auto tree = Load(graph);
        Start(*tree);
        // The same tree is started again with other texts, so a translation made once and kept
        // would say "Hello" twice.
        tree->Stop();
        UseTexts(R"({"keys": ["TXT_HI", "TXT_NAME"], "values": ["Bye [who]", "Mo"]})");
        Start(*tree);
        ASSERT_EQ(said.size(), 2u);
        // Read after the second run, so it also shows that the first request's statement was not
        // overwritten. [who] comes from the translated text, so it can be filled in only after the
        // lookup.
        EXPECT_EQ(said[0].statement->text, "Hello Ann");
        EXPECT_EQ(said[1].statement->text, "Bye Ann");
        // Each kind of statement offers its name through its own class, so the cast decides which
        // one to read.
        if (auto* chat = dynamic_cast<const PhoneChatStatement*>(said[1].statement.get())) {
            EXPECT_EQ(chat->name(), "Mo");
        } else {
            auto* talk = dynamic_cast<const TalkStatement*>(said[1].statement.get());
            ASSERT_NE(talk, nullptr);
            EXPECT_EQ(talk->name(), "Mo");
        }
    }
}

TEST_F(PhoneChatTest, ADisabledOrKeylessStatementKeepsItsText) {
    UseTexts(R"({"keys": ["TXT_HI"], "values": ["Hello"]})");
    // Text and name are handled separately, so one can be translated while the other keeps its
    // value. The first row names an existing key for both and still changes neither, because
    // localisation is off.
    struct Case {
        bool enabled;
        const char* textID;
        const char* nameID;
        const char* text;
        const char* name;
    };
    for (const Case& c :
         {Case{false, "TXT_HI", "TXT_HI", "raw", "Raw"}, Case{true, "", "TXT_HI", "raw", "Hello"},
          Case{true, "TXT_HI", "", "Hello", "Raw"}, Case{true, "TXT_NONE", "", "", "Raw"}}) {
        PhoneChatStatement line("raw");
        line.SetName("Raw");
        line.SetIsLocalizationEnabled(c.enabled);
        line.SetTextID(c.textID);
        line.SetNameID(c.nameID);
        line.Localize();
        EXPECT_EQ(line.text, c.text) << c.textID;
        EXPECT_EQ(line.name(), c.name) << c.nameID;
    }
}

}  // namespace
}  // namespace scenetest
