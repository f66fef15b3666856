// Application: the device facts, the device identifier (kept in the persistent data
// folder) and the system memory size.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>

#include "base/Files.h"
#include "base/Strings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
Engine* E() { return Engine::Current(); }
constexpr const char* kDeviceIdFile = ".device_id";

// Accepts only the form NewDeviceId produces, 16 bytes as 32 lowercase hex digits; uppercase
// digits are refused.
bool IsDeviceId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NewDeviceId() {
    std::random_device rd;
    unsigned char bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        const uint32_t r = rd();
        // Splits each 32-bit draw low byte first, so 0x11223344 is stored as 44 33 22 11; four
        // draws fill the 16 bytes.
        for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    // Lowercase matters: IsDeviceId would refuse uppercase digits when the file is read back, and
    // the device would get a new identifier.
    return base::ToLower(base::ToHex(bytes, sizeof bytes));
}

int HostMemoryMB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell, and 0 then stands for an unknown size.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied in 64 bits because the byte count can exceed 32: 2097152 pages of 4096 bytes give
    // 8192 MB.
    const uint64_t mb = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024u * 1024u);
    return static_cast<int>(std::min<uint64_t>(mb, static_cast<uint64_t>(std::numeric_limits<int>::max())));
}
}  // namespace

std::string Application::deviceUniqueIdentifier() {
    Engine* e = E();
    if (!e) return {};
    ApplicationState& a = e->app();
    // The cached value wins over the file, so one set through SetDeviceUniqueIdentifier is
    // returned as given, without the format check.
    if (!a.deviceId.empty()) return a.deviceId;
    const std::filesystem::path file = a.persistentDataPath / kDeviceIdFile;
    if (auto stored = base::ReadFile(file); stored.ok()) {
        // Trimmed first, so a trailing newline in the file does not cost the device its
        // identifier.
        std::string id = base::Trim(stored.value());
        if (IsDeviceId(id)) return a.deviceId = id;
        Log::Format(LogLevel::Warning, "Application: unreadable device identifier in {0}; making a new one", file.string());
    }
    // Cached before the write, so a failed write still leaves the same value for later calls.
    a.deviceId = NewDeviceId();
    if (auto status = base::WriteFileAtomic(file, a.deviceId); !status)
        Log::Format(LogLevel::Warning, "Application: cannot keep the device identifier in {0}: {1}", file.string(),
                    status.error());
    return a.deviceId;
}
void Application::SetDeviceUniqueIdentifier(std::string_view id) {
    if (E()) E()->app().deviceId = std::string(id);
}

int Application::systemMemorySize() {
    Engine* e = E();
    // Zero counts as a set value; only a negative one falls through to the setting and then the
    // host.
    if (e && e->app().systemMemoryMB >= 0) return e->app().systemMemoryMB;
    const int64_t fromSettings = e ? e->settings().GetInt("app.system_memory_mb", -1) : -1;
    if (fromSettings >= 0) return static_cast<int>(std::min<int64_t>(fromSettings, std::numeric_limits<int>::max()));
    return HostMemoryMB();
}
void Application::SetSystemMemorySize(int megabytes) {
    // Any negative size is stored as -1, the mark for "not set".
    if (E()) E()->app().systemMemoryMB = megabytes < 0 ? -1 : megabytes;
}

}  // namespace engine
