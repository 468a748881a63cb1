// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The settings file: sections of key lines in a text file beside the
// program. Each call loads the whole file, does one lookup or one change and,
// after a change, writes the whole file back. Unreadable means no settings,
// unwritable means not saved; nothing is reported.
#include <cstdint>
#include <string>

#include "lib/LineList.h"

namespace zq {

class TIniFile {
 public:
  std::string FileName;
  TLineList Lines;        // every line of the file, in order, without line ends
  bool Modified = false;  // a change not yet saved

  TIniFile() = default;
  ~TIniFile() = default;  // frees the lines; saving is Done's job
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  void Init(const std::string& fileName);
  void Done();
  void Load();
  void Save();
  void Release();
  static bool IsSectionLine(const std::string& S);
  bool ReadValue(const std::string& Section, const std::string& Key, const std::string& Default,
                 std::string& Value);
  void WriteValue(const std::string& Section, const std::string& Key, const std::string& Value);

 private:
  // The file is there but Load could not read it (no access, a folder, a
  // device): saving would replace its unread lines, so Save leaves it be.
  bool FUnreadable = false;
  // The file's bytes as Load read them, when it read a file.
  bool FRead = false;
  std::string FReadBytes;
};

// The one settings object the call-level operations share, one call at a time
// (lib/Modules.h).
TIniFile& SharedIniFile();

// An empty fileName stands for IniFileName.
bool ReadIniString(const std::string& Section, const std::string& Key, const std::string& Default,
                   std::string& Value, const std::string& fileName = {});
bool ReadIniInt(const std::string& Section, const std::string& Key, int32_t Default, int32_t& Value,
                const std::string& fileName = {});
bool WriteIniString(const std::string& Section, const std::string& Key, const std::string& Value,
                    const std::string& fileName = {});
bool WriteIniInt(const std::string& Section, const std::string& Key, int32_t Value,
                 const std::string& fileName = {});

}  // namespace zq
