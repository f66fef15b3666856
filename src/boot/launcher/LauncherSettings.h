#pragma once
// The launcher's build settings and the texts it derives from them.
//
//   launcher.hotupdate_host          production hot-update host name (the part of a
//                                    looked-up content URL that a debug build swaps)
//   launcher.test_hotupdate_address  the test hot-update server's address it is swapped for
//   launcher.store_host              host of the store page the update prompt opens
//   launcher.max_lookup_bytes        the longest server-lookup reply read (256 KiB)
//   launcher.max_version_bytes       the longest version record read (256 KiB)
//   launcher.catalog_timeout_seconds the time limit of one catalog download (300 s);
//                                    its size limit is the package's content.max_catalog_bytes
//
// The lookup endpoints themselves (launcher.server_link_host, launcher.access_code,
// launcher.lookup_urls) are read by Game::GameDefine.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class BuildSettings;
}

namespace Game {

struct LauncherSettings {
    static constexpr std::string_view kHotUpdateHostKey = "launcher.hotupdate_host";
    static constexpr std::string_view kTestHotUpdateAddressKey = "launcher.test_hotupdate_address";
    static constexpr std::string_view kStoreHostKey = "launcher.store_host";
    static constexpr std::string_view kDefaultHotUpdateHost = "hotupdate.sunkettle.com";
    static constexpr std::string_view kDefaultTestHotUpdateAddress = "test-hotupdate.sunkettle.com";
    static constexpr std::string_view kDefaultStoreHost = "play.google.com";
    static constexpr std::string_view kMaxLookupBytesKey = "launcher.max_lookup_bytes";
    static constexpr std::string_view kMaxVersionBytesKey = "launcher.max_version_bytes";
    static constexpr std::string_view kCatalogTimeoutKey = "launcher.catalog_timeout_seconds";
    static constexpr uint64_t kDefaultMaxLookupBytes = 256 * 1024;
    static constexpr uint64_t kDefaultMaxVersionBytes = 256 * 1024;
    static constexpr int kDefaultCatalogTimeoutSeconds = 300;
    // A detached signature is one line of Base64 (88 characters).
    static constexpr uint64_t kMaxSignatureBytes = 4096;

    // The path part a debug build swaps, and what it becomes.
    static constexpr std::string_view kOnlineHotUpdatePath = "tally_online_hotupdate";
    static constexpr std::string_view kTestHotUpdatePath = "qpv_tally_test_hotupdate";

    std::string hotUpdateHost{kDefaultHotUpdateHost};
    std::string testHotUpdateAddress{kDefaultTestHotUpdateAddress};
    std::string storeHost{kDefaultStoreHost};
    uint64_t maxLookupBytes = kDefaultMaxLookupBytes;
    uint64_t maxVersionBytes = kDefaultMaxVersionBytes;
    int catalogTimeoutSeconds = kDefaultCatalogTimeoutSeconds;

    static LauncherSettings From(const engine::BuildSettings& settings);
    // The current engine's settings (the defaults without an engine).
    static LauncherSettings FromEngine();
};

// A looked-up content URL as a debug build uses it: the production host name
// replaced by the test server's address, then the online path by the test path.
std::string RewriteForTestEnvironment(std::string_view url, const LauncherSettings& settings);

// The store's details page of the application `appId`.
std::string StorePageUrl(const LauncherSettings& settings, std::string_view appId);

// `text` with the value of every "code" query parameter shown as "****", so a
// logged URL never carries the build's access code.
std::string MaskAccessCode(std::string_view text);

}  // namespace Game
