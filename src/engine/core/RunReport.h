#pragma once
// engine::RunReport: what a run tells a person when it is over, and the moments a run
// marks on its way. Both belong to the running engine.
//
// - Summary lines: each service that ran reports one line ("camera followed 'Worker'
//   412 frames"); a later report of the same service replaces its line and keeps its
//   place, so a service reports whenever its state changes and the last line stands.
//   `storey run` prints the lines after the run, in the order services first reported.
//   A service whose state changes every frame provides its line instead: a function
//   made into text only when the lines are read. It keeps what it reads alive itself
//   (a shared state the service counts in), so the line outlives the service, and
//   the service's frame costs a counter update rather than a text and a lookup.
// - Moments: scripts mark a named moment of the run ("lobby", "building"); whoever
//   runs the frames and collects them takes the moments marked so far after each frame
//   (`storey run --snapshot DIR` writes a picture of each). A name is 1 to 64 of the
//   characters A-Z a-z 0-9 _ - (it may become a file name); others are refused with a
//   warning. Nothing is kept while nobody collects; at most 64 moments wait to be
//   taken, more are refused the same way.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class RunReport {
  public:
    static void Summary(std::string_view service, std::string line);
    // Replaces the service's line like Summary; `line` is called by each Lines().
    // An empty function leaves the service's line as it is.
    using LineSource = std::function<std::string()>;
    static void Provide(std::string_view service, LineSource line);
    static std::vector<std::string> Lines();

    // Whether marked moments are kept for TakeMoments (off at the start).
    static void CollectMoments(bool on);
    // False when the name is refused (or the waiting list is full).
    static bool Moment(std::string_view name);
    // The moments marked since the last call, in order; the list starts empty again.
    static std::vector<std::string> TakeMoments();

    static bool IsMomentName(std::string_view name);

    static constexpr size_t kMaxPendingMoments = 64;
};

}  // namespace engine
