#pragma once
// The timeline's audio: an AudioTrack holds clips that play audio clips while a
// timeline player passes over them.
//
//   auto* track = timeline->CreateTrack<engine::AudioTrack>("Voice");
//   track->volume = 0.8f;                                  // the track's volume
//   track->CreateClip(line, 2.0, 0.5f);                    // at 2 s, at half volume
//   engine::AudioTrack::SetGlobalVolume(0.5f);             // every audio track, class-wide
//   player->RebuildGraph();                                // a running timeline hears it from now
//
// The volume rule: when a graph is built, each clip plays at
// clamp(clip volume x track volume x global volume, 0, 1); a player's graph keeps
// those volumes until it is rebuilt. A track whose output is an AudioSource also
// takes that source's volume (0 when it is muted).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Timeline.h"

namespace engine {

// What an audio clip on a track plays.
class AudioPlayableAsset final : public Object {
  public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;  // repeats the clip over a longer timeline clip
    const char* TypeName() const override { return "AudioPlayableAsset"; }
};

class AudioTrack final : public TrackAsset {
  public:
    explicit AudioTrack(std::string name = {}) : TrackAsset(std::move(name)) {}

    float volume = 1;

    // The class-wide volume of every audio track (default 1), per engine.
    static float globalVolume();
    static void SetGlobalVolume(float volume);
    // clamp(clip x track x global, 0, 1); NaN counts as 0.
    static float ClipVolume(float clipVolume, float trackVolume, float globalVolume);

    // A clip playing `clip` from `start` for the clip's length, at `volume`.
    TimelineClip& CreateClip(std::shared_ptr<AudioClip> clip, double start, float volume = 1);

    std::unique_ptr<TrackPlayable> CreatePlayable(PlayableDirector& player, Object* output) const override;

    const char* TypeName() const override { return "AudioTrack"; }
};

// An audio track in a built graph: plays each clip while the player's time is over it.
class AudioTrackPlayable final : public TrackPlayable {
  public:
    struct ClipState {
        TimelineClip clip;  // as it was when the graph was built
        std::shared_ptr<AudioClip> audio;
        float volume = 1;  // as built
        bool loop = false;
        int32_t voice = -1;
        bool played = false;  // started since the player's time last entered the clip
    };

    AudioTrackPlayable(std::vector<ClipState> clips, std::string name);
    ~AudioTrackPlayable() override;

    void Evaluate(double time) override;
    void SetPaused(bool paused) override;

    // The volumes the clips play at, in clip order.
    std::vector<float> volumes() const;
    size_t playingCount() const;

  private:
    std::shared_ptr<AudioSystem> system_;
    std::vector<ClipState> clips_;  // never resized once built: the voices keep their slots in it
    std::string name_;
    double lastTime_ = -1;
    bool paused_ = false;
};

}  // namespace engine
