// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The end of the desktop session and a second start for the same tape, as
// the window takes them from the platform.
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "AppFixture.h"
#include "forms/ZQForms.h"
#include "lib/ProgramFiles.h"
#include "platform/SingleInstance.h"

namespace zq::test {
namespace {

using SessionTest = AppFixture;

const std::string kIni =
    "[ZQ-Vudavu]\r\nPaikka=75,-1356,175,231\r\nFontSize=12\r\nNauhalaskin=0\r\n";

TEST_F(SessionTest, TheEndOfTheSessionRunsTheCloseWithoutTheQuestion) {
  Type("5+3=");
  Application->UserEndSession();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_FALSE(F->Showing());
  EXPECT_EQ(ReadFile(LogPath()), "\r\n           5\r\n+          3\r\n=          8\r\n \r\n");
  EXPECT_EQ(ReadFile(IniPath()), kIni);
  ASSERT_FALSE(backend.iconCalls.empty());
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
  // Told twice (a second signal), it ends once.
  Application->UserEndSession();
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
}

TEST_F(SessionTest, TheEndOfTheSessionAfterARefusedQuestionStillCloses) {
  backend.answers = {IDCANCEL};
  Key(VK_F4, ssAlt);
  ASSERT_FALSE(Application->Terminated());
  Application->UserEndSession();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(backend.boxes.size(), 1u);  // only the refused question
  EXPECT_EQ(ReadFile(IniPath()), kIni);
}

TEST_F(SessionTest, AFailedSaveAtTheEndOfTheSessionIsWrittenOutAndTheProgramEnds) {
  // Nobody may be there to answer a box: the message goes to the standard
  // error, and the program ends all the same.
  Type("7+");
  std::filesystem::create_directory(LogPath());
  ::testing::internal::CaptureStderr();
  Application->UserEndSession();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_NE(err.find("ZQ Vudavu: Cannot create file " + LogPath()), std::string::npos) << err;
  // After the session boxes are shown again.
  std::filesystem::remove(LogPath());
}

struct StartedAgainCase {
  const char* name;
  bool notificationArea;
  void (*before)(TLaskinForm&);
};

class StartedAgain : public AppFixture, public ::testing::WithParamInterface<StartedAgainCase> {
 protected:
  void BeforeStart() override { backend.notificationArea = GetParam().notificationArea; }
};

TEST_P(StartedAgain, ShowsTheWindowAndBringsItToTheFront) {
  Type("4+");
  GetParam().before(*F);
  const size_t lines = Tape().size();
  const bool wasShowing = F->Showing();
  Application->UserStartedAgain();
  EXPECT_TRUE(F->Showing());
  EXPECT_EQ(F->WindowState(), TWindowState::wsNormal);
  EXPECT_FALSE(Application->Minimized());
  EXPECT_EQ(backend.bringToFrontCount, 1);
  // Coming back from the icon is a show: one more empty line, as a click on
  // the icon gives; a window already showing keeps its tape.
  EXPECT_EQ(Tape().size(), lines + (wasShowing ? 0 : 1));
  EXPECT_FALSE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Window, StartedAgain,
    ::testing::Values(
        StartedAgainCase{"Shown", true, [](TLaskinForm&) {}},
        StartedAgainCase{"HiddenByTheIcon", true,
                         [](TLaskinForm&) { Application->UserTrayMouse(WM_RBUTTONDOWN); }},
        StartedAgainCase{"MinimisedIntoTheIcon", true, [](TLaskinForm& f) { f.UserMinimize(); }},
        StartedAgainCase{"MinimisedWithoutANotificationArea", false,
                         [](TLaskinForm& f) { f.UserMinimize(); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SessionTest, TheModulesKeepTheirFilesForTheRunOnly) {
  Stop();
  // A module used without a program keeps its own, under and after a run.
  IniFileName() = "own.ini";
  Start();
  EXPECT_EQ(IniFileName(), IniPath());
  EXPECT_EQ(FormsIniFileName(), IniPath());
  Stop();
  EXPECT_EQ(IniFileName(), "own.ini");
  EXPECT_EQ(FormsIniFileName(), "");
  IniFileName().clear();
}

// Started as the desktop starts it: one copy per tape.
class ClaimedStart : public AppFixture {
 protected:
  void BeforeStart() override { options.claimInstance = true; }
};

TEST_F(ClaimedStart, TheProgramStartsAndGivesItsTapeUpWhenItsLoopEnds) {
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->Showing());
  EXPECT_EQ(Session()->ExitStatus(), 0);
  // The headless loop has returned: the next start is the one copy at once.
  EXPECT_EQ(TSingleInstance(LogPath()).Claim(200), TSingleInstance::TResult::Claimed);
}

// Another copy holds the tape and answers the knock.
class HandedStart : public ClaimedStart {
 protected:
  void BeforeStart() override {
    ClaimedStart::BeforeStart();
    ASSERT_EQ(holder_.emplace(LogPath()).Claim(), TSingleInstance::TResult::Claimed);
    // As the running copy's loop does: the socket stirs at the knock's
    // connection, before its request has come, so it answers again at
    // every stir until it has shown itself.
    answerer_ = std::thread([this] {
      pollfd p{holder_->ListenFd(), POLLIN, 0};
      while (shows_ == 0 && ::poll(&p, 1, 5000) > 0) holder_->Answer([this] { ++shows_; });
    });
  }
  void TearDown() override {
    if (answerer_.joinable()) answerer_.join();
    ClaimedStart::TearDown();
  }
  std::optional<TSingleInstance> holder_;
  std::thread answerer_;
  std::atomic<int> shows_{0};
};

TEST_F(HandedStart, ASecondStartShowsTheFirstAndEndsWithoutAWindow) {
  answerer_.join();
  EXPECT_EQ(shows_, 1);
  EXPECT_EQ(F, nullptr);
  ASSERT_NE(Session(), nullptr);
  EXPECT_EQ(Session()->ExitStatus(), 0);
  Stop();
  // It never touched the files of the copy that runs.
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

}  // namespace
}  // namespace zq::test
