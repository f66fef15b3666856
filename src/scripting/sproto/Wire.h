#pragma once
// The message layout of the sproto codec, shared by the schema loader, the
// schema compiler and the Lua encoder/decoder:
//
//   u16 n             number of entries (skip entries included)
//   u16 entry[n]      0: the value is the next block of the data part;
//                     even: an inline value e/2 - 1; odd: skip (e+1)/2 tags
//   blocks            u32 length + that many bytes each
//
// All integers are little-endian. EntryCursor walks one struct's entries and
// checks every length against the bytes it was given; it never reads outside
// [data, data + size).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Framework::Lua::Sproto {

constexpr size_t kHeaderSize = 2;
constexpr size_t kEntrySize = 2;
constexpr size_t kLengthSize = 4;
// Largest inline value (the entry (v+1)*2 must stay below 0x10000 and even).
constexpr uint32_t kMaxInline = 0x7ffe;
// Largest encoded message, and largest tag, index or count the schema form carries.
constexpr size_t kMaxMessageSize = 0x1000000;
constexpr int kMaxTag = 0x7ffe;
// Struct nesting: a field at this depth or deeper is refused (both directions).
constexpr int kMaxDepth = 64;

inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t ReadU64(const uint8_t* p) {
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}
inline void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void WriteU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One entry that carries a value.
struct Entry {
    int64_t tag = 0;
    bool isInline = false;
    uint32_t value = 0;           // inline value
    const uint8_t* data = nullptr;  // block contents (after the length)
    uint32_t size = 0;            // block length
};

enum class CursorError { None, Header, Entries, BlockLength, Block };

class EntryCursor {
public:
    // Reads the header; false (and error()) when the entry table does not fit.
    bool Open(const uint8_t* data, size_t size) {
        data_ = data;
        size_ = size;
        if (size < kHeaderSize) return Fail(CursorError::Header);
        count_ = ReadU16(data);
        if ((size - kHeaderSize) / kEntrySize < count_) return Fail(CursorError::Entries);
        next_ = 0;
        tag_ = -1;
        blocks_ = kHeaderSize + static_cast<size_t>(count_) * kEntrySize;
        return true;
    }

    // The next entry with a value; false at the end or on a malformed block
    // (then failed() is true).
    bool Next(Entry& e) {
        while (next_ < count_) {
            uint16_t raw = ReadU16(data_ + kHeaderSize + static_cast<size_t>(next_) * kEntrySize);
            ++next_;
            ++tag_;
            if (raw & 1) {
                tag_ += raw / 2;  // (raw - 1) / 2 more tags have no value
                continue;
            }
            e.tag = tag_;
            if (raw != 0) {
                e.isInline = true;
                e.value = raw / 2u - 1u;
                e.data = nullptr;
                e.size = 0;
                return true;
            }
            if (size_ - blocks_ < kLengthSize) return Fail(CursorError::BlockLength);
            uint32_t len = ReadU32(data_ + blocks_);
            blocks_ += kLengthSize;
            if (size_ - blocks_ < len) return Fail(CursorError::Block);
            e.isInline = false;
            e.value = 0;
            e.data = data_ + blocks_;
            e.size = len;
            blocks_ += len;
            return true;
        }
        return false;
    }

    // Bytes used so far: header, entries and the blocks taken.
    size_t used() const { return blocks_; }
    bool failed() const { return error_ != CursorError::None; }
    CursorError error() const { return error_; }
    uint16_t entryCount() const { return count_; }

private:
    bool Fail(CursorError e) {
        error_ = e;
        next_ = count_;
        return false;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t blocks_ = 0;
    int64_t tag_ = -1;
    uint32_t next_ = 0;
    uint16_t count_ = 0;
    CursorError error_ = CursorError::None;
};

const char* CursorErrorText(CursorError e);

// Walks an array block of length-prefixed items (strings, binaries, structs).
class ItemCursor {
public:
    ItemCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next item; false at the end or when an item overruns (then failed()).
    bool Next(const uint8_t*& item, uint32_t& len) {
        if (pos_ == size_) return false;
        if (size_ - pos_ < kLengthSize) return Fail();
        len = ReadU32(data_ + pos_);
        pos_ += kLengthSize;
        if (size_ - pos_ < len) return Fail();
        item = data_ + pos_;
        pos_ += len;
        return true;
    }
    bool failed() const { return failed_; }

private:
    bool Fail() {
        failed_ = true;
        pos_ = size_;
        return false;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace Framework::Lua::Sproto
