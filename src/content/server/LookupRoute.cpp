/*
 * Registers two kinds of GET route on a content server: the lookup endpoint, which replies with a
 * JSON record naming an update URL, and a prefix route that serves the content files again below
 * the platform folder. The handlers run per request, after the registering call has returned, so
 * they hold the options in a shared copy and the server by plain pointer.
 */
#include "content/server/LookupRoute.h"

#include <memory>

#include "base/Strings.h"
#include "content/server/ContentServer.h"
#include "engine/core/Log.h"

namespace content::server {

namespace {

// "." and ".." consist of allowed characters, so the character check alone would let them through.
bool IsPlainSegment(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return base::OnlyAsciiAlnumOr(name, "_-.");
}

// The routes are registered as regular expressions, where a bare dot matches any character: "v1.0"
// becomes "v1\.0".
std::string RegexEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '.' || c == '-') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string LookupReplyBody(std::string_view updateUrl) {
    // The record is quoted a second time as the value of `data`, so a reader parses the reply,
    // then parses that text again.
    const std::string data =
        "{\"reviewVersion\":\"\",\"updateUrl\":" + base::JsonQuoted(updateUrl) + ",\"gameServerUrl\":\"\"}";
    return "{\"code\":200,\"message\":\"success\",\"data\":" + base::JsonQuoted(data) + "}";
}

bool AddLookupRoute(ContentServer& server, LookupRouteOptions options) {
    if (!options.platform.empty() && !IsPlainSegment(options.platform)) {
        engine::Log::Error("AddLookupRoute: the platform folder must be a plain name: " + options.platform);
        return false;
    }
    if (options.path.empty() || options.path.front() != '/') options.path.insert(options.path.begin(), '/');
    auto shared = std::make_shared<LookupRouteOptions>(options);
    ContentServer* owner = &server;
    server.http().Get(
        RegexEscaped(options.path), [shared, owner](const httplib::Request& req, httplib::Response& res) {
            if (!shared->accessCode.empty() && req.get_param_value("code") != shared->accessCode) {
                res.status = 403;
                res.set_content("{\"code\":403,\"message\":\"unknown access code\"}", "application/json");
                return;
            }
            // Read per request, because with port 0 the address is not known when the route is
            // added.
            const std::string url = shared->updateUrl.empty() ? owner->BaseUrl() : shared->updateUrl;
            res.set_content(LookupReplyBody(url), "application/json");
        });
    if (!options.platform.empty()) {
        const std::string prefix = "/" + options.platform + "/";
        server.http().Get(RegexEscaped(prefix) + "(.*)",
                          [owner](const httplib::Request& req, httplib::Response& res) {
                              // The captured group is the part after the prefix:
                              // "/dev/catalog.json" yields "catalog.json".
                              owner->ServeFileAt(req.matches[1].str(), req, res);
                          });
    }
    return true;
}

}  // namespace content::server
