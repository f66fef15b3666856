#pragma once
// Game::SDK::FirebaseEvent: one analytics event as scripts and the platform's native
// part send it, a JSON object
//
//   {"name": "level_up", "arameter": {"level": "3", "value": 0.99}}
//
// The keys "name" and "arameter" are matched regardless of letter case; every
// parameter value is taken as text (numbers keep the text they were written with,
// nested values become their JSON text, null becomes empty). The parameter map may be
// missing or null.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "sdk/Services.h"

namespace Game::SDK {

class FirebaseEvent {
public:
    std::string name;
    // In the order of the text; a repeated key keeps its first place and its last value.
    std::optional<std::vector<std::pair<std::string, std::string>>> arameter;

    // Fails on text that is not a JSON object, a name that is missing, empty or not
    // text (a number counts as its text), or a parameter map that is not an object.
    static base::Result<FirebaseEvent> FromJson(std::string_view json);

    // The typed parameters for the analytics service (Firebase::AnalyticsGetEventParam on
    // each entry, in order; entries without a parameter are left out).
    std::vector<AnalyticsParameter> GetParameter() const;
};

}  // namespace Game::SDK
