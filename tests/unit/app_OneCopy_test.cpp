// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A start for a tape that another copy holds, when that copy cannot be
// reached: it says so and ends, and never touches the tape.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "platform/SingleInstance.h"
#include "platform/headless/Headless.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

TEST(OneCopy, AStartThatCannotReachTheRunningCopyEnds) {
  TempFolder folder("zq-onecopy");
  const std::string& dir = folder.Path();
  const std::string tape = dir + "/zq-vudavu.log";
  WriteFile(tape, "old\r\n");
  // The running copy's folder for its socket is spoilt: it holds the tape
  // and listens nowhere. This start's own folder is a good one.
  const std::string theirs = dir + "/theirs", mine = dir + "/mine";
  fs::create_directories(theirs);
  fs::create_directories(mine);
  ::chmod(theirs.c_str(), 0700);
  ::chmod(mine.c_str(), 0700);
  fs::create_directory_symlink("/tmp", theirs + "/zq-vudavu");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t running = ::fork();
  if (running == 0) {
    ::setenv("XDG_RUNTIME_DIR", theirs.c_str(), 1);
    TSingleInstance claim(tape);
    const char r = claim.Claim(2000) == TSingleInstance::TResult::Claimed ? 'C' : 'X';
    (void)!::write(ready[1], &r, 1);
    for (;;) ::pause();
  }
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ASSERT_EQ(r, 'C');
  ::setenv("XDG_RUNTIME_DIR", mine.c_str(), 1);
  HeadlessBackend backend;
  ::testing::internal::CaptureStderr();
  ProgramSession program(backend, dir, {.claimInstance = true});
  program.Start();
  EXPECT_EQ(program.Form(), nullptr);
  program.End();
  const int status = program.ExitStatus();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("another copy is running for " + tape), std::string::npos) << said;
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_EQ(ReadFile(tape), "old\r\n");
  EXPECT_FALSE(fs::exists(dir + "/zq-vudavu.ini"));
}

}  // namespace
}  // namespace zq::test
