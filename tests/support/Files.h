// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The file helpers every kind of test uses: bytes in and out, and lines as the
// program writes them.
#include <string>
#include <vector>

namespace zq::test {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes the bytes whole, replacing the file; a failure fails the test.
void WriteFile(const std::string& path, const std::string& bytes);
// The lines with CR LF after each, as the tape and the settings are written.
std::string CrlfLines(const std::vector<std::string>& lines);

}  // namespace zq::test
