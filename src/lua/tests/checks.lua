-- Checks shared by this module's storey exec scripts (require "checks").
local checks = {}

-- Raises an error naming `what` when the values differ.
function checks.eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

-- A check like eq for numbers that may differ by up to `tolerance`:
-- local near = checks.within(1e-4); near(x, 1.5, "x")
function checks.within(tolerance)
    return function(actual, expected, what)
        if math.abs(actual - expected) > tolerance then
            error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
        end
    end
end

return checks
