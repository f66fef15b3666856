#pragma once
// `storey run --custom-downloader`: the demo's content server publishes its version
// record with "custom_downloader" turned on, so the player fetches the changed
// bundles with the framework's custom bundle downloader instead of the content
// package. The record is signed again with the demo's key, so the player still runs
// only verified content. A server given with --content publishes its own record.
#include <filesystem>

#include "base/Result.h"

namespace storey_app {

class DemoContent;

// `work` is the folder DemoContent::Prepare packed into (its "keys" folder holds the key).
base::Status PublishWithCustomDownloader(const DemoContent& demo, const std::filesystem::path& work);

}  // namespace storey_app
