/*
 * Checks UTF-8 encoding and decoding in both directions, and how decoding recovers from malformed
 * bytes.
 */
#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, RoundTripsEveryEncodedLength) {
    // The pairs 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000 sit on either side of each change in
    // encoded length.
    const std::u32string points = {U'A', 0x00E9, 0x05D0, 0x20AC, 0x1F600, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000};
    const std::string bytes = base::EncodeUtf8(points);
    EXPECT_EQ(base::DecodeUtf8(bytes), points);
    EXPECT_EQ(base::EncodeUtf8(U"A\u00e9\u20ac\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf8, MalformedBytesBecomeOneReplacementEachAndTheWalkMovesOn) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // The cut-off row expects two replacements because the walk advances one byte after a failure
    // and meets 0x82 alone. The split literal stops "b" from joining the hex escape.
    const Case cases[] = {
        {"stray continuation", "a\x80" "b", {U'a', 0xFFFD, U'b'}},
        {"cut-off at end", "a\xE2\x82", {U'a', 0xFFFD, 0xFFFD}},
        {"bad continuation", "\xC3(", {0xFFFD, U'('}},
        {"invalid lead byte", "\xFF\xFE", {0xFFFD, 0xFFFD}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(base::DecodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(Utf8, DecodeAtReportsTheSequenceLength) {
    const std::string s = "\xE2\x82\xAC!";
    size_t length = 0;
    EXPECT_EQ(base::DecodeUtf8At(s, 0, length), char32_t{0x20AC});
    EXPECT_EQ(length, 3u);
    // Byte 1 is a continuation byte, not a start.
    EXPECT_EQ(base::DecodeUtf8At(s, 1, length), base::kReplacementCharacter);
    EXPECT_EQ(length, 1u);
}

}  // namespace
