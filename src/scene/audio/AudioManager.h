#pragma once
// Common::Utils::AudioManager: the game's music and sound effects.
//
// One music channel (one source, one clip at a time) and any number of sound
// effects, each on its own source taken from a small pool of idle sources and
// known by a sound id. Clips load by content address through ResManager. A
// music volume and a sound volume live in memory (scripts keep the player's
// choice in their own settings) and reach the sources, the listener (silent
// when both are zero) and timeline audio (the sound volume).
//
//   auto* audio = Common::Utils::AudioManager::Instance();      // on "UGlobalGameObject"
//   audio->PlayBGM("Assets/Res/Audio/BGM/music_logo.mp3", true); // the old music plays until this arrives
//   int32_t id = audio->PlaySound("Assets/Res/Audio/Sfx/Coin.wav", false, [] { /* it ended */ });
//   audio->StopSound(id);                                        // the callback still comes, a frame later
//   audio->SetSoundVolume(0.5f);                                 // 0..1
//
// Sound ids start at 0 and go up by one per PlaySound for the life of the engine;
// an effect is loading, then playing, then ended (its load released, its id
// forgotten, its source back in the pool or destroyed, its callback called).
// Main thread only; load callbacks and the end watcher run on it too.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/UGlobalSingleton.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Timeline.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "resources/AssetOwner.h"

namespace Common::Utils {

class AudioManager : public Common::Template::UGlobalSingleton<AudioManager> {
    STOREY_COMPONENT(AudioManager)

  public:
    // Called (no arguments) once an effect has stopped playing.
    using SoundCallback = std::function<void()>;

    // Most idle effect sources kept.
    static constexpr int32_t poolCount = 5;

    // Loads the clip and plays it on the music channel; the previous music plays
    // on until it arrives. Of several quick calls, the last one's clip plays.
    void PlayBGM(const std::string& path, bool loop);
    // Stops the music (a PlayBGM still loading is dropped).
    void StopBGM();
    // The effect's sound id, at once; the clip loads and plays later.
    int32_t PlaySound(const std::string& path, bool loop, SoundCallback cb = {});
    // Stops the effect with that id (one still loading does not play); other ids: nothing.
    void StopSound(int32_t soundId);
    // Plays the clip once at a world position at full volume (the manager's
    // volumes do not apply; the listener's does). No id, no callback.
    void Play3dSound(const std::string& path, engine::Vector3 position);

    float MusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(float volume);  // clamped to 0..1
    float SoundVolume() const { return m_soundVolume; }
    void SetSoundVolume(float volume);  // clamped to 0..1; also the timeline audio volume
    bool VisibleTimeLineSound() const { return m_visibleTimeLineSound; }
    void SetVisibleTimeLineSound(bool visible);

    // The listener volume (1 while either volume is above 0, else 0), then the timeline state.
    void CheckAudioListenerMute();
    // Timeline players whose audio follows the sound volume.
    void AddTimelineAudioTrack(engine::PlayableDirector* player);
    void RemoveTimelineAudioTrack(engine::PlayableDirector* player);
    // The sound volume to every audio track, and every registered player's graph rebuilt
    // (players that are gone are dropped).
    void UpdateTimeLineSoundState();
    // Rebuilds that one player's graph if it has one.
    void UpdateTimeLineSoundState(engine::PlayableDirector* player);
    // Plays the logo music (a check that audio works).
    void LuaTest();

    // ---- what the manager holds (tests, tools) ----
    engine::AudioSource* musicSource() const { return m_audioSource.get(); }
    engine::AudioListener* listener() const { return m_audioListener.get(); }
    size_t IdleSourceCount() const { return m_ASPool.size(); }
    // Effects loading or playing.
    size_t ActiveSoundCount() const { return m_ASDict.size(); }
    // The source of an effect that is loading or playing, else null.
    engine::AudioSource* SoundSource(int32_t soundId) const;
    size_t TimelineCount() const { return m_TimeLineList.size(); }
    // The next sound id.
    static int32_t NextSoundId();

    // The end watcher's check (once a frame while effects play): ends every
    // watched effect whose source no longer plays, in the order they started.
    void PollEndWatchers();

  protected:
    void Init() override;

  private:
    struct Watch {
        int32_t id;
        engine::Handle<engine::AudioSource> source;
        SoundCallback cb;
    };

    engine::AudioSource* PopAudioSource();
    void _PlaySound(int32_t soundId, bool loop, std::shared_ptr<engine::AudioClip> clip, SoundCallback cb);
    // Watches the effect until its source stops, then ends it.
    void WaitPlayEnd(int32_t soundId, SoundCallback cb);
    engine::Routine WatchEnds();
    // The end of an effect: its load released, its id forgotten, its source pooled or
    // destroyed, then the callback.
    void EndSound(int32_t soundId, const SoundCallback& cb);

    engine::Handle<engine::AudioSource> m_audioSource;                // the music; owner of its load
    std::vector<engine::Handle<engine::AudioSource>> m_ASPool;        // idle effect sources (a stack)
    std::map<int32_t, engine::Handle<engine::AudioSource>> m_ASDict;  // effects loading or playing
    std::vector<engine::Handle<engine::PlayableDirector>> m_TimeLineList;
    engine::Handle<engine::AudioListener> m_audioListener;
    float m_musicVolume = 1;
    bool m_visibleTimeLineSound = true;
    float m_soundVolume = 1;

    uint64_t musicRequest_ = 0;                 // the newest PlayBGM (or StopBGM)

    // What played, for the run's summary line.
    void ReportPlayed();
    std::string musicPlayed_;
    int effectsPlayed_ = 0;
    std::vector<std::string> effectNames_;      // each name once, in the order first played
    std::map<int32_t, AssetOwner> loadOwners_;  // each effect's load owner: its source, even once destroyed
    std::vector<int32_t> stoppedWhileLoading_;  // effects stopped before their clip came
    std::vector<Watch> watches_;                // effects playing, in the order they started
    engine::RoutineHandle watcher_;
    uint64_t seenStops_ = 0;  // the audio system's stop count at the last check
    bool recheck_ = false;    // a watch came in since the last check
    uint64_t oneShots_ = 0;   // Play3dSound calls, for their load owners
};

}  // namespace Common::Utils
