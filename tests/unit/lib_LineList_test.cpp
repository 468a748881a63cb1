// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "lib/LineList.h"

namespace zq {
namespace {

// Exercises a doubly linked list of texts that keeps a current node and its position beside its
// two ends. The tests fill a list, place Current, make the calls in question and compare the
// fields with the expected order and position. Texts serves as the structural check: it walks the
// chain and compares the back links, Last and Count on the way. In the helpers and tables a
// position counts from 1, and 0 stands for no node.
static_assert(!std::is_copy_constructible_v<TLineList>);
static_assert(!std::is_copy_assignable_v<TLineList>);

// Checks every link both ways and returns the texts from First to Last.
std::vector<std::string> Texts(const TLineList& list) {
  std::vector<std::string> texts;
  // Trails one node behind n. It starts null, so the first node must have a null Prev, and for an
  // empty list Last must be null too.
  const TListaRivi* prev = nullptr;
  for (const TListaRivi* n = list.First; n != nullptr; n = n->Next) {
    EXPECT_EQ(n->Prev, prev);
    texts.push_back(n->Text);
    prev = n;
  }
  EXPECT_EQ(list.Last, prev);
  EXPECT_EQ(list.Count, static_cast<int32_t>(texts.size()));
  if (texts.empty()) {
    EXPECT_EQ(list.First, nullptr);
  }
  return texts;
}

// Position of a node from 1, or 0 for none.
int32_t PositionOf(const TLineList& list, const TListaRivi* node) {
  int32_t i = 1;
  for (const TListaRivi* n = list.First; n != nullptr; n = n->Next, ++i) {
    if (n == node) return i;
  }
  return 0;
}

// Append makes its node current, so a filled list has Current on the last node and Index equal to
// Count. Tests that call MoveBack right after this count on that.
void Fill(TLineList& list, const std::vector<std::string>& texts) {
  for (const auto& t : texts) list.Append(t);
}

// Makes the node at position (from 1) current, or none for 0.
void SetCurrent(TLineList& list, int32_t position) {
  // Without a current node MoveNext gives First whatever n is, so the first call lands on position
  // 1 and the second goes the rest: for 3, First and then two steps. For 0 just Current is
  // cleared, and Index is not reset here.
  list.Current = nullptr;
  if (position > 0) {
    list.MoveNext(1);
    list.MoveNext(position - 1);
  }
}

void ExpectEmpty(const TLineList& list) {
  EXPECT_EQ(list.First, nullptr);
  EXPECT_EQ(list.Last, nullptr);
  EXPECT_EQ(list.Current, nullptr);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Index, 0);
}

TEST(LineList, StartsEmptyAndInitGivesTheEmptyList) {
  TLineList list;
  ExpectEmpty(list);
  list.Init();
  ExpectEmpty(list);
}

TEST(LineList, AppendMakesTheNewNodeCurrentAtIndexCount) {
  TLineList list;
  const std::vector<std::string> texts = {"first", "", std::string("a\0b", 3), "last"};
  for (size_t i = 0; i < texts.size(); ++i) {
    list.Append(texts[i]);
    EXPECT_EQ(list.Current, list.Last);
    EXPECT_EQ(list.Current->Text, texts[i]);
    EXPECT_EQ(list.Current->Next, nullptr);
    EXPECT_EQ(list.Count, static_cast<int32_t>(i + 1));
    EXPECT_EQ(list.Index, list.Count);
  }
  EXPECT_EQ(Texts(list), texts);
}

TEST(LineList, NodesHoldTheirOwnCopyAndMayBeReplacedInPlace) {
  TLineList list;
  std::string text = "abc";
  list.Append(text);
  text = "changed";
  EXPECT_EQ(list.First->Text, "abc");
  list.First->Text = "new";
  EXPECT_EQ(Texts(list), std::vector<std::string>{"new"});
}

TEST(LineList, MovesOnAnEmptyList) {
  TLineList list;
  EXPECT_EQ(list.MoveNext(1), nullptr);
  EXPECT_EQ(list.Current, nullptr);
  // Index moves although there is no node: to 1 after a move forward, and to 0, the Count, after a
  // move back.
  EXPECT_EQ(list.Index, 1);
  EXPECT_EQ(list.MoveBack(1), nullptr);
  EXPECT_EQ(list.Current, nullptr);
  EXPECT_EQ(list.Index, 0);
}

struct MoveCase {
  const char* name;
  int32_t start;  // position of Current before the move, 0 for none
  bool back;
  int32_t n;
  int32_t result;  // position of the node returned, 0 for none
  // Differs from result when a move runs out of nodes: the call returns null while Current stays
  // on the end it reached. From position 2, back 5 gives result 0 with current and index 1.
  int32_t current;
  int32_t index;
};

TEST(LineList, MovesOnThreeNodes) {
  const MoveCase cases[] = {
      {"back past the first stops there", 2, true, 5, 0, 1, 1},
      {"next past the last stops there", 2, false, 5, 0, 3, 3},
      {"next zero stays", 2, false, 0, 2, 2, 2},
      {"back zero stays", 2, true, 0, 2, 2, 2},
      {"negative steps stay", 2, true, -3, 2, 2, 2},
      {"negative next stays", 3, false, -1, 3, 3, 3},
      {"next two from the first", 1, false, 2, 3, 3, 3},
      {"back two from the last", 3, true, 2, 1, 1, 1},
      {"back one", 3, true, 1, 2, 2, 2},
      {"next exactly to the end", 2, false, 1, 3, 3, 3},
      {"next from the last", 3, false, 1, 0, 3, 3},
      {"back from the first", 1, true, 1, 0, 1, 1},
      {"next without current gives First whatever n", 0, false, 7, 1, 1, 1},
      {"next zero without current gives First", 0, false, 0, 1, 1, 1},
      {"back without current gives Last whatever n", 0, true, 7, 3, 3, 3},
      {"back negative without current gives Last", 0, true, -2, 3, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLineList list;
    Fill(list, {"a", "b", "c"});
    SetCurrent(list, c.start);
    ASSERT_EQ(PositionOf(list, list.Current), c.start);
    TListaRivi* got = c.back ? list.MoveBack(c.n) : list.MoveNext(c.n);
    EXPECT_EQ(PositionOf(list, got), c.result);
    EXPECT_EQ(PositionOf(list, list.Current), c.current);
    EXPECT_EQ(list.Index, c.index);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
  }
}

TEST(LineList, AFailedMoveBackLeavesCurrentOnFirstForTheNextMove) {
  TLineList list;
  Fill(list, {"a", "b", "c"});
  list.MoveBack(1);
  ASSERT_EQ(list.Current->Text, "b");
  EXPECT_EQ(list.MoveBack(5), nullptr);
  EXPECT_EQ(list.Current, list.First);
  EXPECT_EQ(list.Index, 1);
  // With Current on First this steps to b. Had the failed move cleared Current, the same call
  // would give a, so the text tells the two apart.
  TListaRivi* second = list.MoveNext(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text, "b");
  EXPECT_EQ(list.Index, 2);
}

struct InsertCase {
  const char* name;
  std::vector<std::string> before;
  int32_t current;  // 0 for none
  std::vector<std::string> after;
  // Must equal both Index and the counted position of the new node, as InsertBefore makes that
  // node current. Put before c in a, b, c, it takes position 3 and c goes to 4.
  int32_t index;
};

TEST(LineList, InsertBefore) {
  const InsertCase cases[] = {
      {"into an empty list", {}, 0, {"x"}, 1},
      {"before the first becomes First", {"a", "b", "c"}, 1, {"x", "a", "b", "c"}, 1},
      {"before the middle", {"a", "b", "c"}, 2, {"a", "x", "b", "c"}, 2},
      {"before the last", {"a", "b", "c"}, 3, {"a", "b", "x", "c"}, 3},
      {"without current goes to the end", {"a", "b", "c"}, 0, {"a", "b", "c", "x"}, 4},
      {"before the only node", {"a"}, 1, {"x", "a"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLineList list;
    Fill(list, c.before);
    SetCurrent(list, c.current);
    list.InsertBefore("x");
    EXPECT_EQ(Texts(list), c.after);
    ASSERT_NE(list.Current, nullptr);
    EXPECT_EQ(list.Current->Text, "x");
    EXPECT_EQ(list.Index, c.index);
    EXPECT_EQ(PositionOf(list, list.Current), c.index);
  }
}

TEST(LineList, TheWalkVisitsEveryLineAndEndsOnLast) {
  TLineList list;
  const std::vector<std::string> texts = {"a", "b", "", "d"};
  Fill(list, texts);
  std::vector<std::string> seen;
  // Append left Current on the last node, from where MoveNext would return null at once. Clearing
  // it makes the first MoveNext(1) give First.
  list.Current = nullptr;
  for (TListaRivi* n = list.MoveNext(1); n != nullptr; n = list.MoveNext(1))
    seen.push_back(n->Text);
  EXPECT_EQ(seen, texts);
  EXPECT_EQ(list.Current, list.Last);
  EXPECT_EQ(list.Index, 4);
}

TEST(LineList, ClearAndDoneLeaveNoNodeBehind) {
  for (int length : {0, 1, 2, 1000}) {
    SCOPED_TRACE(length);
    for (bool useDone : {false, true}) {
      TLineList list;
      for (int i = 0; i < length; ++i) list.Append(std::string(100, 'x'));
      // Takes Current off the last node, so that the list is emptied from another position too:
      // node 999 of 1000, or node 1 of 2.
      if (length > 1) list.MoveBack(1);
      useDone ? list.Done() : list.Clear();
      ExpectEmpty(list);
      list.Append("again");
      EXPECT_EQ(Texts(list), std::vector<std::string>{"again"});
    }
  }
}

TEST(LineList, InitOnAListWithNodesFreesThem) {
  TLineList list;
  Fill(list, {"a", "b"});
  list.Init();
  ExpectEmpty(list);
}

TEST(LineList, ALongListIsBuiltWalkedAndFreed) {
  TLineList list;
  const int32_t n = 200000;
  for (int32_t i = 0; i < n; ++i) list.Append("line");
  list.Current = nullptr;
  int32_t visited = 0;
  while (list.MoveNext(1) != nullptr) ++visited;
  EXPECT_EQ(visited, n);
  // The walk ended on the last node, which has n - 1 nodes before it. A move back by n runs one
  // step past First, so it returns null and leaves Index at 1.
  EXPECT_EQ(list.MoveBack(n), nullptr);
  EXPECT_EQ(list.Index, 1);
  // The destructor frees the nodes one by one, not by recursion.
}

}  // namespace
}  // namespace zq
