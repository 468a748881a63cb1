// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal file of a session of 100,000 events: what a save adds to the
// tape's when only new events are appended, what writing it whole costs
// (after a correction), and what loading it back at a start costs (done
// after the window is shown, a slice at a time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "platform/Keys.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

constexpr int kEvents = 100000;

void Type(TForm& form, const std::string& keys) {
  for (char c : keys) {
    const KeyStroke k = KeyForChar(c);
    form.UserKey(k.key, k.shift, k.ch);
  }
}

// A folder whose journal holds kEvents events of amounts added up.
class Folder {
 public:
  Folder() {
    HeadlessBackend backend;
    ProgramSession session(backend, folder_.Path());
    session.Start();
    std::string keys;
    for (int i = 0; static_cast<int>(keys.size()) < kEvents; ++i)
      keys += std::to_string(10 + i % 90) + "+";
    Type(*session.Form(), keys.substr(0, kEvents));
    session.Close();
  }
  const std::string& Path() const { return folder_.Path(); }

 private:
  test::TempFolder folder_{"zq-bench-journal"};
};

Folder& Shared() {
  static Folder folder;
  return folder;
}

// A folder of its own holding the shared folder's files: a save changes them.
std::unique_ptr<test::TempFolder> Copy() {
  auto copy = std::make_unique<test::TempFolder>("zq-bench-journal");
  for (const char* name : {"/zq-vudavu.log", "/zq-vudavu.jnl", "/zq-vudavu.ini"})
    std::filesystem::copy_file(Shared().Path() + name, copy->Path() + name);
  return copy;
}

// The save at a close after a few keys: the tape, then the journal's new events.
void BM_SaveAppendsNewEvents(benchmark::State& state) {
  const auto folder = Copy();
  HeadlessBackend backend;
  ProgramSession session(backend, folder->Path());
  session.Start();
  TLaskinForm& form = *session.Form();
  for (auto _ : state) {
    Type(form, "12+");
    form.SaveJournal();
  }
  session.End();
}
BENCHMARK(BM_SaveAppendsNewEvents)->Unit(benchmark::kMicrosecond);

// The same save when a correction changed older events: written whole
// through a new file, synced.
void BM_SaveRewritesTheJournal(benchmark::State& state) {
  const auto folder = Copy();
  HeadlessBackend backend;
  ProgramSession session(backend, folder->Path());
  session.Start();
  TLaskinForm& form = *session.Form();
  form.FinishJournalLoad();
  for (auto _ : state) {
    form.JournalEdited();
    form.SaveJournal();
  }
  state.counters["events"] = static_cast<double>(form.Journal().Events());
  session.End();
}
BENCHMARK(BM_SaveRewritesTheJournal)->Unit(benchmark::kMillisecond);

// Reading it back, checking it against the tape and taking it in.
void BM_LoadAtStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto folder = Copy();
    HeadlessBackend backend;
    ProgramSession session(backend, folder->Path());
    session.Start();
    state.ResumeTiming();
    session.Form()->FinishJournalLoad();
    state.PauseTiming();
    const bool loaded = session.Form()->Journal().Events() >= kEvents;
    session.End();
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("not loaded");
      break;
    }
  }
}
BENCHMARK(BM_LoadAtStart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();
