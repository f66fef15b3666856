#pragma once
// The result of a dialogue node or task.
#include <optional>
#include <string_view>

namespace engine::dialogue {

// Failure 0, Success 1, Running 2 and Error 4 are the values nodes return; Idle marks a
// node that has not run in the current dialogue.
enum class Status : int { Failure = 0, Success = 1, Running = 2, Idle = 3, Error = 4 };

const char* StatusName(Status status);
// "Success", "Failure", "Running", "Idle", "Error" (any case); none for other texts.
std::optional<Status> ParseStatus(std::string_view name);

}  // namespace engine::dialogue
