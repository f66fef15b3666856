/*
 * Rewrites the version record in the demo's served folder so that its custom_downloader entry
 * reads "true", then signs the new text with the key kept under the work folder.
 */
#include "CustomDownloaderDemo.h"

#include <regex>
#include <string>

#include "DemoContent.h"
#include "base/Files.h"
#include "content/ContentSignature.h"

namespace storey_app {

namespace fs = std::filesystem;

base::Status PublishWithCustomDownloader(const DemoContent& demo, const fs::path& work) {
    const fs::path record = demo.ServerFolder() / "version.txt";
    auto text = base::ReadFile(record);
    if (!text) return base::Fail("cannot read the served version record: " + text.error());
    static const std::regex kSwitch(R"re(custom_downloader\s*=\s*"[^"]*")re");
    // Checked separately because regex_replace returns the text unchanged when nothing matches.
    if (!std::regex_search(*text, kSwitch))
        return base::Fail("the served version record " + record.string() + " has no custom_downloader entry");
    const std::string changed = std::regex_replace(*text, kSwitch, "custom_downloader = \"true\"");
    // Loaded before anything is written, so a missing key leaves the old record and its signature
    // as they were.
    auto key = content::SigningKey::Load(work / "keys" / content::SigningKey::kPrivateFile);
    if (!key) return base::Fail("cannot load the demo's signing key: " + key.error());
    if (base::Status written = base::WriteFileAtomic(record, changed); !written) return written;
    // The suffix is appended to the full name, after "version.txt", and the signature covers
    // exactly the text just written.
    const fs::path signature = fs::path(record.string() + std::string(content::kSignatureSuffix));
    return base::WriteFileAtomic(signature, key->Sign(changed));
}

}  // namespace storey_app
