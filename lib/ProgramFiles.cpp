// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the program's files lie: beside the executable, named after it.
#include "lib/ProgramFiles.h"

#include <cstdint>
#include <exception>

#include "lib/TextUtil.h"

namespace zq {

namespace {

const char* const kUserFolder = "zq-vudavu";

// A system-wide install: whoever runs it, even root who may write there,
// keeps the files in the user's own folders.
bool InSystemFolder(const std::string& folder) {
  for (const char* top : {"/usr/", "/bin/", "/sbin/", "/opt/", "/snap/"})
    if (folder.starts_with(top)) return true;
  return false;
}

// Nothing is copied where the file cannot be read or the copy written.
void CopyWhole(const std::string& from, const std::string& to) {
  try {
    if (std::string bytes; files::ReadWholeFile(from, bytes))
      files::WriteWholeFileAtomic(to, bytes);
  } catch (const std::exception&) {
  }
}

}  // namespace

void StartProgramFiles() {
  // Not const: clang-tidy would take the lambda's returns of it for missed moves.
  const std::string exe = files::ExecutablePath();
  std::string folder = FolderOfPath(exe);
  const std::string base = BareFileName(exe);
  // A program the user may keep files beside keeps them there, and so does
  // one whose folder already holds such a file that the user may write: that
  // file is theirs. A system-wide copy keeps them in the user's own folders.
  const bool system = InSystemFolder(folder);
  const bool mayCreate = !system && files::FolderAllowsNewFiles(folder);
  FormerDataFolderName().clear();
  auto folderFor = [&](const std::string& name, const char* variable, const char* fallback) {
    const std::string beside = folder + base + name;
    if (mayCreate || (!system && files::WritableRegularFile(beside))) return folder;
    const std::string user = files::UserBaseFolder(variable, fallback);
    if (user.empty()) return folder;
    std::string own = user + kUserFolder + files::PathDelim;
    // A folder that cannot be made shows later, as a file that cannot be
    // created.
    files::MakeFolders(own);
    // A file beside the program that is out of the user's reach now (a
    // read-only folder, a system one) is where the first start here goes
    // on from: the settings are copied, the tape is read from there once.
    if (files::KindOf(beside) == files::EntryKind::RegularFile &&
        files::KindOf(own + base + name) == files::EntryKind::Missing) {
      if (name == ".log") {
        FormerDataFolderName() = folder;
      } else {
        CopyWhole(beside, own + base + name);
      }
    }
    return own;
  };
  DataFolderName() = folderFor(".log", "XDG_DATA_HOME", ".local/share");
  const std::string config = folderFor(".ini", "XDG_CONFIG_HOME", ".config");
  IniFileName() = config + base + ".ini";
}

void EndProgramFiles() {
  IniFileName().clear();
  DataFolderName().clear();
  FormerDataFolderName().clear();
}

namespace {

// 1-based position of the last c in text, 0 when there is none.
int32_t LastPosition(const std::string& text, char c) {
  int32_t p = 0;
  FindOccurrence(p, std::string(1, c), text, -1, 1, true);
  return p;
}

}  // namespace

std::string FolderOfPath(const std::string& path, char delim) {
  int32_t p = LastPosition(path, delim);
  if (p == 0) return std::string(".") + delim;
  // A run of separators before the name ends the folder at its first one.
  while (p > 1 && path[static_cast<size_t>(p - 2)] == delim) --p;
  return path.substr(0, static_cast<size_t>(p));
}

std::string BareFileName(const std::string& path, char delim) {
  const int32_t p = LastPosition(path, delim);
  const std::string name = p > 0 ? CopyText(path, p + 1, 0) : path;
  const int32_t dot = LastPosition(name, '.');
  return dot > 0 ? name.substr(0, static_cast<size_t>(dot - 1)) : name;
}

// No hidden or system attributes here: a file is any entry that is not a
// folder. A name is looked up as it is written, never as a pattern: a folder
// called "Laskin [vanha]" or "a*" is that folder and no other.
bool FileFound(const std::string& name) {
  if (name.empty() || name.back() == files::PathDelim) return false;
  const files::EntryKind kind = files::KindOf(name);
  return kind != files::EntryKind::Missing && kind != files::EntryKind::Folder;
}

bool FolderFound(const std::string& name) {
  if (name.empty() || name.back() == files::PathDelim) return false;
  return files::KindOf(name) == files::EntryKind::Folder;
}

std::string ProgramFolder(char delim) { return FolderOfPath(files::ExecutablePath(), delim); }

std::string ProgramFileName(const std::string& name, char delim) {
  const std::string base = BareFileName(files::ExecutablePath(), delim);
  if (name.empty()) return ProgramFolder(delim) + base + ".ini";
  if (FileFound(name)) return name;
  if (FolderFound(name) || name.back() == delim) return name + delim + base + ".ini";
  if (name.front() == '.') return ProgramFolder(delim) + base + name;
  return ProgramFolder(delim) + name;
}

}  // namespace zq
