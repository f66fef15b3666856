/*
 * Keeps a list of what the audio system played and turns it into samples afterwards. While
 * attached, the system calls Open and Close, which stamp each record against the system's clock;
 * clip samples are read only when a mix is made. Render and WriteWav both go through MixBlock,
 * which adds the records overlapping a range of output frames, so one call over the whole length
 * and many calls over short blocks give the same sound. Stop freezes the length, and the records
 * stay usable after it.
 */
#include "engine/audio/AudioMixer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
constexpr int64_t kBlockFrames = 1 << 15;  // the mix is made (and written) in blocks of this many frames
}

AudioMixer::AudioMixer() : system_(AudioSystem::Current()) {
    if (!system_) return;
    startClock_ = system_->clock();
    // Attaching opens records at once for voices already playing, and Open reads duration(), so
    // startClock_ has to be set before this call.
    system_->AttachMixer(this);
}

AudioMixer::~AudioMixer() {
    Stop();
}

// The length is taken while system_ is still set, because duration() falls back to stopTime_ once
// it is gone. A second call returns early and keeps the first length.
void AudioMixer::Stop() {
    if (!system_) return;
    stopTime_ = duration();
    system_->DetachMixer(this);  // closes what is open
    system_.reset();
}

void AudioMixer::Detached() {
    stopTime_ = duration();
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].open) Close(static_cast<int32_t>(i));
    system_.reset();
}

double AudioMixer::duration() const {
    return system_ ? system_->clock() - startClock_ : stopTime_;
}

// The returned index stays valid for the mixer's whole life, since records are only appended.
// Whatever times the caller put in the record are overwritten here.
int32_t AudioMixer::Open(AudioPlayRecord record) {
    record.startFrame = record.stopFrame = Time::frameCount();
    record.startTime = record.stopTime = duration();
    record.open = true;
    records_.push_back(std::move(record));
    return static_cast<int32_t>(records_.size() - 1);
}

// Closing an unknown or already closed index does nothing, so the first stop time stands.
void AudioMixer::Close(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= records_.size()) return;
    AudioPlayRecord& r = records_[static_cast<size_t>(index)];
    if (!r.open) return;
    r.open = false;
    r.stopFrame = Time::frameCount();
    r.stopTime = duration();
}

void AudioMixer::MixBlock(int64_t first, int64_t frames, int sampleRate, int channels,
                          std::vector<float>& out, std::vector<std::string>& unreadable) const {
    const double rate = sampleRate;
    const double end = duration();
    for (const AudioPlayRecord& r : records_) {
        // Tested before ReadSamples, so a muted or out-of-range stretch costs no reading of its
        // clip.
        if (!r.clip || r.gain() <= 0) continue;
        // Times are rounded to output frames the same way at both ends. When a change closes one
        // record and opens the next at the same clock value, both round to the same frame: no gap
        // and no overlap. A record opened and closed within one engine frame has no length and is
        // skipped below.
        const auto recStart = static_cast<int64_t>(std::llround(r.startTime * rate));
        const auto recStop = static_cast<int64_t>(std::llround((r.open ? end : r.stopTime) * rate));
        const int64_t from = std::max(first, recStart);
        const int64_t to = std::min(first + frames, recStop);
        if (from >= to) continue;
        auto samples = r.clip->ReadSamples();
        if (!samples) {
            // The same clip can fail for many records and again in every block; each distinct
            // message is kept once so the caller logs it once.
            if (std::find(unreadable.begin(), unreadable.end(), samples.error()) == unreadable.end())
                unreadable.push_back(samples.error());
            continue;
        }
        const std::vector<float>& pcm = **samples;
        const int clipChannels = r.clip->channels();
        const int64_t clipFrames = r.clip->samples();
        if (clipFrames <= 0 || clipChannels <= 0) continue;
        // A 22050 Hz clip in a 44100 Hz mix gives a step of 0.5, so output frame 3 of a record
        // that began at the clip's start reads position 1.5, halfway between clip frames 1 and 2.
        const double step = r.clip->frequency() / rate;  // clip frames per output frame
        const double base = r.clipOffset * r.clip->frequency();
        const float gain = r.gain();
        const auto sampleAt = [&](int64_t frame, int channel) {
            // A channel the clip lacks repeats its last one, so a mono clip is heard on both sides
            // of a stereo mix.
            return pcm[static_cast<size_t>(frame * clipChannels + std::min(channel, clipChannels - 1))];
        };
        for (int64_t n = from; n < to; ++n) {
            // Computed from the record's start rather than the block's, and not by adding up
            // steps, so block borders leave no seam and rounding errors do not build up.
            double p = base + static_cast<double>(n - recStart) * step;
            if (r.loop) {
                // Position 2500.5 in a clip of 1000 frames becomes 500.5.
                p = std::fmod(p, static_cast<double>(clipFrames));
            } else if (p >= static_cast<double>(clipFrames)) {
                break;  // the clip is over; the rest of the record is silence
            }
            const auto i0 = static_cast<int64_t>(p);
            const double frac = p - static_cast<double>(i0);
            int64_t i1 = i0 + 1;
            // The last frame has no right neighbour: a loop blends into its first frame, a single
            // play holds the last one.
            if (i1 >= clipFrames) i1 = r.loop ? 0 : i0;
            float* dst = &out[static_cast<size_t>((n - first) * channels)];
            if (channels == 1) {
                // A mono mix hears every channel of the clip.
                float sum = 0;
                for (int c = 0; c < clipChannels; ++c)
                    sum += static_cast<float>(sampleAt(i0, c) + (sampleAt(i1, c) - sampleAt(i0, c)) * frac);
                // The channels are averaged, not just summed: samples 0.4 and 0.2 at gain 0.5 add
                // 0.15.
                dst[0] += gain * sum / static_cast<float>(clipChannels);
            } else {
                for (int c = 0; c < channels; ++c)
                    dst[c] += gain * static_cast<float>(sampleAt(i0, c) +
                                                        (sampleAt(i1, c) - sampleAt(i0, c)) * frac);
            }
        }
    }
}

base::Result<std::vector<float>> AudioMixer::Render(int sampleRate, int channels) const {
    if (sampleRate < 1 || (channels != 1 && channels != 2))
        return base::Fail("the mix needs a positive rate and one or two channels");
    // Rendering while recording is allowed: the length is the clock so far, and open records are
    // mixed up to that same moment.
    const auto total = static_cast<int64_t>(std::llround(duration() * sampleRate));
    std::vector<float> out(static_cast<size_t>(total) * static_cast<size_t>(channels), 0.0f);
    std::vector<std::string> unreadable;
    MixBlock(0, total, sampleRate, channels, out, unreadable);
    for (const std::string& e : unreadable) Log::Warning("AudioMixer: left out of the mix: " + e);
    return out;
}

base::Status AudioMixer::WriteWav(const std::filesystem::path& file, int sampleRate, int channels) {
    if (sampleRate < 1 || (channels != 1 && channels != 2))
        return base::Fail("the mix needs a positive rate and one or two channels");
    // Comes after the argument check, so a bad rate or channel count leaves the recording running.
    // Any later failure still finds it stopped.
    Stop();
    std::filesystem::path part = file;
    part += ".part";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* snd = sf_open(part.c_str(), SFM_WRITE, &info);
    // There is no handle to ask when opening fails; libsndfile reports that error through a null
    // one.
    if (!snd) return base::Fail("cannot write " + part.string() + ": " + sf_strerror(nullptr));
    sf_command(snd, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // beyond full scale clips instead of wrapping

    const auto total = static_cast<int64_t>(std::llround(duration() * sampleRate));
    std::vector<float> block;
    std::vector<std::string> unreadable;
    std::string failure;
    for (int64_t first = 0; first < total && failure.empty(); first += kBlockFrames) {
        // The last block is shorter: 100000 frames are written as three blocks of 32768 and one of
        // 1696.
        const int64_t frames = std::min(kBlockFrames, total - first);
        block.assign(static_cast<size_t>(frames * channels), 0.0f);
        MixBlock(first, frames, sampleRate, channels, block, unreadable);
        if (sf_writef_float(snd, block.data(), frames) != frames) failure = sf_strerror(snd);
    }
    // The handle is closed even after a failed write, and before the rename, because closing
    // finishes the WAV header. An earlier error is kept over this one.
    if (sf_close(snd) != 0 && failure.empty()) failure = "closing the file failed";
    std::error_code ec;
    if (failure.empty()) {
        // Only a complete file takes the final name, so a failure up to here leaves an existing
        // file of that name as it was.
        std::filesystem::rename(part, file, ec);
        if (ec) failure = ec.message();
    }
    if (!failure.empty()) {
        std::filesystem::remove(part, ec);
        return base::Fail("cannot write " + file.string() + ": " + failure);
    }
    for (const std::string& e : unreadable) Log::Warning("AudioMixer: left out of the mix: " + e);
    return base::Ok();
}

}  // namespace engine
