#pragma once
// Small string helpers shared by several layers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view part);

std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

// Splits at every occurrence of `sep` (empty parts kept). An empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

// Replaces every non-overlapping occurrence of `from` (left to right). An empty `from` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// Ordinary decimal integer parse: optional sign, decimal digits, nothing else.
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

std::string ToHex(const unsigned char* data, size_t size);

// Whether every character of `text` is an ASCII letter, an ASCII digit or one of
// `extra` (true for an empty text: callers say whether empty is allowed).
bool OnlyAsciiAlnumOr(std::string_view text, std::string_view extra = {});

// Appends `text` as the contents of a JSON string: '"', '\\', control characters
// and DEL escaped, everything else (UTF-8 included) as it is.
void AppendJsonEscaped(std::string& out, std::string_view text);
// `text` as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view text);

}  // namespace base
