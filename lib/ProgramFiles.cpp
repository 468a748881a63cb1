// Where the program's files lie: beside the executable, named after it.
#include "lib/ProgramFiles.h"

#include <cstdint>

#include "lib/TextUtil.h"

namespace zq {

namespace {

const char* const kUserFolder = "zq-vudavu";

}  // namespace

void StartProgramFiles() {
  // Not const: clang-tidy would take the lambda's returns of it for missed moves.
  const std::string exe = files::ExecutablePath();
  std::string folder = FolderOfPath(exe);
  const std::string base = BareFileName(exe);
  // A program the user may keep files beside keeps them there, and so does
  // one whose folder already holds such a file that the user may write: that
  // file is theirs. A system-wide copy keeps them in the user's own folders.
  const bool mayCreate = files::FolderAllowsNewFiles(folder);
  auto folderFor = [&](const std::string& name, const char* variable, const char* fallback) {
    if (mayCreate || files::WritableRegularFile(folder + base + name)) return folder;
    const std::string user = files::UserBaseFolder(variable, fallback);
    if (user.empty()) return folder;
    std::string own = user + kUserFolder + files::PathDelim;
    // A folder that cannot be made shows later, as a file that cannot be
    // created.
    files::MakeFolders(own);
    return own;
  };
  DataFolderName() = folderFor(".log", "XDG_DATA_HOME", ".local/share");
  const std::string config = folderFor(".ini", "XDG_CONFIG_HOME", ".config");
  IniFileName() = config + base + ".ini";
}

void EndProgramFiles() {
  IniFileName().clear();
  DataFolderName().clear();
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
