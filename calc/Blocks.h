// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A sequence in blocks of a fixed size that never move: it grows at the end
// in a few instructions, inline, and loses its oldest elements without
// moving the rest. An insert or an erase moves what lies after it. And texts
// one after the other in chunks that never move.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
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
  ~TBlocks() { clear(); }

  void swap(TBlocks& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(first_, other.first_);
    std::swap(size_, other.size_);
    std::swap(end_, other.end_);
    std::swap(limit_, other.limit_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The next element at the end needs a new block.
  bool full() const { return end_ == limit_; }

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

  // The elements are made where they are added and undone where they go:
  // a block holds nothing else.
  [[gnu::always_inline]] void push_back(const T& value) {
    if (end_ == limit_) Grow();
    ::new (static_cast<void*>(end_)) T(value);
    ++end_;
    ++size_;
  }
  [[gnu::always_inline]] void push_back(T&& value) {
    if (end_ == limit_) Grow();
    ::new (static_cast<void*>(end_)) T(std::move(value));
    ++end_;
    ++size_;
  }
  // A new element at the end, as a default T.
  [[gnu::always_inline]] T& emplace_back() {
    if (end_ == limit_) Grow();
    ::new (static_cast<void*>(end_)) T();
    ++size_;
    return *end_++;
  }
  // The same where the caller writes every field of a plain T: nothing
  // made first.
  [[gnu::always_inline]] T& append() {
    static_assert(kPlain);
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
    std::destroy_at(end_);
    --size_;
    if (end_ == blocks_.back().get()) {
      blocks_.pop_back();
      end_ = limit_ = blocks_.back().get() + kBlock;
    }
  }
  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (size_t i = 0; i < size_; ++i) std::destroy_at(&(*this)[i]);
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
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (size_t i = 0; i < count; ++i) std::destroy_at(&(*this)[i]);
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
  // A T whose fields the caller may write without making it first.
  static constexpr bool kPlain =
      std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

  // Only the memory: making a block's hundreds of elements up front cost
  // more than the elements' own stores.
  struct TRawFree {
    void operator()(T* p) const { ::operator delete(static_cast<void*>(p)); }
  };
  using TBlock = std::unique_ptr<T[], TRawFree>;

  [[gnu::noinline]] void Grow() {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    blocks_.push_back(TBlock(static_cast<T*>(::operator new(kBlock * sizeof(T)))));
    end_ = blocks_.back().get();
    limit_ = end_ + kBlock;
  }

  std::vector<TBlock> blocks_;
  size_t first_ = 0;  // where element 0 is in the first block
  size_t size_ = 0;
  T* end_ = nullptr;  // in the last block
  T* limit_ = nullptr;
};

// Texts stored one after the other in chunks of a fixed size that never
// move, each found again by where it is and its size. A text is never taken
// out: the owner copies what it still needs into a new store now and then.
// A copy shares the chunks, whose texts never change, and puts its own
// texts into chunks of its own.
class TTextChunks {
 public:
  static constexpr size_t kChunk = 1 << 16;

  TTextChunks() = default;
  TTextChunks(const TTextChunks& other)
      : chunks_(other.chunks_),
        full_(other.full_ + static_cast<size_t>(other.end_ - other.begin_)) {}
  TTextChunks(TTextChunks&& other) noexcept { swap(other); }
  TTextChunks& operator=(const TTextChunks& other) {
    if (this != &other) {
      TTextChunks copy(other);
      swap(copy);
    }
    return *this;
  }
  TTextChunks& operator=(TTextChunks&& other) noexcept {
    if (this != &other) {
      TTextChunks gone;
      swap(other);
      gone.swap(other);
    }
    return *this;
  }
  ~TTextChunks() = default;

  void swap(TTextChunks& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(full_, other.full_);
    std::swap(begin_, other.begin_);
    std::swap(put_, other.put_);
    std::swap(end_, other.end_);
  }

  // Where text is now; its size is the caller's to keep.
  [[gnu::always_inline]] const char* Store(std::string_view text) {
    Reserve(text.size());
    return StoreInRoom(text);
  }
  // The characters the last chunk has room for.
  size_t Room() const { return static_cast<size_t>(end_ - put_); }
  // Room for size characters, in a new chunk if the last has less.
  [[gnu::always_inline]] void Reserve(size_t size) {
    if (Room() < size) NewChunk(size);
  }
  // The same where Room() >= text.size().
  [[gnu::always_inline]] const char* StoreInRoom(std::string_view text) {
    const size_t n = text.size();
    // Moved on before the copy, whose characters could be anything.
    char* const to = put_;
    put_ = to + n;
    CopyText(to, text.data(), n);
    return to;
  }
  // The characters in the chunks before the last, in use or not.
  size_t Filled() const { return full_; }
  // The characters stored.
  size_t Stored() const { return full_ + static_cast<size_t>(put_ - begin_); }

 private:
  // A chunk with room for size characters, never cleared first.
  [[gnu::noinline]] void NewChunk(size_t size) {
    if (size > std::numeric_limits<uint32_t>::max()) throw std::length_error("tape line");
    const size_t n = std::max(kChunk, size);
    chunks_.push_back(std::make_shared_for_overwrite<char[]>(n));
    full_ += static_cast<size_t>(end_ - begin_);
    begin_ = put_ = chunks_.back().get();
    end_ = begin_ + n;
  }

  // n bytes, sizeof(TWord) <= n <= 2 * sizeof(TWord), as a first and a last
  // word that overlap.
  template <class TWord>
  [[gnu::always_inline]] static void CopyEnds(char* to, const char* from, size_t n) {
    TWord head = 0, tail = 0;
    std::memcpy(&head, from, sizeof(TWord));
    std::memcpy(&tail, from + n - sizeof(TWord), sizeof(TWord));
    std::memcpy(to, &head, sizeof(TWord));
    std::memcpy(to + n - sizeof(TWord), &tail, sizeof(TWord));
  }
  // Most lines and entries are short: they are copied without a call. The
  // commonest is an operator's mark alone on a new current line.
  [[gnu::always_inline]] static void CopyText(char* to, const char* from, size_t n) {
    if (n == 1) {
      to[0] = from[0];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      CopyEnds<uint64_t>(to, from, n);
    } else if (n >= 4) {
      CopyEnds<uint32_t>(to, from, n);
    } else if (n > 0) {
      const char first = from[0], middle = from[n / 2], last = from[n - 1];
      to[0] = first;
      to[n / 2] = middle;
      to[n - 1] = last;
    }
  }

  std::vector<std::shared_ptr<char[]>> chunks_;
  size_t full_ = 0;        // the characters of the chunks before the last
  char* begin_ = nullptr;  // the last chunk, where the next text goes, its end
  char* put_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace zq
