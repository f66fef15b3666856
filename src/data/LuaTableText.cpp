/*
 * Reads text in the form of Lua tables into a tree of LuaTableText nodes and writes such a tree
 * back to a file. A parse strips the byte-order mark, comments and blanks into a clean copy, then
 * ScanBody walks that copy and recurses into each nested table, filling values_ and tables_. A
 * write goes through WriteBody in the same recursive way, into a buffer that WriteContext flushes
 * to the file. The asynchronous forms run the same two walks on a worker thread of the root node
 * and report through a shared AsyncProgress. The counters and the parent links tie the nodes
 * together, and a node must outlive its worker, which its destructor ensures by joining.
 */
#include "data/LuaTableText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "base/Files.h"
#include "base/Strings.h"
#include "engine/core/Log.h"

namespace Common::Utils {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view StripBom(std::string_view text) {
    // substr clamps its length, so a text shorter than the three mark bytes simply compares
    // unequal.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

// Length of the whitespace character at `p` (the ASCII controls \t..\r, the
// blank, NEL and the Unicode space separators), 0 when it is none.
size_t WhitespaceLength(const unsigned char* p, size_t left) {
    // Reads p[0] without a check, so the caller must pass at least one remaining byte; `left`
    // guards the longer reads.
    unsigned char c = p[0];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (left >= 2 && c == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) return 2;
    if (left < 3) return 0;
    if (c == 0xE1) return (p[1] == 0x9A && p[2] == 0x80) ? 3 : 0;                    // U+1680
    if (c == 0xE2 && p[1] == 0x80) {
        unsigned char d = p[2];
        return ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) ? 3 : 0;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && p[1] == 0x81) return p[2] == 0x9F ? 3 : 0;                      // U+205F
    if (c == 0xE3) return (p[1] == 0x80 && p[2] == 0x80) ? 3 : 0;                    // U+3000
    return 0;
}

// Byte classes of the comment pass: kept as is, an ASCII blank (dropped), or a
// byte that needs a closer look ("-" of a comment, the lead byte of a Unicode space).
enum : unsigned char { kKeep = 0, kBlank = 1, kLook = 2 };
constexpr std::array<unsigned char, 256> MakeByteClasses() {
    std::array<unsigned char, 256> table{};
    table[static_cast<unsigned char>(' ')] = kBlank;
    for (int c = '\t'; c <= '\r'; ++c) table[static_cast<size_t>(c)] = kBlank;
    table[static_cast<unsigned char>('-')] = kLook;
    // Lead bytes of the Unicode spaces that WhitespaceLength knows. A new space with another lead
    // byte has to be added here as well, or the comment pass keeps it without asking.
    table[0xC2] = table[0xE1] = table[0xE2] = table[0xE3] = kLook;
    return table;
}
constexpr std::array<unsigned char, 256> kByteClasses = MakeByteClasses();

// Bytes the body scanner acts on; every other byte just belongs to the entry.
constexpr std::array<bool, 256> MakeScannerSpecials() {
    // "}" is missing on purpose of the scan: ScanBody takes the end of a nested table from the
    // brace matching and jumps over it, so a "}" met on the way is plain text.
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
    // The e > b bound stops the two trims from crossing, so an entry made of brackets and quotes
    // alone gives an empty key.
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
    // A lone quote character has no partner, so the value is empty; going on would compute a
    // length of last - first - 1, which wraps around for equal positions.
    if (last == first) return {};
    return entry.substr(first + 1, last - first - 1);
}

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimAscii(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

// `lower` must already be in lower case, since the folding is applied to `text` alone, and to
// ASCII letters only.
bool EqualsIgnoreCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool IsBooleanText(std::string_view text) {
    text = TrimAscii(text);
    return EqualsIgnoreCase(text, "true") || EqualsIgnoreCase(text, "false");
}

// The ordinary integer reading in one pass (blanks around, optional sign,
// decimal digits, 64-bit range); the writer asks it for every key and value.
std::optional<int64_t> IntegerValue(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && IsAsciiSpace(text[i])) ++i;
    while (n > i && IsAsciiSpace(text[n - 1])) --n;
    if (i == n) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        if (++i == n) return std::nullopt;
    }
    uint64_t value = 0;
    // The negative range reaches one further than the positive one: "-9223372036854775808" is
    // accepted while "9223372036854775808" is not.
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (; i < n; ++i) {
        // The subtraction is unsigned, so characters below '0' wrap to huge numbers and one
        // comparison rejects both sides of the digit range.
        unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
        if (digit > 9) return std::nullopt;
        // Guards the 64-bit accumulator itself; the signed range is checked after the loop. With
        // value at 1844674407370955162, one more digit overflows here, while 18446744073709551615
        // passes and is then refused by `limit`.
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, digit, &value)) {
            return std::nullopt;
        }
    }
    if (value > limit) return std::nullopt;
    // Negating in unsigned arithmetic keeps the smallest int64_t well defined, where negating a
    // signed value would overflow.
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}



std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

// ---------------------------------------------------------------- progress

namespace detail {

void AsyncProgress::Report(double count) {
    current.store(static_cast<float>(count), std::memory_order_relaxed);
    float t = total.load(std::memory_order_relaxed);
    // With a total of 0 there is nothing to divide by, so progress stays untouched until Finish
    // sets it. For a total of 200 a count of 50 gives 0.25, and counts beyond the total are held
    // at 1.
    if (t != 0.0f) {
        float p = static_cast<float>(count / t);
        progress.store(p > 1.0f ? 1.0f : p, std::memory_order_relaxed);
    }
}

// The order matters: ok and error are written first and done is stored last with release, so a
// reader that sees done with acquire also sees the outcome. On failure progress stays at what the
// last count gave.
void AsyncProgress::Finish(double count, base::Status status) {
    Report(count);
    ok = status.ok();
    if (!ok) {
        error = status.error();
    } else {
        progress.store(1.0f, std::memory_order_relaxed);
    }
    done.store(true, std::memory_order_release);
    // Wakes the threads blocked in Wait; without it they could sleep on although done is already
    // set.
    done.notify_all();
}

void AsyncProgress::Wait() const {
    while (!done.load(std::memory_order_acquire)) done.wait(false, std::memory_order_acquire);
}

}  // namespace detail

ParseResult::ParseResult(std::shared_ptr<detail::AsyncProgress> progress, std::shared_ptr<LuaTableText> root)
    : progress_(std::move(progress)), root_(std::move(root)) {}

std::shared_ptr<LuaTableText> ParseResult::Obj() const {
    // The done check comes first because ok and the tree are complete only once Finish has
    // published them. Until then, and after a failed parse, the caller gets null.
    if (!IsDone() || !progress_->ok) return nullptr;
    return root_;
}

WriteResult::WriteResult(std::shared_ptr<detail::AsyncProgress> progress) : progress_(std::move(progress)) {}

// ---------------------------------------------------------------- comment removal

std::string LuaTableText::RemoveCommentsAndBlanks(std::string_view input) {
    // This pass does not know about quotes, so blanks inside a quoted value are dropped like those
    // between entries.
    const std::string_view text = StripBom(input);
    const size_t n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;

    // The "--...[[" comment runs to the last "]]" of the whole text.
    const size_t lastClose = text.rfind("]]");
    // Forward searches are cached: their targets only move forward, so every
    // byte is searched at most once however many "--" the text holds.
    size_t newlineAt = 0, newlineFrom = 0;
    bool newlineKnown = false;
    size_t openAt = 0, openFrom = 0;
    bool openKnown = false;
    auto nextNewline = [&](size_t from) {
        // A cached position serves as long as it is not behind `from`. A cached npos stays right
        // for later positions too, because a search that found nothing from an earlier start finds
        // nothing from a later one.
        if (!newlineKnown || (newlineAt != npos && newlineAt < from) || from < newlineFrom) {
            newlineAt = text.find('\n', from);
            newlineFrom = from;
            newlineKnown = true;
        }
        return newlineAt == npos ? n : newlineAt;
    };
    auto nextOpen = [&](size_t from) {
        if (!openKnown || (openAt != npos && openAt < from) || from < openFrom) {
            openAt = text.find("[[", from);
            openFrom = from;
            openKnown = true;
        }
        return openAt;
    };

    // The output cannot be longer than the input, so the loop writes through dst without bounds
    // checks and the string is cut to its real length at the end.
    out.resize(n);
    char* dst = out.data();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        const unsigned char kind = kByteClasses[c];
        if (kind != kLook) {
            // Kept bytes and ASCII blanks without a branch on which one it is.
            *dst = static_cast<char>(c);
            // The byte is stored in any case and dst moves only for kept ones, so a blank is
            // overwritten by the next byte. "a b" stores 'a', puts the blank in slot 1, then puts
            // 'b' over it and ends with length 2.
            dst += kind == kKeep;
            ++i;
            continue;
        }
        if (c == '-') {
            if (i + 1 < n && bytes[i + 1] == '-') {
                size_t lineEnd = nextNewline(i + 2);
                size_t open = nextOpen(i + 2);
                // A block comment needs "[[" on the same line as the "--" and at least one byte
                // before the closing "]]". For "--[[]]" lastClose is open + 2, so it is treated as
                // a line comment instead.
                if (open != npos && open < lineEnd && lastClose != npos && lastClose >= open + 3) {
                    i = lastClose + 2;
                    continue;
                }
                // A line comment is removed together with its newline. On a last line that has no
                // newline this test fails, and the dashes stay in the output as ordinary text.
                if (lineEnd < n) {
                    i = lineEnd + 1;
                    continue;
                }
            }
            *dst++ = '-';
            ++i;
            continue;
        }
        // A lead byte that starts some other character is kept. The euro sign (E2 82 AC) gives 0
        // here, its first byte is copied, and the two following bytes are in the kept class.
        if (size_t ws = WhitespaceLength(bytes + i, n - i)) {
            i += ws;
            continue;
        }
        *dst++ = static_cast<char>(c);
        ++i;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

// ---------------------------------------------------------------- scanning

struct LuaTableText::ParseContext {
    ParseContext(std::string_view text, size_t begin, size_t end, detail::AsyncProgress* progress)
        : text(text), progress(progress) {
        // Match every "{" of the region with its "}" by counting braces (quotes
        // are not considered), in one pass.
        std::vector<size_t> stack;
        // Openings are recorded in the order they are met, which gives MatchOf a sorted list. In
        // "a={b={}," the result is (2, npos) and (5, 6): the outer brace has no partner. A "}"
        // with nothing open is ignored.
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
        // Without a progress record nextReport keeps its INT64_MAX, which is what keeps Tick from
        // using the null pointer.
        if (progress) nextReport = kReportStep;
    }

    // The "}" matching the "{" at `pos`. Positions are asked in increasing order.
    size_t MatchOf(size_t pos) {
        while (cursor < opens.size() && opens[cursor].first < pos) ++cursor;
        // The cursor only moves forward, so all lookups of a scan together cost one pass over the
        // list. Braces that ScanBody passes over inside quoted values are stepped over by the loop
        // above.
        return (cursor < opens.size() && opens[cursor].first == pos) ? opens[cursor].second : npos;
    }

    void Tick(int64_t count = 1) {
        ticks += count;
        // Counts arrive in runs and can jump past the mark, hence >= and a next mark set from the
        // actual count rather than from the old mark.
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

// Scans one table body, [begin, end) of the shared text, into this node, and calls itself for
// nested tables. For a=1,b={c="x",}, it stores a as 1, then builds a child from c="x", and files
// it under b. A value is stored when its "," is reached. The result is false only when nesting is
// too deep, and that stops the scan at all levels.
bool LuaTableText::ScanBody(ParseContext& ctx, size_t begin, size_t end, int depth) {
    if (depth > kMaxDepth) {
        ctx.error = "table nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    const std::string_view t = ctx.text;
    // ctx.ticks runs on through the children, so the difference at the end covers this body
    // together with the tables nested in it.
    const int64_t ticksAtStart = ctx.ticks;
    int64_t writeCount = 0;
    size_t start = begin;  // start of the current entry (or of its value, after "=")
    unsigned quotes = 0;   // quote characters since `start`
    std::string_view key;
    int64_t tableNumber = 1;
    // Children get a weak link to their parent, because a shared one would form a cycle and the
    // tree would never be freed. It is empty when this node is not owned by a shared_ptr.
    const std::weak_ptr<LuaTableText> self = weak_from_this();

    for (size_t i = begin; i < end; ++i) {
        const char c = t[i];
        if (!kScannerSpecials[static_cast<unsigned char>(c)]) {
            // A run of plain entry text: one tick per character, counted at once.
            size_t j = i + 1;
            while (j < end && !kScannerSpecials[static_cast<unsigned char>(t[j])]) ++j;
            ctx.Tick(static_cast<int64_t>(j - i));
            // Steps back by one because the loop's ++i follows, so the special byte at j is looked
            // at next.
            i = j - 1;
            continue;
        }
        ctx.Tick();
        if (IsQuote(c)) {
            ++quotes;
            continue;
        }
        if (c == ',') {
            // An odd count means a string is still open. In "a,b", the first comma comes after one
            // quote character and is text; the second comes after two and ends the entry.
            if (quotes & 1u) continue;  // inside a quoted string
            std::string_view value = ValueOf(t.substr(start, i - start));
            // The first value of a key wins and later duplicates are dropped without being
            // counted. Tables are kept apart from values, so a value and a table may share a name.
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
            // The key is a view into the scanned text, copied when the entry is stored. Resetting
            // the quote count keeps the quotes of ["name"] from being counted with those of the
            // value.
            key = KeyOf(t.substr(start, i - start));
            start = i + 1;
            quotes = 0;
            continue;
        }
        // c == '{'
        if (start < i && t[start] == '"') continue;  // a brace inside a quoted value
        const size_t childBegin = i + 1;
        size_t close = ctx.MatchOf(i);
        // Example of the fallback: in a={b=1,x the end is 8 and childBegin is 3, so close becomes
        // 7, the child gets b=1, and the x is passed over. When nothing follows the brace, close
        // equals end and the child is empty.
        if (close == npos || close >= end) {
            // Unclosed: the nested text runs to the end of the body except its last character.
            close = (end - 1 > childBegin) ? end - 1 : (childBegin < end ? childBegin : end);
        }
        auto child = std::make_shared<LuaTableText>();
        child->totalParse_.store(static_cast<int64_t>(close - childBegin), std::memory_order_relaxed);
        if (!child->ScanBody(ctx, childBegin, close, depth + 1)) return false;
        // Tables without a key are numbered from 1 in order of appearance, so {...},{...} become
        // "1" and "2". Plain values do not advance the number.
        std::string name = key.empty() ? std::to_string(tableNumber++) : std::string(key);
        // With this tick each character of the region is counted exactly once, so a completed scan
        // ends at the total given to the progress record. If close is already end, there is no
        // character left to count.
        if (close < end) ctx.Tick();  // the "}"
        size_t next = close + 1;
        // The "," after the "}" ends this entry, also when the key was already taken.
        if (next < end && t[next] == ',') {
            ctx.Tick();
            ++next;
        }
        // A child whose name is taken is discarded together with its count, so totalWrite_ matches
        // what the tree holds.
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
    // Own values plus those of the nested tables: two values and a child with three give 5. Adding
    // instead of storing lets a node that already has entries take in a second text.
    totalWrite_.fetch_add(writeCount, std::memory_order_relaxed);
    currentParse_.fetch_add(ctx.ticks - ticksAtStart, std::memory_order_relaxed);
    return true;
}

// Takes a bare body, without outer braces, and scans it as it stands; removing comments and blanks
// is up to the caller. Entries are added to those the node already has.
base::Status LuaTableText::ParseLuaTable(std::string_view text) {
    ParseContext ctx(text, 0, text.size(), nullptr);
    totalParse_.store(static_cast<int64_t>(text.size()), std::memory_order_relaxed);
    if (!ScanBody(ctx, 0, text.size(), 0)) return base::Fail(ctx.error);
    return base::Ok();
}

namespace {

// The region of an Ex text: strictly between the first "{" and the last "}".
base::Result<std::pair<size_t, size_t>> InnerRegion(std::string_view text) {
    // For t={a=1,} the braces are at 2 and 7, so the region is 3 to 7, a=1, alone. Without a "{"
    // it starts at 0, and when the last "}" lies before the first "{" it is empty.
    size_t close = text.rfind('}');
    if (close == npos) return base::Fail("no closing \"}\" in the table text");
    size_t open = text.find('{');
    size_t begin = open == npos ? 0 : open + 1;
    size_t end = close < begin ? begin : close;
    return std::make_pair(begin, end);
}

// Parses into a fresh root, so a failed parse hands out the error and the partly filled tree is
// released.
LuaTableText::ParseOutcome ParseRegion(std::string_view text, size_t begin, size_t end) {
    auto root = LuaTableText::Create();
    auto status = root->ParseLuaTable(text.substr(begin, end - begin));
    if (!status) return base::Fail(status.error());
    return root;
}

// A file's text without its byte-order mark; none when the file does not exist.
base::Result<std::optional<std::string>> ReadTextFile(const std::string& path) {
    std::error_code ec;
    // The overload with an error code does not throw. An empty path, a directory and a failed
    // lookup all count as "no file", which is a success without text; an error is returned when
    // the read itself fails.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::optional<std::string>{};
    auto bytes = base::ReadFile(path);
    if (!bytes) return base::Fail(bytes.error());
    std::string text = std::move(bytes.value());
    if (text.compare(0, kBom.size(), kBom) == 0) text.erase(0, kBom.size());
    return std::optional<std::string>(std::move(text));
}

}  // namespace

LuaTableText::ParseOutcome LuaTableText::ParseFromString(std::string_view text) {
    std::string clean = RemoveCommentsAndBlanks(text);
    // `clean` may die on return because the scan copies keys and values into strings of their own.
    return ParseRegion(clean, 0, clean.size());
}

LuaTableText::ParseOutcome LuaTableText::ParseFromStringEx(std::string_view text) {
    std::string clean = RemoveCommentsAndBlanks(text);
    auto region = InnerRegion(clean);
    if (!region) return base::Fail(region.error());
    return ParseRegion(clean, region->first, region->second);
}

LuaTableText::ParseOutcome LuaTableText::ParseFromFile(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    if (!text) return base::Fail(text.error());
    // A missing file is a success that holds a null tree, so callers have to test the pointer as
    // well as the status.
    if (!*text) return std::shared_ptr<LuaTableText>();
    return ParseFromString(**text);
}

LuaTableText::ParseOutcome LuaTableText::ParseFromFileEx(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    if (!text) return base::Fail(text.error());
    if (!*text) return std::shared_ptr<LuaTableText>();
    const std::string& body = **text;
    // Puts the whole text into the log message, so a large file makes an equally large message.
    engine::Log::Format(engine::LogLevel::Log, "{0} ReadAllText-->[{1}][{2}]", filePath, body.size(), body);
    return ParseFromStringEx(body);
}

// ---------------------------------------------------------------- asynchronous parse

std::shared_ptr<ParseResult> LuaTableText::StartParse(std::string clean, bool inner) {
    size_t begin = 0, end = clean.size();
    if (inner) {
        auto region = InnerRegion(clean);
        if (!region) {
            // Without a region no worker is started: the caller gets a result that is already
            // finished and failed, so waiting on it returns at once.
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
    // The job owns the text, and the region is passed as offsets because moving a short string can
    // change its address. The node is captured as a plain pointer: a shared one could make the
    // worker the last owner and run the destructor on the very thread it has to join.
    node->RunWorker(progress, [node, progress, text = std::move(clean), begin, end]() -> WorkerOutcome {
        double ticks = 0;
        base::Status status = base::Ok();
        try {
            ParseContext ctx(text, begin, end, progress.get());
            bool ok = node->ScanBody(ctx, begin, end, 0);
            ticks = static_cast<double>(ctx.ticks);
            if (!ok) status = base::Fail(ctx.error);
        } catch (const std::exception& e) {
            status = base::Fail(e.what());
        } catch (...) {
            status = base::Fail("unknown error while parsing");
        }
        return {ticks, std::move(status)};
    });
    return result;
}

std::shared_ptr<ParseResult> LuaTableText::ParseFromStringAsync(std::string_view text) {
    // The cleaning runs on the calling thread and yields a copy, so the caller's text need not
    // outlive the call.
    return StartParse(RemoveCommentsAndBlanks(text), false);
}

std::shared_ptr<ParseResult> LuaTableText::ParseFromStringExAsync(std::string_view text) {
    return StartParse(RemoveCommentsAndBlanks(text), true);
}

namespace {
// An asynchronous parse that ended before it began (the file could not be read).
std::shared_ptr<ParseResult> FailedParse(const std::string& error) {
    auto progress = std::make_shared<detail::AsyncProgress>(0.0);
    progress->Finish(0, base::Fail(error));
    return std::make_shared<ParseResult>(progress, nullptr);
}
}  // namespace

std::shared_ptr<ParseResult> LuaTableText::ParseFormFileAsync(const std::string& filePath) {
    auto text = ReadTextFile(filePath);
    // Null means there is no such file, while a read error gives a finished, failed result.
    // Reading and cleaning both happen before the worker starts.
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

// ---------------------------------------------------------------- node

LuaTableText::LuaTableText() = default;

// The worker uses this node through a plain pointer, and destroying a joinable std::thread
// terminates the process. Dropping the last reference therefore blocks until the running job ends.
LuaTableText::~LuaTableText() { WaitForWorker(); }

void LuaTableText::RunWorker(std::shared_ptr<detail::AsyncProgress> progress, std::function<WorkerOutcome()> job) {
    // One worker per node at a time: a new operation first waits for the last.
    WaitForWorker();
    // Set before the thread exists, so IsWorkerRunning is true as soon as an operation is under
    // way; setting it inside the worker would leave a gap in which the node looks free.
    workerRunning_.store(true, std::memory_order_release);
    try {
        // Assigning to a thread that is still joinable would terminate the process, which the wait
        // above prevents. The progress record is captured by copy because the handler below needs
        // it when the start fails.
        thread_ = std::thread([this, progress, job = std::move(job)] {
            auto [ticks, status] = job();
            // The tree is released before the record turns done, so whoever sees
            // IsDone also sees this node free (IsWorkerRunning false). After
            // Finish the worker touches nothing of the node.
            workerRunning_.store(false, std::memory_order_release);
            progress->Finish(ticks, std::move(status));
        });
    } catch (const std::system_error& e) {
        workerRunning_.store(false, std::memory_order_release);
        // Finishing the record here releases anyone waiting on it, since no worker will do so.
        progress->Finish(0, base::Fail(std::string("cannot start a worker thread: ") + e.what()));
    }
}

bool LuaTableText::IsWorkerRunning() const { return workerRunning_.load(std::memory_order_acquire); }

LuaTableText::WorkerState LuaTableText::Thread() const {
    if (IsWorkerRunning()) return WorkerState::Running;
    // A thread stays joinable after its job ends, which is how a finished worker is told from one
    // that was joined or never started.
    return thread_.joinable() ? WorkerState::Finished : WorkerState::None;
}

bool LuaTableText::IsBusy() const {
    if (IsWorkerRunning()) return true;
    // A worker on an ancestor walks the whole subtree, this node included, so the nodes above have
    // to be asked too.
    for (auto n = Updater(); n; n = n->Updater()) {
        if (n->IsWorkerRunning()) return true;
    }
    return false;
}

base::Status LuaTableText::SetCounter(std::atomic<int64_t>& counter, double value) {
    // Counts are whole numbers, and the conversion below is defined only for
    // finite values in range.
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    // isfinite must come first, since it filters NaN and the infinities. 1.5 fails the trunc
    // comparison. Up to 2^53 a double holds every whole number exactly, so the conversion loses
    // nothing.
    if (!std::isfinite(value) || value != std::trunc(value) || value > kLimit || value < -kLimit)
        return base::Fail("a count must be a whole number");
    if (IsBusy()) return base::Fail("a worker is using the table; wait for it before changing it");
    counter.store(static_cast<int64_t>(value), std::memory_order_relaxed);
    return base::Ok();
}

base::Status LuaTableText::SetTotalParse(double value) { return SetCounter(totalParse_, value); }
base::Status LuaTableText::SetCurrentPares(double value) { return SetCounter(currentParse_, value); }
base::Status LuaTableText::SetTotalWrite(double value) { return SetCounter(totalWrite_, value); }
base::Status LuaTableText::SetCurrentWrite(double value) { return SetCounter(currentWrite_, value); }

void LuaTableText::WaitForWorker() {
    // A thread cannot join itself, so a call from the worker returns without waiting. After a join
    // the thread is no longer joinable and further calls do nothing.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::optional<std::string> LuaTableText::GetField(std::string_view index) const {
    const auto* value = values_.Find(index);
    // A missing key and a key stored without a value look the same to the caller.
    if (!value) return std::nullopt;
    return *value;
}

// An empty optional removes an existing key, but for a new key it adds an entry without a value,
// which is counted and later written as "". Replacing a value leaves the count alone.
bool LuaTableText::SetField(const std::string& index, std::optional<std::string> value) {
    if (values_.Contains(index)) {
        if (value) {
            values_.Set(index, std::move(value));
        } else {
            values_.Remove(index);
            UpdateWriteCount(-1);
        }
        return true;
    }
    values_.AddNew(index, std::move(value));
    UpdateWriteCount(1);
    return true;
}

std::shared_ptr<LuaTableText> LuaTableText::GetTable(std::string_view index) const {
    const auto* child = tables_.Find(index);
    return child ? *child : nullptr;
}

// Depth-first search with its own stack, so a deep tree does not use up the call stack. It ends
// because SetTable refuses links that would close a cycle. A node reaches itself.
bool LuaTableText::Reaches(const LuaTableText* target) const {
    std::vector<const LuaTableText*> pending{this};
    while (!pending.empty()) {
        const LuaTableText* node = pending.back();
        pending.pop_back();
        if (node == target) return true;
        for (const auto& entry : node->tables_) {
            if (entry.second) pending.push_back(entry.second.get());
        }
    }
    return false;
}

bool LuaTableText::SetTable(const std::string& index, std::shared_ptr<LuaTableText> child) {
    // Refuses the node itself and any child that already contains it; such a link would be a
    // cycle, and the walks over the tree would not end.
    if (child && child->Reaches(this)) return false;
    int64_t delta = 0;
    if (auto* old = tables_.Find(index)) {
        if (*old && *old != child) {
            delta -= (*old)->totalWrite_.load(std::memory_order_relaxed);
            // The old child may have been placed under another node since, and that newer link
            // must survive, so only a link back to this node is cleared.
            if ((*old)->parent_.lock().get() == this) (*old)->parent_.reset();
        } else if (*old == child) {
            return true;
        }
    }
    if (child) {
        delta += child->totalWrite_.load(std::memory_order_relaxed);
        // A node has a single parent link, so the latest SetTable decides which ancestors hear of
        // its later count changes. Link and count are taken before the child is moved from.
        child->parent_ = weak_from_this();
        tables_.Set(index, std::move(child));
    } else {
        tables_.Remove(index);
    }
    // Ancestors get the net change in one walk: replacing a table of 3 values with one of 5 passes
    // on +2.
    if (delta != 0) UpdateWriteCount(static_cast<int>(delta));
    return true;
}

void LuaTableText::UpdateWriteCount(int offset) {
    // Iterative walk up the links; SetTable keeps them free of cycles.
    LuaTableText* node = this;
    // Keeps the current ancestor alive while its counter is changed, since the links themselves
    // are weak.
    std::shared_ptr<LuaTableText> hold;
    while (node) {
        node->totalWrite_.fetch_add(offset, std::memory_order_relaxed);
        hold = node->parent_.lock();
        node = hold.get();
    }
}

// ---------------------------------------------------------------- writing

struct LuaTableText::WriteContext {
    static constexpr size_t kFlushSize = 1 << 20;
    static constexpr int64_t kReportStep = 1 << 12;

    std::FILE* file = nullptr;
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t capacity = 0;
    int64_t ticks = 0;
    int64_t nextReport = INT64_MAX;
    detail::AsyncProgress* progress = nullptr;
    std::string error;

    void Flush() {
        // After the first error nothing more is written, but the buffer is still emptied, so the
        // walk can run on to its next check without growing it.
        if (error.empty() && size > 0 && std::fwrite(data.get(), 1, size, file) != size) error = ErrnoText(errno);
        size = 0;
    }
    // Room for `n` more bytes at the returned cursor; Commit() tells how far it got.
    char* Reserve(size_t n) {
        if (size + n > capacity) {
            Flush();
            // The flush has emptied the buffer, so replacing it loses nothing. The capacity starts
            // at 0, which makes the first request allocate, and an entry larger than 1 MiB gets a
            // buffer of its own size.
            if (n > capacity) {
                capacity = std::max(n, kFlushSize);
                data = std::make_unique_for_overwrite<char[]>(capacity);
            }
        }
        return data.get() + size;
    }
    // `end` must come from the latest Reserve, because a later one may flush or replace the
    // buffer.
    void Commit(const char* end) { size = static_cast<size_t>(end - data.get()); }
    void Append(std::string_view text) {
        char* p = Reserve(text.size());
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }
    // Counts values, not bytes, to match totalWrite_, which is the total of an asynchronous write.
    void Tick() {
        if (++ticks >= nextReport) {
            progress->Report(static_cast<double>(ticks));
            nextReport = ticks + kReportStep;
        }
    }
};

namespace {

char* Put(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

char* PutIndent(char* p, size_t width) {
    std::memset(p, ' ', width);
    return p + width;
}

// The longest number, -9223372036854775808, takes 20 characters, so the 24 given here suffice;
// callers must have reserved them.
char* PutInteger(char* p, int64_t value) { return std::to_chars(p, p + 24, value).ptr; }

}  // namespace

void LuaTableText::WriteBody(WriteContext& ctx, int depth, size_t indent) {
    if (!ctx.error.empty()) return;
    // The Ex form starts its root at depth 1 where the parser starts at 0, so the extra level lets
    // the deepest tree the parser accepts be written in both forms.
    if (depth > kMaxDepth + 1) {
        ctx.error = "table nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return;
    }
    using namespace std::string_view_literals;
    const int64_t ticksAtStart = ctx.ticks;
    for (const auto& [key, stored] : values_) {
        const std::string_view value = stored ? std::string_view(*stored) : std::string_view();
        // The 48 covers everything besides the indent, key and value: brackets, quotes, " = ", the
        // comma and the newline.
        char* p = ctx.Reserve(indent + key.size() + value.size() + 48);
        p = PutIndent(p, indent);
        if (IntegerValue(key)) {
            *p++ = '[';
            p = Put(p, key);
            p = Put(p, "] = "sv);
        } else {
            p = Put(p, "[\""sv);
            p = Put(p, key);
            p = Put(p, "\"] = "sv);
        }
        // Whole numbers are written in plain form, so "007" comes out as 7. Text such as 1.5 is
        // not an integer here and goes out in quotes, which ValueOf takes off again on reading.
        if (auto number = IntegerValue(value)) {
            p = PutInteger(p, *number);
        } else if (IsBooleanText(value)) {
            p = Put(p, value);
        } else {
            *p++ = '"';
            p = Put(p, value);
            *p++ = '"';
        }
        p = Put(p, ",\n"sv);
        ctx.Commit(p);
        ctx.Tick();
    }
    for (const auto& [key, child] : tables_) {
        if (!child) continue;
        const auto number = IntegerValue(key);
        // At depth 0 the key can be replaced by a prefix of 7, up to 20 digits and 5 closing
        // characters, 32 in all, which fits the 48.
        char* p = ctx.Reserve(indent + key.size() + 48);
        p = PutIndent(p, indent);
        // Tables at the top level are written as assignments, where a number cannot be a name, so
        // key 3 becomes Unknow_3. Deeper down the same key is written as [3].
        if (depth == 0) {
            if (number) {
                p = Put(p, "Unknow_"sv);
                p = PutInteger(p, *number);
            } else {
                p = Put(p, key);
            }
            p = Put(p, " = {\n"sv);
        } else {
            p = Put(p, number ? "["sv : "[\""sv);
            p = Put(p, key);
            p = Put(p, number ? "] = {\n"sv : "\"] = {\n"sv);
        }
        ctx.Commit(p);
        child->WriteBody(ctx, depth + 1, indent + 4);
        if (!ctx.error.empty()) return;
        p = ctx.Reserve(indent + 8);
        p = PutIndent(p, indent);
        // Top-level assignments take no comma after the brace, and ScanBody accepts a "}" with or
        // without one.
        p = Put(p, depth == 0 ? "}\n"sv : "},\n"sv);
        ctx.Commit(p);
    }
    // Stored rather than added, so each write starts its count anew; nested tables are included
    // because the ticks are shared.
    currentWrite_.store(ctx.ticks - ticksAtStart, std::memory_order_relaxed);
}

base::Status LuaTableText::WriteTree(const std::string& path, bool ex, const std::string& tabName,
                                     detail::AsyncProgress* progress) {
    if (path.empty()) return base::Fail("empty output path");
    // Truncates an existing file at once, so a later failure does not bring the old content back.
    // Binary mode keeps "\n" as one byte on each platform.
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) return base::Fail("cannot open " + path + ": " + ErrnoText(errno));
    WriteContext ctx;
    ctx.file = file;
    ctx.progress = progress;
    if (progress) ctx.nextReport = WriteContext::kReportStep;
    ctx.Append(kBom);
    if (ex) {
        ctx.Append(tabName);
        ctx.Append(" = {\n");
        // Starting at depth 1 gives nested tables the bracketed keys and trailing commas they need
        // inside the enclosing table.
        WriteBody(ctx, 1, 4);
        ctx.Append("}\n");
    } else {
        WriteBody(ctx, 0, 0);
    }
    ctx.Flush();
    if (ctx.error.empty() && std::fflush(file) != 0) ctx.error = ErrnoText(errno);
    // A full disk may show only when buffered data goes out, so flush and close are both checked.
    // The file is closed on the error path too, and the first error is the one reported.
    if (std::fclose(file) != 0 && ctx.error.empty()) ctx.error = ErrnoText(errno);
    if (progress) progress->Report(static_cast<double>(ctx.ticks));
    if (!ctx.error.empty()) return base::Fail("writing " + path + " failed: " + ctx.error);
    return base::Ok();
}

base::Status LuaTableText::WriteToFile(const std::string& path) {
    // A parse or write still running on this node must end first, or the walk would meet a tree
    // that is being changed.
    WaitForWorker();
    return WriteTree(path, false, {}, nullptr);
}

base::Status LuaTableText::WriteToFileEx(const std::string& path, const std::string& tabName) {
    WaitForWorker();
    return WriteTree(path, true, tabName, nullptr);
}

std::shared_ptr<WriteResult> LuaTableText::StartWrite(std::string path, bool ex, std::string tabName) {
    auto progress = std::make_shared<detail::AsyncProgress>(
        static_cast<double>(totalWrite_.load(std::memory_order_relaxed)));
    auto result = std::make_shared<WriteResult>(progress);
    // The result holds the progress record but not the node, so the node stays in the caller's
    // care; destroying it early blocks until the write ends.
    RunWorker(progress, [this, progress, path = std::move(path), ex, tabName = std::move(tabName)]() -> WorkerOutcome {
        base::Status status = base::Ok();
        try {
            status = WriteTree(path, ex, tabName, progress.get());
        } catch (const std::exception& e) {
            status = base::Fail(e.what());
        } catch (...) {
            status = base::Fail("unknown error while writing");
        }
        // WriteTree reports its final count before it returns normally, so the record already
        // holds the number that Finish stores again.
        return {progress->current.load(std::memory_order_relaxed), std::move(status)};
    });
    return result;
}

std::shared_ptr<WriteResult> LuaTableText::WriteToFileAsync(const std::string& path) {
    return StartWrite(path, false, {});
}

std::shared_ptr<WriteResult> LuaTableText::WriteToFileExAsync(const std::string& path, const std::string& tabName) {
    return StartWrite(path, true, tabName);
}

}  // namespace Common::Utils
