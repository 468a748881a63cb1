// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which lines go on which page: whole lines only, every page full but the
// last, so a page break always falls between two lines.
namespace zq {

class TPageLayout {
 public:
  // room: the page's height under its header; line: one line's height, in
  // the same units. At least one line a page, however small the room.
  static int LinesPerPage(double room, double line);

  TPageLayout(int lineCount, int linesPerPage);
  // No lines still make one page: its header says what was printed.
  int PageCount() const { return pages_; }
  int LinesPerPage() const { return perPage_; }
  // Pages count from 1; a page outside 1..PageCount holds no lines.
  int FirstLine(int page) const;
  int LineCount(int page) const;

 private:
  int lines_;
  int perPage_;
  int pages_;
};

}  // namespace zq
