#pragma once
// Game::StreamingAssets: the synchronous reader of the streaming-assets folder, the
// files shipped inside the application package ("aa/version.txt", "aa/catalog.json",
// "aa/catalog.hash", ...).
//
//   Game::StreamingAssets::Init();                                    // GameEntry, first frame
//   if (auto text = Game::StreamingAssets::ReadAllText("aa/catalog.json")) ...
//
// Paths are relative to the folder and must stay inside it ("..", absolute paths and
// NUL bytes are refused). Reads before Init are answered from the folder all the same,
// so a caller that runs early gets the file or "none", never a failure of its own.
// State belongs to the running engine. Main thread only.
#include <optional>
#include <string>
#include <string_view>

namespace Game {

class StreamingAssets {
  public:
    static void Init();
    static bool IsInitialized();
    // The folder (forward slashes, no trailing slash).
    static std::string Root();
    // True when `relative` names a regular file inside the folder.
    static bool Exists(std::string_view relative);
    // The file's bytes, or none when it is missing, unreadable or outside the folder.
    static std::optional<std::string> ReadAllText(std::string_view relative);
};

}  // namespace Game
