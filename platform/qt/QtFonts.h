// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reading the desktop's fonts is a good part of a start: the font
// configuration, then Qt's list of families. One thread reads both while Qt
// and the program set themselves up; main starts it before anything else.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zq::qt {

class FontPrefetch {
 public:
  FontPrefetch();  // starts reading the font configuration
  ~FontPrefetch();
  FontPrefetch(const FontPrefetch&) = delete;
  FontPrefetch& operator=(const FontPrefetch&) = delete;

  // The QApplication exists: Qt's list of families may be read too.
  void ApplicationReady();
  // Waits for the thread; call it while the QApplication still exists.
  void Join();

 private:
  enum class Next { Wait, Families, Stop };
  std::mutex mutex_;
  std::condition_variable changed_;
  Next next_ = Next::Wait;
  std::thread reader_;
};

}  // namespace zq::qt
