/*
 * Runs one music channel and any number of effects keyed by id, all on sources added to the
 * manager's own game object. PlaySound reserves a source and an id at once; when the clip arrives,
 * _PlaySound starts it and WaitPlayEnd hands it to a per-frame check that finishes it through
 * EndSound, the one way out for every effect. Load completions hold a handle or plain values
 * instead of a raw pointer, and look their state up again because it may have changed meanwhile.
 * Volume setters push to idle and busy sources alike, then to the listener and the registered
 * timeline players. Init has to run first, as it creates the music source and the listener.
 */
#include "scene/audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "content/AsyncOperation.h"
#include "engine/audio/AudioTrack.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "resources/ResManager.h"

namespace Common::Utils {

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::Log;
using engine::LogLevel;

// NaN compares false with everything, so it fails the first test and a bad volume turns into
// silence instead of reaching the sources.
float Clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
}  // NaN -> 0

// The class-wide next sound id: it belongs to the running engine (a process runs one).
struct SoundIds {
    uint32_t next = 0;
};
// The counter lives outside the manager, so a newly created manager carries on from the last id
// instead of handing out old ones again.
SoundIds& Ids() {
    static engine::EngineLocal<SoundIds> ids;
    return ids.get();
}

// The clip a finished load brought, or null (logged) when it brought none.
const AudioClip* LoadedClip(const content::AsyncOperationHandle& handle, const std::string& path,
                            const char* what) {
    if (const auto* clip = handle.ResultObjectAs<AudioClip>()) return clip;
    const engine::Object* got = handle.ResultObject();
    // The reason is picked in order: an object of another type arrived, nothing arrived and no
    // error was given, or the load's own error text.
    const std::string why = got                                   ? std::string("it is a ") + got->TypeName()
                            : handle.OperationException().empty() ? std::string("nothing was loaded")
                                                                  : handle.OperationException();
    Log::Format(LogLevel::Error, "AudioManager.{0}: {1} is not an audio clip ({2})", what, path, why);
    return nullptr;
}

}  // namespace

// Reads the counter without using the id up; the PlaySound that follows returns this same number.
int32_t AudioManager::NextSoundId() {
    return static_cast<int32_t>(Ids().next);
}

void AudioManager::Init() {
    engine::GameObject* go = gameObject();
    m_audioSource = go->AddComponent<AudioSource>();
    m_audioListener = go->AddComponent<engine::AudioListener>();
    m_ASPool.clear();
    m_ASDict.clear();
    m_TimeLineList.clear();
}

// ---- music ----

void AudioManager::PlayBGM(const std::string& path, bool loop) {
    AudioSource* music = m_audioSource.get();
    if (!music) {
        Log::Error("AudioManager.PlayBGM: the music source is gone");
        return;
    }
    ResManager* res = ResManager::Instance();
    // The load of the previous music is registered under this source, so it is released before the
    // new one takes its place. The music can play on because the source holds its own copy of the
    // clip.
    res->AUnload(music);
    // Only the newest request may play: a load that completes after a newer
    // PlayBGM (or a StopBGM) is dropped, so older music never replaces newer.
    const uint64_t request = ++musicRequest_;
    // The request number has already moved on, so an empty path still cancels a load under way,
    // while the clip now playing is left alone.
    if (path.empty()) {
        Log::Warning("AudioManager.PlayBGM: no path given");
        return;
    }
    engine::Handle<AudioManager> self(this);
    res->ALoadAsync(path, music, [self, request, path, loop](const content::AsyncOperationHandle& handle) {
        AudioManager* manager = self.get();
        // Two quick calls take requests 1 and 2. When the first load completes, musicRequest_ is
        // 2, so its clip is ignored whichever load finishes first.
        if (!manager || request != manager->musicRequest_) return;
        AudioSource* source = manager->m_audioSource.get();
        const AudioClip* clip = LoadedClip(handle, path, "PlayBGM");
        if (!source || !clip) return;  // the old music plays on
        // The source gets a copy because the next PlayBGM releases the load while this clip may
        // still be playing.
        source->SetClip(clip->Copy());
        source->SetLoop(loop);
        source->Play();
        manager->musicPlayed_ = clip->name();
        manager->ReportPlayed();
    });
}

// Raising the request number makes a pending completion return early, even when no music source
// exists to stop.
void AudioManager::StopBGM() {
    ++musicRequest_;
    if (AudioSource* music = m_audioSource.get()) music->Stop();
}

void AudioManager::LuaTest() {
    PlayBGM("Assets/Res/Audio/BGM/music_logo.mp3", true);
}

// ---- effects ----

AudioSource* AudioManager::PopAudioSource() {
    while (!m_ASPool.empty()) {
        engine::Handle<AudioSource> h = m_ASPool.back();
        m_ASPool.pop_back();
        if (AudioSource* s = h.get(); s && !s->IsDestroyPending())
            return s;  // one destroyed elsewhere is skipped
    }
    // Only a new source needs the volume set: SetSoundVolume also reaches the idle ones, so a
    // pooled source is already up to date.
    auto* source = gameObject()->AddComponent<AudioSource>();
    source->SetVolume(m_soundVolume);
    return source;
}

// An id is used up by every call, even one with an empty path. The callback runs after the effect
// stops, or when it was stopped while loading; it is dropped when there is no path, no usable clip
// or no source left.
int32_t AudioManager::PlaySound(const std::string& path, bool loop, SoundCallback cb) {
    AudioSource* source = PopAudioSource();
    // Unsigned steps: after 2^31 sounds the id wraps around instead of overflowing.
    const auto soundId = static_cast<int32_t>(Ids().next++);
    // Entered before the load is requested, since the completion gives up when it cannot find the
    // id here. It also lets SetSoundVolume reach the source while its clip loads.
    m_ASDict[soundId] = source;
    loadOwners_.insert_or_assign(soundId, AssetOwner(source));
    if (path.empty()) {
        Log::Warning("AudioManager.PlaySound: no path given");
        EndSound(soundId, {});
        return soundId;
    }
    engine::Handle<AudioManager> self(this);
    ResManager::Instance()->ALoadAsync(
        path, source,
        [self, soundId, path, loop, cb = std::move(cb)](const content::AsyncOperationHandle& handle) {
            AudioManager* manager = self.get();
            if (!manager) return;
            auto it = manager->m_ASDict.find(soundId);
            if (it == manager->m_ASDict.end()) return;
            auto stopped = std::find(manager->stoppedWhileLoading_.begin(),
                                     manager->stoppedWhileLoading_.end(), soundId);
            if (stopped != manager->stoppedWhileLoading_.end()) {
                // Stopped before it could play: it ends now, as a stopped effect does.
                manager->stoppedWhileLoading_.erase(stopped);
                manager->EndSound(soundId, cb);
                return;
            }
            const AudioClip* clip = LoadedClip(handle, path, "PlaySound");
            if (!clip) {
                // Nothing to play: the source goes back to the pool instead of staying out of it.
                manager->EndSound(soundId, {});
                return;
            }
            manager->_PlaySound(soundId, loop, clip->Copy(), cb);
        });
    return soundId;
}

void AudioManager::_PlaySound(int32_t soundId, bool loop, std::shared_ptr<AudioClip> clip, SoundCallback cb) {
    auto it = m_ASDict.find(soundId);
    if (it == m_ASDict.end()) return;
    AudioSource* source = it->second.get();
    if (!source) {
        EndSound(soundId, {});  // its source was destroyed while it loaded
        return;
    }
    // Starts are counted but names are kept once: Coin three times and Jump once report as "4
    // effects (Coin, Jump)". The name must be read before the clip is moved into the source below.
    ++effectsPlayed_;
    if (std::find(effectNames_.begin(), effectNames_.end(), clip->name()) == effectNames_.end())
        effectNames_.push_back(clip->name());
    source->SetClip(std::move(clip));
    source->SetLoop(loop);
    source->Play();
    // If the source did not in fact start, the next check finds it silent and ends it, so the id
    // does not linger.
    WaitPlayEnd(soundId, std::move(cb));
    ReportPlayed();
}

void AudioManager::ReportPlayed() {
    std::string line = "audio played";
    if (!musicPlayed_.empty()) line += " the music '" + musicPlayed_ + "'";
    if (effectsPlayed_ > 0) {
        if (!musicPlayed_.empty()) line += " and";
        line += fmt::format(" {} effect{} ({})", effectsPlayed_, effectsPlayed_ == 1 ? "" : "s",
                            fmt::join(effectNames_, ", "));
    }
    engine::RunReport::Summary("audio", std::move(line));
}

void AudioManager::StopSound(int32_t soundId) {
    auto it = m_ASDict.find(soundId);
    if (it == m_ASDict.end()) return;
    // An id in m_ASDict without a watch has not begun to play, so there is nothing to stop yet.
    bool watched = false;
    for (const Watch& w : watches_) watched = watched || w.id == soundId;
    // The id is listed once however often it is stopped, because the load's completion erases a
    // single entry.
    if (!watched) {
        // Still loading: when its clip comes it ends instead of playing.
        if (std::find(stoppedWhileLoading_.begin(), stoppedWhileLoading_.end(), soundId) ==
            stoppedWhileLoading_.end())
            stoppedWhileLoading_.push_back(soundId);
        return;
    }
    if (AudioSource* source = it->second.get()) source->Stop();  // the watcher ends it on its next check
}

void AudioManager::WaitPlayEnd(int32_t soundId, SoundCallback cb) {
    auto it = m_ASDict.find(soundId);
    if (it == m_ASDict.end()) return;
    watches_.push_back(Watch{soundId, it->second, std::move(cb)});
    // Makes the next check look at the sources even if the stop count has not moved, so a new
    // effect that is already silent is found.
    recheck_ = true;
    if (watcher_.IsDone()) watcher_ = StartCoroutine(WatchEnds());
}

engine::Routine AudioManager::WatchEnds() {
    // One routine watches every playing effect: once a frame, until none is left.
    while (!watches_.empty()) {
        co_await engine::NextFrame();
        PollEndWatchers();
    }
}

void AudioManager::PollEndWatchers() {
    // Nothing stopped, ended or paused since the last check, and no new watch: all still play.
    auto audio = engine::AudioSystem::CurrentIfExists();
    const uint64_t stops = audio ? audio->stopSerial() : 0;
    if (!recheck_ && stops == seenStops_) return;
    // Both values are stored before the loop. A callback inside it may add a watch and set
    // recheck_ again, and clearing the flag afterwards would lose that.
    recheck_ = false;
    seenStops_ = stops;
    for (size_t i = 0; i < watches_.size();) {
        AudioSource* source = watches_[i].source.get();
        if (source && source->isPlaying()) {
            ++i;
            continue;
        }
        // The watch is moved out and erased before EndSound, since the callback may append to
        // watches_ and invalidate references into it. The index stays put because the next watch
        // has slid into this slot.
        Watch done = std::move(watches_[i]);
        watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(i));
        EndSound(done.id, done.cb);  // the callback may start effects: they join the end
    }
}

void AudioManager::EndSound(int32_t soundId, const SoundCallback& cb) {
    AudioSource* source = nullptr;
    // The id is forgotten before the callback runs, so StopSound with it from there does nothing.
    if (auto it = m_ASDict.find(soundId); it != m_ASDict.end()) {
        source = it->second.get();
        m_ASDict.erase(it);
    }
    if (auto owner = loadOwners_.find(soundId); owner != loadOwners_.end()) {
        const AssetOwner released = std::move(owner->second);
        loadOwners_.erase(owner);
        ResManager::Instance()->AUnload(released);  // the clip's load, registered under its source
    }
    if (source && !source->IsDestroyPending()) {
        const engine::Handle<AudioSource> handle(source);
        const bool pooled = std::find(m_ASPool.begin(), m_ASPool.end(), handle) != m_ASPool.end();
        // With poolCount 5, a source arriving when 4 are idle becomes the fifth, and one arriving
        // when 5 are idle is destroyed. One already pooled must not go in twice, or two effects
        // would share it.
        if (pooled || m_ASPool.size() > static_cast<size_t>(poolCount - 1)) {
            engine::Destroy(source);
        } else {
            // An idle source should not keep its clip copy alive. Its loop flag can stay, as
            // _PlaySound sets it again.
            source->SetClip(nullptr);
            m_ASPool.push_back(handle);
        }
    }
    // Called last, when all bookkeeping is finished, so a callback that starts another effect can
    // already take the source just pooled.
    if (cb) cb();
}

AudioSource* AudioManager::SoundSource(int32_t soundId) const {
    auto it = m_ASDict.find(soundId);
    return it == m_ASDict.end() ? nullptr : it->second.get();
}

// ---- 3D sounds ----

void AudioManager::Play3dSound(const std::string& path, engine::Vector3 position) {
    if (path.empty()) {
        Log::Warning("AudioManager.Play3dSound: no path given");
        return;
    }
    // The load is held under an owner of its own and released once the clip is
    // copied, so one-shots leave nothing registered behind.
    const std::string owner = "AudioManager.Play3dSound#" + std::to_string(++oneShots_);
    ResManager::Instance()->ALoadAsync(path, owner,
                                       [owner, path, position](const content::AsyncOperationHandle& handle) {
                                           const AudioClip* clip = LoadedClip(handle, path, "Play3dSound");
                                           // The copy comes before the release, which ends this
                                           // owner's hold on the loaded clip. The release also
                                           // happens when the load brought no clip.
                                           std::shared_ptr<AudioClip> copy = clip ? clip->Copy() : nullptr;
                                           ResManager::Instance()->AUnload(owner);
                                           if (copy) AudioSource::PlayClipAtPoint(copy, position);
                                       });
}

// ---- volumes and the listener ----

void AudioManager::SetMusicVolume(float volume) {
    m_musicVolume = Clamp01(volume);
    if (AudioSource* music = m_audioSource.get()) music->SetVolume(m_musicVolume);
    CheckAudioListenerMute();
}

void AudioManager::SetSoundVolume(float volume) {
    m_soundVolume = Clamp01(volume);
    // Idle sources are updated too, because PopAudioSource hands them out without setting their
    // volume.
    for (const auto& h : m_ASPool)
        if (AudioSource* s = h.get()) s->SetVolume(m_soundVolume);
    for (const auto& [id, h] : m_ASDict)
        if (AudioSource* s = h.get()) s->SetVolume(m_soundVolume);
    CheckAudioListenerMute();
}

void AudioManager::SetVisibleTimeLineSound(bool visible) {
    m_visibleTimeLineSound = visible;
    UpdateTimeLineSoundState();
}

void AudioManager::CheckAudioListenerMute() {
    // The listener volume is class-wide, so the handle only tells whether this manager's listener
    // still exists; timelines are updated either way.
    if (m_audioListener)
        engine::AudioListener::SetVolume(m_musicVolume > 0 || m_soundVolume > 0 ? 1.0f : 0.0f);
    UpdateTimeLineSoundState();
}

// ---- timelines ----

void AudioManager::AddTimelineAudioTrack(engine::PlayableDirector* player) {
    if (!player) return;
    m_TimeLineList.emplace_back(player);
    player->RebuildGraph();  // so that it plays at the current timeline volume
}

void AudioManager::RemoveTimelineAudioTrack(engine::PlayableDirector* player) {
    const engine::Handle<engine::PlayableDirector> handle(player);
    // Removes one registration per call. Adding does not check for duplicates, so a player added
    // twice has to be removed twice.
    auto it = std::find(m_TimeLineList.begin(), m_TimeLineList.end(), handle);
    if (it != m_TimeLineList.end()) m_TimeLineList.erase(it);
}

void AudioManager::UpdateTimeLineSoundState() {
    // The global volume is set before the rebuilds, because a graph takes up the timeline volume
    // when it is rebuilt.
    engine::AudioTrack::SetGlobalVolume(m_soundVolume);
    for (size_t i = 0; i < m_TimeLineList.size();) {
        engine::PlayableDirector* player = m_TimeLineList[i].get();
        if (!player || player->IsDestroyPending()) {
            m_TimeLineList.erase(m_TimeLineList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        player->RebuildGraph();
        ++i;
    }
}

void AudioManager::UpdateTimeLineSoundState(engine::PlayableDirector* player) {
    // Unlike the overload for all players, this one leaves the global volume alone and skips a
    // player without a valid graph.
    if (player && player->graphValid()) player->RebuildGraph();
}

}  // namespace Common::Utils
