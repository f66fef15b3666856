// SceneHelper's timeline operations (declared in SceneHelper.h).
#include <stdexcept>
#include <string>

#include "engine/audio/Timeline.h"
#include "scene/SceneHelper.h"

namespace Common::Utils {

namespace {

// A null player is ignored, but a player that refuses the speed raises std::runtime_error naming
// its object, so callers must have played it first.
void SetRootSpeed(engine::PlayableDirector* tl, double speed) {
    if (!tl) return;
    if (!tl->SetRootSpeed(speed))
        throw std::runtime_error("the timeline player on '" + tl->gameObject()->name() +
                                 "' has no playable graph (it has not been played)");
}

}  // namespace

// Speed 0 holds the timeline through its root speed, without calling the player's own Pause, and
// PlayTimeLine undoes it by setting speed 1.
void SceneHelper::PauseTimeLine(engine::PlayableDirector* tl) {
    SetRootSpeed(tl, 0);
}

void SceneHelper::PlayTimeLine(engine::PlayableDirector* tl) {
    SetRootSpeed(tl, 1);
}

// Only the first track with this name is rebound; later tracks of the same name keep their output.
// Null tracks are skipped, and false means that there was no player, no asset or no matching
// track.
bool SceneHelper::ChangeTimelineSourceObject(engine::PlayableDirector* playable, std::string_view trackName,
                                             engine::Object* changeObj) {
    if (!playable || !playable->playableAsset()) return false;
    for (const auto& track : playable->playableAsset()->tracks()) {
        if (!track || track->name() != trackName) continue;
        playable->RebindOutput(track.get(), changeObj);
        return true;
    }
    return false;
}

}  // namespace Common::Utils
