/*
 * Turns a status into its name and back; parsing compares against the same names, so the two
 * directions agree.
 */
#include "engine/dialogue/Status.h"

#include "base/Strings.h"

namespace engine::dialogue {

const char* StatusName(Status status) {
    switch (status) {
        case Status::Failure:
            return "Failure";
        case Status::Success:
            return "Success";
        case Status::Running:
            return "Running";
        case Status::Idle:
            return "Idle";
        case Status::Error:
            return "Error";
    }
    return "Unknown";
}

std::optional<Status> ParseStatus(std::string_view name) {
    const std::string lower = base::ToLower(name);
    // A status added to the enum has to be listed here as well, or its name will not parse.
    for (Status s : {Status::Failure, Status::Success, Status::Running, Status::Idle, Status::Error}) {
        if (lower == base::ToLower(StatusName(s))) return s;
    }
    return std::nullopt;
}

}  // namespace engine::dialogue
