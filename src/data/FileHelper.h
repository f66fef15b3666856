#pragma once
// FileHelper: the file and folder operations the launcher, the downloaders, the
// resource manager and the scripts share. None of them throws. Every "Safe"
// operation reports a failure with one error line in the engine log and a
// false (or none) result; an empty path gives false (or none) without a line.
//
// "Normal attributes" here means: before a file is written, moved or deleted,
// a missing owner-write permission is added back (the read-only mark).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Utils {

class FileHelper {
public:
    static bool FileExists(const std::string& path);
    static bool DirExists(const std::string& path);

    // The text from the last "/" (included) to the last "." (excluded):
    // "a/b/name.png" gives "/name". None without a "/" or a "." or when the last
    // "." comes before the last "/".
    static std::optional<std::string> GetFileNameFromUrl(std::string_view url);

    // Creates the folder that is to hold `filePath`, with every missing parent.
    static bool CheckFileDir(const std::string& filePath);

    static bool SafeWriteAllBytes(const std::string& outFile, std::string_view outBytes);
    // Each line followed by "\n", UTF-8 without byte-order mark.
    static bool SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines);
    // UTF-8 without byte-order mark; a failed write also deletes the file.
    static bool SafeWriteAllText(const std::string& outFile, std::string_view text);

    // True also when the file does not exist.
    static bool SafeDeleteFile(const std::string& filePath);

    // None when the file does not exist (no log line) or cannot be read.
    static std::optional<std::string> SafeReadAllBytes(const std::string& inFile);
    // Lines split at "\r\n", "\n" or "\r"; a final line break adds no empty line.
    static std::optional<std::vector<std::string>> SafeReadAllLines(const std::string& inFile);
    // The text without a leading UTF-8 byte-order mark.
    static std::optional<std::string> SafeReadAllText(const std::string& inFile);
    static std::optional<std::string> SafeReadAllBase64(const std::string& inFile);

    // Deletes the folder (recursively) if it exists, then creates it empty.
    static bool SafeClearDir(const std::string& folderPath);
    // True also when the folder does not exist.
    static bool SafeDeleteDir(const std::string& folderPath);
    // Deletes every file in the folder and its subfolders whose name matches
    // `reg` (see MatchesPattern). False when the folder does not exist or a
    // delete failed.
    static bool SafeDeleteFiles(const std::string& folderPath, const std::string& reg = "*.*");

    // Moves the source onto the destination (replacing it). True also when the
    // source does not exist; true without touching anything when both name the
    // same file.
    static bool SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName);
    // Copies with overwrite, creating the destination folder. False when the
    // source does not exist; true without touching anything when both name the
    // same file.
    static bool SafeCopyFile(const std::string& fromFile, const std::string& toFile);
    // Copies every file matching `reg` below `fromDir` to the same relative path
    // below `toDir`. The file list is taken before copying, and files already
    // below `toDir` (when it lies inside `fromDir`) are not copied again.
    static bool SafeCopyDir(const std::string& fromDir, const std::string& toDir, const std::string& reg = "*.*");
    // The same, asking `allow(from, to)` before each file is copied: a file it
    // refuses is left out and makes the result false.
    using CopyFilter = std::function<bool(const std::string& fromFile, const std::string& toFile)>;
    static bool SafeCopyDir(const std::string& fromDir, const std::string& toDir, const std::string& reg,
                            const CopyFilter& allow);

    // Files in the folder and all its subfolders (0 for an empty or missing path).
    // A folder whose files cannot be listed counts 0; one whose subfolders cannot
    // be listed keeps what was counted so far. Each such error is logged.
    static int64_t GetFilesCount(const std::string& path);

    // The platform's file-name pattern rule: "*" any run of characters, "?"
    // exactly one, a pattern ending in ".*" also matches names without that
    // extension (so "*.*" matches every name). Case-sensitive.
    static bool MatchesPattern(std::string_view fileName, std::string_view pattern);
};

}  // namespace Common::Utils
