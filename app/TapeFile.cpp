// The tape file: read at the window's creation, written at every
// deactivation and at the close.
#include <cstdio>
#include <ctime>

#include "app/ZQLask_U.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"

namespace zq {

std::string TapeFileName;

void StartTape() { TapeFileName = ".log"; }
void EndTape() { TapeFileName.clear(); }

void ResolveTapeFileName() {
  // ".log" goes into the folder of the program's files (the name rule for a
  // leading dot). The general rules would first take a ".log" file or folder
  // in the working folder, and overwrite it.
  if (!TapeFileName.empty() && TapeFileName.front() == '.') {
    const std::string folder = DataFolderName.empty() ? ProgramFolder() : DataFolderName;
    TapeFileName = folder + BareFileName(files::ExecutablePath()) + TapeFileName;
  }
}

void TLaskinForm::LoadTape() {
  ResolveTapeFileName();
  FTapeUnreadable = false;
  FSessionTapeName.clear();
  FSessionTapeTold = false;
  if (!FileFound(TapeFileName)) return;
  try {
    ListBox->Items.LoadFromFile(TapeFileName);
  } catch (...) {
    // Its lines are still in it: never save the shown tape over them.
    FTapeUnreadable = true;
    GetLocalTime(FSessionStart);
    throw;
  }
}

void TLaskinForm::ResumeTape() {
  ScrollTapeToEnd();
  Pass(TCalcEvent::Of(TCalcCommand::Resume));
}

void TLaskinForm::SaveTape() {
  // A file that could not be read at start is left as it is; the next start
  // tries it again. What this session adds is kept beside it.
  if (FTapeUnreadable) {
    SaveSessionTape();
    return;
  }
  ListBox->Items.SaveToFile(TapeFileName);
}

namespace {

// <program>-YYYYMMDD-HHMMSS.log beside the tape, for this moment.
std::string SessionTapeName(const TSystemTime& t) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "-%04u%02u%02u-%02u%02u%02u.log", unsigned{t.wYear},
                unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                unsigned{t.wSecond});
  return FolderOfPath(TapeFileName) + BareFileName(files::ExecutablePath()) + stamp;
}

TSystemTime OneSecondLater(const TSystemTime& t) {
  tm when{};
  when.tm_year = t.wYear - 1900;
  when.tm_mon = t.wMonth - 1;
  when.tm_mday = t.wDay;
  when.tm_hour = t.wHour;
  when.tm_min = t.wMinute;
  when.tm_sec = t.wSecond + 1;
  when.tm_isdst = -1;
  std::mktime(&when);  // carries the second into the minute, hour, day...
  TSystemTime later = t;
  later.wYear = static_cast<uint16_t>(when.tm_year + 1900);
  later.wMonth = static_cast<uint16_t>(when.tm_mon + 1);
  later.wDay = static_cast<uint16_t>(when.tm_mday);
  later.wHour = static_cast<uint16_t>(when.tm_hour);
  later.wMinute = static_cast<uint16_t>(when.tm_min);
  later.wSecond = static_cast<uint16_t>(when.tm_sec);
  return later;
}

bool HoldsAnyText(const TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i)
    if (!lines.View(i).empty()) return true;
  return false;
}

}  // namespace

void TLaskinForm::SaveSessionTape() {
  std::string name = FSessionTapeName;
  if (name.empty()) {
    // A session that put nothing on the tape has nothing to keep.
    if (!HoldsAnyText(ListBox->Items)) return;
    // A name another session took in the same second stays that session's.
    TSystemTime at = FSessionStart;
    name = SessionTapeName(at);
    for (int tries = 0; tries < 3600 && files::KindOf(name) != files::EntryKind::Missing; ++tries) {
      at = OneSecondLater(at);
      name = SessionTapeName(at);
    }
  }
  ListBox->Items.SaveToFile(name);
  FSessionTapeName = name;
}

void TLaskinForm::TellSessionTape() {
  if (FSessionTapeName.empty() || FSessionTapeTold) return;
  FSessionTapeTold = true;
  // At the session's end nobody is there to answer a box.
  if (FEndingSession) {
    std::fprintf(stderr, "zq-vudavu: %s could not be read; this session's tape is in %s\n",
                 TapeFileName.c_str(), FSessionTapeName.c_str());
    return;
  }
  ShowMessageText(Application->Title,
                  "Nauhatiedostoa " + TapeFileName +
                      " ei voitu lukea, joten se j\xE4i ennalleen. T\xE4m\xE4n istunnon nauha on "
                      "tallennettu tiedostoon " +
                      FSessionTapeName + ".",
                  MB_OK + MB_ICONEXCLAMATION);
}

}  // namespace zq
