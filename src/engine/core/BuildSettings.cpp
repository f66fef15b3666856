/*
 * Looks up settings by dotted key from three layers: values set at run time, environment variables
 * and TOML files. LoadFile flattens a file into text entries, Find returns the first layer that
 * has the key, and the typed getters convert that text. A getter returns its fallback when the key
 * is absent or the text doesn't convert.
 */
#include "engine/core/BuildSettings.h"

#include <cctype>
#include <cstdlib>
#include <fmt/format.h>
#include <toml++/toml.h>

#include "base/Strings.h"

namespace engine {

namespace {
// Joins nested table names with dots, so version inside [app] becomes "app.version". Arrays and
// date or time values match no branch and are skipped.
void Flatten(const toml::table& table, const std::string& prefix, std::map<std::string, std::string, std::less<>>& out) {
    for (const auto& [key, node] : table) {
        std::string name = prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
        if (const auto* sub = node.as_table()) {
            Flatten(*sub, name, out);
        } else if (const auto* s = node.as_string()) {
            // Assignment replaces an existing entry, so a file loaded later wins over an earlier
            // one.
            out[name] = s->get();
        } else if (const auto* i = node.as_integer()) {
            out[name] = std::to_string(i->get());
        } else if (const auto* f = node.as_floating_point()) {
            out[name] = fmt::format("{}", f->get());
        } else if (const auto* b = node.as_boolean()) {
            out[name] = b->get() ? "true" : "false";
        }
    }
}
}  // namespace

base::Status BuildSettings::LoadFile(const std::filesystem::path& path) {
    std::error_code ec;
    // An absent file counts as success. With the error_code overload, a failed check also returns
    // false and ends here.
    if (!std::filesystem::exists(path, ec)) return base::Ok();
    try {
        // Parsing finishes before Flatten runs, so a syntax error leaves the earlier entries
        // unchanged.
        toml::table table = toml::parse_file(path.string());
        Flatten(table, "", fromFiles_);
    } catch (const toml::parse_error& e) {
        return base::Fail("cannot read settings file " + path.string() + ": " + std::string(e.description()));
    }
    return base::Ok();
}

// "app.version" becomes "STOREY_APP_VERSION". Characters other than letters and digits turn into
// underscores, so "a.b" and "a_b" share one variable.
std::string BuildSettings::EnvironmentName(std::string_view key) {
    std::string name = "STOREY_";
    for (char c : key) name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
    return name;
}

std::optional<std::string> BuildSettings::Find(std::string_view key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    // A variable that is set but empty still counts as found and hides the file's value.
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) return std::string(env);
    if (auto it = fromFiles_.find(key); it != fromFiles_.end()) return it->second;
    return std::nullopt;
}

std::string BuildSettings::GetString(std::string_view key, std::string_view fallback) const {
    auto value = Find(key);
    return value ? *value : std::string(fallback);
}

int64_t BuildSettings::GetInt(std::string_view key, int64_t fallback) const {
    auto value = Find(key);
    if (!value) return fallback;
    // Text that is not a number gives the fallback; the lower layers are not tried.
    return base::ParseInt(base::TrimView(*value)).value_or(fallback);
}

double BuildSettings::GetDouble(std::string_view key, double fallback) const {
    auto value = Find(key);
    if (!value) return fallback;
    return base::ParseDouble(base::TrimView(*value)).value_or(fallback);
}

bool BuildSettings::GetBool(std::string_view key, bool fallback) const {
    auto value = Find(key);
    if (!value) return fallback;
    std::string v = base::ToLower(base::TrimView(*value));
    if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "0" || v == "no" || v == "off") return false;
    // A word outside both lists gives the fallback, not false.
    return fallback;
}

void BuildSettings::Set(std::string_view key, std::string_view value) { overrides_[std::string(key)] = value; }

// Removes only the run-time value, so an environment or file value for the key shows through
// again.
void BuildSettings::Clear(std::string_view key) {
    if (auto it = overrides_.find(key); it != overrides_.end()) overrides_.erase(it);
}

}  // namespace engine
