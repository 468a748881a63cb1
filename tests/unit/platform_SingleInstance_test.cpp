// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One running copy per file: the claim, a second start that hands over to
// the running copy, and what a killed or ending copy leaves behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

class SingleInstance : public ::testing::Test {
 protected:
  std::optional<test::TempFolder> temp;
  std::string dir, runtime, tape;
  std::string savedRuntime;
  bool hadRuntime = false;

  void SetUp() override {
    temp.emplace("zq-instance");
    dir = temp->Path();
    runtime = dir + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    tape = dir + "/zq-vudavu.log";
    if (const char* r = getenv("XDG_RUNTIME_DIR")) {
      hadRuntime = true;
      savedRuntime = r;
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override {
    if (hadRuntime)
      setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

  // A running copy in a child: it claims key, reports the claim through a
  // pipe, then answers knocks (writing 'S' for each show) until killed.
  // answer false: it holds the claim but never answers.
  // before: runs in the child first (its environment, its user).
  pid_t RunningCopy(const std::string& key, int& shows, bool answer = true,
                    const std::function<void()>& before = {}) {
    int ready[2], shown[2];
    if (pipe(ready) != 0 || pipe(shown) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      if (before) before();
      TSingleInstance claim(key);
      const char r = claim.Claim(2000) == TSingleInstance::TResult::Claimed ? 'C' : 'X';
      (void)!write(ready[1], &r, 1);
      for (;;) {
        pollfd p{claim.ListenFd(), POLLIN, 0};
        if (!answer || poll(&p, 1, -1) <= 0) {
          pause();
          continue;
        }
        claim.Answer([&] { (void)!write(shown[1], "S", 1); });
      }
    }
    close(ready[1]);
    close(shown[1]);
    char r = 0;
    EXPECT_EQ(read(ready[0], &r, 1), 1);
    EXPECT_EQ(r, 'C');
    close(ready[0]);
    shows = shown[0];
    return pid;
  }
  static void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  static int ShowsReported(int fd) {
    int n = 0;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && read(fd, &c, 1) == 1) ++n;
    return n;
  }
};

TEST_F(SingleInstance, TheFirstStartClaimsAndASecondHandsOverToIt) {
  int shows = -1;
  const pid_t first = RunningCopy(tape, shows);
  TSingleInstance second(tape);
  EXPECT_EQ(second.Claim(5000), TSingleInstance::TResult::Handed);
  EXPECT_EQ(second.ListenFd(), -1);
  EXPECT_EQ(ShowsReported(shows), 1);
  // The same file through a link to its folder is the same claim.
  fs::create_directory_symlink(dir, dir + "/link");
  TSingleInstance third(dir + "/link/zq-vudavu.log");
  EXPECT_EQ(third.Claim(5000), TSingleInstance::TResult::Handed);
  Kill(first);
  close(shows);
}

TEST_F(SingleInstance, AnotherTapeIsAnotherClaim) {
  int shows = -1;
  const pid_t first = RunningCopy(tape, shows);
  TSingleInstance other(dir + "/other.log");
  EXPECT_EQ(other.Claim(2000), TSingleInstance::TResult::Claimed);
  EXPECT_GE(other.ListenFd(), 0);
  Kill(first);
  close(shows);
}

TEST_F(SingleInstance, AKilledCopyLeavesNothingThatBlocks) {
  int shows = -1;
  const pid_t first = RunningCopy(tape, shows);
  Kill(first);  // its socket file stays behind
  TSingleInstance next(tape);
  ASSERT_EQ(next.Claim(2000), TSingleInstance::TResult::Claimed);
  EXPECT_TRUE(fs::exists(next.SocketPath()));
  // And the new copy answers on it.
  const pid_t child = fork();
  if (child == 0) {
    TSingleInstance later(tape);
    _exit(later.Claim(5000) == TSingleInstance::TResult::Handed ? 0 : 1);
  }
  int answered = 0;
  pollfd p{next.ListenFd(), POLLIN, 0};
  while (answered == 0 && poll(&p, 1, 5000) == 1) next.Answer([&] { ++answered; });
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(answered, 1);
  close(shows);
}

TEST_F(SingleInstance, ReleasedClaimPassesToTheNextStartAtOnce) {
  TSingleInstance first(tape);
  ASSERT_EQ(first.Claim(), TSingleInstance::TResult::Claimed);
  const std::string socket = first.SocketPath();
  first.Release();
  EXPECT_FALSE(fs::exists(socket));
  TSingleInstance next(tape);
  EXPECT_EQ(next.Claim(200), TSingleInstance::TResult::Claimed);
}

TEST_F(SingleInstance, ACopyThatEndsWhileAStartWaitsPassesTheClaimOn) {
  // The copy is in its close path: it holds the claim, takes no knock, and
  // then gives the claim up. The waiting start becomes the copy.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t ending = fork();
  if (ending == 0) {
    TSingleInstance claim(tape);
    const char r = claim.Claim(2000) == TSingleInstance::TResult::Claimed ? 'C' : 'X';
    (void)!write(ready[1], &r, 1);
    usleep(300 * 1000);
    claim.Release();
    pause();
  }
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  ASSERT_EQ(r, 'C');
  TSingleInstance next(tape);
  EXPECT_EQ(next.Claim(5000), TSingleInstance::TResult::Claimed);
  Kill(ending);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleInstance, ACopyThatNeverAnswersIsReported) {
  int shows = -1;
  const pid_t first = RunningCopy(tape, shows, false);
  TSingleInstance second(tape);
  EXPECT_EQ(second.Claim(300), TSingleInstance::TResult::NoAnswer);
  Kill(first);
  close(shows);
}

TEST_F(SingleInstance, TheFolderIsPrivateToTheUser) {
  // A folder left open to others is closed before it is used.
  ASSERT_EQ(mkdir((runtime + "/zq-vudavu").c_str(), 0777), 0);
  chmod((runtime + "/zq-vudavu").c_str(), 0777);
  EXPECT_EQ(TSingleInstance::PrivateFolder(), runtime + "/zq-vudavu");
  struct stat st {};
  ASSERT_EQ(stat((runtime + "/zq-vudavu").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in its place is never followed.
  fs::remove(runtime + "/zq-vudavu");
  fs::create_directory(dir + "/elsewhere");
  fs::create_directory_symlink(dir + "/elsewhere", runtime + "/zq-vudavu");
  std::string problem;
  EXPECT_EQ(TSingleInstance::PrivateFolder(&problem), "");
  EXPECT_NE(problem, "");
  // The tape's lock still makes this the one copy, only out of reach.
  TSingleInstance claim(tape);
  EXPECT_EQ(claim.Claim(200), TSingleInstance::TResult::Claimed);
  EXPECT_EQ(claim.ListenFd(), -1);
  EXPECT_NE(claim.Problem(), "");
}

TEST_F(SingleInstance, ARuntimeFolderOpenToOthersIsNotUsed) {
  chmod(runtime.c_str(), 0755);
  const std::string folder = TSingleInstance::PrivateFolder();
  EXPECT_EQ(folder, "/tmp/zq-vudavu-" + std::to_string(geteuid()));
}

// ---- the lock is the tape's, whatever the environment

TEST_F(SingleInstance, OneTapeIsOneCopyWhateverTheEnvironment) {
  const std::string first = dir + "/first", second = dir + "/second";
  struct Case {
    const char* name;
    std::function<void()> spoilFirst, spoilSecond;  // what stands in its zq-vudavu folder
    TSingleInstance::TResult expected;
    bool needsRoot = false;
  };
  auto link = [](const std::string& folder) {
    return [=] { fs::create_directory_symlink("/tmp", folder + "/zq-vudavu"); };
  };
  auto file = [](const std::string& folder) {
    return [=] { std::ofstream(folder + "/zq-vudavu") << "x"; };
  };
  auto othersFolder = [](const std::string& folder, mode_t mode) {
    return [=] {
      const std::string f = folder + "/zq-vudavu";
      ASSERT_EQ(mkdir(f.c_str(), mode), 0);
      ASSERT_EQ(chmod(f.c_str(), mode), 0);
      ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    };
  };
  const std::vector<Case> cases = {
      {"another runtime folder for the second start", {}, {}, TSingleInstance::TResult::Handed},
      {"the second's folder a link", {}, link(second), TSingleInstance::TResult::Handed},
      {"the second's folder a plain file", {}, file(second), TSingleInstance::TResult::Handed},
      {"the second's folder another user's, open",
       {},
       othersFolder(second, 0777),
       TSingleInstance::TResult::Handed,
       true},
      {"the second's folder another user's, closed",
       {},
       othersFolder(second, 0700),
       TSingleInstance::TResult::Handed,
       true},
      {"the first's folder a link", link(first), {}, TSingleInstance::TResult::NoAnswer},
      {"the first's folder another user's",
       othersFolder(first, 0777),
       {},
       TSingleInstance::TResult::NoAnswer,
       true},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) {
      skipped = true;
      continue;
    }
    for (const std::string& r : {first, second}) {
      fs::remove_all(r);
      ASSERT_EQ(mkdir(r.c_str(), 0700), 0);
    }
    if (c.spoilFirst) c.spoilFirst();
    if (c.spoilSecond) c.spoilSecond();
    int shows = -1;
    setenv("XDG_RUNTIME_DIR", first.c_str(), 1);
    const pid_t running = RunningCopy(tape, shows);
    setenv("XDG_RUNTIME_DIR", second.c_str(), 1);
    TSingleInstance again(tape);
    EXPECT_EQ(again.Claim(5000), c.expected);
    EXPECT_EQ(again.ListenFd(), -1);
    EXPECT_EQ(ShowsReported(shows), c.expected == TSingleInstance::TResult::Handed ? 1 : 0);
    Kill(running);
    close(shows);
    // Once that copy is gone the tape is free again.
    TSingleInstance next(tape);
    EXPECT_EQ(next.Claim(2000), TSingleInstance::TResult::Claimed);
  }
  if (skipped) GTEST_SKIP() << "the cases of another user's folder need root (as CI runs)";
}

// Where no lock file can be made beside the tape, or another user's stands
// under its name, the folder is the lock.
TEST_F(SingleInstance, AFolderWithoutALockFileOfOursIsLockedItself) {
  int shows = -1;
  test::RunUnprivileged(dir, [&] {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const pid_t running = RunningCopy(tape, shows);
    TSingleInstance again(tape);
    EXPECT_EQ(again.Claim(5000), TSingleInstance::TResult::Handed);
    EXPECT_EQ(again.LockPath(), dir + "/");
    EXPECT_EQ(ShowsReported(shows), 1);
    Kill(running);
    chmod(dir.c_str(), 0755);
  });
  if (geteuid() != 0) return;
  // Root's shared folder, where another user made the lock file first.
  ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  const std::string lock = dir + "/.zq-vudavu.log.lock";
  std::ofstream(lock) << "";
  ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
  const pid_t running = RunningCopy(tape, shows);
  TSingleInstance again(tape);
  EXPECT_EQ(again.Claim(5000), TSingleInstance::TResult::Handed);
  EXPECT_EQ(again.LockPath(), dir + "/");
  Kill(running);
  close(shows);
}

// Another user's copy of the same tape is not asked, and would not answer.
TEST_F(SingleInstance, AnotherUsersCopyIsNeitherAskedNorAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (as CI runs) to be two users";
  const std::string theirs = dir + "/theirs";
  ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  int shows = -1;
  const pid_t running = RunningCopy(tape, shows, true, [&] {
    setenv("XDG_RUNTIME_DIR", theirs.c_str(), 1);
    std::string why;
    if (!test::BecomeUnprivileged(why)) _exit(3);
  });
  TSingleInstance again(tape);
  EXPECT_EQ(again.Claim(3000), TSingleInstance::TResult::NoAnswer);
  EXPECT_EQ(ShowsReported(shows), 0);
  Kill(running);
  close(shows);
}

// ---- a knock that sends nothing holds nothing up

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(SingleInstance, SilentKnocksNeverHoldTheAnswerUp) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  TSingleInstance running(tape);
  ASSERT_EQ(running.Claim(), TSingleInstance::TResult::Claimed);
  // Another process of this user: twenty connections that send nothing and
  // one that sends garbage, kept open; once the silent ones should have
  // been dropped it checks that each was (ended, or reset with bytes left
  // unread).
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t knocker = fork();
  if (knocker == 0) {
    std::vector<int> fds;
    for (int i = 0; i < 21; ++i) fds.push_back(Connect(running.SocketPath()));
    if (send(fds.back(), "hello\n", 6, MSG_NOSIGNAL) != 6) _exit(2);
    (void)!write(ready[1], "R", 1);
    usleep(1500 * 1000);
    for (const int fd : fds) {
      char c;
      const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
      if (fd < 0 || !(n == 0 || (n < 0 && errno == ECONNRESET))) _exit(1);
    }
    _exit(0);
  }
  close(ready[1]);
  pid_t later = -1;
  int shows = 0, knockerStatus = -1, laterStatus = -1;
  double longest = 0, handed = -1;
  Clock::time_point knocked{};
  const auto begin = Clock::now();
  while ((knockerStatus < 0 || handed < 0) && ms(Clock::now() - begin) < 25000) {
    pollfd p[2] = {{running.ListenFd(), POLLIN, 0}, {ready[0], POLLIN, 0}};
    if (poll(p, 2, 20) > 0 && (p[0].revents & POLLIN)) {
      const auto t = Clock::now();
      running.Answer([&] { ++shows; });
      longest = std::max(longest, ms(Clock::now() - t));
    }
    char r;
    if (later < 0 && (p[1].revents & POLLIN) && read(ready[0], &r, 1) == 1) {
      // The real knock, while the silent ones are all open.
      knocked = Clock::now();
      later = fork();
      if (later == 0) {
        TSingleInstance again(tape);
        _exit(again.Claim(5000) == TSingleInstance::TResult::Handed ? 0 : 1);
      }
    }
    if (later > 0 && handed < 0 && waitpid(later, &laterStatus, WNOHANG) == later)
      handed = ms(Clock::now() - knocked);
    if (knockerStatus < 0 && waitpid(knocker, &knockerStatus, WNOHANG) != knocker)
      knockerStatus = -1;
  }
  if (knockerStatus < 0) {
    kill(knocker, SIGKILL);
    waitpid(knocker, &knockerStatus, 0);
  }
  if (later > 0 && handed < 0) waitpid(later, &laterStatus, 0);
  close(ready[0]);
  std::cout << "20 silent knocks open: the real one answered after " << handed
            << " ms; the longest answer took " << longest << " ms\n";
  EXPECT_TRUE(WIFEXITED(laterStatus) && WEXITSTATUS(laterStatus) == 0);
  EXPECT_EQ(shows, 1);
  // Generous bounds: a second per silent knock would take twenty.
  EXPECT_GE(handed, 0);
  EXPECT_LT(handed, 1500);
  EXPECT_LT(longest, 250);
  EXPECT_TRUE(WIFEXITED(knockerStatus) && WEXITSTATUS(knockerStatus) == 0)
      << "a silent or garbled knock was still open after its time";
}

}  // namespace
}  // namespace zq
