-- The tab and page views from a script, beyond the documented examples: entries
-- as values, the page list and the update function set as a field.
local canvas = Engine.GameObject.Create("Canvas", nil, true)
canvas:AddComponent("Canvas")

local row = Engine.GameObject.Create("Row", canvas.transform, true)
local tabs = row:AddComponent("TabView")
local button = Engine.GameObject.Create("Tab", row.transform, true)
button:AddComponent("Image")
local panel = Engine.GameObject.Create("Panel", row.transform, true).rectTransform
local entry = Game.TabViewEntry(button:AddComponent("Button"), panel)
assert(entry.Panel == panel)
tabs:AddEntry(entry)
tabs:AddEntry(Game.TabViewEntry())               -- an entry without button or panel is harmless
assert(tabs.EntryCount == 2 and tabs:GetEntry(0).Tab == entry.Tab and tabs:GetEntry(5) == nil)
Storey.Step(2)
assert(tabs.SelectedTabIndex == 0 and panel.gameObject.activeSelf)
tabs:SwitchtoTab(1)
assert(not panel.gameObject.activeSelf, "the panel of tab 0 is hidden")
local ok = pcall(tabs.SwitchtoTab, tabs, "one")
assert(not ok, "a wrong argument is an error, not a crash")

local view = Engine.GameObject.Create("View", canvas.transform, true)
view.rectTransform.sizeDelta = Engine.Vector2(200, 100)
local pages = view:AddComponent("PageView")
pages.vertical = false
local content = Engine.GameObject.Create("Content", view.transform, true).rectTransform
content.sizeDelta = Engine.Vector2(400, 100)
local a = Engine.GameObject.Create("A", content, true).rectTransform
local b = Engine.GameObject.Create("B", content, true).rectTransform
pages.content = content
pages.Contents = { a, b }
assert(#pages.Contents == 2 and pages.Contents[2] == b)
local seen = {}
pages.updateFunc = function(index, page) seen[#seen + 1] = page end
Storey.Step(3)
assert(#seen == 0, "setting the field reports nothing by itself")
pages:ScrollTo(1)
Storey.Step(1)
assert(seen[1] == b and pages.CurContentIndex == 1 and not pages.IsDragging)
pages.Contents = {}
pages:ScrollTo(0)                                -- no pages: nothing happens
Storey.Step(2)
assert(pages.CurContentIndex == 1 and #seen == 1)
return true
