// storey keygen DIR: a new Ed25519 key pair for signing content. DIR gets the
// private key "content.key" (for `storey pack --sign-key`, readable by the owner
// only) and the public key "content.pub" (the players' setting content.public_key).
// An existing key is never replaced.
#include <iostream>
#include <memory>
#include <string>

#include "Commands.h"
#include "content/ContentSignature.h"

namespace storey_app {

void AddKeygenCommand(CLI::App& app, int& exitCode) {
    auto dir = std::make_shared<std::string>();
    auto* keygen = app.add_subcommand("keygen", "Make a key pair for signing content (storey pack --sign-key)");
    keygen->add_option("DIR", *dir, "Folder for content.key (private) and content.pub (public)")->required();
    keygen->callback([dir, &exitCode] {
        auto key = content::SigningKey::Generate();
        base::Status saved = key ? key->Save(*dir) : base::Status(base::Fail(key.error()));
        if (!saved) {
            std::cerr << "storey keygen: " << saved.error() << "\n";
            exitCode = 1;
            return;
        }
        const std::filesystem::path folder(*dir);
        std::cout << "private key: " << (folder / content::SigningKey::kPrivateFile).string() << " (keep it secret)\n"
                  << "public key:  " << (folder / content::SigningKey::kPublicFile).string() << "\n"
                  << "players verify content with the setting\n"
                  << "  [content]\n  public_key = \"" << key->PublicKeyText() << "\"\n";
        exitCode = 0;
    });
}

}  // namespace storey_app
