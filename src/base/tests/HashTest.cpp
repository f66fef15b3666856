/*
 * Checks the hash helpers against fixed digests, then checks that hashing a file gives the same
 * result as hashing its bytes in memory.
 */
#include "base/Files.h"
#include "base/Hash.h"
#include "base/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Hash, KnownVectors) {
    EXPECT_EQ(base::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(base::Md5Hex("hello"), "5d41402abc4b2a76b9719d911017c592");
    EXPECT_EQ(base::Crc32("123456789"), 0xCBF43926u);
}

TEST(Hash, FileHashesMatchInMemoryHashes) {
    base::testing::TempDir temp;
    const std::filesystem::path dir = temp.path();
    // The one odd byte makes position matter: reading its block twice, or in another place, would
    // change both hashes.
    std::string bytes(3 << 20, 'x');
    bytes[12345] = 'y';
    ASSERT_TRUE(base::WriteFileAtomic(dir / "f.bin", bytes).ok());
    EXPECT_EQ(base::Md5FileHex(dir / "f.bin").value(), base::Md5Hex(bytes));
    EXPECT_EQ(base::Crc32File(dir / "f.bin").value(), base::Crc32(bytes));
    EXPECT_FALSE(base::Md5FileHex(dir / "missing").ok());
}

}  // namespace
