// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A sequence in blocks of a fixed size that never move: it grows at the end
// in a few instructions, inline, and loses its oldest elements without
// moving the rest. An insert or an erase moves what lies after it.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace zq {

template <class T>
class TBlocks {
 public:
  TBlocks() = default;
  TBlocks(const TBlocks& other) {
    for (size_t i = 0; i < other.size(); ++i) push_back(other[i]);
  }
  TBlocks(TBlocks&& other) noexcept { swap(other); }
  TBlocks& operator=(const TBlocks& other) {
    if (this != &other) {
      TBlocks copy(other);
      swap(copy);
    }
    return *this;
  }
  TBlocks& operator=(TBlocks&& other) noexcept {
    if (this != &other) {
      TBlocks gone;
      swap(other);
      gone.swap(other);
    }
    return *this;
  }
  ~TBlocks() = default;

  void swap(TBlocks& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(first_, other.first_);
    std::swap(size_, other.size_);
    std::swap(end_, other.end_);
    std::swap(limit_, other.limit_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) {
    const size_t j = i + first_;
    return blocks_[j >> kShift][j & kMask];
  }
  const T& operator[](size_t i) const {
    const size_t j = i + first_;
    return blocks_[j >> kShift][j & kMask];
  }
  T& back() { return end_[-1]; }
  const T& back() const { return end_[-1]; }

  [[gnu::always_inline]] void push_back(const T& value) {
    if (end_ == limit_) Grow();
    *end_ = value;
    ++end_;
    ++size_;
  }
  [[gnu::always_inline]] void push_back(T&& value) {
    if (end_ == limit_) Grow();
    *end_ = std::move(value);
    ++end_;
    ++size_;
  }
  // A new element at the end, as a default T: the slots past the end are
  // always default ones.
  [[gnu::always_inline]] T& emplace_back() {
    if (end_ == limit_) Grow();
    ++size_;
    return *end_++;
  }
  void pop_back() {
    if (size_ == 1) {
      clear();
      return;
    }
    --end_;
    *end_ = T();
    --size_;
    if (end_ == blocks_.back().get()) {
      blocks_.pop_back();
      end_ = limit_ = blocks_.back().get() + kBlock;
    }
  }
  void clear() {
    blocks_.clear();
    first_ = size_ = 0;
    end_ = limit_ = nullptr;
  }
  // Only ever shorter.
  void resize(size_t size) {
    while (size_ > size) pop_back();
  }
  // The oldest count elements go.
  void erase_front(size_t count) {
    if (count >= size_) {
      clear();
      return;
    }
    for (size_t i = 0; i < count; ++i) (*this)[i] = T();
    first_ += count;
    size_ -= count;
    const size_t gone = first_ >> kShift;
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(gone));
    first_ &= kMask;
  }
  void insert(size_t at, T value) {
    push_back(std::move(value));
    for (size_t i = size_ - 1; i > at; --i) std::swap((*this)[i], (*this)[i - 1]);
  }
  void erase(size_t at) {
    for (size_t i = at; i + 1 < size_; ++i) (*this)[i] = std::move((*this)[i + 1]);
    pop_back();
  }
  // The elements of front, then these.
  void prepend(std::vector<T>&& front) {
    TBlocks all;
    for (T& v : front) all.push_back(std::move(v));
    for (size_t i = 0; i < size_; ++i) all.push_back(std::move((*this)[i]));
    swap(all);
  }

 private:
  // About 4 KiB a block.
  static constexpr unsigned kShift =
      static_cast<unsigned>(std::bit_width(std::max<size_t>(4096 / sizeof(T), 16)) - 1);
  static constexpr size_t kBlock = size_t{1} << kShift;
  static constexpr size_t kMask = kBlock - 1;

  [[gnu::noinline]] void Grow() {
    blocks_.push_back(std::make_unique<T[]>(kBlock));
    end_ = blocks_.back().get();
    limit_ = end_ + kBlock;
  }

  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t first_ = 0;  // where element 0 is in the first block
  size_t size_ = 0;
  T* end_ = nullptr;  // in the last block
  T* limit_ = nullptr;
};

}  // namespace zq
