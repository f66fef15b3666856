/*
 * Turns the audio clips of a timeline track into voices of the audio system. CreatePlayable takes
 * a snapshot of each usable clip, with its placement, final volume and loop flag, and hands the
 * list to an AudioTrackPlayable. Its Evaluate then compares the player's time with each clip and
 * starts, moves or stops that clip's voice. A voice slot of 0 or above marks a running voice, and
 * volumes are worked out at build time, so later changes need a new graph.
 */
#include "engine/audio/AudioTrack.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/EngineLocal.h"

namespace engine {

namespace {

struct GlobalVolume {
    float value = 1;
};

float& Global() {
    static EngineLocal<GlobalVolume> state;
    return state.get().value;
}

float Clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
}  // NaN -> 0

// A timeline that is this far from where its clip's sound is has jumped: the sound follows.
constexpr double kSeekTolerance = 0.1;

}  // namespace

float AudioTrack::globalVolume() {
    return Global();
}

// NaN is stored as silence, but other values are kept unclamped, since the clamp applies to the
// product in ClipVolume. A global volume of 2 thus lifts a 0.5 clip on a 0.5 track to 0.5.
void AudioTrack::SetGlobalVolume(float volume) {
    Global() = std::isnan(volume) ? 0.0f : volume;
}

float AudioTrack::ClipVolume(float clipVolume, float trackVolume, float globalVolume) {
    return Clamp01(clipVolume * trackVolume * globalVolume);
}

// Length and name are read before `clip` is moved into the asset. A null clip gives an entry of
// zero length, which CreatePlayable skips. The returned reference points into the track's vector,
// so adding another clip can invalidate it.
TimelineClip& AudioTrack::CreateClip(std::shared_ptr<AudioClip> clip, double start, float volume) {
    auto asset = std::make_shared<AudioPlayableAsset>();
    TimelineClip c;
    c.start = start;
    c.duration = clip ? clip->lengthSeconds() : 0;
    c.displayName = clip ? clip->name() : std::string();
    asset->clip = std::move(clip);
    asset->volume = volume;
    c.asset = std::move(asset);
    return AddClip(std::move(c));
}

std::unique_ptr<TrackPlayable> AudioTrack::CreatePlayable(PlayableDirector& /*player*/,
                                                          Object* output) const {
    float outputVolume = 1;
    if (auto* source = dynamic_cast<AudioSource*>(output))
        outputVolume = source->mute() ? 0.0f : source->volume();
    const float global = globalVolume();
    std::vector<AudioTrackPlayable::ClipState> states;
    states.reserve(clips().size());
    for (const TimelineClip& clip : clips()) {
        auto* asset = dynamic_cast<AudioPlayableAsset*>(clip.asset.get());
        if (!asset || !asset->clip) continue;
        AudioTrackPlayable::ClipState s;
        s.clip = clip;
        s.audio = asset->clip;
        // The source's volume is applied after the clamp: a clip product of 1.5 through a source
        // at 0.5 gives 0.5, not 0.75.
        s.volume = ClipVolume(asset->volume, volume, global) * outputVolume;
        s.loop = asset->loop;
        states.push_back(std::move(s));
    }
    return std::make_unique<AudioTrackPlayable>(std::move(states), name());
}

AudioTrackPlayable::AudioTrackPlayable(std::vector<ClipState> clips, std::string name)
    : system_(AudioSystem::Current()), clips_(std::move(clips)), name_(std::move(name)) {}

AudioTrackPlayable::~AudioTrackPlayable() {
    if (!system_) return;
    for (ClipState& s : clips_) system_->StopVoice(s.voice);
}

void AudioTrackPlayable::Evaluate(double time) {
    if (!system_) return;
    // The small margin keeps rounding noise from counting as a step back. lastTime_ starts at -1,
    // so a first call at time 0 is not one either.
    const bool wentBack = time + 1e-9 < lastTime_;
    lastTime_ = time;
    for (ClipState& s : clips_) {
        const TimelineClip& c = s.clip;
        const bool inside = time >= c.start && time < c.end();
        // A step back inside the clip, as when the timeline loops, also stops the voice and clears
        // `played`, so the code below can start the sound again at the new place.
        if (!inside || wentBack) {
            system_->StopVoice(s.voice);
            s.played = false;
            if (!inside) continue;
        }
        const double at = time - c.start + c.clipIn;
        const double length = s.audio->lengthSeconds();
        // A looping sound wraps within its own length: 5 s into the clip with a 2 s sound is 1 s
        // into the sound. The length check avoids fmod by zero.
        const double into = s.loop && length > 0 ? std::fmod(at, length) : at;
        if (s.voice >= 0) {
            if (std::fabs(system_->VoicePosition(s.voice) - into) > kSeekTolerance)
                system_->SetVoicePosition(s.voice, into);
            continue;
        }
        // Without `played`, a 1 s sound in a 3 s timeline clip could start again once its voice
        // had ended.
        if (s.played || (!s.loop && into >= length)) continue;  // its sound has been heard
        VoiceStart start;
        start.clip = s.audio;
        start.offset = into;
        start.volume = s.volume;
        start.loop = s.loop;
        start.name = name_;
        system_->StartVoice(s.voice, std::move(start));
        s.played = true;
        // A paused player can still be evaluated, for instance by SetTime, so a voice started then
        // has to be paused too.
        if (paused_) system_->SetVoicePaused(s.voice, true);
    }
}

void AudioTrackPlayable::SetPaused(bool paused) {
    paused_ = paused;
    if (!system_) return;
    for (ClipState& s : clips_) system_->SetVoicePaused(s.voice, paused);
}

std::vector<float> AudioTrackPlayable::volumes() const {
    std::vector<float> out;
    out.reserve(clips_.size());
    for (const ClipState& s : clips_) out.push_back(s.volume);
    return out;
}

size_t AudioTrackPlayable::playingCount() const {
    size_t n = 0;
    for (const ClipState& s : clips_) n += s.voice >= 0 ? 1 : 0;
    return n;
}

}  // namespace engine
