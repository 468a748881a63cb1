// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The journal beside the tape, as a key script the runner plays: one event
// a line, a line "{session:LINES,MODE}" where the program started (the
// tape's lines then, and the mode the settings gave it). Read back at the
// next start, the lines of earlier runs can be corrected; a journal that
// does not replay to the tape is set aside under a dated name.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "calc/Journal.h"
#include "platform/Files.h"

namespace zq {

// The journal file: the tape's name with ".jnl" for its extension.
std::string JournalFileName();

// One line of the journal file.
struct TJournalEntry {
  enum class TKind : uint8_t { Session, Undo, Event };
  TKind Kind = TKind::Event;
  int Lines = 0;  // a session: the tape's lines at its start
  bool TapeMode = false;
  TCalcEvent Event;
};
// The event as the runner's keys, without a line end; false for an event
// that has none (the mode set other than by the settings, an engine reset).
bool JournalLineOf(const TCalcEvent& event, std::string& line);
// A line as JournalLineOf and the session header write it; false otherwise.
bool ParseJournalLine(std::string_view line, TJournalEntry& entry);
// The events of a journal from event from (an index) to its end as lines;
// mode is the mode before them and after. False when one has no line.
bool JournalText(const TJournal& journal, size_t from, bool& mode, std::string& text);

// What the window keeps of its journal file.
struct TJournalFile {
  TJournalFile() = default;
  ~TJournalFile();
  TJournalFile(const TJournalFile&) = delete;
  TJournalFile& operator=(const TJournalFile&) = delete;

  std::string Path;
  // False: this run writes no journal (its tape cannot be read, or the
  // journal cannot follow the tape any more).
  bool Usable = false;
  // The journal started again past this run's start: it no longer holds
  // the events the file goes on from.
  bool Broken = false;
  // The file holds the events before Written (event numbers of the window's
  // journal); from FileFrom, a session's start. Rewrite: events it holds
  // have changed since.
  int64_t FileFrom = 0;
  int64_t Written = 0;
  bool WrittenMode = false;
  bool Rewrite = true;
  bool Exists = false;
  files::TFileStamp Stamp;
  // The file's bytes before FileFrom, which a rewrite keeps: the whole file
  // as read at the start until its earlier runs are loaded; what led to a
  // clear of the tape once they are.
  bool Read = false;
  bool PrefixPending = false;
  std::string Prefix;

  struct TLoad;
  std::unique_ptr<TLoad> Load;
};

}  // namespace zq
