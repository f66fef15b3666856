/*
 * Table-like checks of the text helpers: integer parsing, character filtering, replacing,
 * splitting and JSON quoting. They concentrate on the edges, such as empty input, embedded zero
 * bytes, numeric limits and text beyond ASCII.
 */
#include "base/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, ParseIntAcceptsOnlySignAndDigits) {
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    // The last three rows sit on the int64 limits: 9223372036854775807 still fits, and one more
    // must give nullopt instead of wrapping or clamping.
    const Case cases[] = {
        {"0", 0},          {"42", 42},      {"-3", -3},      {"+7", 7},  {"", std::nullopt},
        {"-", std::nullopt}, {"1.5", std::nullopt}, {" 1", std::nullopt}, {"1a", std::nullopt},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(base::ParseInt(c.text), c.expected) << c.text;
}

TEST(Strings, OnlyAsciiAlnumOrTakesLettersDigitsAndTheGivenExtras) {
    EXPECT_TRUE(base::OnlyAsciiAlnumOr("abcXYZ019"));
    EXPECT_TRUE(base::OnlyAsciiAlnumOr(""));
    EXPECT_FALSE(base::OnlyAsciiAlnumOr("a_b"));
    EXPECT_TRUE(base::OnlyAsciiAlnumOr("a_b-c.d", "_-."));
    EXPECT_FALSE(base::OnlyAsciiAlnumOr("a/b", "_-."));
    // The explicit length keeps the zero byte in the view. Without it the view would end after "a"
    // and the check would pass.
    EXPECT_FALSE(base::OnlyAsciiAlnumOr(std::string_view("a\0b", 3), "_"));
    EXPECT_FALSE(base::OnlyAsciiAlnumOr("caf\xc3\xa9"));  // UTF-8 letters are not ASCII
}

TEST(Strings, ReplaceAllReplacesEveryOccurrenceLeftToRight) {
    EXPECT_EQ(base::ReplaceAll("a_b_c", "_", "/"), "a/b/c");
    // Matches do not overlap: the first "aa" becomes "b" and the single "a" left over stays,
    // giving "ba".
    EXPECT_EQ(base::ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(base::ReplaceAll("abc", "", "x"), "abc");
}

TEST(Strings, SplitKeepsEmptyParts) {
    EXPECT_EQ(base::Split("a//b/", '/'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(base::Split("", '/'), (std::vector<std::string>{""}));
}

TEST(Strings, JsonQuotedEscapesWhatWouldBreakTheString) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain text, long enough to take the eight-byte path", "\"plain text, long enough to take the eight-byte path\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
        {"\x7f\x01", "\"\\u007f\\u0001\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(base::JsonQuoted(c.text), c.expected) << c.text;
}

}  // namespace
