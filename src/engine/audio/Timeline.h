#pragma once
// A small timeline: timeline players (PlayableDirector) that play a timeline
// asset's tracks on the game clock.
//
// A TimelineAsset holds tracks; a track holds clips (where they sit on the
// timeline and the asset each one plays) and, per player, an output: the object
// bound to it (SetGenericBinding). When a player builds its graph, every track
// makes a TrackPlayable from its clips and its output; the player then hands the
// playables its time each frame while it plays. A new kind of track derives
// from TrackAsset and TrackPlayable (the audio track is in AudioTrack.h).
//
//   auto timeline = engine::TimelineAsset::Create("Intro");
//   auto* music = timeline->CreateTrack<engine::AudioTrack>("Music");
//   music->CreateClip(clip, 0.5);                          // starts half a second in
//   auto* player = go->AddComponent<engine::PlayableDirector>();
//   player->SetPlayableAsset(timeline);
//   player->SetGenericBinding(music, source);              // the track's output (optional for audio)
//   player->Play();
//
// The graph is built on Play() (or RebuildGraph()) and keeps what the tracks
// were when it was built: changing a track's settings reaches a playing timeline
// when its graph is rebuilt. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class PlayableDirector;

// One clip on a track.
struct TimelineClip {
    double start = 0;  // seconds on the timeline
    double duration = 0;
    double clipIn = 0;  // seconds into the asset at `start`
    std::string displayName;
    std::shared_ptr<Object> asset;  // what the clip plays; its kind belongs to the track
    double end() const { return start + duration; }
};

// What a track builds into a player's graph.
class TrackPlayable {
  public:
    virtual ~TrackPlayable() = default;
    // The player's time, once a frame while it plays and after a jump.
    virtual void Evaluate(double time) = 0;
    // The player paused (true) or went on (false).
    virtual void SetPaused(bool /*paused*/) {}
};

class TrackAsset : public Object {
  public:
    explicit TrackAsset(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    // A muted track builds nothing.
    bool muted = false;

    const std::vector<TimelineClip>& clips() const { return clips_; }
    TimelineClip& AddClip(TimelineClip clip);

    // The track's part of `player`'s graph; `output` is what the player binds to
    // the track (null when nothing is).
    virtual std::unique_ptr<TrackPlayable> CreatePlayable(PlayableDirector& player, Object* output) const = 0;

    const char* TypeName() const override { return "TrackAsset"; }

  private:
    std::string name_;
    std::vector<TimelineClip> clips_;
};

class TimelineAsset final : public Object {
  public:
    explicit TimelineAsset(std::string name = {}) : name_(std::move(name)) {}
    static std::shared_ptr<TimelineAsset> Create(std::string name = {}) {
        return std::make_shared<TimelineAsset>(std::move(name));
    }
    const std::string& name() const { return name_; }

    template <typename T, typename... A>
    T* CreateTrack(A&&... args) {
        auto track = std::make_shared<T>(std::forward<A>(args)...);
        T* raw = track.get();
        tracks_.push_back(std::move(track));
        return raw;
    }
    const std::vector<std::shared_ptr<TrackAsset>>& tracks() const { return tracks_; }
    // Seconds: the end of the last clip.
    double duration() const;

    const char* TypeName() const override { return "TimelineAsset"; }

  private:
    std::string name_;
    std::vector<std::shared_ptr<TrackAsset>> tracks_;
};

enum class PlayState { Paused, Playing };
// What a player does at the end of its timeline.
enum class DirectorWrapMode { Hold, Loop, None };

class PlayableDirector final : public Behaviour {
    STOREY_COMPONENT(PlayableDirector)

  public:
    PlayableDirector();
    ~PlayableDirector() override;

    const std::shared_ptr<TimelineAsset>& playableAsset() const { return asset_; }
    // A new asset stops the player and drops its graph.
    void SetPlayableAsset(std::shared_ptr<TimelineAsset> asset);

    // Hold: stays on the last moment; Loop: starts over; None (default): stops.
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;

    double time() const { return time_; }
    // Jumps (the graph, when built, follows at once).
    void SetTime(double seconds);
    double duration() const { return asset_ ? asset_->duration() : 0.0; }
    PlayState state() const { return state_; }

    // Builds the graph when there is none and plays from time().
    void Play();
    void Pause();
    void Resume();
    // Stops, drops the graph and goes back to time 0.
    void Stop();
    // Hands the current time to the graph.
    void Evaluate();
    // Builds the graph anew from the asset and the outputs, keeping time and state.
    void RebuildGraph();
    bool graphValid() const { return graphBuilt_; }

    // The speed of the graph's root playable (1 when built): 0 freezes everything in it
    // (time stands still, the tracks pause) while the player stays Playing. False, and
    // nothing changed, without a built graph. A new graph starts at 1.
    bool SetRootSpeed(double speed);
    double rootSpeed() const { return rootSpeed_; }

    // The output of a track (the object it drives), per player.
    void SetGenericBinding(const TrackAsset* track, Object* output);
    // Binds the output and, when the graph is built, rebuilds that track's part of it now
    // (the rest of the graph, time, state and speed stay as they are).
    void RebindOutput(const TrackAsset* track, Object* output);
    Object* GetGenericBinding(const TrackAsset* track) const;
    // The built playable of a track, or null.
    TrackPlayable* playable(const TrackAsset* track) const;

    static void DeclareFields(FieldList& f);

  protected:
    void Update() override;
    void OnDisable() override;

  private:
    void DropGraph();

    std::shared_ptr<TimelineAsset> asset_;
    std::shared_ptr<TimelineAsset> graphAsset_;  // the tracks the graph was built from
    std::map<const TrackAsset*, Handle<Object>> outputs_;
    std::vector<std::pair<const TrackAsset*, std::unique_ptr<TrackPlayable>>> graph_;
    double time_ = 0;
    double rootSpeed_ = 1;
    PlayState state_ = PlayState::Paused;
    bool graphBuilt_ = false;
};

}  // namespace engine
