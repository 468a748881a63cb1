// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A doubly linked list of text lines with a current node, as the settings
// file walks, replaces and inserts its lines.
#include <cstdint>
#include <string>

namespace zq {

struct TListaRivi {
  std::string Text;
  TListaRivi* Prev = nullptr;
  TListaRivi* Next = nullptr;
};

// A plain value object that owns its nodes. The owner may read every field,
// replace a node's Text in place and set Current to none to start a walk
// with MoveNext; nodes come only from Append and InsertBefore.
class TLineList {
 public:
  TListaRivi* Current = nullptr;
  TListaRivi* First = nullptr;
  TListaRivi* Last = nullptr;
  int32_t Index = 0;  // 1-based position of Current, kept by the list's own moves
  int32_t Count = 0;

  TLineList() = default;
  ~TLineList();
  TLineList(const TLineList&) = delete;
  TLineList& operator=(const TLineList&) = delete;

  void Init();
  void Done();
  void Clear();
  void Append(std::string T);
  void InsertBefore(std::string T);
  // The new current node, or none when fewer than n moves were possible.
  TListaRivi* MoveBack(int32_t n);
  TListaRivi* MoveNext(int32_t n);
};

}  // namespace zq
