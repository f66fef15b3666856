#pragma once
// --audio-out FILE.wav for `storey run` and `storey exec`: what the run played
// (music, effects, one-shots and timeline audio, with their volumes, loops and
// stops on the frame clock) mixed into a sound file, so a person can listen to
// a headless run.
//
//     auto out = AudioOut::Start(options.audioOut);   // before the frames; empty: nothing
//     if (!out) { ...out.error()... }
//     ...frames...
//     if (*out) (*out)->Finish(std::cout, "storey run");  // writes the file and says so
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "base/Result.h"
#include "engine/audio/AudioMixer.h"

namespace storey_app {

class AudioOut {
  public:
    // Starts recording the current engine's sound for `file`. Null for an empty
    // name; an error when the file's folder does not exist.
    static base::Result<std::unique_ptr<AudioOut>> Start(const std::string& file);

    // Writes the file (44.1 kHz stereo, 16-bit) and prints one line to `out`.
    base::Status Finish(std::ostream& out, const std::string& command);

    explicit AudioOut(std::filesystem::path file) : file_(std::move(file)) {}

  private:
    std::filesystem::path file_;
    engine::AudioMixer mixer_;
};

}  // namespace storey_app
