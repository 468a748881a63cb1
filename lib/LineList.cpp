// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lib/LineList.h"

#include <utility>

namespace zq {

TLineList::~TLineList() { Clear(); }

void TLineList::Init() {
  // Meant for a list without nodes; one that still holds some gives them up
  // rather than losing them.
  if (First != nullptr) {
    Clear();
    return;
  }
  Current = First = Last = nullptr;
  Index = Count = 0;
}

void TLineList::Done() { Clear(); }

void TLineList::Clear() {
  TListaRivi* node = First;
  while (node != nullptr) {
    TListaRivi* next = node->Next;
    delete node;
    node = next;
  }
  Current = First = Last = nullptr;
  Index = Count = 0;
}

void TLineList::Append(std::string T) {
  auto* node = new TListaRivi{std::move(T), Last, nullptr};
  if (Last == nullptr) {
    First = node;
  } else {
    Last->Next = node;
  }
  Last = node;
  Current = node;
  ++Count;
  Index = Count;
}

void TLineList::InsertBefore(std::string T) {
  if (Current == nullptr) {
    // Without a current node the line goes to the end, which for an empty
    // list makes it the only one.
    Append(std::move(T));
    return;
  }
  TListaRivi* c = Current;
  auto* node = new TListaRivi{std::move(T), c->Prev, c};
  if (c->Prev == nullptr) {
    First = node;
  } else {
    c->Prev->Next = node;
  }
  c->Prev = node;
  ++Count;
  // Index stays: the new node takes the old current node's place.
  Current = node;
}

TListaRivi* TLineList::MoveBack(int32_t n) {
  if (Current == nullptr) {
    Current = Last;
    Index = Count;
    return Last;
  }
  int32_t steps = 0;
  while (steps < n && Current->Prev != nullptr) {
    Current = Current->Prev;
    --Index;
    ++steps;
  }
  return steps < n ? nullptr : Current;
}

TListaRivi* TLineList::MoveNext(int32_t n) {
  if (Current == nullptr) {
    Current = First;
    Index = 1;
    return First;
  }
  int32_t steps = 0;
  while (steps < n && Current->Next != nullptr) {
    Current = Current->Next;
    ++Index;
    ++steps;
  }
  return steps < n ? nullptr : Current;
}

}  // namespace zq
