#pragma once
// The content `storey run` plays: the sample game packed twice, once as the
// application ships it (built-in content) and once as the content server
// publishes its next version (the sample with its "v2" changes laid over it).
//
//   <work>/builtin/aa/   installed as the player's streaming assets ("aa/...")
//   <work>/server/server/  served by the embedded content server, which also answers
//                          the server lookup and the game's news request
//
// Packing is deterministic, so a run over an unchanged sample writes the same bytes
// and the player's cache stays valid from one run to the next. Both packs are signed
// with a key kept in <work>/keys (made on the first run), so the player, given
// PublicKey() as its "content.public_key", runs the demo verified.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"

namespace content::server {
class ContentServer;
}

namespace storey_app {

// Copies the files a game's own server answers beside its content (the game folder's
// `server/`, e.g. the sample's news board, then each overlay's) into `servedFolder`,
// the folder a content server publishes. A game without such files copies nothing.
base::Status CopyGameServerFiles(const std::filesystem::path& game, const std::vector<std::filesystem::path>& overlays,
                                 const std::filesystem::path& servedFolder);

class DemoContent {
public:
    // Packs `sample` into `work` and installs the built-in content into `streamingAssets`.
    static base::Result<std::unique_ptr<DemoContent>> Prepare(const std::filesystem::path& sample,
                                                              const std::filesystem::path& work,
                                                              const std::filesystem::path& streamingAssets);
    ~DemoContent();
    DemoContent(const DemoContent&) = delete;
    DemoContent& operator=(const DemoContent&) = delete;

    // Serves the packed server content on 127.0.0.1 (an ephemeral port).
    base::Status StartServer();
    // "http://127.0.0.1:PORT" once the server runs.
    std::string BaseUrl() const;
    const std::filesystem::path& ServerFolder() const { return serverFolder_; }
    // Base64 of the key that verifies the packed content.
    const std::string& PublicKey() const { return publicKey_; }

    // The server-lookup URL of a content server at `baseUrl` for `accessCode`.
    static std::string LookupUrl(const std::string& baseUrl, const std::string& accessCode);

    struct Key {
        explicit Key() = default;
    };
    explicit DemoContent(Key);

private:
    std::filesystem::path serverFolder_;
    std::string publicKey_;
    std::unique_ptr<content::server::ContentServer> server_;
};

}  // namespace storey_app
