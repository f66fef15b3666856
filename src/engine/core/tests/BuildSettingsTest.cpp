/*
 * Checks that a settings lookup prefers a value set in code to an environment variable, that to a
 * loaded TOML file, and that to the caller's default. Also checks that loading accepts an absent
 * file but reports a malformed one.
 */
#include "engine/core/BuildSettings.h"
#include "base/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(BuildSettings, SourcesInOrder) {
    base::testing::TempDir temp;
    const std::filesystem::path dir = temp.path();
    {
        std::ofstream f(dir / "storey.toml");
        f << "[net]\ncipher_key = \"from-file\"\ntimeout = 7\n[launcher]\nenabled = true\n";
    }
    engine::BuildSettings settings;
    ASSERT_TRUE(settings.LoadFile(dir / "storey.toml").ok());
    EXPECT_EQ(settings.GetString("net.cipher_key", "default"), "from-file");
    EXPECT_EQ(settings.GetInt("net.timeout", 1), 7);
    EXPECT_TRUE(settings.GetBool("launcher.enabled", false));
    EXPECT_EQ(settings.GetString("missing.key", "default"), "default");

    ::setenv("STOREY_NET_CIPHER_KEY", "from-env", 1);
    // The key net.cipher_key maps to STOREY_NET_CIPHER_KEY: upper case, the dot as an underscore,
    // STOREY_ in front. The variable was set after the file was loaded and read, so the
    // environment is consulted at lookup.
    EXPECT_EQ(settings.GetString("net.cipher_key", "default"), "from-env");
    settings.Set("net.cipher_key", "from-code");
    EXPECT_EQ(settings.GetString("net.cipher_key", "default"), "from-code");
    ::unsetenv("STOREY_NET_CIPHER_KEY");
}

TEST(BuildSettings, MissingFileIsFineBrokenFileIsAnError) {
    engine::BuildSettings settings;
    base::testing::TempDir temp;
    const std::filesystem::path dir = temp.path();
    EXPECT_TRUE(settings.LoadFile(dir / "missing" / "storey.toml").ok());
    { std::ofstream(dir / "storey.toml") << "this is = = not toml"; }
    EXPECT_FALSE(settings.LoadFile(dir / "storey.toml").ok());
}

}  // namespace
