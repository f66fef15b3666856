/*
 * Component-side control of playback: each source keeps its own settings and passes changes on to
 * the voice it holds in AudioSystem, which does the actual timekeeping. The link is voice_, an
 * index the system writes through a reference when a voice starts, moves or ends, so it must not
 * be copied or changed here. Play hands over a snapshot of the settings, and OnVoiceEnded comes
 * back when a clip runs out. The listener component registers a place to hear from, while its
 * static calls reach the current engine's system directly.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
float Clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
}  // NaN -> 0
}  // namespace

AudioSource::AudioSource() : system_(AudioSystem::Current()) {}

AudioSource::~AudioSource() {
    // The system holds the address of voice_ and a pointer to this source while a voice plays, so
    // the voice has to go before the object does.
    if (system_) system_->StopVoice(voice_);
}

void AudioSource::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.AddProperty("loop", &AudioSource::loop, &AudioSource::SetLoop);
    f.AddProperty("volume", &AudioSource::volume, &AudioSource::SetVolume);
    f.AddProperty("mute", &AudioSource::mute, &AudioSource::SetMute);
    f.AddProperty("spatialBlend", &AudioSource::spatialBlend, &AudioSource::SetSpatialBlend);
    f.AddProperty("minDistance", &AudioSource::minDistance, &AudioSource::SetMinDistance);
    f.AddProperty("maxDistance", &AudioSource::maxDistance, &AudioSource::SetMaxDistance);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again does not interrupt it.
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetClipObject(AudioClip* clip) {
    if (!clip) {
        SetClip(nullptr);
        return;
    }
    // The source needs shared ownership but gets a plain pointer, so it joins the clip's existing
    // owners. If there are none, the current clip stays and goes on playing.
    std::shared_ptr<AudioClip> shared = clip->weak_from_this().lock();
    if (!shared) {
        Log::Warning("AudioSource: the clip " + clip->name() +
                     " is not held by anything; it cannot be played");
        return;
    }
    SetClip(std::move(shared));
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (system_) system_->SetVoiceLoop(voice_, loop);
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamp01(volume);
    // Without a voice, voice_ is -1 and the system ignores the call; the stored value is used by
    // the next Play.
    if (system_) system_->SetVoiceVolume(voice_, VoiceVolume());
}

// Mute only changes what VoiceVolume() reports, so volume_ survives and unmuting brings it back.
void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (system_) system_->SetVoiceVolume(voice_, VoiceVolume());
}

void AudioSource::SetSpatialBlend(float blend) {
    spatialBlend_ = Clamp01(blend);
}

void AudioSource::Play() {
    if (!system_) return;
    if (!clip_) {
        Log::Warning("AudioSource on " + name() + ": Play() without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on " + name() + ": cannot play a disabled audio source");
        return;
    }
    // A paused source starts over from the beginning, unpaused: StartVoice stops the held voice
    // without calling OnVoiceEnded and writes the new index into voice_.
    paused_ = false;
    VoiceStart start;
    start.clip = clip_;
    start.volume = VoiceVolume();
    start.loop = loop_;
    start.name = name();
    start.source = this;
    system_->StartVoice(voice_, std::move(start));
}

void AudioSource::Stop() {
    paused_ = false;
    if (system_) system_->StopVoice(voice_);
}

void AudioSource::Pause() {
    // system_ needs no check past this line, since voice_ is only set by a system's StartVoice.
    if (voice_ < 0 || paused_) return;
    paused_ = true;
    system_->SetVoicePaused(voice_, true);
}

void AudioSource::UnPause() {
    if (voice_ < 0 || !paused_) return;
    paused_ = false;
    system_->SetVoicePaused(voice_, false);
}

float AudioSource::time() const {
    return system_ ? static_cast<float>(system_->VoicePosition(voice_)) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    // The position lives in the voice, so a time set before Play is not remembered.
    if (system_) system_->SetVoicePosition(voice_, seconds);
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

// Reached only when a clip runs out, not through Stop; voice_ is already -1 by then.
void AudioSource::OnVoiceEnded() {
    paused_ = false;
    if (oneShot_) Destroy(gameObject());
}

void AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume) {
    if (!clip || !Engine::Current()) return;
    GameObject* go = GameObject::Create("One shot audio");
    go->transform()->SetPosition(position);
    auto* source = go->AddComponent<AudioSource>();
    source->oneShot_ = true;
    source->SetClip(clip);
    // The blend has to be set before Play, because StartVoice decides at that moment whether the
    // voice is spatial.
    source->SetSpatialBlend(1);
    source->SetVolume(volume);
    source->Play();
    // If Play refused, no voice will ever end to remove the object, so it is removed here.
    if (!source->isPlaying()) Destroy(go);
}

// ---- the listener ----

AudioListener::AudioListener() : system_(AudioSystem::Current()) {
    if (system_) system_->AddListener(this);
}

AudioListener::~AudioListener() {
    if (system_) system_->RemoveListener(this);
}

float AudioListener::volume() {
    // Asking for the volume does not create a system; without one the answer is the default of 1.
    // SetVolume does create it, so a value set before any sound plays is kept.
    auto system = AudioSystem::CurrentIfExists();
    return system ? system->listenerVolume() : 1.0f;
}

void AudioListener::SetVolume(float volume) {
    if (auto system = AudioSystem::Current()) system->SetListenerVolume(volume);
}

bool AudioListener::pause() {
    auto system = AudioSystem::CurrentIfExists();
    return system && system->paused();
}

void AudioListener::SetPause(bool paused) {
    if (auto system = AudioSystem::Current()) system->SetPaused(paused);
}

}  // namespace engine
