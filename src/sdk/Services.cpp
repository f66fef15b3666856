/*
 * Turns dependency verdicts into names and back through one shared table, and writes analytics
 * parameters as text for the journal.
 */
#include "sdk/Services.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace Game::SDK {

namespace {
// A new status needs a row here and a larger array size; without a row its name falls back to
// "UnavailableOther".
constexpr std::array<std::pair<DependencyStatus, const char*>, 8> kStatusNames{{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};
}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
    for (const auto& [s, name] : kStatusNames)
        if (s == status) return name;
    return "UnavailableOther";
}

// Matches exactly, including case. Unlike the opposite direction, an unknown name has no fallback
// and gives nullopt.
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name) {
    for (const auto& [s, n] : kStatusNames)
        if (name == n) return s;
    return std::nullopt;
}

// The type tag keeps equal-looking values apart: integer 3 gives "level:int=3", text "3" gives
// "level:string=3". After the two get_if tests only the string alternative is left.
std::string AnalyticsParameter::Describe() const {
    if (const auto* i = std::get_if<int64_t>(&value)) return name + ":int=" + std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return fmt::format("{}:double={}", name, *d);
    return name + ":string=" + std::get<std::string>(value);
}

}  // namespace Game::SDK
