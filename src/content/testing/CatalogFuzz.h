#pragma once
// Fuzz targets for the package's readers of server data, shaped for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return content::Testing::CatalogFuzzOne(data, size);
//   }
//
// CatalogFuzzOne reads one input as a catalog three ways (the locator, the bundle-key
// locator, ContentCatalogData); they must agree on whether it is a catalog, and a
// catalog that reads must write back to text that reads to the same text.
// RuntimeSettingsFuzzOne reads it as settings.json. A disagreement aborts; malformed
// input must come back as an error. Both always return 0.
#include <cstddef>
#include <cstdint>

namespace content::Testing {

int CatalogFuzzOne(const uint8_t* data, size_t size);
int RuntimeSettingsFuzzOne(const uint8_t* data, size_t size);

}  // namespace content::Testing
