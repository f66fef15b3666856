#pragma once
// Stored key/value settings, kept in one SQLite database ("prefs.db" in the
// persistent-data folder): one table of (key, type, value), WAL journal.
//
// Reads come from memory. Writes change memory at once and reach the database when
// Save() runs (the engine also saves on quit and on shutdown); a write is durable
// once Save() has returned, even if the process dies right after. A key holds one
// type: GetInt on a key stored as a string gives the fallback.
//
// engine::Prefs is the static face over the current engine's store, the way game code
// uses it; PrefsStore is the store itself (tools and tests open one directly).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/Result.h"

struct sqlite3;

namespace engine {

class PrefsStore {
public:
    // Opens (creating when missing) the database at `file`. On failure the store keeps
    // working in memory only and the error is logged; ok() says which.
    explicit PrefsStore(std::filesystem::path file);
    ~PrefsStore();  // saves pending writes
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }

    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes pending changes in one transaction and syncs them to disk.
    base::Status Save();
    bool dirty() const { return clearAll_ || !pending_.empty(); }

private:
    using Stored = std::variant<int32_t, float, std::string>;
    void Load();
    void Close();
    void Put(std::string_view key, Stored value);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Stored, std::less<>> values_;
    std::map<std::string, std::optional<Stored>, std::less<>> pending_;  // nullopt: delete
    bool clearAll_ = false;
};

class Prefs {
public:
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static int32_t GetInt(std::string_view key, int32_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static base::Status Save();
};

}  // namespace engine
