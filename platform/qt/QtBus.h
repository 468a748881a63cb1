// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The desktop's message bus, connected on a thread of its own while the
// program starts: the screen readers' bridge asks for it before the first
// window, and finding it may start a bus daemon, a fork that costs more the
// more memory the program holds (a long tape read). Qt keeps the one
// connection; the bridge then finds it made, or waits for it.
#include <thread>

namespace zq::qt {

class BusPrefetch {
 public:
  BusPrefetch();  // once the QApplication exists
  ~BusPrefetch();
  BusPrefetch(const BusPrefetch&) = delete;
  BusPrefetch& operator=(const BusPrefetch&) = delete;

 private:
  std::thread connect_;
};

}  // namespace zq::qt
