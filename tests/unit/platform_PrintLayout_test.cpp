// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Lines on pages: whole lines, every page full but the last.
#include <gtest/gtest.h>

#include <vector>

#include "platform/PrintLayout.h"

namespace zq::test {
namespace {

// Checks how a text is divided into pages: first how many lines fit on a page, then which lines
// each page gets. LinesPerPage divides the room by the line height and gives at least 1, even
// without room or line height. A layout built from a line count and a page size then answers by
// page number. Pages count from 1 and lines from 0.
TEST(PrintLayout, LinesPerPage) {
  struct Case {
    const char* name;
    double room, line;
    int lines;
  };
  // In doubles 0.3 / 0.1 comes out just below 3, so cutting it off plainly would lose a line. Yet
  // 39.999 / 10 must still give 3, so any allowance has to stay tiny.
  const Case cases[] = {
      {"exactly three lines", 30, 10, 3},
      {"a hair short of the fourth", 39.999, 10, 3},
      {"uneven heights that divide exactly", 0.3, 0.1, 3},
      {"room for less than one line still prints one", 4, 10, 1},
      {"no room at all", 0, 10, 1},
      {"a header taller than the page", -20, 10, 1},
      {"no line height", 100, 0, 1},
      {"a typical page", 9922, 166.5, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TPageLayout::LinesPerPage(c.room, c.line), c.lines);
  }
}

TEST(PrintLayout, WhichLinesGoOnWhichPage) {
  struct Page {
    int first, count;
    bool operator==(const Page&) const = default;
  };
  struct Case {
    const char* name;
    int lines, perPage;
    std::vector<Page> pages;
  };
  const std::vector<Case> cases = {
      {"no lines: one page with its header", 0, 5, {{0, 0}}},
      {"one line", 1, 5, {{0, 1}}},
      {"one page exactly full", 5, 5, {{0, 5}}},
      {"one line more", 6, 5, {{0, 5}, {5, 1}}},
      {"two pages exactly full", 10, 5, {{0, 5}, {5, 5}}},
      {"one line a page", 3, 1, {{0, 1}, {1, 1}, {2, 1}}},
      {"a nonsense page size is one line a page", 2, 0, {{0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPageLayout layout(c.lines, c.perPage);
    // The loop below indexes the expected pages by page number, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(layout.PageCount(), static_cast<int>(c.pages.size()));
    for (int p = 1; p <= layout.PageCount(); ++p) {
      SCOPED_TRACE(p);
      // The extra parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ((Page{layout.FirstLine(p), layout.LineCount(p)}), c.pages[size_t(p) - 1]);
    }
    // Pages outside the document hold nothing.
    EXPECT_EQ(layout.LineCount(0), 0);
    EXPECT_EQ(layout.LineCount(layout.PageCount() + 1), 0);
  }
}

TEST(PrintLayout, AMillionLinesMakeFifteenThousandPages) {
  const TPageLayout layout(1000000, 67);
  EXPECT_EQ(layout.PageCount(), 14926);
  EXPECT_EQ(layout.FirstLine(14926), 14925 * 67);
  // 14925 full pages hold 999975 lines, which leaves 25 for the last one.
  EXPECT_EQ(layout.LineCount(14926), 1000000 - 14925 * 67);
}

}  // namespace
}  // namespace zq::test
