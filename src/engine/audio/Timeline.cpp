/*
 * Plays timeline assets on the game clock. Play builds a graph with one playable for each unmuted
 * track that yields one, Update advances the time and applies the wrap mode, and Evaluate passes
 * the time on to the playables. Play state and root speed are separate: the playables run when the
 * state is Playing and the speed is not 0. The graph refers to its tracks by raw pointer, and
 * graphAsset_ keeps those tracks alive until the graph is dropped.
 */
#include "engine/audio/Timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace engine {

TimelineClip& TrackAsset::AddClip(TimelineClip clip) {
    // The negated comparisons also catch NaN, which a plain `< 0` test would let through.
    if (!(clip.start >= 0)) clip.start = 0;
    if (!(clip.duration >= 0)) clip.duration = 0;
    if (!(clip.clipIn >= 0)) clip.clipIn = 0;
    clips_.push_back(std::move(clip));
    return clips_.back();
}

// Takes the latest end, not that of the clip added last: clips over 0-5 s and 2-3 s give 5.
// Without clips it is 0.
double TimelineAsset::duration() const {
    double end = 0;
    for (const auto& track : tracks_)
        for (const TimelineClip& clip : track->clips()) end = std::max(end, clip.end());
    return end;
}

PlayableDirector::PlayableDirector() = default;

PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("extrapolationMode", &PlayableDirector::extrapolationMode);
}

// Setting the same asset again leaves playback untouched. For another one, Stop runs while the old
// asset is still held.
void PlayableDirector::SetPlayableAsset(std::shared_ptr<TimelineAsset> asset) {
    if (asset == asset_) return;
    Stop();
    asset_ = std::move(asset);
}

void PlayableDirector::SetTime(double seconds) {
    // Negative and non-finite times become 0. A time past the end is kept as it is, and the next
    // Update while playing applies the wrap mode to it.
    time_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    if (graphBuilt_) Evaluate();
}

void PlayableDirector::Play() {
    if (!asset_) return;
    if (!graphBuilt_) RebuildGraph();
    const bool wasPaused = state_ == PlayState::Paused;
    state_ = PlayState::Playing;
    // A graph built just above while the state was Paused had its playables paused by
    // RebuildGraph, so a first Play has to release them as well. At root speed 0 they stay paused.
    if (wasPaused && rootSpeed_ != 0)
        for (auto& [track, p] : graph_) p->SetPaused(false);
    Evaluate();
}

void PlayableDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    for (auto& [track, p] : graph_) p->SetPaused(true);
}

// Unlike Play, this does not build a graph, so it has no effect after Stop.
void PlayableDirector::Resume() {
    if (state_ != PlayState::Paused || !graphBuilt_) return;
    state_ = PlayState::Playing;
    if (rootSpeed_ == 0) return;  // the graph stays frozen
    for (auto& [track, p] : graph_) p->SetPaused(false);
}

void PlayableDirector::Stop() {
    state_ = PlayState::Paused;
    time_ = 0;
    DropGraph();
}

void PlayableDirector::DropGraph() {
    // Cleared before graphAsset_ is released, because the entries point to tracks that asset may
    // be the last to own.
    graph_.clear();  // the playables stop what they play
    graphAsset_.reset();
    graphBuilt_ = false;
    rootSpeed_ = 1;
}

bool PlayableDirector::SetRootSpeed(double speed) {
    if (!graphBuilt_) return false;
    if (!std::isfinite(speed) || speed < 0) speed = 0;
    const bool wasFrozen = rootSpeed_ == 0;
    rootSpeed_ = speed;
    const bool frozen = rootSpeed_ == 0;
    // Only crossing zero while playing matters to the playables: 1 to 2 sends nothing, 2 to 0
    // pauses them. In the Paused state the speed is just stored, and Play or Resume looks at it
    // later.
    if (frozen != wasFrozen && state_ == PlayState::Playing)
        for (auto& [track, p] : graph_) p->SetPaused(frozen);
    return true;
}

// A track without an entry in the graph, such as one muted at build time, only gets its binding
// stored here; no playable is added for it.
void PlayableDirector::RebindOutput(const TrackAsset* track, Object* output) {
    SetGenericBinding(track, output);
    if (!graphBuilt_ || !track) return;
    for (auto& [t, p] : graph_) {
        if (t != track) continue;
        p.reset();  // the old playable lets go of its output first
        p = track->CreatePlayable(*this, GetGenericBinding(track));
        if (!p) continue;
        if (state_ == PlayState::Playing && rootSpeed_ != 0)
            p->Evaluate(time_);
        else
            p->SetPaused(true);
    }
    // Other methods call through the entries without a null check, so a track that built nothing
    // must lose its entry. Erasing waits until the loop over graph_ is done.
    std::erase_if(graph_, [](const auto& entry) { return entry.second == nullptr; });
}

void PlayableDirector::Evaluate() {
    if (!graphBuilt_) return;
    for (auto& [track, p] : graph_) p->Evaluate(time_);
}

void PlayableDirector::RebuildGraph() {
    DropGraph();
    if (!asset_) return;
    // Pins the asset whose tracks are entered below by raw pointer.
    graphAsset_ = asset_;
    for (const auto& track : graphAsset_->tracks()) {
        if (!track || track->muted) continue;
        auto built = track->CreatePlayable(*this, GetGenericBinding(track.get()));
        if (built) graph_.emplace_back(track.get(), std::move(built));
    }
    graphBuilt_ = true;
    if (state_ == PlayState::Playing) {
        Evaluate();
    } else {
        for (auto& [track, p] : graph_) p->SetPaused(true);
    }
}

void PlayableDirector::SetGenericBinding(const TrackAsset* track, Object* output) {
    if (!track) return;
    if (output)
        outputs_[track] = Handle<Object>(output);
    else
        outputs_.erase(track);
}

Object* PlayableDirector::GetGenericBinding(const TrackAsset* track) const {
    auto it = outputs_.find(track);
    return it == outputs_.end() ? nullptr : it->second.get();
}

TrackPlayable* PlayableDirector::playable(const TrackAsset* track) const {
    for (const auto& [t, p] : graph_)
        if (t == track) return p.get();
    return nullptr;
}

void PlayableDirector::Update() {
    if (state_ != PlayState::Playing || rootSpeed_ == 0) return;
    time_ += Time::deltaTime() * rootSpeed_;
    const double end = duration();
    if (time_ >= end) {
        switch (extrapolationMode) {
            case DirectorWrapMode::Hold:
                time_ = end;
                break;
            case DirectorWrapMode::Loop:
                // With an end of 4, a time of 4.1 wraps to about 0.1, keeping the overshoot. An
                // empty timeline has end 0, where fmod would give NaN.
                time_ = end > 0 ? std::fmod(time_, end) : 0;
                break;
            case DirectorWrapMode::None:
                // Stop has dropped the graph and reset the time, so there is nothing left to
                // evaluate.
                Stop();
                return;
        }
    }
    Evaluate();
}

void PlayableDirector::OnDisable() {
    Stop();
}

}  // namespace engine
