#pragma once
// The download-server lookup as a content server answers it, so a player can
// run its whole start-up chain against loopback:
//
//   content::server::ContentServer server(dir);
//   content::server::AddLookupRoute(server, {.platform = "dev"});   // before Bind
//   server.Bind("127.0.0.1", 0); server.Start();
//   // GET /sunkettle/ServerLink/server/getUrl4codeAndType?code=...&type=all
//   //   ->
//   {"code":200,"message":"success","data":"{\"reviewVersion\":\"\",\"updateUrl\":\"http://127.0.0.1:PORT\",...}"}
//   // GET /dev/catalog.json -> the same file as /catalog.json
//
// The reply is a server-link style record: `data` is the JSON text of the
// hot-update record, whose `updateUrl` is the server's own address. A player
// appends "/" + its platform name to that URL, so the folder is also served
// below "/<platform>/".
#include <string>
#include <string_view>

namespace content::server {

class ContentServer;

struct LookupRouteOptions {
    // The endpoint path. It carries the server-link mark ("sunkettle") by which
    // players tell a server-link endpoint from a device-resource one.
    std::string path = "/sunkettle/ServerLink/server/getUrl4codeAndType";
    // The reply's updateUrl. Empty: the server's own base URL (known once bound).
    std::string updateUrl;
    // The platform folder the content is also served under ("/<platform>/...").
    // Letters, digits, "_", "-" and "." only; empty: no such folder.
    std::string platform = "dev";
    // When not empty, a request whose "code" differs is answered 403.
    std::string accessCode;
};

// Adds the lookup endpoint and the platform folder to `server`. Call it before
// the server is bound (its file route is installed then and would win).
// Fails (false, logged) for a platform name that is not a plain name.
bool AddLookupRoute(ContentServer& server, LookupRouteOptions options = {});

// The JSON body of a lookup reply that names `updateUrl`.
std::string LookupReplyBody(std::string_view updateUrl);

}  // namespace content::server
