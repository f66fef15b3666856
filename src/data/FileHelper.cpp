/*
 * Carries out file and folder work on disk as thin public checks over file-local helpers that hand
 * back a std::error_code. A public method first turns away empty paths, then passes the work to a
 * helper such as WriteBytes, ReadBytes, DeleteTree or ListFiles, and turns an error into a log
 * line and a false or empty result. The recursive operations take a listing first and act on it
 * afterwards, so their own changes cannot disturb the iteration. Nothing is remembered between
 * calls: each one looks at the disk afresh.
 */
#include "data/FileHelper.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/Files.h"
#include "engine/core/Log.h"

namespace Common::Utils {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Must be called right after the failing C call, since later library calls may change errno. In a
// return statement it is evaluated before the local file handle is destroyed, so the closing
// fclose cannot spoil the code.
std::error_code LastErrno() { return std::error_code(errno, std::generic_category()); }

// Adds back a missing owner-write permission; best effort, a failure here shows
// up in the operation that follows.
void MakeNormal(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself. Links are left alone because fs::permissions would
    // follow them and change the mode of the target.
    auto st = fs::symlink_status(path, ec);
    if (ec || !fs::exists(st) || fs::is_symlink(st)) return;
    // A folder needs all three owner bits before its entries can be listed and removed; for a
    // file, write is enough. Example: a file with mode 0444 lacks 0200 and becomes 0644, its other
    // bits staying as they were.
    auto wanted = fs::is_directory(st) ? (fs::perms::owner_write | fs::perms::owner_exec | fs::perms::owner_read)
                                       : fs::perms::owner_write;
    if ((st.permissions() & wanted) != wanted) fs::permissions(path, wanted, fs::perm_options::add, ec);
}

// Something that is not a folder is there (a file or a link).
bool FileThere(const fs::path& path) {
    std::error_code ec;
    // The link is not followed, so a dangling link counts as there and can be deleted or replaced.
    // A link to a folder counts too, although DirThere also accepts it.
    auto st = fs::symlink_status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirThere(const fs::path& path) {
    std::error_code ec;
    // Follows links, unlike FileThere; an error, such as no permission to look, reads as no
    // folder.
    return fs::is_directory(path, ec);
}

std::error_code MakeParentDir(const fs::path& filePath) {
    std::error_code ec;
    fs::path parent = filePath.parent_path();
    // A bare file name has an empty parent and needs no folder. Folders that already exist are not
    // an error, so the call can be repeated freely.
    if (!parent.empty()) fs::create_directories(parent, ec);
    return ec;
}

std::error_code WriteBytes(const fs::path& path, std::string_view bytes) {
    if (auto ec = MakeParentDir(path)) return ec;
    if (FileThere(path)) MakeNormal(path);
    // "wb" empties an existing file at once, so a failure further down can leave a shortened file
    // behind; removing it is left to the caller.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return LastErrno();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return LastErrno();
    if (std::fflush(file.get()) != 0) return LastErrno();
    // Closed by hand because a write error may only show up at close, and the deleter would drop
    // that result. release() gives up ownership first, so the file is not closed twice.
    if (std::fclose(file.release()) != 0) return LastErrno();
    return {};
}

// Keeps "no such file" apart from a real error, because callers log only the latter. After an
// error `bytes` may hold the part read so far and must not be used.
struct ReadOutcome {
    bool missing = false;
    std::error_code error;
    std::string bytes;
};

ReadOutcome ReadBytes(const fs::path& path) {
    ReadOutcome out;
    std::error_code ec;
    // Anything but a regular file, a folder included, is reported as missing, and so is a path
    // whose status cannot be read. Links are followed here.
    if (!fs::is_regular_file(path, ec)) {
        out.missing = true;
        return out;
    }
    MakeNormal(path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        out.error = LastErrno();
        return out;
    }
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) out.bytes.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells the two
    // apart.
    if (std::ferror(file.get())) out.error = LastErrno();
    return out;
}

std::string WithoutBom(std::string text) {
    // compare clamps to the text's length, so a text shorter than three bytes simply does not
    // match. One mark at most is removed.
    if (text.compare(0, kBom.size(), kBom) == 0) text.erase(0, kBom.size());
    return text;
}

// Files first (made writable), then subfolders, then the emptied folder itself.
std::error_code DeleteTree(const fs::path& folder) {
    std::error_code ec;
    // Comes before the listing and the deletes, since both depend on the folder's own permissions.
    MakeNormal(folder);
    std::vector<fs::path> files, folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        // A link to a folder goes with the plain files, so the link itself is removed and the
        // recursion never enters its target.
        if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) {
            folders.push_back(it->path());
        } else {
            files.push_back(it->path());
        }
    }
    // On an error the iterator becomes the end iterator and the loop just stops, so the error has
    // to be looked at here, before anything is deleted on the strength of a partial list.
    if (ec) return ec;
    for (const auto& file : files) {
        MakeNormal(file);
        fs::remove(file, ec);
        if (ec) return ec;
    }
    for (const auto& sub : folders) {
        if (auto subEc = DeleteTree(sub)) return subEc;
    }
    fs::remove(folder, ec);
    return ec;
}

// Every file (not folder) below `folder` whose name matches `pattern`.
std::error_code ListFiles(const fs::path& folder, std::string_view pattern, std::vector<fs::path>& out) {
    std::error_code ec;
    // By default the iterator does not descend into linked folders, and is_directory below follows
    // links, so a link to a folder is neither entered nor listed. If iteration fails, `out` holds
    // only part of the files; the callers then give up without using it.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc)) continue;
        if (FileHelper::MatchesPattern(it->path().filename().string(), pattern)) out.push_back(it->path());
    }
    return ec;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent needs both paths to exist. When in doubt the answer is false, and callers go on
    // as with two different files.
    if (!fs::exists(a, ec) || !fs::exists(b, ec)) return false;
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

// Matches without recursion by remembering only the latest star. On a mismatch that star takes one
// more character and matching resumes behind it. Example: "abcb" against "*b" first matches the b
// at index 1, finds the pattern used up with "cb" left, goes back, and succeeds with the b at
// index 3. Stars left over at the end match the empty rest.
bool GlobMatch(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0;
    size_t starPattern = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star starts out matching nothing; starName marks where its run would end.
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string Base64(std::string_view bytes) {
    // Four characters for every started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8
    // characters. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own
    // terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

int64_t CountFiles(const fs::path& folder) {
    int64_t own = 0;
    std::vector<fs::path> folders;
    std::error_code ec, typeEc;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(typeEc)) {
            // A link to a folder is neither counted nor entered, which also keeps a link pointing
            // back up from causing endless recursion.
            if (!it->is_symlink(typeEc)) folders.push_back(it->path());
        } else {
            ++own;
        }
    }
    if (ec) {
        // A folder that cannot be listed counts as empty; the count goes on elsewhere.
        Log::Error(fs::filesystem_error("cannot list the folder", folder, ec).what());
        return 0;
    }
    int64_t count = own;
    for (const auto& sub : folders) count += CountFiles(sub);
    return count;
}

}  // namespace

bool FileHelper::FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // Follows links, so a dangling link does not exist here even though FileThere reports it.
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

bool FileHelper::DirExists(const std::string& path) { return !path.empty() && DirThere(path); }

std::optional<std::string> FileHelper::GetFileNameFromUrl(std::string_view url) {
    size_t slash = url.rfind('/');
    size_t dot = url.rfind('.');
    // The dot must lie behind the slash: in "a/b.c/d" the last dot is at 3 and the last slash at
    // 5, so there is no result. This also keeps dot - slash below from wrapping around.
    if (slash == std::string_view::npos || dot == std::string_view::npos || dot < slash) return std::nullopt;
    return std::string(url.substr(slash, dot - slash));
}

bool FileHelper::CheckFileDir(const std::string& filePath) {
    if (filePath.empty()) return false;
    return !MakeParentDir(filePath);
}

bool FileHelper::SafeWriteAllBytes(const std::string& outFile, std::string_view outBytes) {
    if (outFile.empty()) return false;
    if (auto ec = WriteBytes(outFile, outBytes)) {
        Log::Format(LogLevel::Error, "SafeWriteAllBytes failed! path = {0} with err = {1}", outFile, ec.message());
        return false;
    }
    return true;
}

bool FileHelper::SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines) {
    if (outFile.empty()) return false;
    std::string text;
    for (const auto& line : outLines) {
        text += line;
        text += '\n';
    }
    if (auto ec = WriteBytes(outFile, text)) {
        Log::Format(LogLevel::Error, "SafeWriteAllLines failed! path = {0} with err = {1}", outFile, ec.message());
        return false;
    }
    return true;
}

bool FileHelper::SafeWriteAllText(const std::string& outFile, std::string_view text) {
    if (outFile.empty()) return false;
    if (auto ec = WriteBytes(outFile, text)) {
        Log::Format(LogLevel::Error, "SafeWriteAllText failed! path = {0} with err = {1}", outFile, ec.message());
        // Unlike the two writers above, this one does not leave a partly written text behind. If
        // no file was created, SafeDeleteFile returns true without another log line.
        SafeDeleteFile(outFile);
        return false;
    }
    return true;
}

bool FileHelper::SafeDeleteFile(const std::string& filePath) {
    if (filePath.empty()) return false;
    // A folder of that name ends here as well: it is left untouched and the result is true.
    if (!FileThere(filePath)) return true;
    MakeNormal(filePath);
    std::error_code ec;
    fs::remove(filePath, ec);
    if (ec) {
        Log::Format(LogLevel::Error, "SafeDeleteFile failed! path = {0} with err: {1}", filePath, ec.message());
        return false;
    }
    return true;
}

std::optional<std::string> FileHelper::SafeReadAllBytes(const std::string& inFile) {
    if (inFile.empty()) return std::nullopt;
    auto read = ReadBytes(inFile);
    if (read.missing) return std::nullopt;
    if (read.error) {
        Log::Format(LogLevel::Error, "SafeReadAllBytes failed! path = {0} with err = {1}", inFile, read.error.message());
        return std::nullopt;
    }
    return std::move(read.bytes);
}

std::optional<std::vector<std::string>> FileHelper::SafeReadAllLines(const std::string& inFile) {
    if (inFile.empty()) return std::nullopt;
    auto read = ReadBytes(inFile);
    if (read.missing) return std::nullopt;
    if (read.error) {
        Log::Format(LogLevel::Error, "SafeReadAllLines failed! path = {0} with err = {1}", inFile, read.error.message());
        return std::nullopt;
    }
    const std::string text = WithoutBom(std::move(read.bytes));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        // Example: "a\r\nb" yields "a" at i = 1, steps over the "\n" and sets start to 3; the
        // rest, "b", is added after the loop. Two breaks in a row give an empty line between them,
        // and an empty file gives an empty list, not none.
        lines.emplace_back(text, start, i - start);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text, start);
    return lines;
}

std::optional<std::string> FileHelper::SafeReadAllText(const std::string& inFile) {
    if (inFile.empty()) return std::nullopt;
    auto read = ReadBytes(inFile);
    if (read.missing) return std::nullopt;
    if (read.error) {
        Log::Format(LogLevel::Error, "SafeReadAllText failed! path = {0} with err = {1}", inFile, read.error.message());
        return std::nullopt;
    }
    return WithoutBom(std::move(read.bytes));
}

std::optional<std::string> FileHelper::SafeReadAllBase64(const std::string& inFile) {
    auto bytes = SafeReadAllBytes(inFile);
    if (!bytes) return std::nullopt;
    // Encodes the raw bytes, so a leading byte-order mark stays part of the result.
    return Base64(*bytes);
}

bool FileHelper::SafeClearDir(const std::string& folderPath) {
    if (folderPath.empty()) return false;
    std::error_code ec;
    if (DirThere(folderPath)) ec = DeleteTree(folderPath);
    // Runs only if the delete went through; otherwise a half-emptied folder would be reported as
    // cleared.
    if (!ec) fs::create_directories(folderPath, ec);
    if (ec) {
        Log::Format(LogLevel::Error, "SafeClearDir failed! path = {0} with err = {1}", folderPath, ec.message());
        return false;
    }
    return true;
}

bool FileHelper::SafeDeleteDir(const std::string& folderPath) {
    if (folderPath.empty()) return false;
    if (!DirThere(folderPath)) return true;
    if (auto ec = DeleteTree(folderPath)) {
        Log::Format(LogLevel::Error, "SafeDeleteDir failed! path = {0} with err: {1}", folderPath, ec.message());
        return false;
    }
    return true;
}

bool FileHelper::SafeDeleteFiles(const std::string& folderPath, const std::string& reg) {
    if (folderPath.empty() || !DirThere(folderPath)) return false;
    std::vector<fs::path> files;
    if (auto ec = ListFiles(folderPath, reg, files)) {
        Log::Format(LogLevel::Error, "SafeDeleteFiles failed! path = {0} with err: {1}", folderPath, ec.message());
        return false;
    }
    bool all = true;
    // The delete stands before `&& all` on purpose: the other way round, short-circuiting would
    // skip all files after the first failure.
    for (const auto& file : files) all = SafeDeleteFile(file.string()) && all;
    return all;
}

bool FileHelper::SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName) {
    if (sourceFileName.empty() || destFileName.empty()) return false;
    if (!FileThere(sourceFileName)) return true;
    if (SameFile(sourceFileName, destFileName)) return true;
    MakeNormal(sourceFileName);
    // rename() replaces the destination in one step, so a failed move never
    // leaves the destination deleted.
    std::error_code ec;
    fs::rename(sourceFileName, destFileName, ec);
    // A rename cannot cross file systems, so the move becomes copy then delete. The source is
    // removed only after a complete copy; if that removal fails, both files remain and the result
    // is false.
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        if (FileThere(destFileName)) MakeNormal(destFileName);
        fs::copy_file(sourceFileName, destFileName, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::remove(sourceFileName, ec);
    }
    if (ec) {
        Log::Format(LogLevel::Error, "SafeRenameFile failed! path = {0} with err: {1}", sourceFileName, ec.message());
        return false;
    }
    return true;
}

bool FileHelper::SafeCopyFile(const std::string& fromFile, const std::string& toFile) {
    if (fromFile.empty() || toFile.empty()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(fromFile, ec)) return false;
    // Must come before the delete below: if both names lead to one file, removing the destination
    // could destroy the only copy.
    if (SameFile(fromFile, toFile)) return true;
    ec = MakeParentDir(toFile);
    if (!ec) SafeDeleteFile(toFile);  // logs its own failure; the overwriting copy still runs
    if (!ec) fs::copy_file(fromFile, toFile, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Log::Format(LogLevel::Error, "SafeCopyFile failed! formFile = {0}, toFile = {1}, with err = {2}", fromFile,
                    toFile, ec.message());
        return false;
    }
    return true;
}

bool FileHelper::SafeCopyDir(const std::string& fromDir, const std::string& toDir, const std::string& reg) {
    // An empty CopyFilter converts to false, which the copy loop takes as "no filter".
    return SafeCopyDir(fromDir, toDir, reg, CopyFilter());
}

bool FileHelper::SafeCopyDir(const std::string& fromDir, const std::string& toDir, const std::string& reg,
                             const CopyFilter& allow) {
    if (fromDir.empty() || toDir.empty() || !DirThere(fromDir)) return false;
    std::vector<fs::path> files;
    if (auto ec = ListFiles(fromDir, reg, files)) {
        Log::Format(LogLevel::Error, "SafeCopyDir failed! fromDir = {0}, toDir = {1}, with err = {2}", fromDir, toDir,
                    ec.message());
        return false;
    }
    // Purely textual, to match how listed paths are normalised in the loop. With fromDir "a/./b"
    // the file "a/./b/c/x.txt" becomes "a/b/c/x.txt", and relative to "a/b" that is "c/x.txt".
    const fs::path source = fs::path(fromDir).lexically_normal();
    // A destination inside the source (or the source itself) already shows up
    // in the listing: what is there is not source material and is skipped.
    // Only then; a source inside the destination is copied as usual.
    std::error_code ec;
    // weakly_canonical resolves links yet accepts a destination that does not exist so far.
    const fs::path target = fs::weakly_canonical(toDir, ec);
    bool targetInSource = false;
    if (!ec) {
        const fs::path realSource = fs::weakly_canonical(fromDir, ec);
        if (!ec) {
            const fs::path rel = target.lexically_relative(realSource);
            // A relative path starting with ".." leads out of the source. From "/d/src",
            // "/d/src/out" gives "out" and is inside, "/d/other" gives "../other" and is not; the
            // source itself gives "." and counts as inside.
            targetInSource = !rel.empty() && *rel.begin() != "..";
        }
    }
    bool all = true;
    for (const auto& file : files) {
        if (targetInSource) {
            std::error_code fileEc;
            fs::path real = fs::weakly_canonical(file, fileEc);
            auto rel = real.lexically_relative(target);
            // Compares the resolved path, so a file reached through a link is judged by where it
            // really lies. Skipping it leaves the result unchanged.
            if (!fileEc && !rel.empty() && *rel.begin() != "..") continue;
        }
        fs::path relative = file.lexically_normal().lexically_relative(source);
        const std::string to = (fs::path(toDir) / relative).string();
        if (allow && !allow(file.string(), to)) {
            all = false;
            continue;
        }
        // Copies first and combines afterwards, so one failed file does not stop the rest.
        all = SafeCopyFile(file.string(), to) && all;
    }
    return all;
}

int64_t FileHelper::GetFilesCount(const std::string& path) {
    if (path.empty() || !DirThere(path)) return 0;
    // The path itself may be a link to a folder, since DirThere follows it; linked folders further
    // down are not entered.
    return CountFiles(path);
}

bool FileHelper::MatchesPattern(std::string_view fileName, std::string_view pattern) {
    if (pattern.empty()) return false;
    if (GlobMatch(fileName, pattern)) return true;
    // "name.*" also takes a name without that extension, as "*.*" takes any name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
        // Example: "data.*" does not match "data" above for want of a dot; cut to "data" it does.
        // "*.*" is cut to "*", which takes any name.
        return GlobMatch(fileName, pattern.substr(0, pattern.size() - 2));
    }
    return false;
}

}  // namespace Common::Utils
