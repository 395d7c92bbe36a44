// SPDX-License-Identifier: GPL-3.0-or-later
// A growing array of plain values (characters, small structs) in one block from malloc.
// Growing moves the block with realloc, which for a large block remaps its pages rather
// than copying them: a list of a million names is not held twice, nor copied, while it
// is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace linkwerk {

template <typename T> class GrowBlock {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowBlock() = default;
    GrowBlock(const GrowBlock& other) { append(other.data_, other.size_); }
    GrowBlock(GrowBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrowBlock& operator=(GrowBlock other) noexcept {
        swap(other);
        return *this;
    }
    ~GrowBlock() { std::free(data_); }
    void swap(GrowBlock& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }

    void clear() noexcept { size_ = 0; }
    void reserve(std::size_t n) {
        if (n > capacity_)
            grow(n);
    }
    // Keeps the first n values; never grows.
    void shrink(std::size_t n) noexcept { size_ = std::min(n, size_); }
    void append(const T* values, std::size_t n) {
        if (n == 0)
            return;
        if (n > capacity_ - size_)
            grow(size_ + n);
        std::memcpy(static_cast<void*>(data_ + size_), values, n * sizeof(T));
        size_ += n;
    }
    void push_back(const T& value) {
        if (size_ == capacity_)
            grow(size_ + 1);
        data_[size_++] = value;
    }

private:
    void grow(std::size_t need) {
        const std::size_t capacity = std::max({need, 2 * capacity_, std::size_t{16}});
        void* block = std::realloc(static_cast<void*>(data_), capacity * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

} // namespace linkwerk
