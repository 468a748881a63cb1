// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lib/Modules.h"

#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"

namespace zq {

namespace {

// Borrowed, never freed here: the object must outlive its use, until another or null is set.
TLibModules* gInUse = nullptr;

TLibModules& ProcessModules() {
  // Built on the first call that finds no modules set, then kept with its values.
  static TLibModules modules;
  return modules;
}

}  // namespace

TLibModules& LibModules() { return gInUse ? *gInUse : ProcessModules(); }

void UseLibModules(TLibModules* modules) { gInUse = modules; }

// These references go into the modules in use at the call; one kept across UseLibModules still
// refers to the former ones.
int32_t& CaseLettersHalf() { return LibModules().CaseLettersHalf; }
std::string& IniFileName() { return LibModules().IniFileName; }
std::string& DataFolderName() { return LibModules().DataFolderName; }
std::string& FormerDataFolderName() { return LibModules().FormerDataFolderName; }
TIniFile& SharedIniFile() { return LibModules().SharedIniFile; }

}  // namespace zq
