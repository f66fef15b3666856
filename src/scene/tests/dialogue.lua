-- Through `storey exec`: a phone chat run from Lua, end to end. The scripts subscribe
-- as the presenter, answer the selector and boss events, fill the blackboard and
-- answer each request; the dialogue's own pause ends by simulated time.
local SH = Common.Utils.SceneHelper
local D = Engine.Dialogue

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

local graph = [[{
  "variables": [{"name": "player", "value": "Ann"}],
  "nodes": [
    {"id": "hi", "type": "StatementNodeLocalization", "actor": "Mia",
     "statement": {"text": "Hi [player]", "name": "Mia", "uid": 11}, "next": ["pick"]},
    {"id": "pick", "type": "PhoneChatProbabilitySelector", "uid": 900,
     "options": [{"weight": 1}, {"weight": 1}], "next": ["boss", "never"]},
    {"id": "boss", "type": "ConditionNode",
     "condition": {"type": "PhoneChatBossCheckTask", "uid": 3, "bossId": 8}, "next": ["ask", "never"]},
    {"id": "ask", "type": "PhoneChatMultipleChoiceNode", "saySelection": true,
     "availableChoices": [{"statement": {"text": "Sure"}}, {"statement": {"text": "No"}}],
     "next": ["wait", "never"]},
    {"id": "wait", "type": "ActionNode", "action": {"type": "PhoneChatWait", "uid": 12, "waitTime": 0.5}, "next": ["gift"]},
    {"id": "gift", "type": "ActionNode",
     "action": {"type": "PhoneChatAwardActionTask", "statementId": 13, "happens": ["coins"], "parameters": ["50"]}},
    {"id": "never", "type": "StatementNodeLocalization", "statement": {"text": "never"}}
  ]}]]

-- The presenter.
local shown, events, finished = {}, {}, nil
local lastRequest
SH.OnSubtitlesRequest(function(req)
    local st = req.statement
    shown[#shown + 1] = st.specialType .. ":" .. st.text
    lastRequest = req
    if st.specialType == 0 then req.Continue() end  -- ordinary lines are read at once
end)
SH.OnMultipleChoiceRequest(function(req)
    local texts = {}
    for _, o in ipairs(req.orderedOptions) do texts[#texts + 1] = o.statement.text .. "=" .. o.index end
    shown[#shown + 1] = "choose " .. table.concat(texts, ",")
    local n = 0
    for st, index in pairs(req.options) do n = n + 1 end
    eq(n, 2, "options map")
    req.SelectOption(0)
end)
DialogueTreeUtil.InitDialogueTree(nil, nil, function(tree) finished = tree end, nil, nil)

-- Script events: a stored selector outcome and the boss check.
LuaManager.Instance:SetDispathcLuaEventFunc(function(name, obj)
    events[#events + 1] = name
    if name == "EVENT_CHECK_PROBABILITY_SELECTOR" then
        eq(obj.uid, 900, "selector uid")
        obj.recordId = 0
    elseif name == "EVENT_CHECK_BOSS_IN_SCENCE" then
        eq(obj.bossId, 8, "boss id")
        obj.bossInScene = true
    end
end)

local go = Engine.GameObject("Chat")
local chat = go:AddComponent("DialogueTreeController")
local ok, err = chat:LoadGraph("{\"nodes\": 3}")
assert(not ok and err:find("an array of nodes expected"), tostring(err))
ok, err = chat:LoadGraph(graph)
assert(ok, err)

local tree = chat.dialogue
SH.SetDTBlockboard(tree, "player", "Bo")
local var = SH.GetGraphBloackboardValue(tree.blackboard, "player")
eq(var.name, "player", "variable object")
eq(var.value, "Bo", "variable value")
SH.SetGraphBlackboardValue(tree.blackboard, "level", 3)
eq(tree.blackboard:GetValue("level"), 3, "a new variable")
eq(SH.GetGraphBloackboardValue(tree.blackboard, "missing"), nil, "no such variable")

SH.StartDialogueTree(chat)
eq(table.concat(shown, "|"), "0:Hi Bo|choose Sure=0,No=1|0:Sure|1:", "up to the pause")
eq(table.concat(events, ","), "EVENT_CHECK_PROBABILITY_SELECTOR,EVENT_CHECK_BOSS_IN_SCENCE", "events")
assert(chat.isRunning, "waiting")
eq(tree.currentNode.id, "wait", "at the pause")

Storey.Wait(0.6)
eq(shown[#shown], "2:", "the award line")
eq(lastRequest.statement.uid, 13, "award uid")
eq(lastRequest.statement.happens[1], "coins", "award happens")
lastRequest.Continue()
assert(not chat.isRunning, "done")
eq(finished, tree, "finished with the tree")

-- Replacing and clearing handlers.
local count = 0
SH.OnSubtitlesRequest(function() count = count + 1 end, false)
SH.OnSubtitlesRequest(nil, true)
chat:StartDialogue()
eq(count, 0, "cleared")
chat:StopDialogue(false)

-- The run's summary line names the dialogue and how it ended: the last choice answered,
-- no choice, or stopped without success.
local function dialogueLine()
    for _, line in ipairs(Engine.RunReport.Lines()) do
        if line:find("^dialogue ") then return line end
    end
end
SH.OnSubtitlesRequest(function(req) req.Continue() end)
SH.OnMultipleChoiceRequest(function(req) req.SelectOption(1) end)
local graphs = {
    { graph = [[{"name": "Pick", "nodes": [
        {"id": "ask", "type": "PhoneChatMultipleChoiceNode",
         "availableChoices": [{"statement": {"text": "a"}}, {"statement": {"text": "b"}}], "next": ["a", "b"]},
        {"id": "a", "type": "StatementNodeLocalization", "statement": {"text": "A"}},
        {"id": "b", "type": "StatementNodeLocalization", "statement": {"text": "B"}}]}]],
      line = "dialogue 'Pick' ended with choice 1" },
    { graph = [[{"name": "Hello", "nodes": [
        {"id": "hi", "type": "StatementNodeLocalization", "statement": {"text": "hi"}}]}]],
      line = "dialogue 'Hello' ended" },
}
for _, case in ipairs(graphs) do
    local talk = Engine.GameObject("Summary"):AddComponent("DialogueTreeController")
    assert(talk:LoadGraph(case.graph))
    talk:StartDialogue()
    eq(dialogueLine(), case.line, "summary of " .. case.line)
end
SH.OnSubtitlesRequest(function() end)                  -- left waiting, then stopped
local waiting = Engine.GameObject("Waiting"):AddComponent("DialogueTreeController")
assert(waiting:LoadGraph(graphs[2].graph))
waiting:StartDialogue()
waiting:StopDialogue(false)
eq(dialogueLine(), "dialogue 'Hello' stopped without success", "a stopped dialogue")
SH.OnSubtitlesRequest(nil, true)
SH.OnMultipleChoiceRequest(nil, true)

-- Statements made by scripts.
local st = PhoneChatStatement("hello")
eq(st.text, "hello", "text")
eq(st.nameID, "", "nameID")
st.NoteData = true
eq(PhoneChatStatement.IsNoteData, true, "class-wide through an instance")
PhoneChatStatement.IsNoteData = false
local uid = tostring(PhoneChatStatement.GetUid())
assert(#uid == 5 and not uid:find("[09]"), uid)
local talk = TalkStatement("bubble", nil, "meta")
eq(talk:ToString(), "bubble", "talk text")
eq(talk.meta, "meta", "talk meta")
return true
