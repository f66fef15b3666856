// The writer: a tree written back as Lua-table text (UTF-8 with byte-order mark),
// integers and booleans bare, other values quoted, through one buffer flushed in
// large writes; at once or on the node's worker thread.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "data/LuaTableText.h"

namespace Common::Utils {

namespace {

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimAscii(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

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
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (; i < n; ++i) {
        unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
        if (digit > 9) return std::nullopt;
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, digit, &value)) {
            return std::nullopt;
        }
    }
    if (value > limit) return std::nullopt;
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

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
        if (error.empty() && size > 0 && std::fwrite(data.get(), 1, size, file) != size) error = ErrnoText(errno);
        size = 0;
    }
    // Room for `n` more bytes at the returned cursor; Commit() tells how far it got.
    char* Reserve(size_t n) {
        if (size + n > capacity) {
            Flush();
            if (n > capacity) {
                capacity = std::max(n, kFlushSize);
                data = std::make_unique_for_overwrite<char[]>(capacity);
            }
        }
        return data.get() + size;
    }
    void Commit(const char* end) { size = static_cast<size_t>(end - data.get()); }
    void Append(std::string_view text) {
        char* p = Reserve(text.size());
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }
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

char* PutInteger(char* p, int64_t value) { return std::to_chars(p, p + 24, value).ptr; }

}  // namespace

void LuaTableText::WriteBody(WriteContext& ctx, int depth, size_t indent) {
    if (!ctx.error.empty()) return;
    if (depth > kMaxDepth + 1) {
        ctx.error = "table nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return;
    }
    using namespace std::string_view_literals;
    const int64_t ticksAtStart = ctx.ticks;
    for (const auto& [key, stored] : values_) {
        const std::string_view value = stored ? std::string_view(*stored) : std::string_view();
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
        char* p = ctx.Reserve(indent + key.size() + 48);
        p = PutIndent(p, indent);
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
        p = Put(p, depth == 0 ? "}\n"sv : "},\n"sv);
        ctx.Commit(p);
    }
    currentWrite_.store(ctx.ticks - ticksAtStart, std::memory_order_relaxed);
}

base::Status LuaTableText::WriteTree(const std::string& path, bool ex, const std::string& tabName,
                                     detail::AsyncProgress* progress) {
    if (path.empty()) return base::Fail("empty output path");
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) return base::Fail("cannot open " + path + ": " + ErrnoText(errno));
    WriteContext ctx;
    ctx.file = file;
    ctx.progress = progress;
    if (progress) ctx.nextReport = WriteContext::kReportStep;
    ctx.Append(kByteOrderMark);
    if (ex) {
        ctx.Append(tabName);
        ctx.Append(" = {\n");
        WriteBody(ctx, 1, 4);
        ctx.Append("}\n");
    } else {
        WriteBody(ctx, 0, 0);
    }
    ctx.Flush();
    if (ctx.error.empty() && std::fflush(file) != 0) ctx.error = ErrnoText(errno);
    if (std::fclose(file) != 0 && ctx.error.empty()) ctx.error = ErrnoText(errno);
    if (progress) progress->Report(static_cast<double>(ctx.ticks));
    if (!ctx.error.empty()) return base::Fail("writing " + path + " failed: " + ctx.error);
    return base::Ok();
}

base::Status LuaTableText::WriteToFile(const std::string& path) {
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
    RunWorker(progress, [this, progress, path = std::move(path), ex, tabName = std::move(tabName)]() -> WorkerOutcome {
        base::Status status = base::Ok();
        try {
            status = WriteTree(path, ex, tabName, progress.get());
        } catch (const std::exception& e) {
            status = base::Fail(e.what());
        } catch (...) {
            status = base::Fail("unknown error while writing");
        }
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
