#pragma once
// RecordIndex: the resource manager's shared load records by content address.
//
// An open-addressing table of (hash, record) slots, linear probing, at most half full.
// Each record remembers the hash it was filed under, so taking a record out needs no
// hashing and no key comparison (the slot holding that very record is the one), and
// the slot can be prefetched before it is reached: an unload walks thousands of
// entries whose records and slots lie all over memory. Pointers returned by Find stay
// valid until the next Insert or Erase. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class AddressedAssetInfo;

class RecordIndex {
  public:
    using RecordPtr = std::shared_ptr<AddressedAssetInfo>;

    static size_t HashOf(std::string_view path);

    // The record filed under `path`, or null.
    const RecordPtr* Find(std::string_view path) const;
    // Files a record under its path; none may be filed under that path yet.
    void Insert(RecordPtr record);
    // Takes the record out if it is filed here; true when it was.
    bool Erase(const AddressedAssetInfo& record);
    // Asks for the slots of a record that may soon be erased (a hint, nothing more).
    void Prefetch(const AddressedAssetInfo& record) const;

    size_t size() const { return size_; }

  private:
    struct Slot {
        size_t hash = 0;
        RecordPtr record;  // null: empty
    };
    size_t Home(size_t hash) const { return hash & (slots_.size() - 1); }
    void Grow();

    std::vector<Slot> slots_;  // a power of two in size, or empty
    size_t size_ = 0;
};
