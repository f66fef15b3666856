/*
 * Keeps two lists for the current engine: one report line per service, and the names of marked
 * moments waiting to be taken. Summary and Provide both go through Put, so a service holds either
 * a text or a function, whichever it gave last. Lines leaves its list as it is, while TakeMoments
 * empties the other. CollectMoments(true) must come before Moment for a name to be kept.
 */
#include "engine/core/RunReport.h"

#include <utility>

#include "base/Strings.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

struct ReportLine {
    std::string service;
    std::string text;              // a reported line
    RunReport::LineSource source;  // or the function that makes it
};

struct ReportState {
    std::vector<ReportLine> lines;
    std::vector<std::string> moments;
    bool collecting = false;
};

ReportState& State() {
    static EngineLocal<ReportState> state;
    return state.get();
}

void Put(std::string_view service, std::string text, RunReport::LineSource source) {
    auto& lines = State().lines;
    // Text and source are replaced together, since Lines() prefers a source and an old one would
    // hide a new text.
    for (auto& entry : lines) {
        if (entry.service == service) {
            entry.text = std::move(text);
            entry.source = std::move(source);
            return;
        }
    }
    lines.push_back({std::string(service), std::move(text), std::move(source)});
}

}  // namespace

void RunReport::Summary(std::string_view service, std::string line) { Put(service, std::move(line), nullptr); }

void RunReport::Provide(std::string_view service, LineSource line) {
    if (!line) return;
    Put(service, {}, std::move(line));
}

std::vector<std::string> RunReport::Lines() {
    std::vector<std::string> out;
    // The functions run during this loop, so they must not report a new service: that would grow
    // the list being walked.
    for (const auto& entry : State().lines) out.push_back(entry.source ? entry.source() : entry.text);
    return out;
}

bool RunReport::IsMomentName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && base::OnlyAsciiAlnumOr(name, "_-");
}

bool RunReport::Moment(std::string_view name) {
    if (!IsMomentName(name)) {
        Log::Warning("RunReport: refused the moment name '" + std::string(name.substr(0, 64)) +
                     "' (1 to 64 of A-Z a-z 0-9 _ -)");
        return false;
    }
    // A valid name succeeds even when it is dropped, so a script sees no difference when nobody
    // collects.
    if (!State().collecting) return true;
    auto& moments = State().moments;
    if (moments.size() >= kMaxPendingMoments) {
        Log::Warning("RunReport: refused the moment '" + std::string(name) +
                     "': " + std::to_string(kMaxPendingMoments) + " moments are waiting already");
        return false;
    }
    moments.emplace_back(name);
    return true;
}

void RunReport::CollectMoments(bool on) {
    State().collecting = on;
    if (!on) State().moments.clear();
}

std::vector<std::string> RunReport::TakeMoments() {
    std::vector<std::string> out;
    out.swap(State().moments);
    return out;
}

}  // namespace engine
