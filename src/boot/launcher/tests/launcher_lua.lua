-- Game.GameLauncher as a script sees it, run by `storey exec`: the splash the scripts
-- hide once they have taken over, and its progress text.

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

local launcher = Game.GameLauncher.Instance
assert(launcher, "the launcher exists")
eq(Game.GameLauncher.Instance, launcher, "one launcher")
local view = launcher.updater
assert(view, "the launcher has its splash")

launcher:Reset()
eq(launcher:IsHide(), false, "Reset shows the splash")
launcher:SetNewProgressMsg("Loading the lobby")
eq(view.ProgressText, "Loading the lobby", "progress text while shown")

launcher:Hide()
eq(launcher:IsHide(), true, "Hide")
launcher:SetNewProgressMsg("not while hidden")
eq(view.ProgressText, "Loading the lobby", "no progress text while hidden")

launcher:Show()
eq(launcher:IsHide(), false, "Show")
launcher:Reset()
eq(view.ProgressText, "", "Reset clears the progress text")
eq(view.Progress, 0, "Reset clears the bar")
return true
