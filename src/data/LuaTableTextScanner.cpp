// The table-body scanner: text already free of comments and whitespace is read as
// entries (key = value, or a nested table body) into a node's values and child
// tables, counting one tick per character for the progress record. Text that
// cannot be read without losing entries (an unclosed "{" or quote, a stray "}",
// two "=" in one entry, text around a quoted value) fails with a message.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/LuaTableText.h"
#include "data/LuaTableTextSyntax.h"

namespace Common::Utils {

namespace {

// A short piece of the text around `at` for messages.
std::string Excerpt(std::string_view text, size_t at) {
    constexpr size_t kBefore = 16, kAfter = 24;
    const size_t begin = at > kBefore ? at - kBefore : 0;
    const size_t end = std::min(text.size(), at + kAfter);
    std::string out(text.substr(begin, end - begin));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return out;
}

// Storage for the nodes one parse creates, cut from large blocks instead of
// being allocated one by one (a data file makes many small nodes). A freed node
// gives nothing back; the blocks go when the last node made from them does
// (every node's control block holds the pool through its allocator), so nodes
// may be freed on any thread. Only the parse's thread allocates from it.
class NodePool {
public:
    void* Allocate(size_t bytes) {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (bytes > left_) {
            // Blocks grow from small (a version record needs few nodes) to large.
            const size_t size = std::max(nextBlock_, bytes);
            nextBlock_ = std::min(nextBlock_ * 2, kMaxBlock);
            // Slots start on cache lines, so that a node spans as few as it can.
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size + kAlign));
            const auto start = reinterpret_cast<uintptr_t>(blocks_.back().get());
            cursor_ = blocks_.back().get() + ((kAlign - start % kAlign) % kAlign);
            left_ = size;
        }
        void* p = cursor_;
        cursor_ += bytes;
        left_ -= bytes;
        return p;
    }

private:
    static constexpr size_t kMaxBlock = 256 * 1024;
    static constexpr size_t kAlign = 64;

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* cursor_ = nullptr;
    size_t left_ = 0;
    size_t nextBlock_ = 4 * 1024;
};

template <typename T>
struct PoolAllocator {
    using value_type = T;
    explicit PoolAllocator(std::shared_ptr<NodePool> from) : pool(std::move(from)) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) : pool(other.pool) {}  // NOLINT: rebinding
    T* allocate(size_t n) { return static_cast<T*>(pool->Allocate(n * sizeof(T))); }
    void deallocate(T*, size_t) {}
    template <typename U>
    bool operator==(const PoolAllocator<U>& other) const {
        return pool == other.pool;
    }
    std::shared_ptr<NodePool> pool;
};

}  // namespace

struct LuaTableText::ParseContext {
    ParseContext(std::string_view text, detail::AsyncProgress* progress)
        : text(text), progress(progress), pool(std::make_shared<NodePool>()) {
        if (progress) nextReport = kReportStep;
    }
    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    std::shared_ptr<LuaTableText> NewNode() {
        return std::allocate_shared<LuaTableText>(PoolAllocator<LuaTableText>(pool));
    }

    void Tick(int64_t count) {
        ticks += count;
        if (ticks >= nextReport) {
            progress->Report(static_cast<double>(ticks));
            nextReport = ticks + kReportStep;
        }
    }

    bool Fail(std::string_view what, size_t at) {
        error = std::string(what) + " near \"" + Excerpt(text, at) + "\"";
        return false;
    }

    static constexpr int64_t kReportStep = 1 << 14;
    std::string_view text;
    int64_t ticks = 0;
    int64_t nextReport = INT64_MAX;
    detail::AsyncProgress* progress;
    std::string error;
    std::shared_ptr<NodePool> pool;
};

template <bool kKeep>
bool LuaTableText::ScanBody(ParseContext& ctx, size_t& pos, size_t end, int depth, bool nested) {
    if (depth > kMaxDepth) {
        ctx.error = "table nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    const std::string_view t = ctx.text;
    const int64_t ticksAtStart = ctx.ticks;
    int64_t writeCount = 0;
    // The first value under a key wins; later ones are left out.
    auto addValue = [&](std::string_view k, std::string_view v) {
        if constexpr (kKeep) {
            const auto place = values_.Locate(k);
            if (place.found) return;
            values_.EmplaceAt(place, k, std::in_place, v);
            ++writeCount;
        }
    };

    std::string_view key;
    bool hasKey = false;
    int64_t tableNumber = 1;  // keyless tables are numbered 1, 2, ...
    const char* why = nullptr;
    size_t p = pos;
    for (;;) {
        const detail::PartEnd partEnd = detail::ScanPart(t, p, end);
        if (partEnd.error) return ctx.Fail(partEnd.error, partEnd.at);
        const size_t at = partEnd.at;
        const std::string_view part = t.substr(p, at - p);
        if (at == end) {
            ctx.Tick(static_cast<int64_t>(at - p));
            if (nested) return ctx.Fail("a \"{\" without its \"}\"", pos > 0 ? pos - 1 : 0);
            // The last entry of a body needs no ",".
            if (hasKey || !part.empty()) {
                std::string_view value;
                if (!detail::ValueOfPart(part, value, why)) return ctx.Fail(why, p);
                addValue(key, value);
            }
            p = end;
            break;
        }
        ctx.Tick(static_cast<int64_t>(at - p + 1));
        const char c = t[at];
        if (c == '=') {
            if (hasKey) return ctx.Fail("two \"=\" in one entry", at);
            if (!detail::KeyOfPart(part, key, why)) return ctx.Fail(why, p);
            hasKey = true;
            p = at + 1;
            continue;
        }
        if (c == ',') {
            std::string_view value;
            if (!detail::ValueOfPart(part, value, why)) return ctx.Fail(why, p);
            addValue(hasKey ? key : std::string_view(), value);
            hasKey = false;
            key = {};
            p = at + 1;
            continue;
        }
        if (c == '}') {
            if (!nested) return ctx.Fail("a \"}\" without its \"{\"", at);
            if (hasKey || !part.empty()) {
                std::string_view value;
                if (!detail::ValueOfPart(part, value, why)) return ctx.Fail(why, p);
                addValue(key, value);
            }
            p = at + 1;
            break;
        }
        // c == '{': a nested table, keyed by the pending key or numbered.
        if (!part.empty()) return ctx.Fail("text before \"{\"", p);
        std::string numbered;
        if (!hasKey) numbered = std::to_string(tableNumber++);
        const std::string_view name = hasKey ? key : std::string_view(numbered);
        size_t next = at + 1;
        // The first table under a key wins: a later one (and any table in a
        // body that is not kept) is read for its syntax only, nothing is built.
        // (The child's reading does not change this node's maps, so the place
        // found for its key stays good.)
        const auto place = kKeep ? tables_.Locate(name) : TableMap::Spot{true, 0};
        if (place.found) {
            if (!ScanBody<false>(ctx, next, end, depth + 1, true)) return false;
        } else {
            auto child = ctx.NewNode();
            if (!child->template ScanBody<true>(ctx, next, end, depth + 1, true)) return false;
            child->totalParse_.store(static_cast<int64_t>(next - 1 - (at + 1)), std::memory_order_relaxed);
            child->parent_ = weak_from_this();
            writeCount += child->totalWrite_.load(std::memory_order_relaxed);
            tables_.EmplaceAt(place, name, std::move(child));
        }
        // The "," after the "}" ends this entry.
        if (next < end && t[next] == ',') {
            ctx.Tick(1);
            ++next;
        }
        hasKey = false;
        key = {};
        p = next;
    }
    pos = p;
    if constexpr (!kKeep) return true;

    // Only this thread can reach the node while it is read, so the counters are
    // updated without a locked add (they stay atomic for readers afterwards).
    totalWrite_.store(totalWrite_.load(std::memory_order_relaxed) + writeCount, std::memory_order_relaxed);
    // A nested body's closing "}" counts for its parent, like its opening "{".
    currentParse_.store(currentParse_.load(std::memory_order_relaxed) + ctx.ticks - ticksAtStart - (nested ? 1 : 0),
                        std::memory_order_relaxed);
    return true;
}

LuaTableText::WorkerOutcome LuaTableText::ScanText(std::string_view text, size_t begin, size_t end,
                                                   detail::AsyncProgress* progress) {
    ParseContext ctx(text, progress);
    base::Status status = base::Ok();
    size_t pos = begin;
    if (!ScanBody<true>(ctx, pos, end, 0, false)) status = base::Fail(ctx.error);
    return {static_cast<double>(ctx.ticks), std::move(status)};
}

base::Status LuaTableText::ParseLuaTable(std::string_view text) {
    totalParse_.store(static_cast<int64_t>(text.size()), std::memory_order_relaxed);
    return ScanText(text, 0, text.size(), nullptr).second;
}

}  // namespace Common::Utils
