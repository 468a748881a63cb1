// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal file: written at the moments the tape is, appended to while
// nothing older changed, rewritten whole through a new file otherwise; read
// back after the window is shown, a slice at a time, so that a long journal
// never holds up a key.
#include "app/JournalFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/ZQLask_U.h"
#include "platform/Cp1252.h"

namespace zq {

namespace {

// Events replayed in one slice of the event loop: a few milliseconds. The
// first slices are smaller: they may come before the window is on the screen.
constexpr size_t kSliceEvents = 4096;
constexpr size_t kFirstSliceEvents = 64;
// Past this a load that a correction waits for shows its progress.
constexpr auto kQuietLoad = std::chrono::milliseconds(200);

const TCommand* CommandFor(TCalcCommand calc, int arg, bool byArg) {
  for (const TCommand& c : TLaskinForm::Commands())
    if (c.Field && c.Calc == calc && (!byArg || c.Arg == arg)) return &c;
  return nullptr;
}

const TCommand* CommandNamed(std::string_view name) {
  for (const TCommand& c : TLaskinForm::Commands())
    if (c.Field && name == c.Name) return &c;
  return nullptr;
}

bool Click(TCalcCommand calc, int arg, bool byArg, std::string& line) {
  const TCommand* c = CommandFor(calc, arg, byArg);
  if (!c) return false;
  line = std::string("{click:") + c->Name + "}";
  return true;
}

bool ParseCount(std::string_view s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  out = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The journal's lines from line from on are the window's.
bool SameLines(const TJournal& journal, int from, int to, const TStrings& tape) {
  for (int i = from; i < to; ++i)
    if (journal.Line(i).Text != tape.View(i)) return false;
  return true;
}

}  // namespace

std::string JournalFileName() {
  std::string name = TapeFileName;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".log") == 0)
    name.resize(name.size() - 4);
  return name + ".jnl";
}

bool JournalLineOf(const TCalcEvent& e, std::string& line) {
  line.clear();
  switch (e.Command) {
    case TCalcCommand::None: return true;
    case TCalcCommand::Key: {
      const char c = e.Key;
      if (c == '\r')
        line = "{Enter}";
      else if (c == 27)
        line = "{Esc}";
      else if (c == 8)
        line = "{Back}";
      else if (c == ' ')
        line = "{Space}";
      else if (c == '{')
        line = "{{";
      else if (c > ' ' && c < 127)
        line = std::string(1, c);
      else
        return false;
      return true;
    }
    case TCalcCommand::Operator:
      return Click(e.Command, static_cast<unsigned char>(e.Key), true, line);
    case TCalcCommand::Decimals: return Click(e.Command, e.Number, true, line);
    case TCalcCommand::ToggleMode:
    case TCalcCommand::CopyTotal:
    case TCalcCommand::ClearTape: return Click(e.Command, 0, false, line);
    case TCalcCommand::Paste: {
      // A paste reads no further than the first line end: one event, one line.
      std::string text = e.Text.substr(0, e.Text.find_first_of(std::string("\r\n\0", 3)));
      std::string click;
      if (!Click(e.Command, 0, false, click)) return false;
      line = "{clip:";
      for (const char c : cp1252::ToUtf8(text)) {
        line += c;
        if (c == '}') line += '}';
      }
      line += "}" + click;
      return true;
    }
    case TCalcCommand::CopyFromTape:
      line = "{select:" + std::to_string(e.Number) + "}{Ins}";
      return true;
    case TCalcCommand::Resume: line = "{minimize}{tray:left}"; return true;
    default: return false;
  }
}

bool ParseJournalLine(std::string_view s, TJournalEntry& out) {
  out = TJournalEntry();
  TCalcEvent& e = out.Event;
  if (s.size() == 1 && s[0] > ' ' && s[0] < 127 && s[0] != '{') {
    e = TCalcEvent::Typed(s[0]);
    return true;
  }
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"{Enter}", '\r'}, {"{Esc}", 27}, {"{Back}", 8}, {"{Space}", ' '}, {"{{", '{'}};
  for (const auto& [name, key] : kNamed) {
    if (s == name) {
      e = TCalcEvent::Typed(key);
      return true;
    }
  }
  if (s == "{Ctrl+Z}") {
    out.Kind = TJournalEntry::TKind::Undo;
    return true;
  }
  if (s == "{minimize}{tray:left}") {
    e = TCalcEvent::Of(TCalcCommand::Resume);
    return true;
  }
  if (StartsWith(s, "{session:") && s.back() == '}') {
    const std::string_view inside = s.substr(9, s.size() - 10);
    const size_t comma = inside.find(',');
    if (comma == std::string_view::npos || !ParseCount(inside.substr(0, comma), out.Lines))
      return false;
    const std::string_view mode = inside.substr(comma + 1);
    if (mode != "normal" && mode != "tape") return false;
    out.Kind = TJournalEntry::TKind::Session;
    out.TapeMode = mode == "tape";
    return true;
  }
  if (StartsWith(s, "{select:") && s.size() > 13 && s.substr(s.size() - 6) == "}{Ins}") {
    e = TCalcEvent::Of(TCalcCommand::CopyFromTape);
    return ParseCount(s.substr(8, s.size() - 14), e.Number);
  }
  if (StartsWith(s, "{clip:")) {
    std::string text;
    size_t i = 6;
    for (; i < s.size(); ++i) {
      if (s[i] != '}') {
        text += s[i];
      } else if (i + 1 < s.size() && s[i + 1] == '}') {
        text += '}';
        ++i;
      } else {
        break;
      }
    }
    std::string click;
    if (i >= s.size() || !Click(TCalcCommand::Paste, 0, false, click) || s.substr(i + 1) != click)
      return false;
    e = {TCalcCommand::Paste, 0, 0, cp1252::FromUtf8(text)};
    return true;
  }
  if (StartsWith(s, "{click:") && s.back() == '}') {
    const TCommand* c = CommandNamed(s.substr(7, s.size() - 8));
    if (!c) return false;
    switch (c->Calc) {
      case TCalcCommand::Operator:
      case TCalcCommand::Decimals:
      case TCalcCommand::ToggleMode:
      case TCalcCommand::CopyTotal:
      case TCalcCommand::ClearTape:
        e = {c->Calc, static_cast<char>(c->Arg), c->Arg, {}};
        return true;
      default: return false;
    }
  }
  return false;
}

bool JournalText(const TJournal& journal, size_t from, bool& mode, std::string& text) {
  const size_t n = journal.Events();
  std::string line;
  for (size_t i = from; i < n; ++i) {
    const TCalcEvent e = journal.Event(i).Event;
    if (e.Command == TCalcCommand::Restart) {
      // The start's own events are the header's: the mode the settings
      // gave and the new current line, which an undo may have taken back.
      bool tape = false;
      size_t j = i + 1;
      if (j < n && journal.Event(j).Event.Command == TCalcCommand::SetMode)
        tape = journal.Event(j++).Event.Number == 1;
      text += "{session:" + std::to_string(e.Number) + (tape ? ",tape}\n" : ",normal}\n");
      if (j < n && journal.Event(j).Event.Command == TCalcCommand::Resume)
        ++j;
      else
        text += "{Ctrl+Z}\n";
      mode = tape;
      i = j - 1;
      continue;
    }
    if (e.Command == TCalcCommand::SetMode) {
      if ((e.Number == 1) == mode) continue;
      if (!Click(TCalcCommand::ToggleMode, 0, false, line)) return false;
      mode = !mode;
      text += line + '\n';
      continue;
    }
    if (e.Command == TCalcCommand::ToggleMode) mode = !mode;
    if (!JournalLineOf(e, line)) return false;
    if (!line.empty()) text += line + '\n';
  }
  return true;
}

// ---- the window's journal file

struct TJournalFile::TLoad {
  // What the loaded journal read of the window's lines: those below its
  // first session's are older than the journal.
  struct TReads {
    const TLaskinForm* form = nullptr;
    int64_t count = 0;
    bool outside = false;
  };
  std::shared_ptr<TReads> reads = std::make_shared<TReads>();
  TJournal journal;
  size_t pos = 0;
  bool started = false;
  bool parsed = false;
  bool failed = false;
  // Past a clear of the tape the journal starts again over the lines it
  // held then: the lines older than the journal that it read from the
  // window were read after the clear, and are not the ones it cleared. The
  // file's bytes before that point stay as they are.
  bool ownBase = false;
  size_t headEnd = 0;
  TBackend* backend = nullptr;
  int fds[2] = {-1, -1};
  size_t slice = kFirstSliceEvents / 2;

  ~TLoad() {
    if (fds[0] >= 0) {
      if (backend) backend->UnwatchInput(fds[0]);
      ::close(fds[0]);
      ::close(fds[1]);
    }
  }
  void Record(const TCalcEvent& e) {
    const bool clear = e.Command == TCalcCommand::ClearTape && !ownBase;
    // A line older than the journal read before the clear was read from
    // today's tape, which the clear has changed since.
    if (clear && reads->count > 0) failed = true;
    journal.Record(e);
    if (!clear) return;
    auto lines = std::make_shared<std::vector<std::string>>(journal.Tape());
    const TCalculator value = journal.Value();
    journal.Start(value, static_cast<int>(lines->size()), [lines](int i) {
      return i >= 0 && static_cast<size_t>(i) < lines->size() ? (*lines)[static_cast<size_t>(i)]
                                                              : std::string();
    });
    ownBase = true;
    headEnd = pos;
    reads->outside = false;  // what read them is gone with them
  }
};

TJournalFile::~TJournalFile() = default;

void TLaskinForm::OpenJournal() {
  FJournalFile = std::make_unique<TJournalFile>();
  TJournalFile& f = *FJournalFile;
  f.Path = JournalFileName();
  // A tape that could not be read is left as it is: so is its journal.
  f.Usable = !FTapeUnreadable;
  // This run begins here; its events follow the earlier runs' in the file.
  TCalcEvent start = TCalcEvent::Of(TCalcCommand::Restart, ListBox->Items.Count());
  Pass(start);
}

void TLaskinForm::ReadJournalFile() {
  TJournalFile& f = *FJournalFile;
  if (f.Read) return;
  f.Read = true;
  f.Rewrite = true;
  switch (files::SureKindOf(f.Path)) {
    case files::EntryKind::Missing: return;
    case files::EntryKind::RegularFile: break;
    default:
      // Something else under the name: never written over.
      f.Usable = false;
      return;
  }
  files::TBytes bytes;
  bool read = false;
  try {
    read = files::ReadWholeFile(f.Path, bytes, &f.Stamp);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    SetJournalAside();
    return;
  }
  f.Exists = true;
  f.Rewrite = false;
  f.FileFrom = f.Written = 0;
  f.Prefix.assign(bytes.Data(), bytes.Size());
  f.PrefixPending = true;
}

void TLaskinForm::SetJournalAside() {
  TJournalFile& f = *FJournalFile;
  f.Load.reset();
  f.PrefixPending = false;
  f.Prefix.clear();
  f.Rewrite = true;
  f.FileFrom = f.Written = FJournal.First();
  if (files::KindOf(f.Path) == files::EntryKind::Missing) {
    f.Exists = false;
    return;
  }
  TSystemTime now;
  GetLocalTime(now);
  const std::string aside = FreeDatedName(f.Path.substr(0, f.Path.size() - 4), now, ".jnl");
  if (std::rename(f.Path.c_str(), aside.c_str()) != 0) {
    f.Usable = false;
    return;
  }
  f.Exists = false;
  std::fprintf(stderr,
               "zq-vudavu: %s does not replay to the tape; kept as %s, and lines from now "
               "on can be corrected\n",
               f.Path.c_str(), aside.c_str());
}

void TLaskinForm::LoadJournalLater() {
  if (!FJournalFile || !FJournalFile->Usable || FJournalFile->Broken) return;
  TJournalFile& f = *FJournalFile;
  f.Load = std::make_unique<TJournalFile::TLoad>();
  TJournalFile::TLoad& l = *f.Load;
  l.reads->form = this;
  // A byte always waiting in a pipe: the loop comes back to the load
  // between the user's events until it is done.
  if (::pipe2(l.fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    l.fds[0] = l.fds[1] = -1;
    return;
  }
  const char byte = 1;
  if (::write(l.fds[1], &byte, 1) != 1) return;
  l.backend = &Application->Backend();
  l.backend->WatchInput(l.fds[0], [this] { JournalLoadSlice(); });
}

bool TLaskinForm::JournalLoadStep(size_t events) {
  TJournalFile& f = *FJournalFile;
  ReadJournalFile();
  if (!f.Load) return true;
  TJournalFile::TLoad& l = *f.Load;
  if (!f.PrefixPending) {
    l.parsed = true;  // nothing to load
    return true;
  }
  const std::string& bytes = f.Prefix;
  while (events-- > 0 && !l.parsed && !l.failed) {
    const size_t end = bytes.find('\n', l.pos);
    if (end == std::string::npos) {
      // A last line without its line end was cut short.
      l.parsed = l.pos == bytes.size();
      l.failed = !l.parsed || !l.started;
      break;
    }
    const std::string_view line(bytes.data() + l.pos, end - l.pos);
    l.pos = end + 1;
    TJournalEntry entry;
    if (!ParseJournalLine(line, entry)) {
      l.failed = true;
      break;
    }
    try {
      switch (entry.Kind) {
        case TJournalEntry::TKind::Session:
          if (!l.started) {
            auto reads = l.reads;
            l.journal.Start(TCalculator(), entry.Lines, [reads](int i) {
              ++reads->count;
              const TStrings& tape = reads->form->ListBox->Items;
              if (i < 0 || i >= tape.Count()) {
                reads->outside = true;
                return std::string();
              }
              return tape.Strings(i);
            });
            l.started = true;
          } else if (l.journal.Count() != entry.Lines) {
            l.failed = true;  // the tape was saved without its journal
          }
          l.Record(TCalcEvent::Of(TCalcCommand::Restart, entry.Lines));
          l.Record(TCalcEvent::Of(TCalcCommand::SetMode, entry.TapeMode ? 1 : 0));
          l.Record(TCalcEvent::Of(TCalcCommand::Resume));
          break;
        case TJournalEntry::TKind::Undo:
          if (!l.started) l.failed = true;
          l.journal.Undo();
          break;
        case TJournalEntry::TKind::Event:
          if (!l.started) {
            l.failed = true;
            break;
          }
          if (entry.Event.Command == TCalcCommand::CopyFromTape &&
              entry.Event.Number >= l.journal.Count()) {
            l.failed = true;
            break;
          }
          l.Record(entry.Event);
          break;
      }
    } catch (const std::exception&) {
      l.failed = true;
    }
    if (l.reads->outside) l.failed = true;
  }
  return l.parsed || l.failed;
}

bool TLaskinForm::CompleteJournalLoad() {
  TJournalFile& f = *FJournalFile;
  if (!f.Load) return true;
  TJournalFile::TLoad& l = *f.Load;
  if (l.failed) {
    SetJournalAside();
    return true;
  }
  if (!f.PrefixPending) {
    f.Load.reset();
    return true;
  }
  // Only over the window as its own journal has it: never in the middle of
  // a key, and only while this run's events are all there.
  const TStrings& tape = ListBox->Items;
  if (!JournalInStep() || !SameLines(FJournal, FJournal.FirstHeld(), FJournal.Count(), tape))
    return false;
  const int start = FJournal.Events() > 0 ? FJournal.Event(0).Event.Number : -1;
  if (f.Broken || FJournal.First() != 0 || FJournal.Events() == 0 ||
      FJournal.Event(0).Event.Command != TCalcCommand::Restart || FJournal.FirstHeld() < start) {
    // This run reached lines older than itself before the load was done:
    // the file goes on as it is, but nothing older is corrected this run.
    f.Load.reset();
    return true;
  }
  TJournal& loaded = l.journal;
  // The earlier runs must end in the very tape this run began with.
  if (loaded.Count() != start || !SameLines(loaded, loaded.FirstHeld(), start, tape)) {
    SetJournalAside();
    return true;
  }
  const int64_t offset = loaded.First() + static_cast<int64_t>(loaded.Events());
  try {
    for (size_t i = 0; i < FJournal.Events(); ++i) loaded.Record(FJournal.Event(i).Event);
  } catch (const std::exception&) {
    SetJournalAside();
    return true;
  }
  TCalculator window = FJournal.Value();
  window.TapeLines = loaded.Value().TapeLines;
  if (loaded.Count() != tape.Count() || !(loaded.Value() == window) ||
      !SameLines(loaded, loaded.FirstHeld(), loaded.Count(), tape) || l.reads->outside) {
    SetJournalAside();
    return true;
  }
  FJournal = std::move(loaded);
  f.FileFrom = 0;
  f.Written += offset;
  f.PrefixPending = l.headEnd > 0;
  f.Prefix.resize(l.headEnd);
  f.Load.reset();
  return true;
}

void TLaskinForm::JournalLoadSlice() {
  if (!FJournalFile || !FJournalFile->Load) return;
  size_t& slice = FJournalFile->Load->slice;
  slice = std::min(kSliceEvents, slice * 2);
  if (!FJournalFile->Read) {
    ReadJournalFile();  // a slice of its own
    return;
  }
  if (!JournalLoadStep(slice)) return;
  TJournalFile::TLoad& l = *FJournalFile->Load;
  if (l.fds[0] >= 0) {
    char byte;
    while (::read(l.fds[0], &byte, 1) == 1) {
    }
  }
  CompleteJournalLoad();
}

void TLaskinForm::FinishJournalLoad() {
  if (!FJournalFile || !FJournalFile->Load) return;
  const auto start = std::chrono::steady_clock::now();
  bool shown = false;
  while (!JournalLoadStep(kSliceEvents)) {
    if (std::chrono::steady_clock::now() - start < kQuietLoad) continue;
    shown = true;
    const size_t size = FJournalFile->Prefix.size();
    const size_t done = FJournalFile->Load ? FJournalFile->Load->pos : size;
    Application->Backend().ShowProgress("Luetaan nauhan korjaushistoriaa...",
                                        size > 0 ? static_cast<int>(done * 99 / size) : 0);
  }
  if (shown) Application->Backend().ShowProgress({}, -1);
  if (!CompleteJournalLoad()) FJournalFile->Load.reset();
}

void TLaskinForm::JournalEdited() {
  if (FJournalFile) FJournalFile->Rewrite = true;
}

void TLaskinForm::JournalStartedAgain() {
  if (FJournalFile) FJournalFile->Broken = true;
}

void TLaskinForm::SaveJournal() {
  if (!FJournalFile || !FJournalFile->Usable) return;
  TJournalFile& f = *FJournalFile;
  ReadJournalFile();
  if (!f.Usable) return;
  if (f.Load && f.Load->parsed) CompleteJournalLoad();
  const TJournal& j = FJournal;
  const int64_t first = j.First();
  const int64_t end = first + static_cast<int64_t>(j.Events());
  auto at = [&](int64_t n) -> TCalcEvent { return j.Event(static_cast<size_t>(n - first)).Event; };
  auto sessionFrom = [&](int64_t from, int64_t to) {  // the last start in [from, to]
    for (int64_t n = std::min(to, end - 1); n >= from; --n)
      if (at(n).Command == TCalcCommand::Restart) return n;
    return int64_t{-1};
  };
  auto firstSession = [&]() {
    for (int64_t n = first; n < end; ++n)
      if (at(n).Command == TCalcCommand::Restart) return n;
    return int64_t{-1};
  };
  auto broken = [&] {
    // The file can no longer follow the tape: kept aside, and this run
    // writes no more of it.
    if (f.Exists) SetJournalAside();
    f.Usable = false;
  };
  if (f.Broken) return broken();
  // Whether the events from a session's start to n copied no line older
  // than the session: the session then replays over any tape.
  auto readsNothingOlder = [&](int64_t s, int64_t n) {
    for (int64_t m = s + 1; m < n; ++m)
      if (at(m).Command == TCalcCommand::CopyFromTape && at(m).Number < at(s).Number) return false;
    return true;
  };
  // A clear of the tape: a later start needs nothing before its session.
  for (int64_t n = std::max(f.Written, first); n < end; ++n) {
    if (at(n).Command != TCalcCommand::ClearTape) continue;
    const int64_t s = sessionFrom(first, n);
    if (s >= 0 && (s > f.FileFrom || f.PrefixPending) && readsNothingOlder(s, n)) {
      f.Load.reset();
      f.PrefixPending = false;
      f.Prefix.clear();
      f.FileFrom = s;
      f.Rewrite = true;
    }
  }
  // The oldest events have gone from the journal: so they go from the file,
  // from the first session it still holds. Without one the file goes on
  // as it is, and the next start drops them; events gone before they were
  // written cannot be.
  if (f.FileFrom < first || f.Written < first) {
    const int64_t s = firstSession();
    if (s < 0 && f.Written < first) return broken();
    if (s >= 0) {
      f.FileFrom = s;
      f.Rewrite = true;
      f.Load.reset();
      f.PrefixPending = false;
      f.Prefix.clear();
    }
  }
  if (!f.Exists) f.Rewrite = true;
  if (!f.Rewrite) {
    bool mode = f.WrittenMode;
    std::string text;
    if (!JournalText(j, static_cast<size_t>(f.Written - first), mode, text)) return broken();
    if (text.empty() || files::AppendDurably(f.Path, text, f.Stamp)) {
      f.Written = end;
      f.WrittenMode = mode;
      return;
    }
    f.Rewrite = true;  // changed behind the program's back: written whole
  }
  // An undo back past the session the file began with took its start away.
  if (!f.PrefixPending && (f.FileFrom >= end || at(f.FileFrom).Command != TCalcCommand::Restart)) {
    f.FileFrom = firstSession();
    if (f.FileFrom < 0) return broken();
  }
  bool mode = false;
  std::string text = f.PrefixPending ? f.Prefix : std::string();
  if (!JournalText(j, static_cast<size_t>(f.FileFrom - first), mode, text)) return broken();
  if (!files::WriteWholeFileAtomic(f.Path, text) || !files::StampOf(f.Path, f.Stamp)) return;
  f.Exists = true;
  f.Written = end;
  f.WrittenMode = mode;
  f.Rewrite = false;
}

}  // namespace zq
