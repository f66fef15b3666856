#pragma once
// engine::AudioSource and engine::AudioListener: the components that play sound
// and hear it.
//
//   auto* source = go->AddComponent<engine::AudioSource>();
//   source->SetClip(clip);
//   source->SetLoop(false);
//   source->SetVolume(0.8f);              // 0..1, clamped
//   source->Play();                       // from the start; isPlaying() is true at once
//   ...                                   // frames pass: it stops by itself at the clip's end
//   engine::AudioSource::PlayClipAtPoint(clip, {3, 0, 0});   // a one-shot on its own object
//
//   engine::AudioListener::SetVolume(0);  // the one listener's global volume: silences everything
//   engine::AudioListener::SetPause(true);  // holds every source where it is
//
// A source plays one clip at a time. Playback is simulated on the frame clock
// (see AudioSystem.h): a non-looping source stops by itself once the clip's
// length has passed; a looping one plays until Stop(). Disabling or destroying
// a source stops it.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class AudioSource final : public Behaviour {
    STOREY_COMPONENT(AudioSource)

  public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops the one playing.
    void SetClip(std::shared_ptr<AudioClip> clip);
    // A clip a script hands over (an asset the content package made); null clears it.
    void SetClipObject(AudioClip* clip);

    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1 (NaN: 0)
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    // 0: heard the same everywhere; 1: fades with the distance to the listener.
    float spatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);  // clamped to 0..1
    float minDistance() const { return minDistance_; }
    void SetMinDistance(float distance) { minDistance_ = distance > 0 ? distance : 0; }
    float maxDistance() const { return maxDistance_; }
    void SetMaxDistance(float distance) { maxDistance_ = distance > 0 ? distance : 0; }

    // Plays the clip from the start (a source without a clip logs a warning).
    void Play();
    void Stop();
    // Holds playback where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Playing: started and not yet stopped or finished. A source held by the
    // listener's pause still counts as playing; one paused itself does not.
    bool isPlaying() const { return voice_ >= 0 && !paused_; }
    // Seconds into the clip.
    float time() const;
    void SetTime(float seconds);

    // Plays `clip` once at `position` on a new object ("One shot audio") that goes
    // when the clip has ended; at `volume`, fading with the distance to the listener.
    static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume = 1);

    static void DeclareFields(FieldList& f);

  protected:
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioSystem;
    void OnVoiceEnded();
    float VoiceVolume() const { return mute_ ? 0.0f : volume_; }

    std::shared_ptr<AudioSystem> system_;
    std::shared_ptr<AudioClip> clip_;
    int32_t voice_ = -1;
    float volume_ = 1;
    float spatialBlend_ = 0;
    float minDistance_ = 1;
    float maxDistance_ = 500;
    bool loop_ = false;
    bool mute_ = false;
    bool paused_ = false;
    bool oneShot_ = false;  // made by PlayClipAtPoint: its object goes when the clip ends
};

// The one listener: where sounds are heard from, and the global volume and pause
// (class-wide, as scripts use them: Engine.AudioListener.volume).
class AudioListener final : public Behaviour {
    STOREY_COMPONENT(AudioListener)

  public:
    AudioListener();
    ~AudioListener() override;

    static float volume();
    static void SetVolume(float volume);  // clamped to 0..1 (NaN: 0)
    static bool pause();
    static void SetPause(bool paused);

  private:
    std::shared_ptr<AudioSystem> system_;
};

}  // namespace engine
