#include <gtest/gtest.h>

#include "net/Base64.h"

namespace Common::Utils {
namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64Test, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(std::string_view(plain)), encoded);
        auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded << ": " << decoded.error();
        EXPECT_EQ(AsText(*decoded), plain);
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<uint8_t> all;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
        all.push_back(static_cast<uint8_t>(round));  // vary the tail length
        auto decoded = Base64Decode(Base64Encode(std::span<const uint8_t>(all)));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, all);
    }
}

TEST(Base64Test, StrictDecodingRejects) {
    const char* bad[] = {
        "Zg=",        // length not a multiple of 4
        "Zm9vY",      // same
        "Zg=a",       // data after padding
        "Z===",       // too much padding
        "====",       // nothing but padding
        "Zh==",       // non-zero padding bits
        "Zm9=",       // non-zero padding bits
        "Zg==Zm9v",   // padding in the middle
        "Zm9v\nYmFy", // line break
        "Zm 9",       // blank
        "Zm-_",       // URL-safe alphabet
        "Zm9\xff",    // not ASCII
    };
    for (const char* text : bad) EXPECT_FALSE(Base64Decode(text)) << text;
}

TEST(Base64Test, BlankAsPlusOnlyWhenAsked) {
    EXPECT_FALSE(Base64Decode("a A="));
    auto decoded = Base64Decode("a A=", true);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *Base64Decode("a+A="));
    EXPECT_FALSE(Base64Decode("a\tA=", true));
}

}  // namespace
}  // namespace Common::Utils
