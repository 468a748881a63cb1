// One running copy per file: the claim, a second start that hands over to
// the running copy, and what a killed or ending copy leaves behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/SingleInstance.h"
#include "tests/support/TempFolder.h"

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
  pid_t RunningCopy(const std::string& key, int& shows, bool answer = true) {
    int ready[2], shown[2];
    if (pipe(ready) != 0 || pipe(shown) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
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
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  next.Answer([&] { ++answered; });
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
  TSingleInstance claim(tape);
  EXPECT_EQ(claim.Claim(200), TSingleInstance::TResult::Unavailable);
}

TEST_F(SingleInstance, ARuntimeFolderOpenToOthersIsNotUsed) {
  chmod(runtime.c_str(), 0755);
  const std::string folder = TSingleInstance::PrivateFolder();
  EXPECT_EQ(folder, "/tmp/zq-vudavu-" + std::to_string(geteuid()));
}

}  // namespace
}  // namespace zq
