// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal's block sequence against std::deque: the same elements in the
// same order after any mix of its operations, across the blocks' edges. And
// its text store, whose copies share what was stored before them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calc/Blocks.h"

namespace zq {
namespace {

void ExpectSame(const TBlocks<std::string>& blocks, const std::deque<std::string>& want) {
  ASSERT_EQ(blocks.size(), want.size());
  ASSERT_EQ(blocks.empty(), want.empty());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(blocks[i], want[i]) << "at " << i;
  if (!want.empty()) {
    ASSERT_EQ(blocks.back(), want.back());
  }
}

TEST(Blocks, EveryOperationKeepsTheOrderADequeKeeps) {
  std::mt19937 random(19);
  TBlocks<std::string> blocks;
  std::deque<std::string> want;
  int next = 0;
  // Texts longer than a string keeps in place, so a lost or doubled one
  // shows under the sanitizers too.
  auto text = [&] { return "element number " + std::to_string(next++) + " of the test"; };
  for (int step = 0; step < 20000; ++step) {
    const size_t what = random() % 100;
    if (what < 45) {
      const std::string t = text();
      if (what % 2 == 0) {
        blocks.push_back(t);
      } else {
        blocks.emplace_back() = t;
      }
      want.push_back(t);
    } else if (what < 60 && !want.empty()) {
      blocks.pop_back();
      want.pop_back();
    } else if (what < 65 && !want.empty()) {
      const size_t n = random() % (want.size() + 1);
      blocks.erase_front(n);
      want.erase(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (what < 72) {
      const size_t at = random() % (want.size() + 1);
      const std::string t = text();
      blocks.insert(at, t);
      want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), t);
    } else if (what < 80 && !want.empty()) {
      const size_t at = random() % want.size();
      blocks.erase(at);
      want.erase(want.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (what < 83) {
      const size_t n = random() % (want.size() + 1);
      blocks.resize(n);
      want.resize(n);
    } else if (what < 85) {
      std::vector<std::string> front;
      for (size_t i = random() % 300; i > 0; --i) front.push_back(text());
      want.insert(want.begin(), front.begin(), front.end());
      blocks.prepend(std::move(front));
    } else if (what < 87) {
      TBlocks<std::string> copy(blocks);
      copy.push_back(text());
      blocks = copy;
      blocks.pop_back();
    } else if (what < 88) {
      TBlocks<std::string> moved(std::move(blocks));
      blocks = std::move(moved);
    } else if (what < 89) {
      blocks.clear();
      want.clear();
    } else if (!want.empty()) {
      const size_t at = random() % want.size();
      blocks[at] = want[at] = text();
    }
    ExpectSame(blocks, want);
  }
}

// A copy of the text store and the store it was copied from go on storing
// side by side, across their chunks' ends, and each finds its own texts
// again, also once the other is gone (the sanitizers see a text read from a
// chunk that went with it).
TEST(TextChunks, ACopyAndItsOriginalKeepTheirOwnTexts) {
  std::mt19937 random(7);
  struct TStored {
    const char* At;
    std::string Text;
  };
  auto text = [&](const char* who, int i) {
    // Sizes from 0 to 40, and now and then one longer than a chunk.
    std::string t = std::string(who) + std::to_string(i);
    t.resize(random() % 50 == 0 ? TTextChunks::kChunk + 5 : random() % 41, 'x');
    return t;
  };
  auto expectAll = [](const std::vector<TStored>& stored, const char* who) {
    for (const TStored& s : stored) ASSERT_EQ(std::string_view(s.At, s.Text.size()), s.Text) << who;
  };
  auto original = std::make_unique<TTextChunks>();
  std::vector<TStored> before;
  for (int i = 0; i < 3000; ++i) {
    std::string t = text("before", i);
    before.push_back({original->Store(t), t});
  }
  auto copy = std::make_unique<TTextChunks>(*original);
  std::vector<TStored> mine = before, theirs = before;
  for (int i = 0; i < 3000; ++i) {
    std::string t = text("original", i), u = text("copy", i);
    mine.push_back({original->Store(t), t});
    theirs.push_back({copy->Store(u), u});
  }
  expectAll(mine, "original");
  expectAll(theirs, "copy");
  original.reset();
  expectAll(theirs, "copy, alone");
  TTextChunks moved(std::move(*copy));
  copy.reset();
  expectAll(theirs, "moved");
}

}  // namespace
}  // namespace zq
