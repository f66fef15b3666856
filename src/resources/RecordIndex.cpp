/*
 * Finds asset records by path in an open-addressing hash table with linear probing. Insert stores
 * the hash in both slot and record, which lets Erase find the record without hashing again. An
 * empty slot ends a search, so Erase closes the hole it makes.
 */
#include "resources/RecordIndex.h"

#include <functional>
#include <utility>

#include "resources/AddressedAssetInfo.h"

size_t RecordIndex::HashOf(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

const RecordIndex::RecordPtr* RecordIndex::Find(std::string_view path) const {
    if (size_ == 0) return nullptr;
    const size_t hash = HashOf(path);
    for (size_t i = Home(hash);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (!slot.record) return nullptr;
        if (slot.hash == hash && slot.record->IndexKey() == path) return &slot.record;
    }
}

void RecordIndex::Insert(RecordPtr record) {
    // Keeps at least half the slots empty, so probing always ends: 64 slots hold 32 records, and
    // the 33rd doubles the table.
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const size_t hash = HashOf(record->Path());
    record->indexHash_ = hash;
    record->indexed_ = true;
    size_t i = Home(hash);
    while (slots_[i].record) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Slot{hash, std::move(record)};
    ++size_;
}

bool RecordIndex::Erase(const AddressedAssetInfo& record) {
    if (!record.indexed_ || size_ == 0) return false;
    const size_t mask = slots_.size() - 1;
    size_t i = Home(record.indexHash_);
    for (;; i = (i + 1) & mask) {
        if (!slots_[i].record) return false;
        // Compares identity, not path.
        if (slots_[i].record.get() == &record) break;
    }
    RecordPtr gone = std::move(slots_[i].record);  // released after the table is consistent
    // Backward shift: later slots of the same run move up into the hole when their home
    // does not lie in the part of the run between the hole and them.
    for (size_t j = (i + 1) & mask; slots_[j].record; j = (j + 1) & mask) {
        const size_t home = Home(slots_[j].hash);
        // With the hole at 2 and j at 4, home 3 stays but home 2 moves. The second form covers
        // runs that wrap past the end.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        slots_[i] = std::move(slots_[j]);
        i = j;
    }
    slots_[i] = Slot{};
    --size_;
    gone->indexed_ = false;
    gone->filedKey_.reset();
    return true;
}

void RecordIndex::Prefetch(const AddressedAssetInfo& record) const {
    if (record.indexed_ && !slots_.empty()) __builtin_prefetch(&slots_[Home(record.indexHash_)], 1);
}

void RecordIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    // Sizes stay powers of two, as the probe mask requires.
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (Slot& slot : old) {
        if (!slot.record) continue;
        size_t i = Home(slot.hash);
        while (slots_[i].record) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = std::move(slot);
    }
}
