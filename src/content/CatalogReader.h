#pragma once
// Internal to src/content: catalog JSON (docs/content-format.md) read with
// simdjson (Debian's libsimdjson-dev), which parses about twice as fast as
// RapidJSON's SAX reader here (bench/content). Every field is checked where it is
// read, and the reader hands out views of its fields for the caller to build from
// (a locator, or ContentCatalogData).
//
// A catalog is data from the network. Any field that is not what the format
// says refuses the whole catalog, with one error naming the field
// ("locations[12].data.BundleName: ..."). The parse keeps no call stack per
// nesting level and is bounded in depth, so no input can exhaust the stack.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace content::detail {

// The deepest nesting the reader walks through inside members it does not know
// (the same rule as the scripts' JSON module).
inline constexpr int kMaxCatalogDepth = 1000;

// Bundle request options as read: views into the parsed text.
struct RawBundle {
    std::string_view hash;
    std::string_view bundleName;
    uint32_t crc = 0;
    int64_t bundleSize = 0;
    bool useCrcForCachedBundle = false;
    int timeout = 0;
    int retryCount = 0;
};

struct RawLocation {
    std::string_view primaryKey;
    std::string_view internalId;
    std::string_view provider;
    std::string_view type;  // "Object" when absent
    static constexpr uint32_t kNoBundle = UINT32_MAX;
    uint32_t bundle = kNoBundle;  // into CatalogText::bundles
    uint32_t depBegin = 0;  // into CatalogText::indices
    uint32_t depEnd = 0;
    bool HasDependencies() const { return depEnd > depBegin; }
};

struct RawKey {
    std::string_view key;
    uint32_t begin = 0;  // into CatalogText::indices
    uint32_t end = 0;
};

// A catalog as read, every field checked: dependency and key indices are in
// range, and dependencies only point at locations without dependencies.
struct CatalogText {
    std::shared_ptr<void> storage;  // the reader's buffers: every view points into them
    std::string_view locatorId;
    std::vector<RawLocation> locations;
    std::vector<RawBundle> bundles;
    std::vector<RawKey> keys;  // in the order written
    std::vector<uint32_t> indices;

    const RawBundle* BundleOf(const RawLocation& l) const {
        return l.bundle == RawLocation::kNoBundle ? nullptr : &bundles[l.bundle];
    }
    std::span<const uint32_t> Dependencies(const RawLocation& l) const {
        return std::span<const uint32_t>(indices).subspan(l.depBegin, l.depEnd - l.depBegin);
    }
    std::span<const uint32_t> Indices(const RawKey& k) const {
        return std::span<const uint32_t>(indices).subspan(k.begin, k.end - k.begin);
    }
};

// Reads `json`. Errors are one line: a JSON syntax error with its offset, or the
// field that is wrong and why.
base::Result<CatalogText> ReadCatalog(std::string_view json);

// A text from the catalog as an error message quotes it: cut to a few dozen characters.
std::string QuoteForError(std::string_view text);

}  // namespace content::detail
