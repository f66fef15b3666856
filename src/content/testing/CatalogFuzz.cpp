/*
 * Runs raw bytes through the catalog and settings readers and turns a broken rule into a process
 * abort, which a fuzzer reports as a crash. Input that every catalog reader refuses is a normal
 * outcome and ends the check early.
 */
#include "content/testing/CatalogFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "content/ContentCatalog.h"

namespace content::Testing {

namespace {

[[noreturn]] void Abort(const char* what) {
    std::fprintf(stderr, "catalog fuzz: %s\n", what);
    std::abort();
}

}  // namespace

int CatalogFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto locator = LoadCatalogLocator(text);
    auto bundles = LoadCatalogBundleLocator(text);
    auto parsed = ContentCatalogData::Parse(text);
    if (static_cast<bool>(locator) != static_cast<bool>(parsed) || static_cast<bool>(bundles) != static_cast<bool>(parsed))
        Abort("the readers disagree on whether the text is a catalog");
    if (!parsed) return 0;
    // The input's own spacing and member order may differ from this text, so the comparison below
    // is between the first and second writes, not with the input.
    const std::string written = parsed->ToJson();
    auto again = ContentCatalogData::Parse(written);
    if (!again) Abort("a catalog that read does not read again once written");
    if (again->ToJson() != written) Abort("a written catalog does not write back the same");
    if (locator.value()->Locations().size() > parsed->keys.size()) Abort("the locator has more keys than the catalog");
    return 0;
}

int RuntimeSettingsFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto settings = RuntimeData::Parse(text);
    // The text is discarded; the call is there so that writing parsed settings is exercised too.
    if (settings) (void)settings->ToString();
    return 0;
}

}  // namespace content::Testing
