/*
 * Exposes audio and timeline playback to Lua scripts. RegisterAudioLua first binds the engine's
 * sources, listener, timeline player and audio tracks, then the game-wide AudioManager. Most
 * entries pass straight to a C++ member; the lambdas stand where a script may leave out an
 * argument, where an overload must be chosen, or where a raw clip pointer from Lua has to become a
 * shared one. No state is kept here: the bindings live in the LuaEnv and act on the objects that
 * scripts hand in.
 */
#include "scene/audio/AudioLua.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTrack.h"
#include "engine/audio/Timeline.h"
#include "scene/audio/AudioManager.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::AudioTrack;
using engine::PlayableDirector;
using Framework::Lua::LuaEnv;

// Properties given only a getter, such as isPlaying, duration and graphValid, have no setter for
// scripts to reach. Optional parameters in the lambdas let a script omit the value, and value_or
// then supplies the default.
void BindEngineAudio(LuaEnv& env) {
    // The clip property trades in raw pointers on both sides: the getter unwraps the source's
    // shared pointer, and the setter goes through SetClipObject, which takes the raw form.
    env.Class<AudioSource>("Engine.AudioSource")
        .Base<engine::Behaviour>()
        .Property(
            "clip", [](const AudioSource& s) { return s.clip().get(); },
            [](AudioSource& s, AudioClip* clip) { s.SetClipObject(clip); })
        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::SetSpatialBlend)
        .Property("minDistance", &AudioSource::minDistance, &AudioSource::SetMinDistance)
        .Property("maxDistance", &AudioSource::maxDistance, &AudioSource::SetMaxDistance)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Static("PlayClipAtPoint",
                [](AudioClip* clip, engine::Vector3 position, std::optional<float> volume) {
                    // A nil clip plays nothing and raises no error.
                    if (!clip) return;
                    // PlayClipAtPoint takes a shared pointer, so a share is obtained from the
                    // clip's existing owner. Wrapping the raw pointer in a new shared_ptr would
                    // create a second owner and delete the clip twice. If no shared_ptr owns the
                    // clip, lock() gives null and the call does nothing. An omitted volume means
                    // 1.0.
                    if (auto shared = clip->weak_from_this().lock())
                        AudioSource::PlayClipAtPoint(shared, position, volume.value_or(1.0f));
                });
    // Volume and pause are static, so a script sets them on the class, as
    // Engine.AudioListener.volume, and not on one listener in the scene.
    env.Class<AudioListener>("Engine.AudioListener")
        .Base<engine::Behaviour>()
        .StaticProperty("volume", &AudioListener::volume, &AudioListener::SetVolume)
        .StaticProperty("pause", &AudioListener::pause, &AudioListener::SetPause);

    // The quoted names are what scripts write, so they must stay the same even if the C++
    // enumerators are renamed.
    env.Enum<engine::PlayState>(
        "Engine.PlayState", {{"Paused", engine::PlayState::Paused}, {"Playing", engine::PlayState::Playing}});
    env.Enum<engine::DirectorWrapMode>("Engine.DirectorWrapMode", {{"Hold", engine::DirectorWrapMode::Hold},
                                                                   {"Loop", engine::DirectorWrapMode::Loop},
                                                                   {"None", engine::DirectorWrapMode::None}});
    // Most values go through getters and setters, but extrapolationMode is bound as a plain field,
    // so writing it from Lua runs no code of the player.
    env.Class<PlayableDirector>("Engine.PlayableDirector")
        .Base<engine::Behaviour>()
        .Property("time", &PlayableDirector::time, &PlayableDirector::SetTime)
        .Property("duration", &PlayableDirector::duration)
        .Property("state", &PlayableDirector::state)
        .Property("graphValid", &PlayableDirector::graphValid)
        .Field("extrapolationMode", &PlayableDirector::extrapolationMode)
        .Method("Play", &PlayableDirector::Play)
        .Method("Pause", &PlayableDirector::Pause)
        .Method("Resume", &PlayableDirector::Resume)
        .Method("Stop", &PlayableDirector::Stop)
        .Method("Evaluate", &PlayableDirector::Evaluate)
        .Method("RebuildGraph", &PlayableDirector::RebuildGraph)
        // Timelines come with content in a game; a script can also lay one out on a player.
        .Method("CreateAudioTrack", [](PlayableDirector& player, std::optional<std::string> name) {
            // A player without a timeline first gets an empty one carrying the player's name; one
            // that has a timeline keeps it and gains a further track. Without this step the line
            // below would dereference a null asset.
            if (!player.playableAsset())
                player.SetPlayableAsset(engine::TimelineAsset::Create(player.name()));
            // The new track is returned so that the script can go on to call CreateClip on it.
            // This lambda itself does not call RebuildGraph or Play; both are bound above for the
            // script to use.
            return player.playableAsset()->CreateTrack<AudioTrack>(name.value_or("Audio Track"));
        });
    // Two volumes are offered here: `volume` is a field of one track, while globalVolume is static
    // and has a setter function.
    env.Class<AudioTrack>("Engine.AudioTrack")
        .Base<engine::Object>()
        .Property("name", &AudioTrack::name)
        .Field("volume", &AudioTrack::volume)
        .StaticProperty("globalVolume", &AudioTrack::globalVolume, &AudioTrack::SetGlobalVolume)
        .Method("CreateClip",
                [](AudioTrack& track, AudioClip* clip, double start, std::optional<float> volume) {
                    // A nil clip and a clip that no shared_ptr owns both end as null here, so one
                    // test covers the two cases.
                    std::shared_ptr<AudioClip> shared = clip ? clip->weak_from_this().lock() : nullptr;
                    if (!shared) return false;
                    // The track receives its own share of the clip by the move. The start is
                    // passed on unchecked, and an omitted volume becomes 1.0.
                    track.CreateClip(std::move(shared), start, volume.value_or(1.0f));
                    // The result tells the script only whether a clip was added; the clip object
                    // itself is not handed back.
                    return true;
                })
        // The volumes the track's clips play at in that player's graph (empty without one).
        .Method("PlayingVolumes", [](const AudioTrack& track, PlayableDirector* player) {
            // The lookup uses the track's address as its key in that player's graph. dynamic_cast
            // turns both a missing playable and one of another type into null, so these cases and
            // a nil player give an empty list instead of an error.
            auto* built =
                player ? dynamic_cast<engine::AudioTrackPlayable*>(player->playable(&track)) : nullptr;
            return built ? built->volumes() : std::vector<float>{};
        });
}

// Instance is a property, so scripts write AudioManager.Instance without a call, and the lambda
// asks the manager anew at each read. The music and sound volumes can be set by assignment or by
// method, both running the same setter. UpdateTimeLineSoundState is bound twice, and its lambdas
// select the form without arguments and the form for one player.
void BindAudioManager(LuaEnv& env) {
    env.Class<AudioManager>("Common.Utils.AudioManager")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return AudioManager::Instance(); })
        .Constant("poolCount", AudioManager::poolCount)
        .Method("PlayBGM", &AudioManager::PlayBGM)
        .Method("StopBGM", &AudioManager::StopBGM)
        .Method(
            "PlaySound",
            [](AudioManager& m, const std::string& path, bool loop, std::optional<std::function<void()>> cb) {
                // A script may leave out the callback, which then becomes an empty SoundCallback.
                // The lambda is needed because a member pointer would bring along no default
                // argument.
                return m.PlaySound(path, loop, cb.value_or(AudioManager::SoundCallback{}));
            })
        .Method("StopSound", &AudioManager::StopSound)
        .Method("Play3dSound", &AudioManager::Play3dSound)
        .Property("MusicVolume", &AudioManager::MusicVolume, &AudioManager::SetMusicVolume)
        .Method("SetMusicVolume", &AudioManager::SetMusicVolume)
        .Property("SoundVolume", &AudioManager::SoundVolume, &AudioManager::SetSoundVolume)
        .Method("SetSoundVolume", &AudioManager::SetSoundVolume)
        .Property("VisibleTimeLineSound", &AudioManager::VisibleTimeLineSound,
                  &AudioManager::SetVisibleTimeLineSound)
        .Method("CheckAudioListenerMute", &AudioManager::CheckAudioListenerMute)
        .Method("AddTimelineAudioTrack", &AudioManager::AddTimelineAudioTrack)
        .Method("RemoveTimelineAudioTrack", &AudioManager::RemoveTimelineAudioTrack)
        .Method("UpdateTimeLineSoundState", [](AudioManager& m) { m.UpdateTimeLineSoundState(); })
        .Method("UpdateTimeLineSoundState",
                [](AudioManager& m, PlayableDirector* player) { m.UpdateTimeLineSoundState(player); })
        .Method("LuaTest", &AudioManager::LuaTest)
        // What the manager holds, for tools and tests.
        .Property("musicSource", &AudioManager::musicSource)
        .Property("IdleSourceCount", &AudioManager::IdleSourceCount)
        .Property("ActiveSoundCount", &AudioManager::ActiveSoundCount)
        .Method("SoundSource", &AudioManager::SoundSource);
}

}  // namespace

// The engine classes come first because the manager's methods deal in them;
// UpdateTimeLineSoundState, for one, takes a PlayableDirector.
void RegisterAudioLua(LuaEnv& env) {
    BindEngineAudio(env);
    BindAudioManager(env);
}

}  // namespace Common::Utils
