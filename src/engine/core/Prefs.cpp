/*
 * Keeps settings in two maps over a SQLite table: values_ answers reads, and pending_ holds the
 * last unsaved change per key. The constructor opens the database and Load fills values_. Setters
 * and deletes then touch just the maps, until Save replays them in one transaction. The flag
 * clearAll_ stands for a wipe that comes before everything in pending_, so Save must apply it
 * first. The static functions at the end forward to the store of the current engine and fall back
 * to harmless results when there is none.
 */
#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// These numbers are written to the type column, so changing one would make existing databases load
// with the wrong type. Load reads a number other than 0 or 1 as a string.
enum StoredType { kInt = 0, kFloat = 1, kString = 2 };

// Runs one statement without results; returns the error text or "".
std::string Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return {};
    // The message belongs to SQLite, so it is copied before sqlite3_free releases it.
    std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    return text;
}

// Owns a prepared statement for one scope. A failed prepare leaves stmt null, which the bool test
// reports and sqlite3_finalize accepts. Copying is off because two owners would finalize the same
// statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
};
}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    // An error here is not reported on its own; if the folder is really missing, the open below
    // fails and logs it.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It carries the error
        // text, so it is read before Close releases it.
        Log::Format(LogLevel::Error, "Prefs: cannot open {0}: {1}", file_.string(),
                    db_ ? sqlite3_errmsg(db_) : "out of memory");
        Close();
        return;
    }
    // Waits up to 2000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // WAL with FULL sync: a committed Save survives a crash of the process or the machine.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                            "value NOT NULL)"}) {
        if (std::string err = Exec(db_, sql); !err.empty()) {
            Log::Format(LogLevel::Error, "Prefs: cannot prepare {0}: {1}", file_.string(), err);
            // With db_ null the store goes on in memory, and Load is skipped.
            Close();
            return;
        }
    }
    Load();
}

PrefsStore::~PrefsStore() {
    // Must run before Close, since Save needs the connection. A store that never opened but has
    // changes logs Save's error here.
    if (dirty()) {
        if (auto status = Save(); !status) Log::Error(status.error());
    }
    Close();
}

void PrefsStore::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// Fills values_ directly instead of through Put, so a freshly loaded store is not dirty.
void PrefsStore::Load() {
    Statement s(db_, "SELECT key, type, value FROM prefs");
    if (!s) {
        Log::Format(LogLevel::Error, "Prefs: cannot read {0}: {1}", file_.string(), sqlite3_errmsg(db_));
        return;
    }
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        if (!key) continue;
        switch (sqlite3_column_int(s.stmt, 1)) {
            case kInt: values_[key] = static_cast<int32_t>(sqlite3_column_int64(s.stmt, 2)); break;
            case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(s.stmt, 2)); break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 2));
                // The byte count is asked for after the text, because fetching the text may
                // convert the value. Using the count keeps zero bytes inside a string.
                const int size = sqlite3_column_bytes(s.stmt, 2);
                values_[key] = std::string(text ? text : "", static_cast<size_t>(size));
                break;
            }
        }
    }
}

// Later writes to a key replace earlier ones in pending_: SetInt("a", 1) then SetInt("a", 2) makes
// Save write one row, with 2. The first line copies the value so that the second can move it.
void PrefsStore::Put(std::string_view key, Stored value) {
    values_[std::string(key)] = value;
    pending_[std::string(key)] = std::move(value);
}

void PrefsStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }
void PrefsStore::SetInt(std::string_view key, int32_t value) { Put(key, value); }
void PrefsStore::SetFloat(std::string_view key, float value) { Put(key, value); }

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    // There is no conversion between types: a key holding the int 3 gives the fallback from
    // GetFloat.
    if (it != values_.end())
        if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t fallback) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* i = std::get_if<int32_t>(&it->second)) return *i;
    return fallback;
}

float PrefsStore::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

bool PrefsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // An unknown key leaves the store clean, so no Save is needed for it.
    if (it == values_.end()) return;
    values_.erase(it);
    // Replaces an unsaved write of the same key. If the row never reached the database, the DELETE
    // in Save matches nothing and still succeeds.
    pending_[std::string(key)] = std::nullopt;
}

void PrefsStore::DeleteAll() {
    values_.clear();
    // Older changes are moot once all rows go. Changes made after this collect in pending_ again:
    // DeleteAll then SetInt("a", 1) saves as a wipe followed by one insert.
    pending_.clear();
    clearAll_ = true;
}

base::Status PrefsStore::Save() {
    if (!dirty()) return base::Ok();
    // The changes stay in pending_, so dirty() remains true after this failure.
    if (!db_) return base::Fail("Prefs: no database (" + file_.string() + "); settings are kept in memory only");
    // IMMEDIATE takes the write lock at the start, so a competing writer shows up here, before any
    // row has changed.
    if (std::string err = Exec(db_, "BEGIN IMMEDIATE"); !err.empty()) return base::Fail("Prefs: save failed: " + err);
    // Undoes the partial transaction but leaves pending_ and clearAll_ alone, so a later Save
    // retries the same changes. The text arrives as a string made before ROLLBACK runs, which
    // could otherwise replace the connection's message.
    auto fail = [this](const std::string& what) {
        Exec(db_, "ROLLBACK");
        return base::Fail("Prefs: save failed: " + what);
    };
    if (clearAll_) {
        if (std::string err = Exec(db_, "DELETE FROM prefs"); !err.empty()) return fail(err);
    }
    {
        // The enclosing block finalizes both statements before COMMIT.
        Statement upsert(db_, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
        if (!upsert || !remove) return fail(sqlite3_errmsg(db_));
        for (const auto& [key, value] : pending_) {
            sqlite3_stmt* st = value ? upsert.stmt : remove.stmt;
            // A statement that has been stepped must be reset before it takes new bindings.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (value) {
                if (const auto* i = std::get_if<int32_t>(&*value)) {
                    sqlite3_bind_int(st, 2, kInt);
                    sqlite3_bind_int64(st, 3, *i);
                } else if (const auto* f = std::get_if<float>(&*value)) {
                    sqlite3_bind_int(st, 2, kFloat);
                    // Widening to double is exact for finite floats, so the cast in Load restores
                    // the same value.
                    sqlite3_bind_double(st, 3, static_cast<double>(*f));
                } else {
                    const auto& s = std::get<std::string>(*value);
                    sqlite3_bind_int(st, 2, kString);
                    sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE) return fail(sqlite3_errmsg(db_));
        }
    }
    if (std::string err = Exec(db_, "COMMIT"); !err.empty()) return fail(err);
    // Cleared only after COMMIT succeeds; doing it earlier would lose the changes on a failure.
    pending_.clear();
    clearAll_ = false;
    return base::Ok();
}

// ---- the static face --------------------------------------------------------------

namespace {
// Null when no engine is current: setters and deletes then do nothing, getters return the fallback
// and Save reports a failure.
PrefsStore* Store() {
    Engine* e = Engine::Current();
    return e ? &e->prefs() : nullptr;
}
}  // namespace

void Prefs::SetString(std::string_view key, std::string_view value) {
    if (auto* s = Store()) s->SetString(key, value);
}
void Prefs::SetInt(std::string_view key, int32_t value) {
    if (auto* s = Store()) s->SetInt(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    if (auto* s = Store()) s->SetFloat(key, value);
}
std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    auto* s = Store();
    return s ? s->GetString(key, fallback) : std::string(fallback);
}
int32_t Prefs::GetInt(std::string_view key, int32_t fallback) {
    auto* s = Store();
    return s ? s->GetInt(key, fallback) : fallback;
}
float Prefs::GetFloat(std::string_view key, float fallback) {
    auto* s = Store();
    return s ? s->GetFloat(key, fallback) : fallback;
}
bool Prefs::HasKey(std::string_view key) {
    auto* s = Store();
    return s && s->HasKey(key);
}
void Prefs::DeleteKey(std::string_view key) {
    if (auto* s = Store()) s->DeleteKey(key);
}
void Prefs::DeleteAll() {
    if (auto* s = Store()) s->DeleteAll();
}
base::Status Prefs::Save() {
    auto* s = Store();
    return s ? s->Save() : base::Fail("Prefs: there is no engine");
}

}  // namespace engine
