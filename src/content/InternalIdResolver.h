#pragma once
// Internal-id tokens. Catalog entries name places that are known only at run
// time ("{Game.GameDefine.ASSETS_CDN_URL}/scripts.bundle",
// "{content.RuntimePath}/catalog.json"); the resolver replaces every token in
// braces with the value registered under its name. Unknown tokens stay as they
// are, so an id that names no token comes back unchanged.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace content {

class InternalIdResolver {
public:
    void SetPropertyValue(std::string_view name, std::string_view value);
    std::optional<std::string> GetPropertyValue(std::string_view name) const;
    void ClearPropertyValue(std::string_view name);

    // Replaces "{name}" with its value; one pass, values are not expanded again.
    std::string Evaluate(std::string_view text) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Token names the package registers itself.
inline constexpr std::string_view kRuntimePathToken = "content.RuntimePath";
inline constexpr std::string_view kPersistentDataPathToken = "content.PersistentDataPath";

}  // namespace content
