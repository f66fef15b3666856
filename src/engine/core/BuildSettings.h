#pragma once
// Build settings: addresses, access codes, keys and identifiers that a real
// build would compile in. Each is read from one source with the shipped value
// as its default:
//   1. the value set in code (tests, tools) with Set();
//   2. the environment: key "net.cipher_key" is read from STOREY_NET_CIPHER_KEY;
//   3. "storey.toml" files loaded with LoadFile() (a later file overrides an earlier one);
//   4. the default passed by the caller.
// Values are never logged: several of them are secrets.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace engine {

class BuildSettings {
public:
    // Reads a TOML file; nested tables become dotted keys ([net] cipher_key -> "net.cipher_key").
    // A missing file is not an error (returns ok, loads nothing).
    base::Status LoadFile(const std::filesystem::path& path);

    std::string GetString(std::string_view key, std::string_view fallback) const;
    int64_t GetInt(std::string_view key, int64_t fallback) const;
    double GetDouble(std::string_view key, double fallback) const;
    bool GetBool(std::string_view key, bool fallback) const;

    std::optional<std::string> Find(std::string_view key) const;

    void Set(std::string_view key, std::string_view value);
    void Clear(std::string_view key);

    // "net.cipher_key" -> "STOREY_NET_CIPHER_KEY"
    static std::string EnvironmentName(std::string_view key);

private:
    std::map<std::string, std::string, std::less<>> overrides_;
    std::map<std::string, std::string, std::less<>> fromFiles_;
};

}  // namespace engine
