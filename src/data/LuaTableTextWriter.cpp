// The writer: a tree written back as Lua-table text (UTF-8 with byte-order mark),
// integers and booleans bare, other values quoted, through one buffer flushed in
// large writes; at once or on the node's worker thread.
//
// A file is written to a temporary file beside it and renamed into place, so a
// write that fails (a tree too deep, a value that cannot be written, a full
// disk) leaves the old file as it was. Keys and values are written in a form
// that reads back as the same text (LuaTableTextSyntax.h); one that has none is
// refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/Files.h"
#include "data/LuaTableText.h"
#include "data/LuaTableTextFormat.h"
#include "data/LuaTableTextSyntax.h"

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

// A key written as ["key"] reads back as itself when nothing in it ends the
// quotes early or is taken off with the brackets.
bool IsPlainQuotedKey(std::string_view key) {
    return key.find('"') == std::string_view::npos && (key.empty() || (key.front() != '[' && key.back() != ']'));
}

// The bracketed form of a key other than an integer: ["key"] when that reads
// back as the key, else the first form that does ([""key"], ["key""], ...,
// [key]), else ["key"] when it is at least one key (it then reads back
// changed, as keys with blanks do); none when no form can be read.
std::optional<std::string> BracketedKey(std::string_view key) {
    std::string form;
    auto make = [&](std::string_view open, std::string_view close) {
        form.assign(open);
        form.append(key);
        form.append(close);
        return std::string_view(form);
    };
    if (IsPlainQuotedKey(key)) return std::string(make("[\"", "\"]"));
    static constexpr std::pair<std::string_view, std::string_view> kForms[] = {
        {"[\"", "\"]"}, {"[\"\"", "\"]"}, {"[\"", "\"\"]"}, {"[\"\"", "\"\"]"}, {"[", "]"}};
    for (const auto& [open, close] : kForms) {
        if (detail::ReadsBackAsKey(make(open, close), key)) return form;
    }
    make("[\"", "\"]");
    const detail::PartEnd end = detail::ScanPart(form, 0, form.size());
    std::string_view read;
    const char* error = nullptr;
    if (!end.error && end.at == form.size() && detail::KeyOfPart(form, read, error)) return form;
    return std::nullopt;
}

// The quoted form of a value that is neither an integer nor a boolean: "value",
// or 'value' when the value holds double quotes that would end "..." early.
std::optional<std::string> QuotedValue(std::string_view value) {
    std::string form;
    for (char q : {'"', '\''}) {
        form.assign(1, q);
        form.append(value);
        form.push_back(q);
        if (detail::ReadsBackAsValue(form, value)) return form;
    }
    return std::nullopt;
}

// Whether a child table's key can stand bare in front of " = {" at the top level.
bool IsBareTopLevelKey(std::string_view key) {
    if (key.empty() || key.find("--") != std::string_view::npos) return false;
    return detail::ReadsBackAsKey(key, key);
}

// The output of one write: a buffer flushed into a file or appended to a text.
struct Output {
    static constexpr size_t kFlushSize = 1 << 20;
    static constexpr int64_t kReportStep = 1 << 12;

    int fd = -1;
    std::string* text = nullptr;
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t capacity = 0;
    int64_t ticks = 0;
    int64_t nextReport = INT64_MAX;
    detail::AsyncProgress* progress = nullptr;
    std::string error;

    void Flush() {
        if (error.empty() && size > 0) {
            if (text) {
                text->append(data.get(), size);
            } else {
                const char* p = data.get();
                size_t left = size;
                while (left > 0) {
                    const ssize_t wrote = ::write(fd, p, left);
                    if (wrote < 0) {
                        if (errno == EINTR) continue;
                        error = ErrnoText(errno);
                        break;
                    }
                    p += wrote;
                    left -= static_cast<size_t>(wrote);
                }
            }
        }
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
    void Append(std::string_view piece) {
        char* p = Reserve(piece.size());
        if (!piece.empty()) std::memcpy(p, piece.data(), piece.size());
        Commit(p + piece.size());
    }
    void Tick() {
        if (++ticks >= nextReport) {
            progress->Report(static_cast<double>(ticks));
            nextReport = ticks + kReportStep;
        }
    }
};

char* Put(char* p, std::string_view piece) {
    if (!piece.empty()) std::memcpy(p, piece.data(), piece.size());
    return p + piece.size();
}

char* PutIndent(char* p, size_t width) {
    std::memset(p, ' ', width);
    return p + width;
}

char* PutInteger(char* p, int64_t value) { return std::to_chars(p, p + 24, value).ptr; }

// Writes `node` at `depth` and `indent`; `done(node, lines)` is told the value
// lines written for each node and its subtree.
template <typename Done>
void WriteNode(Output& out, LuaTableText& node, int depth, size_t indent, Done& done) {
    using namespace std::string_view_literals;
    if (!out.error.empty()) return;
    if (depth > LuaTableText::kMaxDepth + 1) {
        out.error = "table nesting deeper than " + std::to_string(LuaTableText::kMaxDepth) + " levels";
        return;
    }
    const int64_t ticksAtStart = out.ticks;
    for (const auto& [key, stored] : node.Value()) {
        const std::string_view value = stored ? std::string_view(*stored) : std::string_view();
        const auto keyNumber = IntegerValue(key);
        std::optional<std::string> keyForm;
        if (!keyNumber && !IsPlainQuotedKey(key)) {
            keyForm = BracketedKey(key);
            if (!keyForm) {
                out.error = "the key \"" + key + "\" cannot be written so that it reads back";
                return;
            }
        }
        const auto number = IntegerValue(value);
        const bool boolean = !number && IsBooleanText(value);
        std::optional<std::string> valueForm;
        if (!number && !boolean && value.find('"') != std::string_view::npos) {
            valueForm = QuotedValue(value);
            if (!valueForm) {
                out.error = "the value of \"" + key + "\" holds quote characters that cannot be written so that it reads back";
                return;
            }
        }
        char* p = out.Reserve(indent + key.size() + value.size() + 56);
        p = PutIndent(p, indent);
        if (keyNumber) {
            *p++ = '[';
            p = Put(p, key);
            p = Put(p, "] = "sv);
        } else if (keyForm) {
            p = Put(p, *keyForm);
            p = Put(p, " = "sv);
        } else {
            p = Put(p, "[\""sv);
            p = Put(p, key);
            p = Put(p, "\"] = "sv);
        }
        if (number) {
            p = PutInteger(p, *number);
        } else if (boolean) {
            p = Put(p, value);
        } else if (valueForm) {
            p = Put(p, *valueForm);
        } else {
            *p++ = '"';
            p = Put(p, value);
            *p++ = '"';
        }
        p = Put(p, ",\n"sv);
        out.Commit(p);
        out.Tick();
    }
    for (const auto& [key, child] : node.Table()) {
        if (!child) continue;
        const auto number = IntegerValue(key);
        std::optional<std::string> keyForm;
        if (!number && (depth == 0 ? !IsBareTopLevelKey(key) : !IsPlainQuotedKey(key))) {
            keyForm = BracketedKey(key);
            if (!keyForm) {
                out.error = "the table key \"" + key + "\" cannot be written so that it reads back";
                return;
            }
        }
        char* p = out.Reserve(indent + key.size() + 56);
        p = PutIndent(p, indent);
        if (keyForm) {
            p = Put(p, *keyForm);
        } else if (depth == 0) {
            if (number) {
                p = Put(p, "Unknow_"sv);
                p = PutInteger(p, *number);
            } else {
                p = Put(p, key);
            }
        } else {
            p = Put(p, number ? "["sv : "[\""sv);
            p = Put(p, key);
            p = Put(p, number ? "]"sv : "\"]"sv);
        }
        p = Put(p, " = {\n"sv);
        out.Commit(p);
        WriteNode(out, *child, depth + 1, indent + 4, done);
        if (!out.error.empty()) return;
        p = out.Reserve(indent + 8);
        p = PutIndent(p, indent);
        p = Put(p, depth == 0 ? "}\n"sv : "},\n"sv);
        out.Commit(p);
    }
    done(node, out.ticks - ticksAtStart);
}

// Why `tabName` cannot head an Ex text that reads back, or none.
const char* UnwritableTableName(std::string_view tabName) {
    if (tabName.find_first_of("\"'{}") != std::string_view::npos || tabName.find("--") != std::string_view::npos)
        return "a table name with a quote, a brace or \"--\" would not read back";
    return nullptr;
}

void WriteText(Output& out, LuaTableText& root, bool ex, const std::string& tabName, auto& done) {
    out.Append(LuaTableText::kByteOrderMark);
    if (ex) {
        out.Append(tabName);
        out.Append(" = {\n");
        WriteNode(out, root, 1, 4, done);
        out.Append("}\n");
    } else {
        WriteNode(out, root, 0, 0, done);
    }
    out.Flush();
}

// The file a write goes to: a temporary file beside the target, renamed over it
// when everything was written. A target that is not a regular file (a pipe, a
// device) is written in place: there is nothing to replace atomically, and
// replacing it would cut it off from its reader.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    base::Status Open(const std::string& path) {
        path_ = path;
        mode_t mode = 0666;
        bool keepMode = false;
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return base::Fail("cannot write " + path + ": it is a folder");
            if (!S_ISREG(st.st_mode)) {
                fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                if (fd_ < 0) return base::Fail("cannot open " + path + ": " + ErrnoText(errno));
                return base::Ok();
            }
            mode = st.st_mode & 07777;
            keepMode = true;
        }
        temp_ = base::TempSibling(path).string();
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ < 0) {
            const int err = errno;
            temp_.clear();
            return base::Fail("cannot open " + path + ": " + ErrnoText(err));
        }
        // The new file keeps the old one's permissions (open applies the umask).
        if (keepMode) (void)::fchmod(fd_, mode);
        return base::Ok();
    }

    int fd() const { return fd_; }

    // Closes the file and puts it in place.
    base::Status Commit() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const int err = errno;
            Abandon();
            return base::Fail(ErrnoText(err));
        }
        if (!temp_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0) {
            const int err = errno;
            Abandon();
            return base::Fail("cannot put the new file in place: " + ErrnoText(err));
        }
        temp_.clear();
        return base::Ok();
    }

    // Closes the file and removes the temporary one; the target stays as it was.
    void Abandon() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace

base::Status LuaTableText::WriteTree(const std::string& path, bool ex, const std::string& tabName,
                                     detail::AsyncProgress* progress) {
    if (path.empty()) return base::Fail("empty output path");
    if (ex) {
        if (const char* why = UnwritableTableName(tabName)) return base::Fail("cannot write " + path + ": " + why);
    }
    OutputFile file;
    if (auto opened = file.Open(path); !opened) return opened;
    Output out;
    out.fd = file.fd();
    out.progress = progress;
    if (progress) out.nextReport = Output::kReportStep;
    auto done = [](LuaTableText& node, int64_t lines) { node.currentWrite_.store(lines, std::memory_order_relaxed); };
    WriteText(out, *this, ex, tabName, done);
    if (progress) progress->Report(static_cast<double>(out.ticks));
    if (!out.error.empty()) return base::Fail("writing " + path + " failed: " + out.error);
    if (auto committed = file.Commit(); !committed) return base::Fail("writing " + path + " failed: " + committed.error());
    return base::Ok();
}

base::Result<std::string> detail::FormatLuaTableText(LuaTableText& root, const std::string& tabName) {
    if (const char* why = UnwritableTableName(tabName)) return base::Fail(why);
    std::string text;
    Output out;
    out.text = &text;
    auto done = [](LuaTableText&, int64_t) {};
    WriteText(out, root, true, tabName, done);
    if (!out.error.empty()) return base::Fail(out.error);
    return text;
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
