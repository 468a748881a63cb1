// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the program's files lie: beside the executable, named after it, or
// in the user's own folders where the program's folder is not theirs or is
// a system folder.
#include <string>

#include "platform/Files.h"

namespace zq {

// Full path of the settings file, and the folder of the tape (with its
// trailing separator); fixed by StartProgramFiles, cleared by
// EndProgramFiles (lib/Modules.h). Both lie beside the program where the user
// may keep files there, else in the user's XDG config and data folders.
std::string& IniFileName();
std::string& DataFolderName();
// Where the tape was kept before the user's own folder took it, while that
// folder has no tape yet: the tape goes on from there. Empty otherwise.
std::string& FormerDataFolderName();
void StartProgramFiles();
void EndProgramFiles();

std::string FolderOfPath(const std::string& path, char delim = files::PathDelim);
std::string BareFileName(const std::string& path, char delim = files::PathDelim);
bool FileFound(const std::string& name);
bool FolderFound(const std::string& name);
std::string ProgramFolder(char delim = files::PathDelim);
std::string ProgramFileName(const std::string& name, char delim = files::PathDelim);

}  // namespace zq
