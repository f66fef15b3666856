/*
 * Prepares signed demo content and serves it over a local port. Prepare packs the sample twice
 * with one key, copies the game's own server files beside the server pack, and installs the
 * built-in pack into the streaming assets. Only then does it create the object, which holds the
 * served folder and the public key text. StartServer needs that folder, and BaseUrl has an address
 * to give only after StartServer has created the server.
 */
#include "DemoContent.h"

#include <system_error>

#include "content/ContentSignature.h"
#include "content/build/ContentBuilder.h"
#include "content/server/ContentServer.h"
#include "content/server/LookupRoute.h"
#include "engine/core/Log.h"

namespace storey_app {

namespace fs = std::filesystem;

namespace {

// Replaces `target` with a copy of `source` (a folder).
base::Status ReplaceFolder(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // Clearing first keeps files of an earlier pack from surviving beside the new ones; a target
    // that does not exist is not an error.
    fs::remove_all(target, ec);
    if (ec) return base::Fail("cannot clear " + target.string() + ": " + ec.message());
    // The recursive copy creates `target` itself but not its parents. If they cannot be made, the
    // copy fails and reports it.
    fs::create_directories(target.parent_path(), ec);
    fs::copy(source, target, fs::copy_options::recursive, ec);
    if (ec) return base::Fail("cannot copy " + source.string() + " to " + target.string() + ": " + ec.message());
    return base::Ok();
}

// The demo's signing key: the one kept in `folder`, or a new one saved there.
base::Result<content::SigningKey> DemoKey(const fs::path& folder) {
    const fs::path file = folder / content::SigningKey::kPrivateFile;
    std::error_code ec;
    // An existing key that fails to load is returned as an error, not replaced by a new one, so
    // content is never silently signed with a different key.
    if (fs::exists(file, ec)) return content::SigningKey::Load(file);
    auto key = content::SigningKey::Generate();
    if (!key) return key;
    if (base::Status saved = key->Save(folder); !saved) return base::Fail(saved.error());
    return key;
}

}  // namespace

base::Status CopyGameServerFiles(const fs::path& game, const std::vector<fs::path>& overlays,
                                 const fs::path& servedFolder) {
    // Order matters: the game comes first and overlays follow, and each copy overwrites. If both
    // the game and an overlay have "server/news.json", the overlay's file is the one served.
    std::vector<fs::path> sources = {game};
    sources.insert(sources.end(), overlays.begin(), overlays.end());
    for (const fs::path& source : sources) {
        std::error_code ec;
        if (!fs::is_directory(source / "server", ec)) continue;
        fs::create_directories(servedFolder, ec);
        fs::copy(source / "server", servedFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
        if (ec)
            return base::Fail("cannot copy the game's server files from " + (source / "server").string() + " to " +
                              servedFolder.string() + ": " + ec.message());
    }
    return base::Ok();
}

base::Result<std::unique_ptr<DemoContent>> DemoContent::Prepare(const fs::path& sample, const fs::path& work,
                                                                 const fs::path& streamingAssets) {
    std::error_code ec;
    if (!fs::is_directory(sample, ec) || !fs::exists(sample / "layout.json", ec))
        return base::Fail("the sample folder " + sample.string() + " is missing or has no layout.json");

    auto key = DemoKey(work / "keys");
    if (!key) return base::Fail("cannot set up the demo's signing key: " + key.error());
    const fs::path builtin = work / "builtin";
    const fs::path server = work / "server";
    content::build::BuildOptions options;
    // Only a pointer is stored, so `key` must stay alive and in place until both packs are built.
    options.signingKey = &key.value();
    if (auto built = content::build::BuildContent(sample, builtin, options); !built)
        return base::Fail("cannot pack the built-in content: " + built.error());
    // Added after the built-in pack is done, since both builds share `options`; moving this up
    // would put the "v2" changes into the shipped content as well. Without a "v2" folder both
    // packs come from the same source.
    if (fs::is_directory(sample / "v2", ec)) options.overlays.push_back(sample / "v2");
    if (auto built = content::build::BuildContent(sample, server, options); !built)
        return base::Fail("cannot pack the server content: " + built.error());

    // What the game's own servers answer beside the content (the news board).
    if (base::Status copied = CopyGameServerFiles(sample, options.overlays, server / "server"); !copied)
        return base::Fail(copied.error());
    if (base::Status installed = ReplaceFolder(builtin / "aa", streamingAssets / "aa"); !installed)
        return base::Fail(installed.error());

    // make_unique needs a public constructor; the Key argument marks it as one meant for Prepare.
    auto demo = std::make_unique<DemoContent>(Key{});
    demo->serverFolder_ = server / "server";
    demo->publicKey_ = key->PublicKeyText();
    return demo;
}

DemoContent::DemoContent(Key) {}

// Defined here because the header only forward-declares ContentServer, and destroying the
// unique_ptr needs the complete type. `server_` is null if StartServer was never called.
DemoContent::~DemoContent() {
    if (server_) server_->Stop();
}

base::Status DemoContent::StartServer() {
    server_ = std::make_unique<content::server::ContentServer>(serverFolder_);
    server_->SetRequestLogging(false);
    if (!content::server::AddLookupRoute(*server_, {}))
        return base::Fail("the content server's lookup route could not be added");
    // Port 0 lets the system pick a free port, so the address is known only after binding, and the
    // loopback address keeps the server reachable from this machine only.
    auto port = server_->Bind("127.0.0.1", 0);
    if (!port) return base::Fail("the embedded content server cannot listen: " + port.error());
    server_->Start();
    return base::Ok();
}

std::string DemoContent::BaseUrl() const { return server_ ? server_->BaseUrl() : std::string(); }

// Trailing slashes are dropped before the route's default path is added, so a base ending in "//"
// gives the same URL as one without. With the code "demo" the query is "?code=demo&type=all".
std::string DemoContent::LookupUrl(const std::string& baseUrl, const std::string& accessCode) {
    std::string base = baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + content::server::LookupRouteOptions{}.path + "?code=" + accessCode + "&type=all";
}

}  // namespace storey_app
