/*
 * Ties a mixer to an output path for the length of a run: Start checks the path and creates the
 * object, and Finish, called after the last frame, writes the WAV file and a one-line summary.
 */
#include "AudioOut.h"

#include <fmt/format.h>

#include <system_error>

namespace storey_app {

base::Result<std::unique_ptr<AudioOut>> AudioOut::Start(const std::string& file) {
    if (file.empty()) return std::unique_ptr<AudioOut>();
    // Made absolute first, so a bare "out.wav" has a parent folder to check and a later change of
    // working directory cannot move the output.
    const std::filesystem::path path = std::filesystem::absolute(file);
    std::error_code ec;
    if (!std::filesystem::is_directory(path.parent_path(), ec))
        return base::Fail("cannot write the sound to " + file + ": the folder " +
                          path.parent_path().string() + " does not exist");
    if (std::filesystem::is_directory(path, ec))
        return base::Fail("cannot write the sound to " + file + ": it is a folder");
    return std::make_unique<AudioOut>(path);
}

base::Status AudioOut::Finish(std::ostream& out, const std::string& command) {
    const double seconds = mixer_.duration();
    const size_t records = mixer_.records().size();
    // A failed write returns here, before the success line is printed.
    if (base::Status written = mixer_.WriteWav(file_); !written) return written;
    out << fmt::format("{}: sound of the run ({:.2f} s, {} played) written to {}\n", command, seconds,
                       records, file_.string());
    return base::Ok();
}

}  // namespace storey_app
