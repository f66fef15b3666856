// Signed content from the command line: `storey keygen`, `storey pack --sign-key`,
// and `storey run`, whose demo runs verified. Also what `storey exec` scripts have,
// with and without --developer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Files.h"
#include "base/Strings.h"
#include "base/testing/TempDir.h"
#include "content/ContentSignature.h"
#include "tests/StoreyProcess.h"

namespace {

namespace fs = std::filesystem;
using storey_test::Outcome;
using storey_test::RunStorey;
using ::testing::HasSubstr;
using ::testing::Not;

// The member order matters: dir_ is initialised from tmp_, so tmp_ must stay declared first.
// GoogleTest builds a new fixture for each test, so no keys or content carry over from one test to
// the next.
class SigningCommands : public ::testing::Test {
  protected:
    base::testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
};

TEST_F(SigningCommands, KeygenThenPackSignsWhatThePublicKeyVerifies) {
    const fs::path keys = dir_ / "keys";
    Outcome made = RunStorey("keygen " + keys.string(), dir_);
    ASSERT_EQ(made.code, 0) << made.err;
    // Trimmed because the next check puts the key between quotes, where a trailing newline from
    // the file would spoil the match.
    const std::string publicKey = base::Trim(base::ReadFile(keys / "content.pub").value_or(""));
    EXPECT_THAT(made.out, HasSubstr("public_key = \"" + publicKey + "\""));
    EXPECT_THAT(made.out + made.err, Not(HasSubstr("PRIVATE KEY")));
    // The second run into the same folder must fail and leave the first pair alone, since that
    // pair signs the content below.
    Outcome again = RunStorey("keygen " + keys.string(), dir_);
    EXPECT_EQ(again.code, 1);
    EXPECT_THAT(again.err, HasSubstr("never replaced"));

    const std::string sample = std::string(STOREY_SOURCE_DIR) + "/sample";
    const fs::path out = dir_ / "content";  // ("out" and "err" hold what the command printed)
    Outcome packed = RunStorey("pack " + sample + " " + out.string() + " --sign-key " + (keys / "content.key").string(), dir_);
    ASSERT_EQ(packed.code, 0) << packed.err;
    // The verifier is built from the public key's text alone, so the files can pass only if they
    // were signed with the matching private key.
    auto verifier = content::SignatureVerifier::FromPublicKey(publicKey);
    ASSERT_TRUE(verifier) << verifier.error();
    for (const char* file : {"server/catalog.json", "server/version.txt", "aa/catalog.json", "aa/version.txt"})
        EXPECT_TRUE(verifier->VerifyFile(out / file)) << file;

    // A readable file that holds no key, so the refusal comes from its content and not from a
    // missing path.
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "not-a-key", "hello"));
    Outcome refused = RunStorey("pack " + sample + " " + out.string() + " --sign-key " + (dir_ / "not-a-key").string(), dir_);
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("not a PEM private key"));
}

TEST_F(SigningCommands, TheDemoRunsVerified) {
    const fs::path data = dir_ / "data";
    Outcome run = RunStorey("run --fast --yes --seconds 8 --fresh --data " + data.string(), dir_);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // This line shows that the run got as far as the content. Without it, the two absence checks
    // below would also pass for a run that stopped early.
    EXPECT_THAT(run.err, HasSubstr("Main: Awake, content version 2"));
    EXPECT_THAT(run.err, Not(HasSubstr("content signatures are not checked")));
    EXPECT_THAT(run.err, Not(HasSubstr("signature refused")));
    // The test writes no key itself, so this one was made during the run.
    EXPECT_TRUE(fs::exists(data / "Content/keys/content.key"));
    EXPECT_TRUE(fs::exists(data / "PersistentData/ContentCache/catalog.json.sig"));
}

TEST_F(SigningCommands, ExecScriptsHaveTheContentLibrariesUnlessDeveloper) {
    const fs::path script = dir_ / "libs.lua";
    // The word after the script's path arrives as arg[1] and picks the expectation. The loop
    // counts to a fixed 6 because the absent functions are nil, and holes make the table's length
    // unreliable.
    ASSERT_TRUE(base::WriteFileAtomic(script, R"(
        local expectFull = arg[1] == "full"
        local names = {io.popen, os.execute, os.exit, package.loadlib, debug.setmetatable, debug.getupvalue}
        for i = 1, 6 do
            if (names[i] ~= nil) ~= expectFull then error("library function " .. i .. " is wrong") end
        end
        assert(debug.traceback and debug.getinfo and io.open)
        assert(#package.searchers == (expectFull and 6 or 4), #package.searchers)  -- + the exec searcher
        return require("beside") == "beside"
    )"));
    // RunStorey does not change the working directory, so require has to find this module from the
    // script's own folder.
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "beside.lua", "return 'beside'"));
    Outcome sandboxed = RunStorey("exec " + script.string() + " sandboxed", dir_);
    EXPECT_EQ(sandboxed.code, 0) << sandboxed.err;
    Outcome developer = RunStorey("exec --developer " + script.string() + " full", dir_);
    EXPECT_EQ(developer.code, 0) << developer.err;
    EXPECT_THAT(developer.err, HasSubstr("Lua developer mode"));
}

}  // namespace
