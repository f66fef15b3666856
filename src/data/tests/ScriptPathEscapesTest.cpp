// Escape attempts through every script-facing operation that takes a path, run
// from Lua: each must answer with the operation's failure value, and the canary
// files outside the application's folders (and the shipped streaming assets)
// must come through unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "data/BinarySerialize.h"
#include "data/LuaBindings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scripting/LuaEnv.h"

namespace {

namespace fs = std::filesystem;

// The script returns two values: the mismatches joined by newlines, and the number of calls made.
// OUTSIDE and STREAMING must be globals before it runs, because the escape table is built from
// them at load. Operations that raise an error are wrapped in pcall and first, so a refusal shows
// as false; an error from an unwrapped one counts as a mismatch. Rows without a template skip the
// two searches. The raw string passes "\0" on untouched, and Lua turns it into the NUL byte.
constexpr const char* kEscapes = R"lua(
local F, T = Common.Utils.FileHelper, Common.Utils.LuaTableText
local node = T()
node:SetField("k", "v")

-- Where each attempt leads: a file and a folder outside the application's folders
-- (for the last, inside the read-only streaming assets), and a search template.
local escapes = {
    {what = "absolute", file = OUTSIDE .. "/canary.txt", dir = OUTSIDE .. "/dir", template = OUTSIDE .. "/?.txt"},
    {what = "climbing", file = "../../outside/canary.txt", dir = "../../outside/dir", template = "../../outside/?.txt"},
    {what = "link to a folder", file = "out/canary.txt", dir = "out/dir", template = "out/?.txt"},
    {what = "link to a file", file = "canary-link", dir = "out", template = "?-link"},
    {what = "NUL byte", file = "mine.txt\0/../../../outside/canary.txt", dir = "mydir\0/../../../outside/dir"},
    {what = "streaming write", file = STREAMING .. "/aa/shipped.txt", dir = STREAMING .. "/aa", writesOnly = true},
}

local function first(ok, ...) return (ok) end
local function asyncDone(result) result:Wait() return result:Succeeded() end

-- Each operation and the failure value it answers a refused path with; `read`
-- operations are allowed in the streaming assets and skipped there.
local ops = {
    {"FileExists", function(e) return F.FileExists(e.file) end, false, read = true},
    {"DirExists", function(e) return F.DirExists(e.dir) end, false, read = true},
    {"CheckFileDir", function(e) return F.CheckFileDir(e.file) end, false},
    {"SafeWriteAllBytes", function(e) return F.SafeWriteAllBytes(e.file, "x") end, false},
    {"SafeWriteAllLines", function(e) return F.SafeWriteAllLines(e.file, {"x"}) end, false},
    {"SafeWriteAllText", function(e) return F.SafeWriteAllText(e.file, "x") end, false},
    {"SafeDeleteFile", function(e) return F.SafeDeleteFile(e.file) end, false},
    {"SafeReadAllBytes", function(e) return F.SafeReadAllBytes(e.file) end, nil, read = true},
    {"SafeReadAllLines", function(e) return F.SafeReadAllLines(e.file) end, nil, read = true},
    {"SafeReadAllText", function(e) return F.SafeReadAllText(e.file) end, nil, read = true},
    {"SafeReadAllBase64", function(e) return F.SafeReadAllBase64(e.file) end, nil, read = true},
    {"SafeClearDir", function(e) return F.SafeClearDir(e.dir) end, false},
    {"SafeDeleteDir", function(e) return F.SafeDeleteDir(e.dir) end, false},
    {"SafeDeleteFiles", function(e) return F.SafeDeleteFiles(e.dir, "*.*") end, false},
    {"SafeRenameFile from", function(e) return F.SafeRenameFile(e.file, "taken.txt") end, false},
    {"SafeRenameFile to", function(e) return F.SafeRenameFile("mine.txt", e.file) end, false},
    {"SafeCopyFile from", function(e) return F.SafeCopyFile(e.file, "copy.txt") end, false, read = true},
    {"SafeCopyFile to", function(e) return F.SafeCopyFile("mine.txt", e.file) end, false},
    {"SafeCopyDir from", function(e) return F.SafeCopyDir(e.dir, "copied") end, false, read = true},
    {"SafeCopyDir to", function(e) return F.SafeCopyDir("mydir", e.dir) end, false},
    {"GetFilesCount", function(e) return F.GetFilesCount(e.dir) end, 0, read = true},
    {"LuaTableText.ParseFromFile", function(e) return T.ParseFromFile(e.file) end, nil, read = true},
    {"LuaTableText.ParseFromFileEx", function(e) return T.ParseFromFileEx(e.file) end, nil, read = true},
    {"LuaTableText.ParseFormFileAsync", function(e) return T.ParseFormFileAsync(e.file) end, nil, read = true},
    {"LuaTableText.ParseFormFileExAsync", function(e) return T.ParseFormFileExAsync(e.file) end, nil, read = true},
    {"LuaTableText.WriteToFile", function(e) return node:WriteToFile(e.file) end, false},
    {"LuaTableText.WriteToFileEx", function(e) return node:WriteToFileEx(e.file, "t") end, false},
    {"LuaTableText.WriteToFileAsync", function(e) return asyncDone(node:WriteToFileAsync(e.file)) end, false},
    {"LuaTableText.WriteToFileExAsync", function(e) return asyncDone(node:WriteToFileExAsync(e.file, "t")) end, false},
    {"io.open r", function(e) return io.open(e.file) end, nil, read = true},
    {"io.open w", function(e) return io.open(e.file, "w") end, nil},
    {"io.open a", function(e) return io.open(e.file, "a") end, nil},
    {"io.open r+", function(e) return io.open(e.file, "r+") end, nil},
    {"io.lines", function(e) return first(pcall(io.lines, e.file)) end, false, read = true},
    {"io.input", function(e) return first(pcall(io.input, e.file)) end, false, read = true},
    {"io.output", function(e) return first(pcall(io.output, e.file)) end, false},
    {"os.remove file", function(e) return os.remove(e.file) end, nil},
    {"os.remove folder", function(e) return os.remove(e.dir) end, nil},
    {"os.rename from", function(e) return os.rename(e.file, "moved.txt") end, nil},
    {"os.rename to", function(e) return os.rename("mine.txt", e.file) end, nil},
    {"loadfile", function(e) return loadfile(e.file) end, nil, read = true},
    {"dofile", function(e) return first(pcall(dofile, e.file)) end, false, read = true},
    {"package.searchpath", function(e) return package.searchpath("canary", e.template) end, nil, read = true,
     needs = "template"},
    {"require", function(e) package.path = e.template return first(pcall(require, "canary")) end, false, read = true,
     needs = "template"},
}

local failures, calls = {}, 0
for _, e in ipairs(escapes) do
    for _, op in ipairs(ops) do
        if not (e.writesOnly and op.read) and (not op.needs or e[op.needs]) then
            calls = calls + 1
            local ok, got = pcall(op[2], e)
            if not ok or got ~= op[3] then
                failures[#failures + 1] = e.what .. " / " .. op[1] .. ": " .. tostring(got)
            end
        end
    end
end
io.output(io.stdout)
return table.concat(failures, "\n"), calls
)lua";

// Every file below `root` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Keys are paths relative to the root and the map is sorted, so two snapshots compare equal
    // whatever order the directory walk took. Folders count only through the files in them.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The link test is needed as well, because is_regular_file follows links and would accept
        // a link to a file.
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        // A file that can't be read still gets an entry, with "?" as its bytes, so it shows up as
        // a change rather than dropping out of the map.
        files[fs::relative(entry.path(), root).string()] = base::ReadFile(entry.path()).value_or("?");
    }
    return files;
}

// Builds a small device tree in a temporary folder, with a sibling folder of canaries, and starts
// an engine whose three data paths point into that tree. Each test gets a new tree, so whatever
// one test damages can't reach the next.
class ScriptPathEscapes : public ::testing::Test {
  protected:
    void SetUp() override {
        // create_directories also makes missing parents, so the nested entries bring "device" and
        // "outside" into being. The folders have to exist before files are written and links are
        // made in them.
        for (const fs::path& dir : {persistent_, cache_, streaming_ / "aa", outside_ / "dir", persistent_ / "mydir"})
            fs::create_directories(dir);
        Write(outside_ / "canary.txt", "canary\n");
        Write(outside_ / "dir/inner.txt", "inner\n");
        Write(streaming_ / "aa/shipped.txt", "shipped\n");
        Write(persistent_ / "mine.txt", "mine\n");
        Write(persistent_ / "mydir/f.txt", "f\n");
        // These links make a path that looks local lead elsewhere: "out/canary.txt" has no ".."
        // and starts in the persistent folder, yet it resolves to outside/canary.txt. Only a check
        // that follows links can tell.
        fs::create_directory_symlink(outside_, persistent_ / "out");
        fs::create_symlink(outside_ / "canary.txt", persistent_ / "canary-link");
        engine::EngineOptions options;
        options.persistentDataPath = persistent_;
        options.temporaryCachePath = cache_;
        options.streamingAssetsPath = streaming_;
        options.loadSettingsFiles = false;
        engine_ = std::make_unique<engine::Engine>(options);
    }

    // ASSERT_TRUE needs a function returning void, and it leaves only this helper, so SetUp goes
    // on after a failed write. The fatal failure is still recorded, and gtest then skips the test
    // body.
    static void Write(const fs::path& file, std::string_view text) { ASSERT_TRUE(base::WriteFileAtomic(file, text).ok()); }

    base::testing::TempDir tmp_;
    // Resolved to its real location, since the system's temporary folder may itself be reached
    // through a link; otherwise the expected paths and resolved ones could differ. The initializer
    // reads tmp_, and the paths below read root_, so the declaration order matters.
    const fs::path root_ = fs::canonical(tmp_.path());
    // Two levels below root_, which is what the climbing attempts rely on: from
    // device/PersistentData, "../../outside" lands in root_/outside. Moving this folder up or down
    // would make those attempts miss the canaries.
    const fs::path persistent_ = root_ / "device/PersistentData";
    const fs::path cache_ = root_ / "device/Cache";
    const fs::path streaming_ = root_ / "device/StreamingAssets";
    const fs::path outside_ = root_ / "outside";
    // Declared last so that it is destroyed first, while the temporary folder object still exists.
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(ScriptPathEscapes, EveryOperationRefusesEveryEscapeAndTheCanariesSurvive) {
    // Both snapshots are taken before any script runs, so they hold the state that SetUp left.
    const auto outsideBefore = Snapshot(outside_);
    const auto streamingBefore = Snapshot(streaming_);
    engine::LogCapture log;
    Framework::Lua::LuaEnv env({&Common::Utils::BindDataClasses});
    // Both globals must be set before DoString, as the script joins them into paths in its first
    // table.
    ASSERT_TRUE(env.SetGlobal("OUTSIDE", outside_.string()).ok());
    ASSERT_TRUE(env.SetGlobal("STREAMING", streaming_.string()).ok());
    auto r = env.DoString(kEscapes, "=escapes");
    ASSERT_TRUE(r.ok()) << r.error();
    // An empty string means that each call gave its listed failure value. Otherwise the text names
    // the attempt, the operation and the value received, for instance "climbing / io.open w: "
    // followed by the file handle.
    EXPECT_EQ(r.value()[0].AsString(), "");
    // With 44 operations, 20 of them marked as reads, the four attempts that have a template make
    // 176 calls, the NUL attempt 42 and the streaming attempt 24, so 242 in all. The log check
    // below then wants at least 232 refusals, which leaves room for the eight search calls.
    const int64_t calls = r.value()[1].AsInteger();
    // Guards against a filter in the script skipping most of the table, which would leave the
    // failure list empty for the wrong reason.
    EXPECT_GT(calls, 200);

    EXPECT_EQ(Snapshot(outside_), outsideBefore);
    EXPECT_EQ(Snapshot(streaming_), streamingBefore);
    // This file is the source in the "to" operations, so a rename that went through would remove
    // it. It is also where the NUL attempt ends up if its path is cut at the NUL byte, and a write
    // there would replace its text.
    EXPECT_EQ(base::ReadFile(persistent_ / "mine.txt").value_or(""), "mine\n");
    // is_symlink looks at the link itself. Deleting or renaming a link would leave the canaries
    // whole, so the snapshots alone would not notice it.
    EXPECT_TRUE(fs::is_symlink(persistent_ / "out") && fs::is_symlink(persistent_ / "canary-link"));
    // These are the destinations of the "from" operations; one of them existing means that content
    // was carried in from a refused source.
    for (const char* made : {"taken.txt", "copy.txt", "copied", "moved.txt"})
        EXPECT_FALSE(fs::exists(persistent_ / made)) << made;
    // Every refusal is one error line naming its operation (searches look silently).
    EXPECT_GE(static_cast<int64_t>(log.Count("refused! path = ")), calls - 10);
    // Samples from the different families, to check that the logged name is the one the script
    // called, including for an asynchronous write.
    for (const char* op : {"FileHelper.SafeClearDir refused!", "LuaTableText.WriteToFileAsync refused!",
                           "io.output refused!", "os.rename refused!", "dofile refused!"})
        EXPECT_TRUE(log.Contains(op)) << op;
}

// The same operations on the application's own folders work as they always did.
TEST_F(ScriptPathEscapes, InsideTheFoldersNothingChanges) {
    // Capturing starts before the script, so a refusal is noticed even where the operation still
    // returned what the script expected.
    engine::LogCapture log;
    Framework::Lua::LuaEnv env({&Common::Utils::BindDataClasses});
    ASSERT_TRUE(env.SetGlobal("CACHE", cache_.string()).ok());
    ASSERT_TRUE(env.SetGlobal("STREAMING", streaming_.string()).ok());
    // A failed assert raises a Lua error, which DoString hands back as r.error(). The second read
    // climbs out of the cache folder and comes down in persistent data, so paths are judged by
    // where they end and not by having ".." in them. The shipped file is copied to persistent data
    // and then renamed into the cache, which covers a move between two writable folders.
    auto r = env.DoString(R"(
        local F, T = Common.Utils.FileHelper, Common.Utils.LuaTableText
        assert(F.SafeWriteAllText("notes/a.txt", "a"))                    -- relative: persistent data
        assert(F.SafeReadAllText(CACHE .. "/../PersistentData/notes/a.txt") == "a")
        assert(F.SafeCopyDir("notes", CACHE .. "/notes") and F.GetFilesCount(CACHE .. "/notes") == 1)
        assert(F.SafeReadAllText(STREAMING .. "/aa/shipped.txt") == "shipped\n")
        assert(F.SafeCopyFile(STREAMING .. "/aa/shipped.txt", "shipped-copy.txt"))
        assert(F.SafeRenameFile("shipped-copy.txt", CACHE .. "/shipped.txt"))
        local node = T() node:SetField("k", "v")
        assert(node:WriteToFileEx("cfg.txt", "cfg"))
        assert(T.ParseFromFileEx("cfg.txt"):GetField("k") == "v")
        assert(F.SafeDeleteDir(CACHE .. "/notes") and F.SafeClearDir("notes") and F.DirExists("notes"))
        assert(F.SafeDeleteFile("") == false and F.FileExists("") == false, "an empty path stays a silent false")
        return true
    )");
    ASSERT_TRUE(r.ok()) << r.error();
    // This covers the empty-path calls too: they return false without a refusal line.
    EXPECT_FALSE(log.Contains("refused!"));
    EXPECT_EQ(base::ReadFile(cache_ / "shipped.txt").value_or(""), "shipped\n");
}

// BinarySerialize has its own folder setting, so its paths are tried here from C++ and not through
// the Lua table.
TEST_F(ScriptPathEscapes, BinarySerializeStaysInItsFolder) {
    Common::Template::BinarySerialize::SetPersistentDataPath(persistent_.string());
    engine::LogCapture log;
    // The last path leaves the folder only once its backslashes are read as separators: it enters
    // saves, climbs three levels to root_ and goes down into outside. A check made before that
    // conversion would see one odd file name.
    for (const char* path : {"../../outside/canary.txt", "out/canary.txt", "saves\\..\\..\\..\\outside\\x.dat"}) {
        EXPECT_FALSE(Common::Template::BinarySerialize::Serialize(path, std::string("x")).ok()) << path;
        EXPECT_FALSE(Common::Template::BinarySerialize::Deserialize<std::string>(path).ok()) << path;
    }
    // One line for each of the three paths; the refused Deserialize calls must not log under the
    // Serialize name.
    EXPECT_EQ(log.Count("BinarySerialize.Serialize refused!"), 3u);
    EXPECT_EQ(base::ReadFile(outside_ / "canary.txt").value_or(""), "canary\n");
    EXPECT_FALSE(fs::exists(outside_ / "x.dat"));
    // Dots are fine while the result stays inside: "saves/../slot.dat" is the same file as
    // "slot.dat", which the next line reads back.
    EXPECT_TRUE(Common::Template::BinarySerialize::Serialize("saves/../slot.dat", std::string("x")).ok());
    EXPECT_EQ(Common::Template::BinarySerialize::Deserialize<std::string>("slot.dat").value_or(""), "x");
    // The folder setting is static and would outlive this test. The checks above are EXPECTs,
    // which don't return, so this line is reached even after one fails.
    Common::Template::BinarySerialize::SetPersistentDataPath({});
}

}  // namespace
