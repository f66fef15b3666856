#pragma once
// Test helper: the ```lua blocks of chosen sections of a Markdown document, so that a
// test can run the examples docs/lua-api.md shows. A section starts at a "## " or
// "### " heading and is chosen when `wanted(heading)` is true.
//
//   auto blocks = Framework::Lua::testing::LuaBlocks(STOREY_SOURCE_DIR "/docs/lua-api.md",
//       [](const std::string& h) { return h.rfind("### sproto", 0) == 0; });
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Framework::Lua::testing {

// Empty when the file cannot be read.
inline std::vector<std::string> LuaBlocks(const std::string& path,
                                          const std::function<bool(const std::string& heading)>& wanted) {
    std::ifstream in(path);
    std::vector<std::string> blocks;
    std::string line, block;
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)) {
            inSection = wanted(line);
            continue;
        }
        if (!inSection) continue;
        if (!inBlock && line == "```lua") {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            inBlock = false;
            blocks.push_back(block);
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return blocks;
}

}  // namespace Framework::Lua::testing
