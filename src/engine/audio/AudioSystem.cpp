/*
 * Simulates playback by counting time: a voice is a clip with a position that Step moves on, and
 * no sound is produced here. Voices sit in a packed vector, and each owner's slot is rewritten
 * whenever its voice moves or ends. Changes that alter what is heard end in Touch, which closes
 * the voice's record in the attached mixer and opens a new one with the current values. Position
 * and clock advance together in Step, which is what lets the mixer rebuild the sound from times
 * alone.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineLocal.h"

namespace engine {

namespace {

std::shared_ptr<AudioSystem>& Slot() {
    static EngineLocal<std::shared_ptr<AudioSystem>> system;
    return system.get();
}

float Clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
}  // NaN -> 0

constexpr int kAudioHookOrder = -1000;

}  // namespace

std::shared_ptr<AudioSystem> AudioSystem::Current() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    std::shared_ptr<AudioSystem>& system = Slot();
    if (!system) {
        system = std::make_shared<AudioSystem>();
        // The hook captures a plain pointer, as a shared one would make the callback itself an
        // owner of the system.
        AudioSystem* raw = system.get();
        // First in the frame: what starts playing later in a frame (a clip that finished
        // loading, a script's call) starts from there, and moves on from the next frame.
        raw->hook_ = engine->AddFrameHook(
            FramePhase::EarlyUpdate, [raw] { raw->Step(Time::unscaledDeltaTime()); }, kAudioHookOrder);
    }
    return system;
}

std::shared_ptr<AudioSystem> AudioSystem::CurrentIfExists() {
    if (!Engine::Current()) return nullptr;
    return Slot();
}

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
    if (mixer_) mixer_->Detached();
    // Owners' slots are reset so that none keeps an index into a vector that is gone.
    for (Voice& v : voices_)
        if (v.slot) *v.slot = -1;
}

void AudioSystem::Step(double deltaSeconds) {
    // Written as a negation so that NaN also counts as no time, as negative values do.
    if (!(deltaSeconds > 0)) deltaSeconds = 0;
    // The clock runs on through a pause, so a recording keeps the silence at its true length.
    clock_ += deltaSeconds;
    if (paused_) return;
    // Backwards, so that ending a voice (swap with the last) never skips one.
    for (size_t i = voices_.size(); i-- > 0;) {
        Voice& v = voices_[i];
        if (v.paused) continue;
        v.position += deltaSeconds;
        if (v.position < v.length) continue;
        if (v.loop && v.length > 0) {
            // The overshoot is kept: a 0.5 s loop that reaches 1.3 s goes on from 0.3 s. The
            // record stays open, since the mixer wraps looping records itself. A looping clip of
            // zero length ends instead, as there is nothing to wrap by.
            v.position = std::fmod(v.position, v.length);
        } else {
            // The record closes at the current clock, which can be past the clip's end: with steps
            // of 0.2 s a 0.5 s clip ends at 0.6 s. The mixer stops reading at the clip's end, so
            // the rest is silent.
            EndVoice(i);
        }
    }
    // Moving 3D sources change how loud they are heard; that only matters to a recording.
    if (mixer_) {
        for (Voice& v : voices_) {
            if (!v.spatial) continue;
            // Compared with the gain of the last opened record, not with last frame's, so a slow
            // drift still adds up to a new record while tiny movements do not split it each frame.
            if (std::fabs(DistanceGain(v) - v.distanceGain) > 1e-4f) Touch(v);
        }
    }
}

// The address of `slot` is kept in the voice, which is how the system can update it later.
void AudioSystem::StartVoice(int32_t& slot, VoiceStart start) {
    StopVoice(slot);
    Voice v;
    // Read before the clip is moved out of `start` below.
    v.length = start.clip ? start.clip->lengthSeconds() : 0;
    v.position = std::clamp(start.offset, 0.0, v.length);
    v.clip = std::move(start.clip);
    v.slot = &slot;
    v.source = start.source;
    v.name = std::move(start.name);
    v.volume = Clamp01(start.volume);
    v.loop = start.loop;
    v.spatial = v.source && v.source->spatialBlend() > 0;
    slot = static_cast<int32_t>(voices_.size());
    voices_.push_back(std::move(v));
    // Touch opens the first record, and needs the stored voice because the local one has been
    // moved from.
    Touch(voices_.back());
}

void AudioSystem::StopVoice(int32_t& slot) {
    // The address check matters as much as the range: a stale or copied index could point at a
    // voice that now belongs to someone else, which must not be stopped.
    if (slot < 0 || static_cast<size_t>(slot) >= voices_.size() ||
        voices_[static_cast<size_t>(slot)].slot != &slot) {
        slot = -1;
        return;
    }
    Voice& v = voices_[static_cast<size_t>(slot)];
    CloseRecord(v);
    v.source = nullptr;  // a stopped voice is not an ended one-shot
    EndVoice(static_cast<size_t>(slot));
}

// Removes a voice in constant time by moving the last one into its place. With voices A, B and C,
// ending A puts C at index 0 and sets C's slot to 0. Indexes and references to voices are
// therefore not stable across this call.
void AudioSystem::EndVoice(size_t index) {
    Voice& v = voices_[index];
    CloseRecord(v);
    ++stopSerial_;
    AudioSource* source = v.source;
    if (v.slot) *v.slot = -1;
    // The last voice is simply popped, which avoids moving it onto itself.
    if (index + 1 != voices_.size()) {
        voices_[index] = std::move(voices_.back());
        if (voices_[index].slot) *voices_[index].slot = static_cast<int32_t>(index);
    }
    voices_.pop_back();
    // Called last, with the vector and slots consistent again, because the source may react by
    // destroying its object. The pointer was copied earlier since `v` no longer refers to the
    // ended voice.
    if (source) source->OnVoiceEnded();
}

void AudioSystem::SetVoicePaused(int32_t slot, bool paused) {
    if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return;
    Voice& v = voices_[static_cast<size_t>(slot)];
    if (v.paused == paused) return;
    v.paused = paused;
    // The number moves on when a voice resumes too, not just when it is held.
    ++stopSerial_;
    Touch(v);
}

void AudioSystem::SetVoiceVolume(int32_t slot, float volume) {
    if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return;
    Voice& v = voices_[static_cast<size_t>(slot)];
    volume = Clamp01(volume);
    // An unchanged value returns early, so repeated sets do not cut the recording into needless
    // records.
    if (v.volume == volume) return;
    v.volume = volume;
    Touch(v);
}

void AudioSystem::SetVoiceLoop(int32_t slot, bool loop) {
    if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return;
    Voice& v = voices_[static_cast<size_t>(slot)];
    if (v.loop == loop) return;
    v.loop = loop;
    Touch(v);
}

double AudioSystem::VoicePosition(int32_t slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return 0;
    return voices_[static_cast<size_t>(slot)].position;
}

void AudioSystem::SetVoicePosition(int32_t slot, double seconds) {
    if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return;
    Voice& v = voices_[static_cast<size_t>(slot)];
    // A position at the very end is allowed: the next step that moves the voice ends it, or wraps
    // it if it loops.
    v.position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, v.length) : 0.0;
    // The open record assumes the clip ran on evenly from its offset, so a jump needs a new one.
    Touch(v);
}

void AudioSystem::SetListenerVolume(float volume) {
    volume = Clamp01(volume);
    if (volume == listenerVolume_) return;
    listenerVolume_ = volume;
    for (Voice& v : voices_) Touch(v);
}

void AudioSystem::SetPaused(bool paused) {
    if (paused == paused_) return;
    // Set before the loop because Touch reads it: pausing then closes every record and opens none,
    // and resuming opens new ones from the held positions.
    paused_ = paused;
    for (Voice& v : voices_) Touch(v);
}

void AudioSystem::AddListener(AudioListener* listener) {
    if (!listener) return;
    Handle<AudioListener> h(listener);
    if (std::find(listeners_.begin(), listeners_.end(), h) == listeners_.end()) listeners_.push_back(h);
}

void AudioSystem::RemoveListener(AudioListener* listener) {
    // Empty handles are cleared out along the way.
    std::erase_if(listeners_,
                  [listener](const Handle<AudioListener>& h) { return !h || h.get() == listener; });
}

Vector3 AudioSystem::ListenerPosition() const {
    // Listeners are tried in the order they were added, so a disabled one gives way to the next.
    for (const Handle<AudioListener>& h : listeners_)
        if (AudioListener* l = h.get(); l && l->isActiveAndEnabled()) return l->transform()->position();
    return Vector3::Zero();
}

float AudioSystem::DistanceGain(const Voice& v) const {
    if (!v.source) return 1;
    const float blend = v.source->spatialBlend();
    if (blend <= 0) return 1;
    // Logarithmic roll-off: full volume within minDistance, then minDistance / distance,
    // silent beyond maxDistance.
    const float distance = Vector3::Distance(v.source->transform()->position(), ListenerPosition());
    // The floor keeps a minDistance of 0 from making the source silent at every distance but zero.
    const float minDistance = std::max(v.source->minDistance(), 1e-3f);
    float gain = distance <= minDistance ? 1.0f : minDistance / distance;
    if (distance > v.source->maxDistance()) gain = 0;
    // The blend moves between flat and distance-based loudness. At distance 4 with minDistance 1
    // the gain is 0.25; a blend of 0.5 makes it 0.625. Beyond maxDistance a partial blend still
    // leaves 1 - blend.
    return 1 + (gain - 1) * blend;
}

void AudioSystem::AttachMixer(AudioMixer* mixer) {
    if (mixer_ == mixer) return;
    // The voices' record numbers index the old mixer's list, so they are closed there before the
    // new mixer takes over.
    if (mixer_) DetachMixer(mixer_);
    mixer_ = mixer;
    // Clips already playing are recorded from their present position.
    for (Voice& v : voices_) Touch(v);
}

void AudioSystem::DetachMixer(AudioMixer* mixer) {
    // A mixer that has been replaced can still call this without disturbing its successor.
    if (!mixer || mixer_ != mixer) return;
    // CloseRecord goes through mixer_, so the pointer is cleared only afterwards.
    for (Voice& v : voices_) CloseRecord(v);
    mixer_ = nullptr;
}

void AudioSystem::CloseRecord(Voice& v) {
    if (v.record < 0) return;
    if (mixer_) mixer_->Close(v.record);
    v.record = -1;
}

void AudioSystem::Touch(Voice& v) {
    CloseRecord(v);
    // The old record is closed by now, so a held voice ends up with none. A volume of 0 is still
    // recorded; the mixer skips it when mixing.
    if (!mixer_ || paused_ || v.paused || !v.clip) return;
    // Stored in the voice as well, as the value Step compares later movement with.
    v.distanceGain = DistanceGain(v);
    AudioPlayRecord record;
    record.clip = v.clip;
    record.source = v.name;
    record.clipOffset = v.position;
    record.volume = v.volume;
    record.distanceGain = v.distanceGain;
    record.listenerVolume = listenerVolume_;
    record.loop = v.loop;
    v.record = mixer_->Open(std::move(record));
}

}  // namespace engine
