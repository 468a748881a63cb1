// What a typed key costs in the desktop program's real window, with an empty
// tape and with a 1,000,000-line one: the Qt key event through the form, and
// everything the event loop then does until it is idle (layout, painting).
// Qt's offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ZQLask_U.h"
#include "platform/Files.h"
#include "platform/qt/QtBackend.h"

namespace zq {
namespace {

constexpr int kLongTape = 1000000;

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// The program started in a folder of its own, its window shown; the tape
// file, when there is one, is read at the start as the program reads it.
class Program {
 public:
  explicit Program(int tapeLines) {
    char tmpl[] = "/tmp/zq-bench-qt-XXXXXX";
    dir_ = mkdtemp(tmpl);
    files::SetExecutablePath(dir_ + "/zq-vudavu");
    if (tapeLines > 0) {
      std::ofstream out(dir_ + "/zq-vudavu.log", std::ios::binary);
      for (int i = 0; i < tapeLines; ++i) out << "+     " << (i % 100000) << "\r\n";
    }
    SetupPlatform(backend_);
    ProgramStart();
    form = LaskinForm;
    Application->Dispatch([&] { form->Show(); });
    Settle();
  }
  ~Program() {
    // No close: it would save the tape.
    ProgramEnd();
    TeardownPlatform();
    Settle();
    std::filesystem::remove_all(dir_);
  }
  void Key(Qt::Key key, const QString& text) {
    QWidget* w = QtBackend::WidgetOf(*form);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
  }
  TLaskinForm* form = nullptr;

 private:
  QtBackend backend_;
  std::string dir_;
};

void KeyPairs(benchmark::State& state, int tapeLines) {
  Program p(tapeLines);
  for (auto _ : state) {
    p.Key(Qt::Key_5, QStringLiteral("5"));
    Settle();
    p.Key(Qt::Key_Plus, QStringLiteral("+"));
    Settle();
  }
  state.counters["tape lines"] = p.form->ListBox->Items.Count();
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_QtKeyEmptyTape(benchmark::State& state) { KeyPairs(state, 0); }
void BM_QtKeyLongTape(benchmark::State& state) { KeyPairs(state, kLongTape); }

BENCHMARK(BM_QtKeyEmptyTape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtKeyLongTape)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zq

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
