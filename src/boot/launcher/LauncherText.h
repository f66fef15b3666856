#pragma once
// Number formats and texts of the launcher's prompts and progress line.
#include <cstdint>
#include <string>
#include <string_view>

namespace Game::LauncherText {

// Launcher text keys.
inline constexpr const char* TXT_TIP_CHECK_SERVER = "TXT_TIP_CHECK_SERVER";
inline constexpr const char* TXT_TIP_CHECK_LOCAL_RES = "TXT_TIP_CHECK_LOCAL_RES";
inline constexpr const char* TXT_TIP_GO_STORE = "TXT_TIP_GO_STORE";
inline constexpr const char* TXT_TIP_UPDATE_CONTENT = "TXT_TIP_UPDATE_CONTENT";
inline constexpr const char* TXT_TIP_DOWNLOADING = "TXT_TIP_DOWNLOADING";
inline constexpr const char* TXT_TIP_DOWNLOAD_FAIL = "TXT_TIP_DOWNLOAD_FAIL";

// Bytes as megabytes (bytes x 2^-20), as a 32-bit float.
float Megabytes(double bytes);

// The number formats "#0.00" and "#0.0": at least one integer digit, that many decimals.
std::string Fixed2(double value);
std::string Fixed1(double value);

// floor(fraction x 10000) / 100: a percentage with two decimals, truncated.
double TruncatedPercent(double fraction);

// "{0}/{1}MB[{2}%]": downloaded and total megabytes ("#0.0") and the percentage text.
std::string SizeReadout(double doneBytes, double totalBytes, std::string_view percent);

// The target version of the download prompt: "{0}.{1}" of the server's version
// number and resource version (for example "10203.7").
std::string TargetVersion(int newVerInt, std::string_view resVer);

// A launcher text with its {0}, {1} ... placeholders filled; a text whose
// placeholders do not parse comes back unchanged.
std::string Format(std::string_view text, std::string_view arg0);
std::string Format(std::string_view text, std::string_view arg0, std::string_view arg1);

}  // namespace Game::LauncherText
