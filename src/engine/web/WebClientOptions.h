#pragma once
// engine::WebClientOptions: what every transfer of a web client gets (trust store,
// body limits, redirects, proxy, name pins), and how settings give them.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class BuildSettings;

struct WebClientOptions {
    std::string caFile;                         // PEM bundle of trusted CAs; empty: the system store
    uint64_t maxBodyBytes = 128ull << 20;       // in-memory bodies
    uint64_t maxFileBytes = 4ull << 30;         // bodies written elsewhere (files, bundles)
    int maxRedirects = 5;
    bool useEnvironmentProxy = true;            // honour http_proxy/https_proxy/no_proxy
    // Name pins, "host:port:address" (curl's resolve form), so tests can give
    // 127.0.0.1 a second host name. Empty in normal use.
    std::vector<std::string> resolve;

    // Settings keys: "web.ca_file", "web.max_body_bytes", "web.max_file_bytes".
    static WebClientOptions FromSettings(const BuildSettings& settings);
};

}  // namespace engine
