// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the start leaves until the window is on the screen: work given to
// AfterShown, and the notification icon, wait for the window's first paint
// and for no box to be open.
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <vector>

#include "app/ZQLask_U.h"
#include "platform/qt/QtBackend.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/support/ProgramFixture.h"

namespace zq::test {
namespace {

// While held, the session's start delivers no events: its window is shown
// but not yet drawn.
bool gHeld = false;
void HeldSettle() {
  if (!gHeld) Settle();
}

class QtStart : public ProgramFixture<QtBackend, ProgramSession::Loop::Caller, &HeldSettle> {
 protected:
  void BeforeStart() override { gHeld = true; }
  void TearDown() override {
    gHeld = false;
    ProgramFixture::TearDown();
  }
  std::vector<int> ran;
};

TEST_F(QtStart, WorkAfterTheShowRunsOnceTheWindowIsDrawnInOrder) {
  ASSERT_TRUE(QtBackend::WidgetOf(*F)->isVisible());
  Application->AfterShown([this] { ran.push_back(1); });
  Application->AfterShown([this] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  gHeld = false;
  Settle();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // Once drawn, at once.
  Application->AfterShown([this] { ran.push_back(3); });
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(QtStart, WorkAfterTheShowWaitsForAnOpenBox) {
  QObject polls;
  Application->AfterShown([this] { ran.push_back(1); });
  gHeld = false;
  bool waited = false;
  WhenBox(&polls, [&](QMessageBox& b) {
    // The window has been drawn under the box by now.
    QTimer::singleShot(100, &polls, [&] {
      waited = ran.empty();
      b.close();
    });
  });
  Application->MessageBox("Odota", "ZQ Vudavu", MB_OK);
  EXPECT_TRUE(waited);
  Settle();
  QTest::qWait(120);
  EXPECT_EQ(ran, (std::vector<int>{1}));
}

TEST_F(QtStart, TheIconIsTakenAtOnceAndRefusedOnceDrawnWithoutANotificationArea) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_TRUE(F->FIconShown);
  EXPECT_TRUE(Application->IconShown());
  EXPECT_FALSE(backend.TrayIconShown());
  gHeld = false;
  Settle();
  EXPECT_FALSE(Application->IconShown());
  EXPECT_FALSE(backend.TrayIconShown());
  // Minimised, the window stays where the user can get it back.
  QtBackend::WidgetOf(*F)->setWindowState(Qt::WindowMinimized);
  Settle();
  EXPECT_EQ(F->WindowState(), TWindowState::wsMinimized);
  EXPECT_TRUE(F->Visible());
}

}  // namespace
}  // namespace zq::test
