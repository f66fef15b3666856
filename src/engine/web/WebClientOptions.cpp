/*
 * Reads client options from settings, with the struct's own defaults as fallback.
 */
#include "engine/web/WebClientOptions.h"

#include "engine/core/BuildSettings.h"

namespace engine {

WebClientOptions WebClientOptions::FromSettings(const BuildSettings& settings) {
    WebClientOptions options;
    options.caFile = settings.GetString("web.ca_file", "");
    int64_t body = settings.GetInt("web.max_body_bytes", static_cast<int64_t>(options.maxBodyBytes));
    int64_t file = settings.GetInt("web.max_file_bytes", static_cast<int64_t>(options.maxFileBytes));
    // Zero or a negative setting keeps the default; cast to unsigned, -1 would become a huge
    // limit.
    if (body > 0) options.maxBodyBytes = static_cast<uint64_t>(body);
    if (file > 0) options.maxFileBytes = static_cast<uint64_t>(file);
    return options;
}

}  // namespace engine
