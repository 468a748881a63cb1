// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A folder of its own for a test, a benchmark, the fuzzer or the key-script
// runner; it needs nothing but the standard library.
#include <string>

namespace zq::test {

// A new folder of its own under `base` (the system's temporary folder when
// empty), removed with everything in it at the end. std::runtime_error when
// it cannot be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "zq-vudavu", const std::string& base = {});
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The folder stays where it is at the end (a disk still mounted on it).
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace zq::test
