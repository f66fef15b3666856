#pragma once
// engine::AudioClip: a piece of sound that audio sources and timelines play.
//
// Playback is simulated: what the engine needs while a game runs is a clip's
// shape (sample frames, channels, rate and so its length). The samples are
// read only when somebody listens, which here means the mixer writing a run's
// sound to a file; a clip keeps its encoded bytes (or the samples it was made
// from) and decodes them on the first ReadSamples().
//
//   auto clip = engine::AudioClip::Decode("Click", wavBytes);                  // WAV, FLAC, OGG ...
//   (libsndfile) auto tone = engine::AudioClip::Create("Tone", samples, 1, 44100);          // interleaved
//   floats auto copy = clip.value()->Copy();                                           // same samples, its
//   own object
//
// Clips are engine objects held by shared pointers (the content package's
// loads, sources and copies hold them); copies share the sample data.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Object.h"

namespace engine {

class AudioClip final : public Object, public std::enable_shared_from_this<AudioClip> {
  public:
    // The samples behind one or more clips (a clip and its copies).
    struct Data;

    // Reads the shape of WAV (or any format libsndfile reads) bytes and keeps the bytes.
    static base::Result<std::shared_ptr<AudioClip>> Decode(std::string name, std::string_view bytes);
    // A clip of interleaved samples (-1..1); `channels` and `frequency` at least 1, else empty.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> interleaved, int channels,
                                             int frequency);

    AudioClip(std::string name, int64_t frames, int channels, int frequency, std::shared_ptr<Data> data);
    ~AudioClip() override;

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    int64_t samples() const { return frames_; }  // sample frames per channel
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Seconds.
    float length() const { return static_cast<float>(lengthSeconds()); }
    double lengthSeconds() const {
        return frequency_ > 0 ? static_cast<double>(frames_) / static_cast<double>(frequency_) : 0.0;
    }

    // A new clip with the same name and samples.
    std::shared_ptr<AudioClip> Copy() const;

    // The interleaved samples (samples() * channels() values), decoded on first use.
    // Main thread only.
    base::Result<std::shared_ptr<const std::vector<float>>> ReadSamples() const;

    const char* TypeName() const override { return "AudioClip"; }

  private:
    std::string name_;
    int64_t frames_;
    int channels_;
    int frequency_;
    std::shared_ptr<Data> data_;
};

}  // namespace engine
