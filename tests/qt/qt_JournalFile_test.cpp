// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal file of earlier runs is read back in the event loop, a slice
// at a time, after the window is shown: keys typed meanwhile are taken at
// once and in their order, and once it is in, the earlier lines can be
// corrected.
#include <QCoreApplication>
#include <QTest>

#include "app/JournalFile.h"
#include "app/ZQLask_U.h"
#include "platform/qt/QtBackend.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/support/ProgramFixture.h"

namespace zq::test {
namespace {

// 12+ typed this many times in the run before: three events each.
constexpr int kSums = 40000;

class QtJournalFile : public ProgramFixture<QtBackend, ProgramSession::Loop::Caller, &Settle> {
 protected:
  void BeforeStart() override {
    std::string tape = "\r\n          12\r\n", journal = "{session:1,normal}\n";
    for (int i = 0; i < kSums; ++i) {
      if (i > 0) tape += "+         12\r\n";
      journal += "1\n2\n+\n";
    }
    tape += "+\r\n";
    WriteFile(LogPath(), tape);
    WriteFile(dir + "/zq-vudavu.jnl", journal);
  }
  QWidget* Focus() const {
    QWidget* w = QtBackend::WidgetOf(*F);
    return w->focusWidget() ? w->focusWidget() : w;
  }
  bool Loading() const { return F->JournalFile() && F->JournalFile()->Load; }
};

TEST_F(QtJournalFile, KeysTypedWhileItLoadsAreTakenInOrder) {
  ASSERT_TRUE(Loading()) << "loaded before the first key: nothing to show here";
  const int start = F->ListBox->Items.Count();
  // A key, then whatever the loop has for it, and so on: the load's slices
  // come between the keys.
  int slicesBetween = 0;
  for (const char c : std::string("5+7*2=")) {
    QTest::keyClick(Focus(), c);
    const bool before = Loading();
    QCoreApplication::processEvents();
    if (before) ++slicesBetween;
  }
  EXPECT_GT(slicesBetween, 0);
  for (int i = 0; i < 100000 && Loading(); ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(Loading());
  const std::vector<std::string> lines = F->ListBox->Items.Lines();
  ASSERT_EQ(static_cast<int>(lines.size()), start + 4);
  EXPECT_EQ(lines[static_cast<size_t>(start - 1)], "           5");
  EXPECT_EQ(lines[static_cast<size_t>(start)], "+          7");
  EXPECT_EQ(lines[static_cast<size_t>(start + 1)], "*          2");
  EXPECT_EQ(lines[static_cast<size_t>(start + 2)], "=         24");
  EXPECT_EQ(F->SummaEdit->Text(), "          24");
  // The earlier run is in: its lines can be corrected, this run's too.
  EXPECT_GE(F->Journal().Events(), static_cast<size_t>(3 * kSums));
  EXPECT_EQ(F->Journal().Check(2).Result, TJournalEdit::TResult::Done);
  EXPECT_EQ(F->Journal().Check(start).Result, TJournalEdit::TResult::Done);
}

}  // namespace
}  // namespace zq::test
