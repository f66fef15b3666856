/*
 * Exercises blackboard variables, the parameters bound to them and the filling of bracketed names
 * in statements. Each test builds its own local board, while the fixture supplies a fresh engine
 * and the log capture in which refused writes show up. Writes are judged both by the returned
 * pointer and by the value left on the board afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/dialogue/Blackboard.h"
#include "engine/dialogue/Statement.h"
#include "engine/dialogue/tests/DialogueTestSupport.h"

namespace dialoguetest {
namespace {

using BlackboardTest = DialogueTest;

// Runs each write on a fresh board. 2.0f fits an Int and is stored as 2, while 2.5f would lose its
// half, so the variable stays at 1 and SetVariableValue returns null.
TEST_F(BlackboardTest, VariablesKeepTheirTypeAndTakeOnlyLosslessConversions) {
    struct Case {
        VarValue initial;
        VarValue set;
        bool accepted;
        VarValue after;
    };
    const Case cases[] = {
        {VarValue(1), VarValue(2.0f), true, VarValue(2)},
        {VarValue(1), VarValue(2.5f), false, VarValue(1)},
        {VarValue(1.5f), VarValue(3), true, VarValue(3.0f)},
        {VarValue("a"), VarValue(3), false, VarValue("a")},
        {VarValue(true), VarValue(1), false, VarValue(true)},
        {VarValue(std::vector<std::string>{"x"}), VarValue(std::vector<std::string>{"y", "z"}), true,
         VarValue(std::vector<std::string>{"y", "z"})},
    };
    for (const Case& c : cases) {
        Blackboard bb;
        // VarType::None leaves the type to the initial value; the log line checked below names Int
        // for a case that starts at 1.
        bb.AddVariable("v", VarType::None, c.initial);
        EXPECT_EQ(bb.SetVariableValue("v", c.set) != nullptr, c.accepted) << c.set.ToText();
        EXPECT_EQ(bb.GetVariable("v")->value(), c.after) << c.set.ToText();
    }
    EXPECT_TRUE(log.Contains("variable 'v' is Int; a Float value was refused"));
}

TEST_F(BlackboardTest, SettingAMissingVariableAddsOneOfTheValuesType) {
    Blackboard bb;
    ASSERT_NE(bb.SetVariableValue("count", VarValue(3)), nullptr);
    EXPECT_EQ(bb.GetVariable("count")->varType(), VarType::Int);
    EXPECT_EQ(bb.SetVariableValue("nothing", VarValue()), nullptr);  // nil says no type
    EXPECT_EQ(bb.GetVariable("nothing"), nullptr);
}

// The variable holds a game object while the parameter asks for a transform, so reading converts
// one to the other. Once the variable is set to none, the parameter gives null.
TEST_F(BlackboardTest, AnObjectVariableClearsWithNoneAndGivesTransforms) {
    auto* go = engine::GameObject::Create("Target");
    Blackboard bb;
    bb.AddVariable("target", VarType::Object, VarValue(go));
    Param<engine::Handle<engine::Transform>> lookTo =
        Param<engine::Handle<engine::Transform>>::Bound("target");
    lookTo.Bind(&bb);
    EXPECT_EQ(lookTo.value().get(), go->transform());
    ASSERT_NE(bb.SetVariableValue("target", VarValue()), nullptr);
    EXPECT_EQ(lookTo.value().get(), nullptr);
}

TEST_F(BlackboardTest, ABoundParameterReadsAndWritesItsVariable) {
    Blackboard bb;
    Param<int> fixed(5);
    Param<int> bound = Param<int>::Bound("record");
    bound.Bind(&bb);
    fixed.Bind(&bb);
    EXPECT_EQ(bound.value(), 0);  // no variable yet: its own value
    // Writing through a bound parameter adds the missing variable to the board.
    bound.SetValue(-1);
    ASSERT_NE(bb.GetVariable("record"), nullptr);
    EXPECT_EQ(bb.GetVariable("record")->value(), VarValue(-1));
    bb.SetVariableValue("record", VarValue(2));
    EXPECT_EQ(bound.value(), 2);
    bound.SetValue(4);
    fixed.SetValue(6);
    EXPECT_EQ(fixed.value(), 6);
    EXPECT_EQ(bb.variables().size(), 1u);  // a fixed parameter never touches the board
    // SetValue(4) reached both the variable and the parameter's own value, and the latter is what
    // remains to be read once the name holds a String.
    bb.AddVariable("record", VarType::String, VarValue("x"));
    EXPECT_EQ(bound.value(), 4);  // a variable of another type: the value the parameter last wrote
}

TEST_F(BlackboardTest, BracketedNamesAreFilledInOnce) {
    auto* go = engine::GameObject::Create("Lobby");
    Blackboard bb;
    bb.SetVariableValue("name", VarValue("Ann"));
    bb.SetVariableValue("count", VarValue(3));
    bb.SetVariableValue("ratio", VarValue(1.5f));
    bb.SetVariableValue("ok", VarValue(true));
    bb.SetVariableValue("list", VarValue(std::vector<std::string>{"a", "b"}));
    bb.SetVariableValue("place", VarValue(go));
    // This value looks like a name itself: "[trap]" must come out as "[name]" and not "Ann", which
    // shows that inserted text is not scanned again.
    bb.SetVariableValue("trap", VarValue("[name]"));
    struct Case {
        const char* text;
        const char* shown;
    };
    // In "[[name]]" only the inner pair names a variable, so the outer brackets survive around
    // "Ann".
    for (const Case& c : {Case{"Hi [name]!", "Hi Ann!"}, Case{"[count] x [ratio]", "3 x 1.5"},
                          Case{"[ok] [list] [place]", "true a, b Lobby"},
                          Case{"[missing] [name]", "[missing] Ann"}, Case{"[[name]]", "[Ann]"},
                          Case{"open [name", "open [name"}, Case{"[trap]", "[name]"}, Case{"", ""}}) {
        EXPECT_EQ(ReplaceBlackboardNames(c.text, &bb), c.shown) << c.text;
    }
    // Without a board the text comes back as written.
    EXPECT_EQ(ReplaceBlackboardNames("[name]", nullptr), "[name]");
}

TEST_F(BlackboardTest, ACloneKeepsTheDerivedTypeAndTheOriginalStaysAsWritten) {
    struct Tagged : Statement {
        using Statement::Statement;
        int tag = 7;
        // Without this override Clone would build a plain Statement and the dynamic_cast below
        // would give null.
        std::unique_ptr<Statement> Clone() const override { return std::make_unique<Tagged>(*this); }
    };
    Blackboard bb;
    bb.SetVariableValue("who", VarValue("Bo"));
    Tagged original("Hello [who]");
    std::unique_ptr<Statement> shown = original.BlackboardReplace(&bb);
    auto* tagged = dynamic_cast<Tagged*>(shown.get());
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->tag, 7);
    EXPECT_EQ(shown->text, "Hello Bo");
    EXPECT_EQ(original.text, "Hello [who]");
}

}  // namespace
}  // namespace dialoguetest
