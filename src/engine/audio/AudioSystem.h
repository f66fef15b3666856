#pragma once
// engine::AudioSystem: the running engine's sound. Every clip that plays (on an
// audio source, a one-shot at a point, a timeline's audio track) is a voice here;
// once a frame (first in FramePhase::EarlyUpdate) the system moves each voice on by the
// frame's unscaled time and ends the voices that reached the end of their clip.
// So "is it still playing" follows the frame clock: a clip of 0.5 s played in one
// frame stops in the first frame that starts at least 0.5 s later.
//
// It also holds the one listener's state (global volume and pause: a paused
// listener holds every voice where it is), and hands what plays to an attached
// AudioMixer, which records it to write the run's sound to a file.
//
// Sources and tracks use it; game code rarely needs it directly:
//
//   auto audio = engine::AudioSystem::Current();      // created with the first use under an engine
//   audio->SetListenerVolume(0.5f);
//
// Main thread only. Each engine gets its own system; holders keep it alive with
// a shared pointer, so a voice never outlives the system it plays in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class AudioSource;
class AudioListener;
class AudioMixer;

// What a voice starts with.
struct VoiceStart {
    std::shared_ptr<AudioClip> clip;
    double offset = 0;  // seconds into the clip
    float volume = 1;   // 0..1 (already clamped by the caller)
    bool loop = false;
    std::string name;               // for the mixer's records: the source's object or the track
    AudioSource* source = nullptr;  // the source playing it (3D position, one-shots), if any
};

class AudioSystem {
  public:
    // The current engine's system, created on first use; null without an engine.
    static std::shared_ptr<AudioSystem> Current();
    // The current engine's system if one was made, without making one.
    static std::shared_ptr<AudioSystem> CurrentIfExists();

    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // One frame: the frame hook calls it with the frame's unscaled time.
    void Step(double deltaSeconds);
    // Seconds the system has been stepped (paused time included).
    double clock() const { return clock_; }

    // ---- voices: `slot` is the owner's index of its voice (-1: none) ----
    // The system keeps it current and sets it to -1 when the voice ends. Starting
    // on a slot that holds a voice stops that one first. The slot must stay where
    // it is while it holds a voice.
    void StartVoice(int32_t& slot, VoiceStart start);
    void StopVoice(int32_t& slot);
    void SetVoicePaused(int32_t slot, bool paused);
    void SetVoiceVolume(int32_t slot, float volume);
    void SetVoiceLoop(int32_t slot, bool loop);
    double VoicePosition(int32_t slot) const;
    void SetVoicePosition(int32_t slot, double seconds);
    size_t VoiceCount() const { return voices_.size(); }
    // Moves on whenever a voice ends, stops or is paused: a watcher that saw the
    // same number last frame knows that everything it watches still plays.
    uint64_t stopSerial() const { return stopSerial_; }

    // ---- the listener ----
    float listenerVolume() const { return listenerVolume_; }
    void SetListenerVolume(float volume);  // clamped to 0..1
    bool paused() const { return paused_; }
    void SetPaused(bool paused);
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    // The position sounds are heard from: the first enabled listener's, else the origin.
    Vector3 ListenerPosition() const;

    // ---- recording (AudioMixer) ----
    void AttachMixer(AudioMixer* mixer);
    void DetachMixer(AudioMixer* mixer);
    AudioMixer* mixer() const { return mixer_; }

  private:
    struct Voice {
        double position = 0;
        double length = 0;
        std::shared_ptr<AudioClip> clip;
        int32_t* slot = nullptr;
        AudioSource* source = nullptr;
        std::string name;
        float volume = 1;
        float distanceGain = 1;
        int32_t record = -1;  // the mixer's open record
        bool loop = false;
        bool paused = false;
        bool spatial = false;
    };
    void EndVoice(size_t index);
    // Closes the voice's record and opens a new one when the voice is audible:
    // every change of what is heard goes through here.
    void Touch(Voice& voice);
    void CloseRecord(Voice& voice);
    float DistanceGain(const Voice& voice) const;

    std::vector<Voice> voices_;
    std::vector<Handle<AudioListener>> listeners_;
    AudioMixer* mixer_ = nullptr;
    FrameHook hook_;
    double clock_ = 0;
    uint64_t stopSerial_ = 0;
    float listenerVolume_ = 1;
    bool paused_ = false;
};

}  // namespace engine
