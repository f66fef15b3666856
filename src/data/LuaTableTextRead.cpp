// The parse forms: from a string or a file, of the whole text or of its Ex region,
// at once or on a worker thread of the new root.
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/Files.h"
#include "data/LuaTableText.h"
#include "engine/core/Log.h"

namespace Common::Utils {

namespace {

constexpr size_t npos = std::string_view::npos;

// The region of an Ex text: strictly between the first "{" and the last "}"
// outside quotes; from the start of the text when it has no "{".
base::Result<std::pair<size_t, size_t>> InnerRegion(size_t firstOpen, size_t lastClose) {
    if (lastClose == npos) return base::Fail("no closing \"}\" in the table text");
    // "return{a=1}" has its "{" at 6 and its "}" at 10, so the region is 7 to 10, "a=1"; the end
    // is exclusive.
    const size_t begin = firstOpen == npos ? 0 : firstOpen + 1;
    // "}{" fails here (0 < 1), which keeps end - begin from wrapping around in the callers; "{}"
    // passes as an empty region, 1 to 1.
    if (lastClose < begin) return base::Fail("no closing \"}\" after the first \"{\" of the table text");
    return std::make_pair(begin, lastClose);
}

// A file's text without its byte-order mark; none when the file does not exist.
base::Result<std::optional<std::string>> ReadTextFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports trouble without throwing, so a directory or a path that
    // cannot be examined counts as a missing file, while a failed read below is an error.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::optional<std::string>{};
    auto bytes = base::ReadFile(path);
    if (!bytes) return base::Fail(bytes.error());
    std::string text = std::move(bytes.value());
    const std::string_view bom = LuaTableText::kByteOrderMark;
    if (text.compare(0, bom.size(), bom) == 0) text.erase(0, bom.size());
    return std::optional<std::string>(std::move(text));
}

}  // namespace

// Scans on the calling thread and without a progress record. The positions index the cleaned text,
// not the caller's input. When the scan fails, the root is dropped with whatever it had already
// taken in, so callers get a whole tree or an error.
LuaTableText::ParseOutcome LuaTableText::ParseRegion(std::string_view text, size_t begin, size_t end) {
    auto root = Create();
    root->totalParse_.store(static_cast<int64_t>(end - begin), std::memory_order_relaxed);
    auto status = root->ScanText(text, begin, end, nullptr).second;
    if (!status) return base::Fail(status.error());
    return root;
}

LuaTableText::ParseOutcome LuaTableText::ParseFromString(std::string_view text) {
    const CleanText clean = Clean(text);
    return ParseRegion(clean.text, 0, clean.text.size());
}

LuaTableText::ParseOutcome LuaTableText::ParseFromStringEx(std::string_view text) {
    const CleanText clean = Clean(text);
    auto region = InnerRegion(clean.firstOpen, clean.lastClose);
    if (!region) return base::Fail(region.error());
    return ParseRegion(clean.text, region->first, region->second);
}

LuaTableText::ParseOutcome LuaTableText::ParseFromFile(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    if (!text) return base::Fail(text.error());
    // A missing file is a successful outcome holding a null pointer, so callers must check the
    // pointer as well as the outcome.
    if (!*text) return std::shared_ptr<LuaTableText>();
    return ParseFromString(**text);
}

LuaTableText::ParseOutcome LuaTableText::ParseFromFileEx(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    if (!text) return base::Fail(text.error());
    if (!*text) return std::shared_ptr<LuaTableText>();
    const std::string& body = **text;
    // The size and text logged are those after the byte-order mark is gone but before comments and
    // blanks are removed.
    engine::Log::Format(engine::LogLevel::Log, "{0} ReadAllText-->[{1}][{2}]", filePath, body.size(), body);
    return ParseFromStringEx(body);
}

// The region is settled on the calling thread, before any worker exists. If that fails, the caller
// gets a result that is already finished and has no root, so polling and waiting work as they do
// for a real parse.
std::shared_ptr<ParseResult> LuaTableText::StartParse(CleanText input, bool inner) {
    std::string clean = std::move(input.text);
    size_t begin = 0, end = clean.size();
    if (inner) {
        auto region = InnerRegion(input.firstOpen, input.lastClose);
        if (!region) {
            auto progress = std::make_shared<detail::AsyncProgress>(0.0);
            progress->Finish(0, base::Fail(region.error()));
            return std::make_shared<ParseResult>(progress, nullptr);
        }
        begin = region->first;
        end = region->second;
    }
    const size_t total = end - begin;
    auto progress = std::make_shared<detail::AsyncProgress>(static_cast<double>(total));
    auto root = Create();
    root->totalParse_.store(static_cast<int64_t>(total), std::memory_order_relaxed);
    auto result = std::make_shared<ParseResult>(progress, root);

    LuaTableText* node = root.get();  // the root outlives its worker: its destructor joins it
    // The lambda owns the text and shares the progress record, so both last as long as the scan
    // needs them. The node is captured as a raw pointer because a shared one could make the worker
    // drop the last reference, running the destructor on the very thread it joins.
    node->RunWorker(progress, [node, progress, text = std::move(clean), begin, end]() -> WorkerOutcome {
        try {
            return node->ScanText(text, begin, end, progress.get());
        } catch (const std::exception& e) {
            // Exceptions are turned into the same kind of outcome as a failed scan, with a count
            // of 0.
            return {0.0, base::Fail(e.what())};
        } catch (...) {
            return {0.0, base::Fail("unknown error while parsing")};
        }
    });
    return result;
}

// Cleaning runs before the worker starts and builds its own string, so the caller's text need not
// outlive this call.
std::shared_ptr<ParseResult> LuaTableText::ParseFromStringAsync(std::string_view text) {
    return StartParse(Clean(text), false);
}

std::shared_ptr<ParseResult> LuaTableText::ParseFromStringExAsync(std::string_view text) {
    return StartParse(Clean(text), true);
}

namespace {
// An asynchronous parse that ended before it began (the file could not be read).
std::shared_ptr<ParseResult> FailedParse(const std::string& error) {
    auto progress = std::make_shared<detail::AsyncProgress>(0.0);
    progress->Finish(0, base::Fail(error));
    return std::make_shared<ParseResult>(progress, nullptr);
}
}  // namespace

// The file is read on the calling thread; only the scan runs on the worker. A missing file gives a
// null result, a failed read a finished one that carries the error.
std::shared_ptr<ParseResult> LuaTableText::ParseFormFileAsync(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    // The outcome is tested before the optional inside it, since a failed read has no optional to
    // look at.
    if (text && !*text) return nullptr;
    if (!text) return FailedParse(text.error());
    return ParseFromStringAsync(**text);
}

std::shared_ptr<ParseResult> LuaTableText::ParseFormFileExAsync(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    if (text && !*text) return nullptr;
    if (!text) return FailedParse(text.error());
    return ParseFromStringExAsync(**text);
}

}  // namespace Common::Utils
