// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a typed key costs in the desktop program's real window, with an empty
// tape and with tapes of 1,000,000 and 10,000,000 lines: the Qt key event
// through the form, and everything the event loop then does until it is idle
// (layout, painting); the first key after the start, and keys after many;
// Ctrl+P until the print dialog shows.
// Qt's offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "platform/Strings.h"
#include "platform/qt/QtBackend.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A tape of so many lines, written once a run: writing 10^7 lines just
// before a start would stream 100 MB through the processor's caches, which
// no user's start has in front of it.
const std::string& TapeOf(int lines) {
  static test::TempFolder folder{"zq-bench-qt-tapes"};
  static std::map<int, std::string> made;
  std::string& path = made[lines];
  if (path.empty()) {
    path = folder.Path() + "/" + std::to_string(lines) + ".log";
    {
      std::ofstream out(path, std::ios::binary);
      for (int i = 0; i < lines; ++i) out << "+     " << (i % 100000) << "\r\n";
    }
    // On the disk before any start is timed: no write-back runs beside it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  return path;
}

// The program in a folder kept for its tape's length, as a user's folder is
// kept from one run to the next: the tape file, when there is one, a link to
// a tape written earlier, with the line index a close would have left beside
// it, made once (the link changed the tape's stamp); counting a long tape's
// lines before every start would stream it through the caches, which no
// user's start has in front of it. Start shows the window, and the tape is
// read as the program reads it. Its end is no close, so the folder's files
// stay as they were for the next start.
class Program {
 public:
  explicit Program(int tapeLines)
      : session_(backend_, FolderOf(tapeLines), ProgramSession::Loop::Caller) {
    session_.settle = Settle;
  }

  void Start() {
    session_.Start();
    form = session_.Form();
  }
  void Key(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QtBackend::WidgetOf(*form);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
  }
  TLaskinForm* form = nullptr;

 private:
  static std::string FolderOf(int tapeLines) {
    static std::map<int, std::unique_ptr<test::TempFolder>> folders;
    auto& f = folders[tapeLines];
    if (!f) {
      f = std::make_unique<test::TempFolder>("zq-bench-qt");
      if (tapeLines > 0) {
        const std::string tape = f->Path() + "/zq-vudavu.log";
        const std::string index = f->Path() + "/zq-vudavu.idx";
        std::filesystem::create_hard_link(TapeOf(tapeLines), tape);
        TStrings lines;
        lines.LoadFromFile(tape);
        lines.SaveIndex(tape, index);
      }
    }
    return f->Path();
  }
  QtBackend backend_;
  ProgramSession session_;
};

// "5" and "+", until the event loop is idle after each; a function of its
// own, so that callgrind's --toggle-collect=*KeyPair* counts the keys and
// nothing of a start.
[[gnu::noinline]] void KeyPair(Program& p) {
  p.Key(Qt::Key_5, QStringLiteral("5"));
  Settle();
  p.Key(Qt::Key_Plus, QStringLiteral("+"));
  Settle();
}

void KeyPairs(benchmark::State& state, int tapeLines) {
  Program p(tapeLines);
  p.Start();
  for (auto _ : state) KeyPair(p);
  state.counters["tape lines"] = p.form->ListBox->Items.Count();
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_QtKey(benchmark::State& state) { KeyPairs(state, static_cast<int>(state.range(0))); }

// What a start has in front of it: the processor's caches hold other work,
// not the keys of the start before, which in one benchmark process ran a
// moment ago; else a short tape's start would find its key path still
// cached and a long one's, whose read runs the tape's bytes through the
// caches, would not.
void FillCaches() {
  static std::vector<uint64_t> other(size_t{64} << 17);  // 64 MB, twice the L3 of most
  uint64_t sum = 0;
  for (uint64_t& word : other) sum += ++word;
  benchmark::DoNotOptimize(sum);
}

// "5" and "+" as the first keys of a program just started: the first line
// the tape gets after the loaded ones.
void BM_QtFirstKey(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Program p(static_cast<int>(state.range(0)));
      FillCaches();
      p.Start();
      state.ResumeTiming();
      KeyPair(p);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// Ctrl+P until the print dialog is on the screen, with an empty tape and
// with 1,000,000 lines; its closing is not counted.
void BM_QtPrintDialogShown(benchmark::State& state) {
  Program p(static_cast<int>(state.range(0)));
  p.Start();
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || !w->isVisible()) return;
    state.PauseTiming();
    poll.stop();
    w->close();
  });
  for (auto _ : state) {
    poll.start();
    p.Key(Qt::Key_P, QStringLiteral("\x10"), Qt::ControlModifier);
    Settle();
    state.ResumeTiming();
  }
  state.counters["tape lines"] = p.form->ListBox->Items.Count();
}

BENCHMARK(BM_QtKey)->Arg(0)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtFirstKey)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(11)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtPrintDialogShown)
    ->Arg(0)
    ->Arg(1000000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq
