// The table-body scanner: text already free of comments and whitespace is read as
// ","-terminated entries (key = value, or a nested table body) into a node's values
// and child tables, counting one tick per character for the progress record.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/LuaTableText.h"

namespace Common::Utils {

namespace {

constexpr size_t npos = std::string_view::npos;

// Bytes the body scanner acts on; every other byte just belongs to the entry.
constexpr std::array<bool, 256> MakeScannerSpecials() {
    std::array<bool, 256> table{};
    for (char c : std::string_view("\"',={")) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kScannerSpecials = MakeScannerSpecials();

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Key of an entry: the text before "=" without its leading "[" / double quotes
// and trailing "]" / double quotes (name, ["name"] and [1] give name, name, 1).
std::string_view KeyOf(std::string_view entry) {
    size_t b = 0;
    while (b < entry.size() && (entry[b] == '[' || entry[b] == '"')) ++b;
    size_t e = entry.size();
    while (e > b && (entry[e - 1] == ']' || entry[e - 1] == '"')) --e;
    return entry.substr(b, e - b);
}

// Value of an entry: the text between its first and its last quote character,
// or the whole entry when it has none.
std::string_view ValueOf(std::string_view entry) {
    size_t first = entry.find_first_of("\"'");
    if (first == npos) return entry;
    size_t last = entry.find_last_of("\"'");
    if (last == first) return {};
    return entry.substr(first + 1, last - first - 1);
}

}  // namespace

struct LuaTableText::ParseContext {
    ParseContext(std::string_view text, size_t begin, size_t end, detail::AsyncProgress* progress)
        : text(text), progress(progress) {
        // Match every "{" of the region with its "}" by counting braces (quotes
        // are not considered), in one pass.
        std::vector<size_t> stack;
        for (size_t i = begin; i < end; ++i) {
            char c = text[i];
            if (c == '{') {
                stack.push_back(opens.size());
                opens.emplace_back(i, npos);
            } else if (c == '}' && !stack.empty()) {
                opens[stack.back()].second = i;
                stack.pop_back();
            }
        }
        if (progress) nextReport = kReportStep;
    }

    // The "}" matching the "{" at `pos`. Positions are asked in increasing order.
    size_t MatchOf(size_t pos) {
        while (cursor < opens.size() && opens[cursor].first < pos) ++cursor;
        return (cursor < opens.size() && opens[cursor].first == pos) ? opens[cursor].second : npos;
    }

    void Tick(int64_t count = 1) {
        ticks += count;
        if (ticks >= nextReport) {
            progress->Report(static_cast<double>(ticks));
            nextReport = ticks + kReportStep;
        }
    }

    static constexpr int64_t kReportStep = 1 << 14;
    std::string_view text;
    std::vector<std::pair<size_t, size_t>> opens;
    size_t cursor = 0;
    int64_t ticks = 0;
    int64_t nextReport = INT64_MAX;
    detail::AsyncProgress* progress;
    std::string error;
};

bool LuaTableText::ScanBody(ParseContext& ctx, size_t begin, size_t end, int depth) {
    if (depth > kMaxDepth) {
        ctx.error = "table nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    const std::string_view t = ctx.text;
    const int64_t ticksAtStart = ctx.ticks;
    int64_t writeCount = 0;
    size_t start = begin;  // start of the current entry (or of its value, after "=")
    unsigned quotes = 0;   // quote characters since `start`
    std::string_view key;
    int64_t tableNumber = 1;
    const std::weak_ptr<LuaTableText> self = weak_from_this();

    for (size_t i = begin; i < end; ++i) {
        const char c = t[i];
        if (!kScannerSpecials[static_cast<unsigned char>(c)]) {
            // A run of plain entry text: one tick per character, counted at once.
            size_t j = i + 1;
            while (j < end && !kScannerSpecials[static_cast<unsigned char>(t[j])]) ++j;
            ctx.Tick(static_cast<int64_t>(j - i));
            i = j - 1;
            continue;
        }
        ctx.Tick();
        if (IsQuote(c)) {
            ++quotes;
            continue;
        }
        if (c == ',') {
            if (quotes & 1u) continue;  // inside a quoted string
            std::string_view value = ValueOf(t.substr(start, i - start));
            if (!values_.Contains(key)) {
                values_.AddNew(std::string(key), std::string(value));
                ++writeCount;
            }
            key = {};
            start = i + 1;
            quotes = 0;
            continue;
        }
        if (c == '=') {
            key = KeyOf(t.substr(start, i - start));
            start = i + 1;
            quotes = 0;
            continue;
        }
        // c == '{'
        if (start < i && t[start] == '"') continue;  // a brace inside a quoted value
        const size_t childBegin = i + 1;
        size_t close = ctx.MatchOf(i);
        if (close == npos || close >= end) {
            // Unclosed: the nested text runs to the end of the body except its last character.
            close = (end - 1 > childBegin) ? end - 1 : (childBegin < end ? childBegin : end);
        }
        auto child = std::make_shared<LuaTableText>();
        child->totalParse_.store(static_cast<int64_t>(close - childBegin), std::memory_order_relaxed);
        if (!child->ScanBody(ctx, childBegin, close, depth + 1)) return false;
        std::string name = key.empty() ? std::to_string(tableNumber++) : std::string(key);
        if (close < end) ctx.Tick();  // the "}"
        size_t next = close + 1;
        // The "," after the "}" ends this entry, also when the key was already taken.
        if (next < end && t[next] == ',') {
            ctx.Tick();
            ++next;
        }
        if (!tables_.Contains(name)) {
            child->parent_ = self;
            writeCount += child->totalWrite_.load(std::memory_order_relaxed);
            tables_.AddNew(std::move(name), std::move(child));
        }
        key = {};
        start = next;
        quotes = 0;
        i = next - 1;
    }
    totalWrite_.fetch_add(writeCount, std::memory_order_relaxed);
    currentParse_.fetch_add(ctx.ticks - ticksAtStart, std::memory_order_relaxed);
    return true;
}

LuaTableText::WorkerOutcome LuaTableText::ScanText(std::string_view text, size_t begin, size_t end,
                                                   detail::AsyncProgress* progress) {
    ParseContext ctx(text, begin, end, progress);
    base::Status status = base::Ok();
    if (!ScanBody(ctx, begin, end, 0)) status = base::Fail(ctx.error);
    return {static_cast<double>(ctx.ticks), std::move(status)};
}

base::Status LuaTableText::ParseLuaTable(std::string_view text) {
    totalParse_.store(static_cast<int64_t>(text.size()), std::memory_order_relaxed);
    return ScanText(text, 0, text.size(), nullptr).second;
}

}  // namespace Common::Utils
