/*
 * Checks that GZipHelper gives back what it compressed, joins members that follow each other,
 * reports damaged or oversized data as an error and copies streams whole. The tests build their
 * input with CompressString and alter it where a broken stream is needed.
 */
#include "data/GZipHelper.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Common::Utils::GZipHelper;

TEST(GZipHelper, RoundTrip) {
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "line " + std::to_string(i) + " текст\n";
    for (const std::string& text : {std::string(), std::string("a"), std::string("héllo wörld"), big}) {
        std::string packed = GZipHelper::CompressString(text);
        // A gzip member has at least a 10-byte header and an 8-byte trailer, so even empty text
        // cannot pack into fewer than 18 bytes.
        ASSERT_GE(packed.size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // gzip member header
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
        EXPECT_EQ(packed[2], 8);  // deflate
        auto back = GZipHelper::DecompressString(packed);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, text);
    }
    EXPECT_LT(GZipHelper::CompressString(big).size(), big.size() / 3);
}

TEST(GZipHelper, ConcatenatedMembersReadInTurn) {
    auto both = GZipHelper::DecompressString(GZipHelper::CompressString("ab") + GZipHelper::CompressString("cd"));
    ASSERT_TRUE(both.ok()) << both.error();
    EXPECT_EQ(*both, "abcd");
}

TEST(GZipHelper, BadStreamsAreErrors) {
    const std::string good = GZipHelper::CompressString(std::string(5000, 'x') + "tail");
    std::string flipped = good;
    // The last eight bytes are four of CRC and four of length, so this changes the third CRC byte:
    // the data inflates but no longer matches its checksum.
    flipped[good.size() - 6] ^= 0x55;  // inside the CRC / length trailer
    std::string body = good;
    // Byte 12 lies past the ten fixed header bytes.
    body[12] ^= 0x7f;
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"not gzip", "hello world"},
        {"truncated", good.substr(0, good.size() - 4)},
        {"header only", good.substr(0, 10)},
        {"bad trailer", flipped},
        {"bad body", body},
        {"trailing bytes", good + "junk"},
    };
    for (const auto& c : cases) EXPECT_FALSE(GZipHelper::DecompressString(c.data).ok()) << c.what;
}

TEST(GZipHelper, InflateLimit) {
    const std::string packed = GZipHelper::CompressString(std::string(1 << 20, '\0'));
    EXPECT_LT(packed.size(), 2000u);
    // The limit applies to the inflated size: the packed data is small, but it grows to 1048576
    // bytes. A limit of exactly that size is accepted below.
    EXPECT_FALSE(GZipHelper::DecompressString(packed, 1000).ok());
    EXPECT_TRUE(GZipHelper::DecompressString(packed, 1 << 20).ok());
}

TEST(GZipHelper, CopyToCopiesEverything) {
    std::string text(10000, 'q');
    // A different last byte shows whether the end of the text arrived.
    text[9999] = 'e';
    std::istringstream in(text);
    std::ostringstream out;
    ASSERT_TRUE(GZipHelper::CopyTo(in, out).ok());
    EXPECT_EQ(out.str(), text);
}

}  // namespace
