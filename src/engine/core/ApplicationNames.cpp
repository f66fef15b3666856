// The names of the runtime platforms and the system languages.
#include <cstddef>
#include <iterator>

#include "engine/core/Application.h"

namespace engine {

// The switch has no default, so compilers that check enum switches can point out a platform added
// without a name.
const char* RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::OSXEditor: return "OSXEditor";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Android";
}

namespace {
// Indexed by the enum's value, so the order must follow SystemLanguage exactly: Chinese is 6 in
// both.
constexpr const char* kLanguageNames[] = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish", "Dutch",
    "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian", "Icelandic",
    "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese",
    "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish",
    "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Hindi", "Unknown"};
// Catches a missing or extra name but not two swapped ones, and relies on Unknown staying the last
// enumerator.
static_assert(std::size(kLanguageNames) == static_cast<size_t>(SystemLanguage::Unknown) + 1);
}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    const auto i = static_cast<size_t>(language);
    // A negative value turns into a huge size_t, so this one comparison covers both ends of the
    // range.
    return i < std::size(kLanguageNames) ? kLanguageNames[i] : "Unknown";
}

// The match is exact and case-sensitive: "Chinese" is found, "chinese" gives Unknown.
SystemLanguage SystemLanguageFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kLanguageNames); ++i)
        if (name == kLanguageNames[i]) return static_cast<SystemLanguage>(i);
    return SystemLanguage::Unknown;
}
}  // namespace engine
