// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tape file: read at the window's creation, written at every
// deactivation and at the close; its line index beside it, written once the
// window has closed.
#include <cstdio>
#include <ctime>
#include <exception>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"
#include "platform/Errors.h"

namespace zq {

std::string TapeFileName;

void StartTape() { TapeFileName = ".log"; }
void EndTape() { TapeFileName.clear(); }

void ResolveTapeFileName() {
  // ".log" goes into the folder of the program's files (the name rule for a
  // leading dot). The general rules would first take a ".log" file or folder
  // in the working folder, and overwrite it.
  if (!TapeFileName.empty() && TapeFileName.front() == '.') {
    const std::string folder = DataFolderName().empty() ? ProgramFolder() : DataFolderName();
    TapeFileName = folder + BareFileName(files::ExecutablePath()) + TapeFileName;
  }
}

std::string TapeIndexFileName() {
  std::string name = TapeFileName;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
    name.resize(name.size() - 4);
  return name + ".idx";
}

void SaveTapeIndex() {
  if (!LaskinForm || TapeFileName.empty()) return;
  // Only what lets the next start skip counting the lines: a failure costs
  // that start the count, nothing else.
  try {
    LaskinForm->ListBox->Items.SaveIndex(TapeFileName, TapeIndexFileName());
  } catch (const std::exception&) {
  }
}

void TLaskinForm::LoadTape() {
  ResolveTapeFileName();
  FTapeUnreadable = false;
  FTapeHeldNul = false;
  FSessionTapeName.clear();
  FSessionTapeTold = false;
  // Whatever stands under the tape's name is tried: a folder there is a tape
  // that cannot be read, not a missing one that the first save would make.
  if (files::SureKindOf(TapeFileName) == files::EntryKind::Missing) {
    TakeOverFormerTape();
    return;
  }
  try {
    FTapeHeldNul = ListBox->Items.LoadFromFile(TapeFileName, TapeIndexFileName());
    if (FTapeHeldNul) GetLocalTime(FSessionStart);
  } catch (...) {
    // Its lines are still in it: never save the shown tape over them.
    FTapeUnreadable = true;
    GetLocalTime(FSessionStart);
    throw;
  }
}

void TLaskinForm::TakeOverFormerTape() {
  if (FormerDataFolderName().empty()) return;
  const std::string former =
      FormerDataFolderName() + BareFileName(files::ExecutablePath()) + ".log";
  try {
    ListBox->Items.LoadFromFile(former);
  } catch (const std::exception&) {
    return;  // out of reach after all: the tape starts empty
  }
  ShowMessageText(Application->Title,
                  "Nauhatiedostoon " + former +
                      " ei voi tallentaa, joten nauha jatkuu tiedostossa " + TapeFileName +
                      ", johon se tallennetaan t\xE4st\xE4 l\xE4htien.",
                  MB_OK + MB_ICONASTERISK);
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
  if (FTapeHeldNul) KeepTapeAsItWas();
  ListBox->Items.SaveToFile(TapeFileName);
  SaveJournal();
}

namespace {

// <stem>-YYYYMMDD-HHMMSS<ext>, for this moment.
std::string DatedName(const std::string& stem, const TSystemTime& t, const char* ext) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "-%04u%02u%02u-%02u%02u%02u", unsigned{t.wYear},
                unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                unsigned{t.wSecond});
  return stem + stamp + ext;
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

// <program>-YYYYMMDD-HHMMSS.log beside the tape.
std::string FreeSessionTapeName(TSystemTime at) {
  return FreeDatedName(FolderOfPath(TapeFileName) + BareFileName(files::ExecutablePath()), at,
                       ".log");
}

bool HoldsAnyText(const TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i)
    if (!lines.View(i).empty()) return true;
  return false;
}

}  // namespace

std::string FreeDatedName(const std::string& stem, TSystemTime at, const char* ext) {
  std::string name = DatedName(stem, at, ext);
  for (int tries = 0; tries < 3600 && files::KindOf(name) != files::EntryKind::Missing; ++tries) {
    at = OneSecondLater(at);
    name = DatedName(stem, at, ext);
  }
  return name;
}

void TLaskinForm::SaveSessionTape() {
  std::string name = FSessionTapeName;
  if (name.empty()) {
    // A session that put nothing on the tape has nothing to keep.
    if (!HoldsAnyText(ListBox->Items)) return;
    name = FreeSessionTapeName(FSessionStart);
  }
  ListBox->Items.SaveToFile(name);
  FSessionTapeName = name;
}

void TLaskinForm::KeepTapeAsItWas() {
  std::string bytes;
  const std::string copy = FreeSessionTapeName(FSessionStart);
  if (files::KindOf(TapeFileName) != files::EntryKind::Missing &&
      (!files::ReadWholeFile(TapeFileName, bytes) || !files::WriteWholeFileAtomic(copy, bytes)))
    throw EFCreateError(copy);
  FTapeHeldNul = false;
  if (FEndingSession) {
    std::fprintf(stderr,
                 "zq-vudavu: %s held NUL bytes, read as blanks; the file as it was is in %s\n",
                 TapeFileName.c_str(), copy.c_str());
    return;
  }
  ShowMessageText(Application->Title,
                  "Nauhatiedostossa " + TapeFileName +
                      " oli nollamerkkej\xE4, jotka luettiin v\xE4lily\xF6nneiksi. Tiedosto "
                      "sellaisena kuin se oli on tallennettu tiedostoon " +
                      copy + ".",
                  MB_OK + MB_ICONEXCLAMATION);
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
