/*
 * Registers the `pack` subcommand, which turns a source tree into served content. Parsing fills a
 * shared options object, then the callback runs the stages in order: load the signing key if one
 * was named, build the content, copy the game server's files beside it, and log the report. A
 * stage that fails logs its error, sets the exit code to 1 and ends the command, so later stages
 * run only on the results of earlier ones.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "DemoContent.h"
#include "content/ContentSignature.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Log.h"

namespace storey_app {

namespace {
struct PackOptions {
    std::string source;
    std::string output;
    std::vector<std::string> overlays;
    std::string signKey;
    bool legacy = false;
};
}  // namespace

void AddPackCommand(CLI::App& app, int& exitCode) {
    // Shared ownership is needed because CLI11 writes into these fields and runs the callback
    // during parsing, after this function has returned.
    auto options = std::make_shared<PackOptions>();
    auto* pack = app.add_subcommand("pack", "Build content (bundles, catalog, settings) from a source tree");
    pack->add_option("SRC", options->source, "Source tree with Assets/ and layout.json")->required()->check(CLI::ExistingDirectory);
    pack->add_option("OUT", options->output,
                     "Output folder (gets aa/ and server/; SRC/server/, the files the game's own server answers, "
                     "is copied into server/)")
        ->required();
    pack->add_option("--overlay", options->overlays, "Folders laid over SRC (a content update's changed files)")
        ->check(CLI::ExistingDirectory);
    pack->add_option("--sign-key", options->signKey,
                     "Private key (storey keygen) that signs every catalog and version record (<file>.sig)")
        ->check(CLI::ExistingFile);
    pack->add_flag("--legacy", options->legacy,
                   "Also write the legacy bundle layout (AssetBundles + one bundle per folder) into OUT/legacy");
    // The copy of `options` keeps the parsed values alive, while `exitCode` is a reference, so the
    // caller's variable must outlive the parse.
    pack->callback([options, &exitCode] {
        content::build::BuildOptions build;
        build.legacyLayout = options->legacy;
        build.overlays.assign(options->overlays.begin(), options->overlays.end());
        // Declared outside the `if` because `build.signingKey` points into it: the key has to live
        // until BuildContent returns.
        std::optional<content::SigningKey> key;
        if (!options->signKey.empty()) {
            auto loaded = content::SigningKey::Load(options->signKey);
            if (!loaded) {
                engine::Log::Error("storey pack failed: " + loaded.error());
                exitCode = 1;
                return;
            }
            key = std::move(loaded).value();
            build.signingKey = &*key;
        }
        auto report = content::build::BuildContent(options->source, options->output, build);
        if (!report) {
            engine::Log::Error("storey pack failed: " + report.error());
            exitCode = 1;
            return;
        }
        // What the game's own server answers beside the content goes where the content is served from.
        if (base::Status copied = CopyGameServerFiles(options->source, build.overlays,
                                                      std::filesystem::path(options->output) / "server");
            !copied) {
            // The build has already succeeded here, so exit code 1 does not mean that the output
            // folder was left untouched.
            engine::Log::Error("storey pack failed: " + copied.error());
            exitCode = 1;
            return;
        }
        // One version.txt in either the source or an overlay is enough: with none in SRC and one
        // in the second overlay, `versioned` ends up true and the warning is skipped.
        bool versioned = std::filesystem::exists(std::filesystem::path(options->source) / "version.txt");
        for (const auto& overlay : build.overlays) versioned = versioned || std::filesystem::exists(overlay / "version.txt");
        if (!versioned)
            engine::Log::Warning(
                "storey pack: " + options->source +
                " has no version.txt: the packed content has no version record, so a player of it never checks "
                "for updates");
        for (const auto& b : report->bundles) {
            engine::Log::Info(engine::Log::Render("bundle {0} {1} bytes hash {2} crc {3}{4}", b.name, b.size, b.hash,
                                                  b.crc, b.builtin ? " (built-in)" : ""));
        }
        engine::Log::Info(engine::Log::Render("storey pack: {0} assets in {1} bundles, catalog hash {2}",
                                              report->assetCount, report->bundles.size(), report->catalogHash));
        for (const auto& b : report->legacyBundles)
            engine::Log::Info(engine::Log::Render("legacy bundle {0} {1} bytes crc {2}", b.name, b.size, b.crc));
        for (const auto& file : report->signedFiles) engine::Log::Info("signed " + file);
        // A missing version.txt only warns, so such a pack still ends with 0.
        exitCode = 0;
    });
}

}  // namespace storey_app
