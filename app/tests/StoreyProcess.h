#pragma once
// Runs the built `storey` executable for a test, as a person would from a shell, and
// collects what it printed.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Files.h"

namespace storey_test {

struct Outcome {
    int code = -1;  // the exit code; -1 when the process did not exit normally
    std::string out, err;
};

// `storey <arguments>` (a shell command line: the caller quotes what needs quoting),
// with stdin from /dev/null and the output kept in `folder`.
inline Outcome RunStorey(const std::string& arguments, const std::filesystem::path& folder) {
    const std::string command = std::string(STOREY_BINARY_DIR) + "/app/storey " + arguments +
                                " < /dev/null > " + (folder / "out").string() + " 2> " +
                                (folder / "err").string();
    const int status = std::system(command.c_str());
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = base::ReadFile(folder / "out").value_or("");
    o.err = base::ReadFile(folder / "err").value_or("");
    return o;
}

}  // namespace storey_test
