-- Checks shared by the platform's storey exec scripts (require "checks").
local checks = {}

-- Raises an error naming `what` when the values differ.
function checks.eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

-- The `text` fields of a list of records, one per line.
function checks.texts(records)
    local out = {}
    for i, r in ipairs(records) do out[i] = r.text end
    return table.concat(out, "\n")
end

return checks
