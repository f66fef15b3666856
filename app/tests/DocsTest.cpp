// The documentation works as written: every Lua example in docs/lua-api.md runs
// (or, marked as a fragment, at least compiles), the minimal game of
// docs/content-format.md and the README's content recipe run as they stand.
//
// A block is run through `storey exec` unless the line before its fence says
// otherwise:
//   <!-- example: content -->     run with `storey exec --content sample/` (loads content)
//   <!-- example: fragment ... --> a piece of a larger script: compiled, not run
//   <!-- example: elsewhere ... --> run by a module's own test in a setting of its own: compiled here
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "tests/StoreyProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using storey_test::LiveStorey;
using storey_test::Outcome;
using storey_test::RunStorey;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kSource = STOREY_SOURCE_DIR;

struct Example {
    int line = 0;  // of the opening fence
    std::string kind;  // "run", "content" or "fragment"
    std::string code;
};

std::vector<Example> LuaExamples(const std::string& markdown) {
    std::vector<Example> examples;
    std::istringstream in(markdown);
    std::string line, previous;
    int number = 0;
    Example* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (open) {
            if (line.rfind("```", 0) == 0) {
                open = nullptr;
            } else {
                open->code += line + "\n";
            }
            continue;
        }
        if (line == "```lua") {
            Example e{number, "run", {}};
            if (previous.rfind("<!-- example: content", 0) == 0) e.kind = "content";
            if (previous.rfind("<!-- example: fragment", 0) == 0 || previous.rfind("<!-- example: elsewhere", 0) == 0)
                e.kind = "fragment";
            examples.push_back(e);
            open = &examples.back();
        }
        if (!line.empty()) previous = line;
    }
    return examples;
}

TEST(Docs, EveryLuaExampleOfTheApiRuns) {
    base::testing::TempDir tmp;
    const auto markdown = base::ReadFile(kSource / "docs" / "lua-api.md");
    ASSERT_TRUE(markdown);
    const std::vector<Example> examples = LuaExamples(*markdown);
    ASSERT_GE(examples.size(), 10u);  // the reader still finds the blocks
    int ran = 0;
    for (const Example& e : examples) {
        SCOPED_TRACE("docs/lua-api.md:" + std::to_string(e.line) + " (" + e.kind + ")");
        if (e.kind == "fragment") {
            lua_State* L = luaL_newstate();
            const int status = luaL_loadbufferx(L, e.code.data(), e.code.size(), "example", "t");
            EXPECT_EQ(status, LUA_OK) << lua_tostring(L, -1);
            lua_close(L);
            continue;
        }
        const fs::path file = tmp.path() / ("example" + std::to_string(e.line) + ".lua");
        ASSERT_TRUE(base::WriteFileAtomic(file, e.code));
        const std::string content = e.kind == "content" ? "--content " + (kSource / "sample").string() + " " : "";
        Outcome o = RunStorey("exec " + content + file.string(), tmp.path());
        EXPECT_EQ(o.code, 0) << e.code << "\n" << o.out << o.err;
        ++ran;
    }
    EXPECT_GE(ran, 5);
}

// `storey serve FOLDER` on an ephemeral port, stopped with the test.
class Served {
  public:
    explicit Served(const fs::path& folder)
        : serve_({"serve", folder.string(), "--port", "0"}) {
        EXPECT_TRUE(serve_.WaitFor("server lookup at", 30s)) << serve_.output();
        std::smatch port;
        const std::string output = serve_.output();
        if (std::regex_search(output, port, std::regex("on (http://127\\.0\\.0\\.1:[0-9]+)"))) url_ = port[1];
        EXPECT_FALSE(url_.empty()) << output;
    }
    ~Served() {
        serve_.Signal(SIGINT);
        serve_.Wait(10s);
    }
    const std::string& url() const { return url_; }

  private:
    LiveStorey serve_;
    std::string url_;
};

TEST(Docs, TheMinimalGameRunsAsItStands) {
    base::testing::TempDir tmp;
    const fs::path game = kSource / "docs" / "minimal-game";
    Outcome pack = RunStorey("pack " + game.string() + " " + (tmp.path() / "v1").string(), tmp.path());
    ASSERT_EQ(pack.code, 0) << pack.out << pack.err;
    Served server(tmp.path() / "v1" / "server");
    Outcome run = RunStorey("run --fast --yes --seconds 4 --data " + (tmp.path() / "data").string() + " --sample " +
                                game.string() + " --content " + server.url(),
                            tmp.path());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr("Minimal: Init"));
    // Nothing it needs is missing: no error and no warning on the way, but that its
    // content is not signed (the recipe packs it without a key).
    const std::string log = base::ReadFile(tmp.path() / "data" / "logs" / "storey.log").value_or("");
    EXPECT_THAT(log, Not(HasSubstr("[error]")));
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[warning]") != std::string::npos) {
            EXPECT_THAT(line, HasSubstr("content signatures are not checked"));
        }
    }
}

TEST(Docs, TheReadmeRecipeServesEverythingTheSampleAsksFor) {
    base::testing::TempDir tmp;
    const fs::path sample = kSource / "sample";
    // storey pack SRC OUT; storey pack SRC OUT2 --overlay SRC/v2; storey serve OUT2/server; storey run ...
    ASSERT_EQ(RunStorey("pack " + sample.string() + " " + (tmp.path() / "v1").string(), tmp.path()).code, 0);
    Outcome pack = RunStorey("pack " + sample.string() + " " + (tmp.path() / "v2").string() + " --overlay " +
                                 (sample / "v2").string(),
                             tmp.path());
    ASSERT_EQ(pack.code, 0) << pack.out << pack.err;
    Served server(tmp.path() / "v2" / "server");
    Outcome run = RunStorey("run --fast --yes --seconds 8 --data " + (tmp.path() / "data").string() + " --sample " +
                                sample.string() + " --content " + server.url(),
                            tmp.path());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr("Main: Init, content version 2"));
    EXPECT_THAT(run.err, HasSubstr("News: The tower's second wing opens"));
    EXPECT_THAT(run.err, Not(HasSubstr("request failed")));
}

}  // namespace
