// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zq {

int TPageLayout::LinesPerPage(double room, double line) {
  if (!(line > 0) || !(room > 0)) return 1;
  // Rounding in the division must not cost a page that holds exactly N
  // lines one of them.
  const double n = std::floor(room / line + 1e-9);
  return n < 1 ? 1 : n > 1e9 ? 1000000000 : static_cast<int>(n);
}

TPageLayout::TPageLayout(int lineCount, int linesPerPage)
    : lines_(std::max(0, lineCount)), perPage_(std::max(1, linesPerPage)) {
  pages_ = lines_ == 0 ? 1 : static_cast<int>((int64_t{lines_} + perPage_ - 1) / perPage_);
}

int TPageLayout::FirstLine(int page) const {
  if (page < 1 || page > pages_) return lines_;
  return static_cast<int>(int64_t{page - 1} * perPage_);
}

int TPageLayout::LineCount(int page) const {
  if (page < 1 || page > pages_) return 0;
  return std::min(perPage_, lines_ - FirstLine(page));
}

}  // namespace zq
