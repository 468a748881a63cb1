// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal's block sequence against std::deque: the same elements in the
// same order after any mix of its operations, across the blocks' edges.
#include <gtest/gtest.h>

#include <deque>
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

}  // namespace
}  // namespace zq
