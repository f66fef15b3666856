#pragma once
// The replies of the download-server lookup.
//
// Two kinds of endpoint answer the lookup:
// - the server-link service: plain JSON, a ServerListData<std::string> whose
//   `data` holds a QuarnelHotUpdateData as JSON text;
// - a device-resource endpoint: enciphered JSON, a ServerListData<DeviceResource>.
// Members are matched to fields by exact name; missing members leave the field
// empty (see net/JsonRecord.h).
#include <optional>
#include <string>

#include "net/JsonRecord.h"

namespace Game {

template <typename T>
struct ServerListData {
    int code = 0;
    std::string message;
    std::optional<T> data;  // none when the reply has no (or a null) "data"

    static void DeclareJsonFields(Common::Utils::JsonFields<ServerListData>& f) {
        f.Add("code", &ServerListData::code)
            .Add("message", &ServerListData::message)
            .Add("data", &ServerListData::data);
    }
};

// The server-link service's payload. Only `updateUrl` is used.
struct QuarnelHotUpdateData {
    std::string reviewVersion;
    std::string updateUrl;
    std::string gameServerUrl;

    static void DeclareJsonFields(Common::Utils::JsonFields<QuarnelHotUpdateData>& f) {
        f.Add("reviewVersion", &QuarnelHotUpdateData::reviewVersion)
            .Add("updateUrl", &QuarnelHotUpdateData::updateUrl)
            .Add("gameServerUrl", &QuarnelHotUpdateData::gameServerUrl);
    }
};

struct ResourceServer {
    std::string addrId;
    std::string address;
    std::string port;
    std::string path;

    // address + ":" + port + "/" + path, or address + "/" + path without a port.
    std::string GetUrl() const;

    static void DeclareJsonFields(Common::Utils::JsonFields<ResourceServer>& f) {
        f.Add("addrId", &ResourceServer::addrId)
            .Add("address", &ResourceServer::address)
            .Add("port", &ResourceServer::port)
            .Add("path", &ResourceServer::path);
    }
};

// A device-resource endpoint's payload.
struct DeviceResource {
    std::string devId;
    std::string platform;
    std::string appVersion;
    std::string resourceVersion;
    std::optional<ResourceServer> server;  // none when the reply names no server

    // server.GetUrl() + "/" + resourceVersion (an empty server counts as empty fields).
    std::string GetUrl() const;

    static void DeclareJsonFields(Common::Utils::JsonFields<DeviceResource>& f) {
        f.Add("devId", &DeviceResource::devId)
            .Add("platform", &DeviceResource::platform)
            .Add("appVersion", &DeviceResource::appVersion)
            .Add("resourceVersion", &DeviceResource::resourceVersion)
            .Add("server", &DeviceResource::server);
    }
};

}  // namespace Game
