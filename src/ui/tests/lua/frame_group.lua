-- A frame group built and driven from a script: frames by address, the change
-- function, switching by name and by index, the read-only state.
local go = Engine.GameObject.Create("Badge", Test.Canvas(), true)
go:SetActive(false)
local group = go:AddComponent("FrameGroup")
group.Frames = {
    Game.Frame("Gold", "Assets/UI/Frames/Gold.prefab"),
    Game.Frame("Silver", "Assets/UI/Frames/Silver.prefab"),
}
group.DefaultFrame = "Silver"
Test.Eq(#group.Frames, 2, "frames")
Test.Eq(group.Frames[2].Addr, "Assets/UI/Frames/Silver.prefab", "address")
Test.Eq(group.Initialized, false, "initialised before the start")

local shown = {}
group:SetFrameChangeFunc(function(rect) shown[#shown + 1] = rect.gameObject.name end)
go:SetActive(true)
assert(Test.WaitUntil(function() return group.Current ~= nil end), "the default frame shows")
Test.Eq(group.SelectedFrame, "Silver", "selected")
Test.Eq(shown[1], "Silver(Clone)", "told")

group:SetFrameByIndex(0)
assert(Test.WaitUntil(function() return shown[2] ~= nil end), "switched by index")
Test.Eq(shown[2], "Gold(Clone)", "index 0")
Test.Eq(group.Current.parent, go.transform, "the instance is the group's child")
Test.Eq(group.Frames[1].TFrame.name, "Gold", "the template is kept")

-- an error in the change function is reported and the group goes on
group:SetFrameChangeFunc(function() error("script broke") end)
group:SetFrameByName("Silver")
assert(Test.WaitUntil(function() return group.SelectedFrame == "Silver" and group.Current.gameObject.name == "Silver(Clone)" end))

-- a reference frame from a script
local ref = Content.AssetReference("Assets/UI/Frames/Gold.prefab")
Test.Eq(ref.AssetId, "Assets/UI/Frames/Gold.prefab", "asset id")
assert(ref:RuntimeKeyIsValid() and not ref:IsValid())
local f = Game.Frame()
f.Name = "ByRef"
f.TemplateRef = ref
local frames = group.Frames
frames[#frames + 1] = f
group.Frames = frames
group:SetFrameChangeFunc(function(rect) shown[#shown + 1] = rect.gameObject.name end)
group:SetFrameByName("ByRef")
assert(Test.WaitUntil(function() return shown[#shown] == "Gold(Clone)" and group.SelectedFrame == "ByRef" end))
