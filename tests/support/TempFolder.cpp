// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace zq::test {

// Makes a uniquely named folder and removes it on destruction, unless its path has been cleared.
TempFolder::TempFolder(const std::string& prefix, const std::string& base) {
  std::error_code ec;
  std::filesystem::path under = base;
  if (under.empty()) under = std::filesystem::temp_directory_path(ec);
  if (ec || under.empty()) under = "/tmp";
  // mkdtemp writes the final name over the six X's in place.
  std::string tmpl = (under / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data()))
    throw std::runtime_error("cannot make a temporary folder in " + under.string());
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  // Taking the error code keeps remove_all from throwing in the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zq::test
