#pragma once
// engine::AudioMixer: records what the running engine plays and mixes it into
// a sound file, so a person can listen to a headless run.
//
//   engine::AudioMixer mixer;            // starts recording the current engine's sound
//   engine.Run(600);                     // ten seconds of frames
//   mixer.Stop();                        // (also done by writing)
//   base::Status written = mixer.WriteWav("run.wav");   // 44.1 kHz stereo, 16-bit
//
// A record is one stretch of one clip heard unchanged: the clip, when it began
// and ended (frames, and seconds on the audio clock since recording began),
// where in the clip it began, the source's volume, its distance gain, the
// listener's volume and whether it loops. A change to any of them (a volume
// set, a pause, a stop, the clip's end) closes the record and, while the clip
// goes on, opens the next. The mix adds every record at volume x distance gain
// x listener volume, resampled to the output rate; it is as long as the
// recording, and what goes beyond full scale is clipped when written.
//
// One mixer records an engine at a time (a new one takes over). Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSystem;

struct AudioPlayRecord {
    std::shared_ptr<AudioClip> clip;
    std::string source;       // the playing object's name, or the timeline track's
    uint64_t startFrame = 0;  // engine frames
    uint64_t stopFrame = 0;
    double startTime = 0;      // seconds since recording began
    double stopTime = 0;       // while open: the time so far
    double clipOffset = 0;     // seconds into the clip at startTime
    float volume = 1;          // the source's volume (0 when muted)
    float distanceGain = 1;    // how far the listener is (1 for 2D sound)
    float listenerVolume = 1;  // the listener's global volume
    bool loop = false;
    bool open = true;  // still playing

    float gain() const { return volume * distanceGain * listenerVolume; }
};

class AudioMixer {
  public:
    // Starts recording the current engine's sound (nothing without an engine).
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    bool recording() const { return system_ != nullptr; }
    // Ends the recording: open records close now.
    void Stop();

    // Seconds recorded (up to now while recording).
    double duration() const;
    const std::vector<AudioPlayRecord>& records() const { return records_; }

    // The mix as interleaved samples: `channels` (1 or 2) at `sampleRate`,
    // duration() long. Clips whose samples cannot be read are left out (logged).
    base::Result<std::vector<float>> Render(int sampleRate = 44100, int channels = 2) const;
    // Stops the recording and writes the mix as a 16-bit PCM WAV file (through a
    // temporary file beside it, so a failed write leaves no half file).
    base::Status WriteWav(const std::filesystem::path& file, int sampleRate = 44100, int channels = 2);

  private:
    friend class AudioSystem;
    int32_t Open(AudioPlayRecord record);
    void Close(int32_t record);
    void Detached();  // the system went first
    // Adds the records' sound to frames [first, first + frames) of the mix.
    void MixBlock(int64_t first, int64_t frames, int sampleRate, int channels, std::vector<float>& out,
                  std::vector<std::string>& unreadable) const;

    std::shared_ptr<AudioSystem> system_;
    std::vector<AudioPlayRecord> records_;
    double startClock_ = 0;
    double stopTime_ = 0;
};

}  // namespace engine
