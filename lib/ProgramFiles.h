#pragma once
// Where the program's files lie: beside the executable, named after it.
#include <string>

#include "platform/Files.h"

namespace zq {

// Full path of the settings file; fixed by StartProgramFiles, cleared by
// EndProgramFiles.
extern std::string IniFileName;
void StartProgramFiles();
void EndProgramFiles();

std::string FolderOfPath(const std::string& path, char delim = files::PathDelim);
std::string BareFileName(const std::string& path, char delim = files::PathDelim);
bool FileFound(const std::string& name);
bool FolderFound(const std::string& name);
std::string ProgramFolder(char delim = files::PathDelim);
std::string ProgramFileName(const std::string& name, char delim = files::PathDelim);

}  // namespace zq
