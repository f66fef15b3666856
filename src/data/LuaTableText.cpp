// The tree: a node's values and child tables, the links that pass write counts up to
// the parents, and the progress counters.
#include "data/LuaTableText.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Common::Utils {

LuaTableText::LuaTableText() = default;

LuaTableText::~LuaTableText() {
    if (thread_.joinable()) WaitForWorker();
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

}  // namespace Common::Utils
