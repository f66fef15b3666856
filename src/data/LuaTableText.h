#pragma once
// LuaTableText: data files written as Lua table constructors (the version
// record "version.txt" among them) read into a tree of string maps, and such a
// tree written back as Lua-table text. This is a character scanner, not a Lua
// interpreter: every key and value is a string, numbers and booleans keep their
// text.
//
// Reading first removes comments and every whitespace character (also inside
// quoted strings), then scans the rest as table bodies of ","-terminated
// entries. Parsing and writing exist in a synchronous form and in a form that
// runs on a worker thread and reports progress through a ParseResult or
// WriteResult record (LuaTableTextProgress.h).
//
// The work is spread over files by job: LuaTableTextComments.cpp (comment and
// whitespace removal), LuaTableTextScanner.cpp (the table-body scanner),
// LuaTableTextRead.cpp (the parse forms), LuaTableTextWorker.cpp (worker threads),
// LuaTableText.cpp (the tree: values, child tables, counters) and
// LuaTableTextWriter.cpp (the writer).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "data/LuaTableTextProgress.h"
#include "data/OrderedMap.h"

namespace Common::Utils {

class LuaTableText : public std::enable_shared_from_this<LuaTableText> {
public:
    // Plain values: a key may hold none (SetField of a new key with none). Most
    // nodes of a data file hold a few values and a table or two, which stay
    // inside the node.
    using ValueMap = OrderedMap<std::string, std::optional<std::string>, 2>;
    using TableMap = OrderedMap<std::string, std::shared_ptr<LuaTableText>, 2>;
    using ParseOutcome = base::Result<std::shared_ptr<LuaTableText>>;

    // The comment and whitespace rule, as a regular expression ("." not matching
    // a newline). It is applied by a single linear pass, not by a regex engine.
    static constexpr std::string_view StrReg = "--.*\\[\\[[\\S\\s]+\\]\\]|--.*\\n|[\\n\\r\\t\\s]";
    // Deepest table nesting the reader accepts and the writer emits.
    static constexpr int kMaxDepth = 200;
    // The UTF-8 byte-order mark: the writer puts it first, the reader skips it.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    LuaTableText();
    ~LuaTableText();  // waits for this node's worker, if one is running
    LuaTableText(const LuaTableText&) = delete;
    LuaTableText& operator=(const LuaTableText&) = delete;

    static std::shared_ptr<LuaTableText> Create() { return std::make_shared<LuaTableText>(); }

    // ---- reading (class-wide) ----
    // The text with every match of StrReg removed (and a leading byte-order mark).
    static std::string RemoveCommentsAndBlanks(std::string_view text);

    // File forms: a missing file gives an ok result holding none. Errors
    // (unreadable file, nesting beyond kMaxDepth, Ex text without "}") are errors.
    static ParseOutcome ParseFromFile(const std::string& filePath);
    static ParseOutcome ParseFromString(std::string_view text);
    static ParseOutcome ParseFromFileEx(const std::string& filePath);
    // Uses only the text strictly between the first "{" and the last "}".
    static ParseOutcome ParseFromStringEx(std::string_view text);

    // Worker-thread forms. A missing file gives none; an Ex text without "}"
    // gives a record that is already done with a failure.
    static std::shared_ptr<ParseResult> ParseFormFileAsync(const std::string& filePath);
    static std::shared_ptr<ParseResult> ParseFromStringAsync(std::string_view text);
    static std::shared_ptr<ParseResult> ParseFormFileExAsync(const std::string& filePath);
    static std::shared_ptr<ParseResult> ParseFromStringExAsync(std::string_view text);

    // Scans `text` (already free of comments and whitespace) into this node.
    base::Status ParseLuaTable(std::string_view text);

    // ---- values and child tables ----
    // The plain value under `index`; none when the key is missing or holds none.
    std::optional<std::string> GetField(std::string_view index) const;
    // Existing key and a value: replace. Existing key and none: remove (count -1).
    // New key: add, also a none value (count +1). Always true.
    bool SetField(const std::string& index, std::optional<std::string> value);

    // The child table under `index`, or none.
    std::shared_ptr<LuaTableText> GetTable(std::string_view index) const;
    std::shared_ptr<LuaTableText> operator[](std::string_view index) const { return GetTable(index); }
    // Stores `child` under `index` (replacing) and links it to this node, so its
    // write counts reach this node. None removes the entry. Refused (false) when
    // `child` is this node or contains it, which would make the tree a cycle.
    bool SetTable(const std::string& index, std::shared_ptr<LuaTableText> child);

    // Adds `offset` to TotalWrite here and in every linked parent.
    void UpdateWriteCount(int offset);

    // ---- writing ----
    // Writes the tree (UTF-8 with byte-order mark). Fails when the file cannot be
    // opened or written, or when the tree nests deeper than kMaxDepth.
    base::Status WriteToFile(const std::string& path);
    base::Status WriteToFileEx(const std::string& path, const std::string& tabName = "UnknowName");
    std::shared_ptr<WriteResult> WriteToFileAsync(const std::string& path);
    std::shared_ptr<WriteResult> WriteToFileExAsync(const std::string& path, const std::string& tabName = "UnknowName");

    // ---- reading the node ----
    const TableMap& Table() const { return tables_; }
    const ValueMap& Value() const { return values_; }
    std::vector<std::string> TableKeys() const { return tables_.Keys(); }
    std::vector<std::string> ValueKeys() const { return values_.Keys(); }

    float TotalParse() const { return static_cast<float>(totalParse_.load(std::memory_order_relaxed)); }
    float CurrentPares() const { return static_cast<float>(currentParse_.load(std::memory_order_relaxed)); }
    float TotalWrite() const { return static_cast<float>(totalWrite_.load(std::memory_order_relaxed)); }
    float CurrentWrite() const { return static_cast<float>(currentWrite_.load(std::memory_order_relaxed)); }

    // Setting a counter changes this node's own field only (UpdateWriteCount is
    // what passes a change on to the linked parents), e.g. to correct a write
    // total before WriteToFileAsync. Refused while IsBusy(), and for a value
    // that is not a whole number (at most 2^53 in size).
    base::Status SetTotalParse(double value);
    base::Status SetCurrentPares(double value);
    base::Status SetTotalWrite(double value);
    base::Status SetCurrentWrite(double value);

    // The node whose write count this node updates (set by SetTable and by parsing).
    std::shared_ptr<LuaTableText> Updater() const { return parent_.lock(); }

    // The worker of this node's last asynchronous operation: none (never started,
    // or joined by WaitForWorker or a later operation), running, or finished (it
    // has ended and waits to be joined). A result record turns done only after
    // its worker has left the running state.
    enum class WorkerState { None, Running, Finished };
    WorkerState Thread() const;
    // Whether the last asynchronous operation on this node is still running.
    bool IsWorkerRunning() const;
    // Whether a worker runs on this node or on a node above it (a write reads
    // the whole tree below its node): the tree must not be changed then.
    bool IsBusy() const;
    void WaitForWorker();

private:
    struct ParseContext;

    // Text without comments and whitespace, with the places of its first "{" and
    // its last "}" outside quotes (npos when there is none).
    struct CleanText {
        std::string text;
        size_t firstOpen = std::string_view::npos;
        size_t lastClose = std::string_view::npos;
    };
    static CleanText Clean(std::string_view text);
    // A new root holding text[begin, end) read as one body.
    static ParseOutcome ParseRegion(std::string_view text, size_t begin, size_t end);

    static std::shared_ptr<ParseResult> StartParse(CleanText text, bool inner);
    std::shared_ptr<WriteResult> StartWrite(std::string path, bool ex, std::string tabName);
    base::Status WriteTree(const std::string& path, bool ex, const std::string& tabName,
                           detail::AsyncProgress* progress);
    // Scans the body that starts at `pos` into this node and moves `pos` past it:
    // past its "}" for a nested body, to `end` for a root's. Without `kKeep` the
    // body is only checked and counted (a table under a key already taken).
    template <bool kKeep>
    bool ScanBody(ParseContext& ctx, size_t& pos, size_t end, int depth, bool nested);
    // What a worker job ends with: its final tick count and its outcome.
    using WorkerOutcome = std::pair<double, base::Status>;
    // Scans text[begin, end) into this node, reporting to `progress` when there is one.
    WorkerOutcome ScanText(std::string_view text, size_t begin, size_t end, detail::AsyncProgress* progress);
    // Runs `job` on this node's worker thread and then finishes `progress` with
    // its outcome (at once with a failure when no thread can be started).
    void RunWorker(std::shared_ptr<detail::AsyncProgress> progress, std::function<WorkerOutcome()> job);
    base::Status SetCounter(std::atomic<int64_t>& counter, double value);
    bool Reaches(const LuaTableText* target) const;

    std::atomic<int64_t> totalParse_{0};
    std::atomic<int64_t> currentParse_{0};
    std::atomic<int64_t> totalWrite_{0};
    std::atomic<int64_t> currentWrite_{0};
    std::weak_ptr<LuaTableText> parent_;
    ValueMap values_;
    TableMap tables_;
    std::thread thread_;
    std::atomic<bool> workerRunning_{false};
};

}  // namespace Common::Utils
