#pragma once
// A vector whose first N elements live inside the object itself, so that the
// many small maps of a data tree (a node with a value or two) need no heap
// block of their own. Past N elements it moves them to the heap and grows like
// std::vector. Only what OrderedMap uses is here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Common::Utils {

template <typename T, size_t N>
class InlineVector {
    static_assert(N > 0, "an InlineVector holds at least one element inline");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() noexcept = default;
    InlineVector(const InlineVector& other) { Append(other); }
    InlineVector(InlineVector&& other) noexcept { Take(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            clear();
            Append(other);
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            clear();
            FreeHeap();
            Take(other);
        }
        return *this;
    }
    ~InlineVector() {
        clear();
        FreeHeap();
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void reserve(size_t count) {
        if (count > capacity_) MoveTo(count, nullptr);
    }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) {
            // The new element is made first: `args` may refer to an element here.
            MoveTo(size_t{capacity_} * 2, [&](T* slot) { ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...); });
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
        }
        ++size_;
        return back();
    }

    void erase(T* at) {
        std::move(at + 1, end(), at);
        std::destroy_at(data_ + size_ - 1);
        --size_;
    }

    void clear() {
        std::destroy(begin(), end());
        size_ = 0;
    }

private:
    T* Inline() { return std::launder(reinterpret_cast<T*>(storage_)); }
    bool OnHeap() const { return data_ != reinterpret_cast<const T*>(storage_); }

    void FreeHeap() {
        if (OnHeap()) std::allocator<T>().deallocate(data_, capacity_);
        data_ = Inline();
        capacity_ = N;
    }

    // Moves the elements to a heap block of `count` slots; `place` (when given)
    // makes the element after them there first.
    template <typename Place>
    void MoveTo(size_t count, Place&& place) {
        if (count > UINT32_MAX) throw std::length_error("InlineVector: too many elements");
        T* block = std::allocator<T>().allocate(count);
        if constexpr (!std::is_same_v<std::decay_t<Place>, std::nullptr_t>) {
            try {
                place(block + size_);
            } catch (...) {
                std::allocator<T>().deallocate(block, count);
                throw;
            }
        }
        std::uninitialized_move(begin(), end(), block);
        std::destroy(begin(), end());
        if (OnHeap()) std::allocator<T>().deallocate(data_, capacity_);
        data_ = block;
        capacity_ = static_cast<uint32_t>(count);
    }

    void Append(const InlineVector& other) {
        reserve(other.size_);
        for (const T& element : other) emplace_back(element);
    }

    void Take(InlineVector& other) noexcept {
        if (other.OnHeap()) {
            data_ = other.data_;
            capacity_ = other.capacity_;
            size_ = other.size_;
            other.data_ = other.Inline();
            other.capacity_ = N;
            other.size_ = 0;
            return;
        }
        std::uninitialized_move(other.begin(), other.end(), Inline());
        size_ = other.size_;
        other.clear();
    }

    alignas(T) unsigned char storage_[N * sizeof(T)];
    T* data_ = reinterpret_cast<T*>(storage_);
    uint32_t size_ = 0;  // as OrderedMap's index, at most 2^32 - 1 entries
    uint32_t capacity_ = N;
};

}  // namespace Common::Utils
