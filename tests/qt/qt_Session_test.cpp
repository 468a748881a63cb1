// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The end of the session in the Qt program's event loop: the session
// manager's quit and a termination signal run the close path without the
// exit question, also while a box, the menu or a dialog is open.
#include <signal.h>

#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "app/ZQLask_U.h"
#include "platform/qt/QtBackend.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/support/ProgramFixture.h"

namespace zq::test {
namespace {

class QtSession : public ProgramFixture<QtBackend, ProgramSession::Loop::Caller, &Settle> {
 public:
  QWidget* Window() const { return QtBackend::WidgetOf(*F); }
  QWidget* Focus() const { return Window()->focusWidget() ? Window()->focusWidget() : Window(); }

 protected:
  QObject polls;
  void Type(const QString& keys) {
    QTest::keyClicks(Focus(), keys);
    Settle();
  }

  // Runs the loop until the program ends (or a minute has passed).
  void RunLoop() {
    QObject guard;
    QTimer::singleShot(60000, &guard, [] { QCoreApplication::exit(1); });
    Application->Run();
  }
  void ExpectSavedAndEnded() {
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_NE(ReadFile(LogPath()).find("=          6\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(IniPath()).find("Nauhalaskin=0\r\n"), std::string::npos);
    EXPECT_FALSE(backend.TrayIconShown());
  }
};

TEST_F(QtSession, TheSessionManagersQuitRunsTheCloseWithoutAsking) {
  int boxes = 0;
  QTimer::singleShot(0, &polls, [&] {
    Type("2*3=");
    WhenBox(&polls, [&](QMessageBox& b) {
      ++boxes;
      b.close();
    });
    QCoreApplication::quit();
  });
  RunLoop();
  ExpectSavedAndEnded();
  EXPECT_EQ(boxes, 0);
}

struct OpenCase {
  const char* name;
  // Opens something modal; returns at once, the loop goes on inside it.
  void (*open)(QtSession&);
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class QtSessionSignal : public QtSession, public ::testing::WithParamInterface<OpenCase> {
 protected:
  QtSessionSignal() { options.catchStopSignals = true; }
};

TEST_P(QtSessionSignal, ATerminationSignalClosesWhatIsOpenThenSaves) {
  QTimer::singleShot(0, &polls, [&] {
    Type("2*3=");
    // The signal comes once the box or the menu is open (or at once).
    QTimer::singleShot(200, &polls, [] { ::raise(SIGTERM); });
    GetParam().open(*this);
  });
  RunLoop();
  ExpectSavedAndEnded();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Qt, QtSessionSignal,
    ::testing::Values(
        OpenCase{"NothingOpen", [](QtSession&) {}},
        OpenCase{"TheExitQuestion",
                 [](QtSession& s) { QTest::keyClick(s.Focus(), Qt::Key_F4, Qt::AltModifier); }},
        OpenCase{"TheAboutBox", [](QtSession& s) { QTest::keyClick(s.Focus(), Qt::Key_F1); }},
        OpenCase{"ThePopupMenu", [](QtSession& s) { QTest::keyClick(s.Focus(), Qt::Key_F10); }},
        OpenCase{"TheSaveDialog",
                 [](QtSession& s) { QTest::keyClick(s.Focus(), Qt::Key_S, Qt::ControlModifier); }},
        OpenCase{"ThePrintDialog",
                 [](QtSession& s) { QTest::keyClick(s.Focus(), Qt::Key_P, Qt::ControlModifier); }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zq::test
