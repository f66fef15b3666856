// A player process for the kill test: boots on a data folder (its built-in content
// already installed) against a lookup URL, takes every download it is offered and
// runs until it entered the game. The test kills it part way.
//
//   storey_launcher_child DATA_DIR LOOKUP_URL
#include <cstdio>

#include "LauncherHarness.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: storey_launcher_child DATA_DIR LOOKUP_URL\n");
        return 2;
    }
    launcher_test::DeviceOptions options;
    options.data = argv[1];
    options.lookupUrls = {argv[2]};
    launcher_test::Device device(options);
    if (!device.RunToRest(120)) return 1;
    const bool entered = device.StepUntil(
        [&] {
            if (device.PromptOpen()) device.Confirm();
            return device.Entered();
        },
        120);
    return entered ? 0 : 1;
}
