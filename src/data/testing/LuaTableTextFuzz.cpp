#include "data/testing/LuaTableTextFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "data/LuaTableText.h"
#include "data/LuaTableTextFormat.h"

namespace Common::Utils::testing {

namespace {

[[noreturn]] void Mismatch(const char* what, std::string_view input, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "LuaTableTextFuzzOne: %s\n--- input (%zu bytes)\n%.*s\n--- first text\n%.*s\n--- second\n%.*s\n",
                 what, input.size(), static_cast<int>(input.size()), input.data(), static_cast<int>(first.size()),
                 first.data(), static_cast<int>(second.size()), second.data());
    std::abort();
}

// Writes a parsed tree back, reads that text again and writes the new tree: both
// texts must be the same. The writer prints integers in one canonical form and
// every other key and value in a form that reads back unchanged, so equal texts
// mean equal trees.
void CheckRoundTrip(std::string_view input, LuaTableText& tree) {
    const std::string name = "t";
    auto first = detail::FormatLuaTableText(tree, name);
    if (!first.ok()) Mismatch(("the writer refuses a parsed tree: " + first.error()).c_str(), input, "", "");
    auto reread = LuaTableText::ParseFromStringEx(first.value());
    if (!reread.ok()) Mismatch(("the written text does not parse: " + reread.error()).c_str(), input, first.value(), "");
    auto second = detail::FormatLuaTableText(*reread.value(), name);
    if (!second.ok()) Mismatch(("the writer refuses the reread tree: " + second.error()).c_str(), input, first.value(), "");
    if (second.value() != first.value()) Mismatch("the reread tree differs", input, first.value(), second.value());
}

}  // namespace

int LuaTableTextFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto whole = LuaTableText::ParseFromString(input); whole.ok()) CheckRoundTrip(input, *whole.value());
    if (auto inner = LuaTableText::ParseFromStringEx(input); inner.ok()) CheckRoundTrip(input, *inner.value());
    return 0;
}

}  // namespace Common::Utils::testing
