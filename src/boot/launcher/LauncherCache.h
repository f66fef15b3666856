#pragma once
// The launcher's files in the content cache folder: the cached catalog and its
// hash file, the server's version record, and the check of the cache before
// the content package starts.
#include <string>
#include <string_view>

namespace Game::LauncherCache {

// The hash file of a catalog: the path with its ".json" extension swapped for
// ".hash" ("catalog.json" -> "catalog.hash"). Only the extension changes, so a
// folder name that happens to contain "json" stays as it is; a path without
// the extension gets ".hash" appended.
std::string HashPathOf(std::string_view catalogPath);

// Where the server publishes its version record: the catalog's folder. The
// catalog's file name ("catalog.json", "catalog_2.json") becomes "version.txt";
// the scheme, host and folders are never touched.
std::string VersionUrlOf(std::string_view remoteCatalogUrl);

// The MD5 of a file's bytes as lowercase hex; "" when it cannot be read.
std::string FileMd5(const std::string& path);

// The installed catalog: `catalogPath` and its hash file form the last catalog that
// verified. The launcher writes the pair only once a downloaded catalog matched the
// published hash, its signature (for signed content) and the catalog format, so a
// catalog that fails any check never replaces it. True when both files are there
// and the catalog's bytes have the MD5 the hash file holds.
bool IsInstalledPair(const std::string& catalogPath);

// The check of the cache folder before the package starts:
// - no ".json" directly in the folder: every ".hash" below it is deleted;
// - otherwise each ".json" with a hash file is compared with it ("checkcached
//   hash->... fileMd5->..."); on any mismatch every "*.json" and then every
//   "*.hash" below the folder is deleted.
// A missing folder is left alone. True when catalogs were deleted for a mismatch.
bool ValidateCachedCatalogs(const std::string& folder);

}  // namespace Game::LauncherCache
