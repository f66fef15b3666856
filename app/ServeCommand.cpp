/*
 * Registers the serve subcommand and runs it when it is chosen. Parsing fills a shared options
 * struct, then the callback blocks the two stop signals, adds the lookup route, binds, starts the
 * server and sleeps until a signal arrives. The result leaves through the caller's exitCode: 1
 * when the route or the bind fails, 0 after a requested stop.
 */
#include <signal.h>

#include <memory>
#include <string>
#include <thread>

#include "Commands.h"
#include "content/server/ContentServer.h"
#include "content/server/LookupRoute.h"
#include "engine/core/Log.h"

namespace storey_app {

namespace {
struct ServeOptions {
    std::string dir;
    int port = 8080;
    std::string host = "127.0.0.1";
    std::string platform = "dev";
    std::string accessCode;
    std::string updateUrl;
};
}  // namespace

void AddServeCommand(CLI::App& app, int& exitCode) {
    // Held by shared_ptr because parsing starts only after this function has returned: the options
    // write into the struct by reference and the callback's copy of the pointer keeps it alive.
    auto options = std::make_shared<ServeOptions>();
    auto* serve = app.add_subcommand("serve", "Serve a content folder over HTTP (loopback by default)");
    serve->add_option("DIR", options->dir, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    serve->add_option("--port", options->port, "Port (0: any free port)")->check(CLI::Range(0, 65535));
    serve->add_option("--host", options->host, "Address to bind");
    serve->add_option(
        "--platform", options->platform,
        "Platform folder the content is also served under, as players ask for it (default: dev)");
    serve->add_option("--access-code", options->accessCode,
                      "Answer the server lookup only for this access code (default: any code)");
    serve->add_option("--update-url", options->updateUrl,
                      "The content URL the server lookup answers with (default: this server's address)");
    serve->callback([options, &exitCode] {
        // Ctrl-C and SIGTERM are taken by sigwait below, so the server stops cleanly.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // Must come before the server starts any thread, since new threads inherit this mask. With
        // a thread left unblocked, a signal could be delivered there and end the process before
        // sigwait sees it.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        content::server::ContentServer server(options->dir);
        // The download-server lookup, so a player's whole start-up chain runs against this server.
        content::server::LookupRouteOptions lookup;
        lookup.platform = options->platform;
        lookup.accessCode = options->accessCode;
        lookup.updateUrl = options->updateUrl;
        const std::string lookupPath = lookup.path;
        if (!content::server::AddLookupRoute(server, lookup)) {
            exitCode = 1;
            return;
        }
        auto port = server.Bind(options->host, options->port);
        if (!port) {
            engine::Log::Error("storey serve: " + port.error());
            exitCode = 1;
            return;
        }
        server.Start();
        // Logged after Bind, because with --port 0 the port in the address is chosen only there.
        engine::Log::Info("storey serve: " + options->dir + " on " + server.BaseUrl());
        engine::Log::Info("storey serve: server lookup at " + server.BaseUrl() + lookupPath +
                          "?code=****&type=all");
        int received = 0;
        sigwait(&signals, &received);
        engine::Log::Info("storey serve: stopping");
        server.Stop();
        exitCode = 0;
    });
}

}  // namespace storey_app
