-- The recycling list from Lua: callbacks with 0-based indexes, callback fields, a grid
-- sized by a callback, rows the script supplies, re-entrant and deferred updates, the
-- errors scripts get, snapping with dots.
local List = Game.ScrollRectEx

local canvas = Engine.GameObject.Create("Canvas", nil, true)
canvas:AddComponent("Canvas")

local function MakeList(name, layout, rowSize)
    local view = Engine.GameObject.Create(name, canvas.transform, true)
    view.rectTransform.sizeDelta = Engine.Vector2(300, 250)
    local list = view:AddComponent("ScrollRectEx")
    local content = Engine.GameObject.Create("Content", view.transform, true)
    content.rectTransform.anchorMin = Engine.Vector2(0, 1)
    content.rectTransform.anchorMax = Engine.Vector2(1, 1)
    content.rectTransform.sizeDelta = Engine.Vector2(0, 0)
    local row = Engine.GameObject.Create("Row", content.transform, true)
    row.rectTransform.sizeDelta = rowSize
    list.content = content.rectTransform
    list.m_layoutType = layout
    list.inertia = false
    return list
end

-- Fields and callback fields.
local list = MakeList("Plain", List.ItemLayoutType.Vertical, Engine.Vector2(300, 100))
assert(list.m_layoutType == 1 and List.CriticalItemType.DownToShow == 3)
list.poolSize = 7
assert(list.poolSize == 7)
local filled = {}
list.itemCountFunc = function() return 10 end
list.updateFunc = function(index, item) filled[#filled + 1] = index end
assert(type(list.updateFunc) == "function")
list:UpdateData(false, true)
assert(#filled == 3 and filled[1] == 0 and filled[3] == 2, table.concat(filled, ","))
assert(list:GetScrollItemIsInUse(0) and not list:GetScrollItemIsInUse(3))
assert(list.content.rect.height == 1000)
list:ScrollTo(9)
assert(list.content.anchoredPosition.y == 750)
list.updateFunc = nil
list:ScrollTo(0)  -- no callback, nothing to call

-- A grid whose cells a callback sizes: three cells of 100 fit a 300-wide line.
local grid = MakeList("Grid", List.ItemLayoutType.HorizontalThenVertical, Engine.Vector2(100, 100))
grid:SetItemCountFunc(function() return 20 end)
grid:SetItemSizeFunc(function(index) return Engine.Vector2(100, 100) end)
local placed = {}
grid:SetLayoutFunc(function(index, item) placed[index] = item.anchoredPosition end)
grid:UpdateData(false, true)
assert(placed[3].x == 0 and placed[3].y == -200, tostring(placed[3]))
assert(placed[5].x == 200 and placed[5].y == -200)
assert(placed[8] ~= nil and placed[9] == nil)  -- the fourth line starts below the 250-high view

-- Rows the script supplies and takes back.
local supplied = MakeList("Supplied", List.ItemLayoutType.Vertical, Engine.Vector2(300, 100))
local given, back = 0, {}
supplied:SetItemCountFunc(function() return 10 end)
supplied:SetItemGetAndRecycleFunc(function(index)
    given = given + 1
    return Engine.GameObject.Create("Mine" .. index, nil, true)
end, function(item) back[#back + 1] = item.gameObject.name end)
supplied:UpdateData(false, true)
assert(given == 3)
supplied:ScrollToPos(Engine.Vector2(0, 150))
assert(#back == 1 and back[1] == "Mine0", table.concat(back, ","))

-- An update asked for from inside a callback runs after the walk it interrupted.
local nested = MakeList("Nested", List.ItemLayoutType.Vertical, Engine.Vector2(300, 100))
local count, order, asked = 10, {}, false
nested:SetItemCountFunc(function() return count end)
nested:SetUpdateFunc(function(index)
    order[#order + 1] = index
    if index == 0 and not asked then
        asked = true
        count = 3
        nested:UpdateData(true, true, function() order[#order + 1] = "inner" end)
    end
end)
nested:UpdateData(false, true)
assert(table.concat(order, ",") == "0,1,2,0,1,2,inner", table.concat(order, ","))
assert(nested.DataCount == 3)

-- Two deferred updates in one frame: one frame apart, both run.
local deferred = MakeList("Deferred", List.ItemLayoutType.Vertical, Engine.Vector2(300, 100))
local ran = {}
deferred:SetItemCountFunc(function() return 4 end)
deferred:UpdateData(false, false, function() ran[#ran + 1] = Storey.Frame() end)
deferred:UpdateData(false, false, function() ran[#ran + 1] = Storey.Frame() end)
assert(#ran == 0 and deferred.DataCount == 0)
assert(Storey.WaitUntil(function() return #ran == 1 end))
assert(deferred.DataCount == 4)
assert(Storey.WaitUntil(function() return #ran == 2 end))
assert(ran[2] > ran[1])

-- Errors scripts get.
local broken = MakeList("Broken", List.ItemLayoutType.Vertical, Engine.Vector2(300, 100))
broken:SetItemCountFunc(function() return 5 end)
broken:SetItemSizeFunc(function() return Engine.Vector2(300, 100) end)
broken:SetItemNameFunc(function(index) return index == 1 and "Missing" or "Row" end)
local ok, err = pcall(broken.UpdateData, broken, false, true)
assert(not ok and err:find("Item Name 'Missing' not exsit!", 1, true), err)
assert(broken:GetScrollItemIsInUse(0))  -- the rows before the failure stay

-- Snapping pages with dots.
local pages = MakeList("Pages", List.ItemLayoutType.Horizontal, Engine.Vector2(300, 250))
pages.m_SnapEnable = true
pages:SetItemCountFunc(function() return 4 end)
local snapped = {}
pages:SetSnapIndexUpdateFunc(function(new, previous) snapped[#snapped + 1] = new .. "<" .. previous end)
local holder = Engine.GameObject.Create("Dots", canvas.transform, true)
local dotTemplate = Engine.GameObject.Create("Dot", holder.transform, true)
dotTemplate:AddComponent("Image")
dotTemplate:AddComponent("Button")
local dots = holder:AddComponent("ScrollRectDotsEx")
dots.m_Scroll = pages
dots.m_SnapDotTemplate = dotTemplate
local clicked
dots:SetDotClickFunc(function(index) clicked = index end)
pages:UpdateData(false, true)
Storey.Step()
dots:UpdateDots()
assert(Storey.WaitUntil(function() return dots.DotCount == 4 end))
assert(not dots:DotAt(0).interactable and dots:DotAt(3).interactable)
dots:DotAt(3):Press()
assert(clicked == 3 and pages.SnapIndex == 3)
Storey.Wait(1)
assert(math.abs(pages.content.anchoredPosition.x + 900) < 0.01, tostring(pages.content.anchoredPosition))
assert(table.concat(snapped, ",") == "0<-1,3<0", table.concat(snapped, ","))
assert(pcall(pages.ScrollTo, pages, 1))  -- refused with a warning, not an error
assert(Storey.LogContains("Auto scroll to can't use in snap mode"))
return true
