// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the base library's modules keep from their start to their end: the
// running ProgramSession holds them, fresh for each run. A test of a module
// alone, with no session, uses the process's own.
#include <cstdint>
#include <string>

#include "lib/IniFile.h"

namespace zq {

struct TLibModules {
  int32_t CaseLettersHalf = 42;      // StartTextUtil
  std::string IniFileName;           // StartProgramFiles, EndProgramFiles
  std::string DataFolderName;        // StartProgramFiles, EndProgramFiles
  std::string FormerDataFolderName;  // StartProgramFiles, EndProgramFiles
  TIniFile SharedIniFile;
};

TLibModules& LibModules();
// The modules of the run that starts; null: the process's own again.
void UseLibModules(TLibModules* modules);

}  // namespace zq
