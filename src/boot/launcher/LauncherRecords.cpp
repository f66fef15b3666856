/*
 * Joins looked-up record fields into content URLs; without a server, resource version "12" gives
 * "//12".
 */
#include "boot/launcher/LauncherRecords.h"

namespace Game {

std::string ResourceServer::GetUrl() const {
    if (!port.empty()) return address + ":" + port + "/" + path;
    return address + "/" + path;
}

std::string DeviceResource::GetUrl() const {
    return server.value_or(ResourceServer{}).GetUrl() + "/" + resourceVersion;
}

}  // namespace Game
