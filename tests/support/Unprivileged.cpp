// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

namespace zq::test {
namespace {

// Runs a test body as an ordinary user even when the tests run as root. RunUnprivileged forks, and
// the child hands the folder over, drops its rights, runs the body and reports by its exit code,
// because failures recorded in its copy of the test program don't reach the parent. The folder
// goes first, since changing owners needs the rights about to be dropped. Without root both steps
// succeed and change nothing.
struct User {
  uid_t uid;
  gid_t gid;
};

User Nobody() {
  if (const passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
  return {65534, 65534};
}

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

enum ChildExit { kPassed = 0, kFailed = 1, kNoDrop = 2 };

}  // namespace

bool BecomeUnprivileged(std::string& why) {
  if (::geteuid() != 0) return true;
  const User user = Nobody();
  // The groups go before the user: after setuid the process may no longer change them.
  if (::setgroups(0, nullptr) != 0) {
    why = Failed("setgroups");
    return false;
  }
  if (::setgid(user.gid) != 0) {
    why = Failed("setgid");
    return false;
  }
  if (::setuid(user.uid) != 0) {
    why = Failed("setuid");
    return false;
  }
  // Success here is the failure: the drop must be one that can't be undone.
  if (::setuid(0) == 0) {
    why = "root came back after setuid";
    return false;
  }
  // A changed user makes /proc/self root's; the sanitizers read it for a report.
  ::prctl(PR_SET_DUMPABLE, 1);
  return true;
}

bool HandToUnprivileged(const std::string& folder, std::string& why) {
  if (::geteuid() != 0) return true;
  const User user = Nobody();
  namespace fs = std::filesystem;
  std::error_code ec;
  auto hand = [&](const fs::path& path) {
    // lchown changes a symbolic link itself, not its target, which may lie outside the folder.
    if (::lchown(path.c_str(), user.uid, user.gid) == 0) return true;
    why = Failed(("lchown " + path.string()).c_str());
    return false;
  };
  if (!hand(folder)) return false;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!hand(it->path())) return false;
  }
  if (ec) {
    why = folder + ": " + ec.message();
    return false;
  }
  return true;
}

void RunUnprivileged(const std::string& folder, const std::function<void()>& body) {
  // Whatever is buffered now would otherwise be written twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) {
    std::string why;
    if (!HandToUnprivileged(folder, why) || !BecomeUnprivileged(why)) {
      std::fprintf(stderr, "cannot run as an ordinary user: %s\n", why.c_str());
      std::fflush(nullptr);
      ::_exit(kNoDrop);
    }
    int code = kPassed;
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "an exception";
    }
    // Turns both failed expectations and the exceptions caught above into the exit code.
    if (::testing::Test::HasFailure()) code = kFailed;
    std::cout.flush();
    std::fflush(nullptr);
    // Not exit(): the parent's state in this copy must not be torn down twice.
    ::_exit(code);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then repeated; another error ends it.
  while (::waitpid(pid, &status, 0) < 0) {
    ASSERT_EQ(errno, EINTR) << "waitpid: " << std::strerror(errno);
  }
  // Tested first, because the exit status means something only for a child that exited by itself.
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the unprivileged child died of signal " << WTERMSIG(status);
  } else if (WEXITSTATUS(status) == kNoDrop) {
    ADD_FAILURE() << "the case could not run as an ordinary user (see above)";
  } else if (WEXITSTATUS(status) != kPassed) {
    ADD_FAILURE() << "the case failed in its unprivileged child (see above)";
  }
}

}  // namespace zq::test
