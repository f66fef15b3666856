/*
 * Makes audio clips from encoded bytes or from raw samples, and decodes the encoded ones on demand
 * through libsndfile. Decode opens the bytes just to learn their shape and stores them;
 * ReadSamples later opens the stored bytes again and turns them into floats. Create starts with
 * the samples in place and skips that step. A clip and its copies share one Data, so a decode, or
 * its failure, happens once for all of them. This state has no lock.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace engine {

// Starts in one of two forms: encoded bytes with `tried` false, or samples with `tried` true.
// After an attempt, either `pcm` is set or `error` says why not.
struct AudioClip::Data {
    std::string encoded;                            // the file's bytes, when made by Decode
    std::shared_ptr<const std::vector<float>> pcm;  // the samples, once known
    std::string error;                              // why decoding failed, once tried
    bool tried = false;
};

namespace {

// libsndfile reads from memory through these.
struct MemoryFile {
    // A view, not a copy, of the bytes being read.
    std::string_view bytes;
    sf_count_t pos = 0;
};
sf_count_t VioLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
// A target outside 0..size returns -1 and leaves the position alone; size itself is allowed and
// means the end. With 100 bytes, an offset of -10 from the end moves to 90.
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    const sf_count_t next = whence == SEEK_SET   ? offset
                            : whence == SEEK_CUR ? f->pos + offset
                                                 : size + offset;
    if (next < 0 || next > size) return -1;
    f->pos = next;
    return f->pos;
}
// Hands out at most what is left: at position 90 of 100, a request for 32 bytes gives 10, and the
// next gives 0.
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    const sf_count_t n = std::min(count, size - f->pos);
    if (n <= 0) return 0;
    std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}
// libsndfile's table has a slot for writing, but the reader opens its bytes with SFM_READ, so this
// stub just reports nothing written.
sf_count_t VioWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t VioTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

// An open libsndfile reader over bytes; closed when it goes.
class MemoryReader {
  public:
    // libsndfile keeps the address of `file_` and passes it to each callback, so the reader must
    // stay where it is; this is why it cannot be copied. If opening fails, get() returns null.
    explicit MemoryReader(std::string_view bytes) : file_{bytes, 0} {
        SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
        snd_ = sf_open_virtual(&io, SFM_READ, &info_, &file_);
    }
    ~MemoryReader() {
        if (snd_) sf_close(snd_);
    }
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;
    SNDFILE* get() const { return snd_; }
    const SF_INFO& info() const { return info_; }

  private:
    MemoryFile file_;
    SF_INFO info_{};
    SNDFILE* snd_ = nullptr;
};

}  // namespace

AudioClip::AudioClip(std::string name, int64_t frames, int channels, int frequency,
                     std::shared_ptr<Data> data)
    : name_(std::move(name)),
      frames_(frames),
      channels_(channels),
      frequency_(frequency),
      data_(std::move(data)) {}

AudioClip::~AudioClip() = default;

base::Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::string name, std::string_view bytes) {
    MemoryReader reader(bytes);
    // There is no handle after a failed open, so the null argument asks libsndfile for the error
    // of that open.
    if (!reader.get()) return base::Fail("cannot read audio clip " + name + ": " + sf_strerror(nullptr));
    const SF_INFO& info = reader.info();
    if (info.samplerate <= 0 || info.channels <= 0)
        return base::Fail("audio clip " + name + " has no samples");
    auto data = std::make_shared<Data>();
    // The bytes are copied, so the caller's buffer need not outlive this call.
    data->encoded.assign(bytes.data(), bytes.size());
    return std::make_shared<AudioClip>(std::move(name), info.frames, info.channels, info.samplerate,
                                       std::move(data));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> interleaved, int channels,
                                             int frequency) {
    // Raising both numbers to 1 keeps the divisions below and the length defined. The samples are
    // dropped because their layout is unknown, which leaves a clip of 0 frames.
    if (channels < 1 || frequency < 1) {
        channels = std::max(channels, 1);
        frequency = std::max(frequency, 1);
        interleaved.clear();
    }
    // Cuts off an incomplete last frame: 7 values in 2 channels become 6, which is 3 frames.
    interleaved.resize(interleaved.size() - interleaved.size() % static_cast<size_t>(channels));
    const auto frames = static_cast<int64_t>(interleaved.size() / static_cast<size_t>(channels));
    auto data = std::make_shared<Data>();
    data->pcm = std::make_shared<const std::vector<float>>(std::move(interleaved));
    // There are no encoded bytes here, so ReadSamples must not try to decode.
    data->tried = true;
    return std::make_shared<AudioClip>(std::move(name), frames, channels, frequency, std::move(data));
}

// The name and shape are copied but the data pointer is shared, so renaming the copy leaves this
// clip's name alone, and a decode through either one serves both.
std::shared_ptr<AudioClip> AudioClip::Copy() const {
    return std::make_shared<AudioClip>(name_, frames_, channels_, frequency_, data_);
}

base::Result<std::shared_ptr<const std::vector<float>>> AudioClip::ReadSamples() const {
    if (!data_) return base::Fail("audio clip " + name_ + " has no sample data");
    Data& d = *data_;
    if (!d.tried) {
        // Set before the attempt, so a failure is also final: later calls return the stored error
        // without decoding again.
        d.tried = true;
        MemoryReader reader(d.encoded);
        const SF_INFO& info = reader.info();
        if (!reader.get()) {
            d.error = std::string("cannot read audio clip: ") + sf_strerror(nullptr);
        } else if (info.channels != channels_ || info.frames < 0 ||
                   info.frames > std::numeric_limits<int64_t>::max() / std::max(info.channels, 1)) {
            d.error = "audio clip changed its shape";
        } else {
            // The checks above ensure that the shape matches the one Decode saw and that frames
            // times channels fits in 64 bits.
            std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
            const sf_count_t read = sf_readf_float(reader.get(), samples.data(), info.frames);
            // A file that ends early keeps what it had; the rest stays silent.
            if (read < info.frames) std::fill(samples.begin() + read * info.channels, samples.end(), 0.0f);
            d.pcm = std::make_shared<const std::vector<float>>(std::move(samples));
            d.encoded.clear();
            d.encoded.shrink_to_fit();
        }
    }
    // Reached by the first call and by later ones alike. The stored error has no clip name in it,
    // because copies that share it may be named differently; each clip adds its own here.
    if (!d.pcm) return base::Fail("audio clip " + name_ + ": " + d.error);
    return d.pcm;
}

}  // namespace engine
