// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Whole-file writes: what they replace, what they keep of the old file, and
// the leftovers of killed saves they clean up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace zq::files {
namespace {

namespace fs = std::filesystem;

// Checks WriteWholeFileAtomic on real files in a temporary folder that each test gets for itself.
// The tests tell the two ways of saving apart by inode: a new number means the file was replaced,
// the same number that it was rewritten in place. They also compare owner, mode and the folder's
// entries, so a forgotten temporary file shows up. Some cases need root and are skipped without
// it, while others must give root up to mean anything. Child processes supply process ids that are
// known to be gone or alive.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("zq-files");
    dir_ = folder_->Path();
  }
  // The mode is restored first, because tests leave the folder at 0555 and files can't be deleted
  // from a folder without write access.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0755);
    folder_.reset();
  }
  // A file that can't be opened reads as empty, so an expected empty result doesn't prove that the
  // file exists.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::set<std::string> Entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  std::optional<test::TempFolder> folder_;
  std::string dir_;
};

// Uses lstat, so a link is reported as a link and not as what it points to. On failure the test is
// marked failed and a zeroed struct comes back.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// ---- rewriting in place, where the folder forbids a new file

TEST_F(FilesTest, AFolderWithoutWriteAccessGetsItsFileRewrittenInPlace) {
  const std::string big(3 << 20, 'x');  // beyond the writer's buffer
  struct Case {
    const char* name;
    std::string old, fresh;
  };
  // The pairs place the first difference at the start, in the middle, at the end of either text
  // and beyond 2 MiB. Where the new text is shorter, as in "long, cut" from 6 to 3 MiB, the rest
  // of the old one must be cut off.
  const std::vector<Case> cases = {
      {"lines added", "a\r\nb\r\n", "a\r\nb\r\nc\r\n"},
      {"lines removed", "a\r\nb\r\nc\r\n", "a\r\n"},
      {"one line changed", "a\r\nb\r\nc\r\n", "a\r\nX\r\nc\r\n"},
      {"the same", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"the first byte differs", "a\r\n", "b\r\nb\r\n"},
      {"emptied", "a\r\nb\r\n", ""},
      {"from empty", "", "a\r\n"},
      {"long, changed far in", big + "old tail", big.substr(0, 2 << 20) + "y" + big + "new"},
      {"long, cut", big + big, big},
  };
  const std::string path = dir_ + "/zq-vudavu.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(dir_.c_str(), 0755);
    Write(path, c.old);
    const ino_t inode = StatOf(path).st_ino;
    // Root may create files in a folder whatever its mode, so 0555 forbids something only to an
    // unprivileged process.
    test::RunUnprivileged(dir_, [&] {
      ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
      EXPECT_TRUE(WriteWholeFileAtomic(path, c.fresh));
    });
    // Compared inside EXPECT_TRUE so that a failure prints a size and not megabytes of text.
    EXPECT_TRUE(Read(path) == c.fresh) << Read(path).size() << " bytes";
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(Entries(), std::set<std::string>{"zq-vudavu.log"});
  }
}

// The old file's hole stands for a beginning that the new text shares: had
// it been written again, the file would own blocks for it.
TEST_F(FilesTest, RewritingInPlaceLeavesTheSharedBeginningUnwritten) {
  const std::string path = dir_ + "/zq-vudavu.log";
  constexpr off_t kHole = 8 << 20;
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Writing at 8 MiB in an empty file leaves everything before it as a hole, which reads as zero
    // bytes but takes up no blocks.
    ASSERT_EQ(::pwrite(fd, "old\r\n", 5, kHole), 5);
    ::close(fd);
  }
  const blkcnt_t before = StatOf(path).st_blocks;
  // st_blocks counts units of 512 bytes. The test only means something if the hole really is one:
  // under 2 MiB may be in use for a file of 8 MiB.
  ASSERT_LT(before * 512, kHole / 4) << "this file system fills holes";
  // The zeros equal what the hole reads as, so the first difference is at 8 MiB, where "old" meets
  // "new".
  const std::string fresh = std::string(kHole, '\0') + "new line\r\n";
  test::RunUnprivileged(dir_, [&] {
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    EXPECT_TRUE(WriteWholeFileAtomic(path, fresh));
  });
  EXPECT_TRUE(Read(path) == fresh);
  EXPECT_LT(StatOf(path).st_blocks * 512, kHole / 4);
}

// ---- what is never replaced

TEST_F(FilesTest, OnlyARegularFileIsEverReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool needsRoot;
  };
  const std::vector<Case> kinds = {
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
      {"a socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // One byte less than the array is copied, so the zeroed struct keeps its terminator.
         std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
         // bind creates the socket's entry in the folder, and the entry outlives the descriptor
         // closed below.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);
       },
       false},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
      {"nothing (only through a link)", [](const std::string&) {}, false},
      {"a device",
       [](const std::string& p) {
         ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
       },
       true},
  };
  bool skipped = false;
  for (const bool throughLink : {false, true}) {
    for (const Case& c : kinds) {
      SCOPED_TRACE(std::string(c.name) + (throughLink ? " through a link" : ""));
      // The case is recognised by its name, so the name must go on starting with "nothing".
      // Without a link this would be an ordinary new file, which a save may create. Through a link
      // it is a dangling one, which must be refused.
      const bool nothing = std::string(c.name).starts_with("nothing");
      if (nothing && !throughLink) continue;
      if (c.needsRoot && ::geteuid() != 0) {
        skipped = true;
        continue;
      }
      const std::string target = dir_ + "/target";
      const std::string path = throughLink ? dir_ + "/zq-vudavu.log" : target;
      c.make(target);
      if (throughLink) fs::create_symlink(target, path);
      const mode_t type = nothing ? 0 : StatOf(target).st_mode & S_IFMT;
      // For the pipe the call also has to return at all: a blocking open for writing waits for a
      // reader, and there is none here.
      EXPECT_FALSE(WriteWholeFileAtomic(path, "new\r\n"));
      if (!nothing) {
        EXPECT_EQ(StatOf(target).st_mode & S_IFMT, type);
      }
      if (throughLink) {
        EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode));
      }
      // Link and target make 2 entries, a target alone 1, and a dangling link alone 2 - 1 = 1.
      // Anything above that is a leftover of the refused save.
      EXPECT_EQ(Entries().size(), (throughLink ? 2u : 1u) - (nothing ? 1u : 0u));
      fs::remove_all(target);
      // Without a link this names the target that is already gone, and remove accepts a missing
      // file.
      fs::remove(path);
    }
  }
  // Reported only after the loops, so the cases that don't need root have run by then.
  if (skipped) GTEST_SKIP() << "the device cases need root (as the tests run in CI)";
}

TEST_F(FilesTest, ASaveThroughALinkReplacesItsTarget) {
  fs::create_directory(dir_ + "/real");
  const std::string target = dir_ + "/real/tape";
  Write(target, "old\r\n");
  // The link's text is relative, so it must be resolved from the folder that holds the link and
  // not from the working directory.
  fs::create_symlink("real/tape", dir_ + "/zq-vudavu.log");
  EXPECT_TRUE(WriteWholeFileAtomic(dir_ + "/zq-vudavu.log", "new\r\n"));
  EXPECT_TRUE(S_ISLNK(StatOf(dir_ + "/zq-vudavu.log").st_mode));
  EXPECT_EQ(Read(target), "new\r\n");
}

// ---- the replaced file stays its owner's

TEST_F(FilesTest, TheNewFileHasTheOwnerGroupAndModeOfTheOld) {
  const std::string path = dir_ + "/zq-vudavu.log";
  struct Case {
    mode_t mode;
    bool otherOwner;
  };
  // Modes such as 0664 and 0666 lose bits under a usual umask of 022, so passing the mode when the
  // file is created isn't enough to keep them.
  const Case cases[] = {{0600, false}, {0640, false}, {0664, false}, {0700, false},
                        {0640, true},  {0600, true},  {0666, true}};
  bool skipped = false;
  for (const Case& c : cases) {
    // The mode is printed in decimal: 0600 appears as 384.
    SCOPED_TRACE(std::to_string(c.mode) + (c.otherOwner ? " owned by another user" : ""));
    if (c.otherOwner && ::geteuid() != 0) {
      skipped = true;
      continue;
    }
    fs::remove(path);
    Write(path, "old\r\n");
    const uid_t uid = c.otherOwner ? 65534 : ::geteuid();
    const gid_t gid = c.otherOwner ? 65534 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const ino_t inode = StatOf(path).st_ino;
    EXPECT_TRUE(WriteWholeFileAtomic(path, "new\r\n"));
    const struct stat st = StatOf(path);
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_NE(st.st_ino, inode) << "rewritten in place, not replaced";
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  if (skipped)
    GTEST_SKIP() << "the cases of another user's file need root (as the tests run in CI)";
}

// A new file gets the mode the user's umask gives; a replaced one keeps its own.
TEST_F(FilesTest, ANewFileFollowsTheUmask) {
  const std::string path = dir_ + "/zq-vudavu.log";
  struct Case {
    mode_t umask, old, expected;  // old 0: no file before
  };
  // A new file gets 0666 without the umask's bits: 027 leaves 0640. In the last two rows the old
  // file's mode wins, whether the umask would give less or more.
  const Case cases[] = {{077, 0, 0600}, {022, 0, 0644},    {002, 0, 0664},
                        {027, 0, 0640}, {077, 0644, 0644}, {022, 0600, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", old " + std::to_string(c.old));
    fs::remove(path);
    if (c.old != 0) {
      Write(path, "old\r\n");
      ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
    }
    // The umask belongs to the whole process, so it is put back before any check below.
    const mode_t saved = ::umask(c.umask);
    EXPECT_TRUE(WriteWholeFileAtomic(path, "new\r\n"));
    ::umask(saved);
    EXPECT_EQ(StatOf(path).st_mode & 07777, c.expected);
  }
}

// ---- leftovers of killed saves

pid_t DeadProcess() {
  // Waiting for the child matters: until it is reaped its id still counts as existing. The child
  // leaves by _exit so that it doesn't run the test program's exit handlers.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(FilesTest, OnlyTheLeftoversOfGoneProcessesOfThatFileAreRemoved) {
  // This child sleeps until it is killed at the end of the test, so its id stays in use during all
  // the cases.
  const pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(live, 0);
  const std::string dead = std::to_string(DeadProcess());
  const std::string alive = std::to_string(live);
  struct Case {
    std::string folder, target, name;
    bool removed;
  };
  // A leftover is the target's name, ".new-" and a plain decimal process id, with no sign, blank,
  // leading zero or anything after it. The long numbers don't fit a 32-bit id, and 4294967296 cut
  // to 32 bits would turn into 0.
  const std::vector<Case> cases = {
      {"", "t.ini", "t.ini.new-" + dead, true},
      {"", "t.ini", "t.ini.new-" + alive, false},
      {"", "t.ini", "t.ini.new-" + dead + "x", false},
      {"", "t.ini", "t.ini.new-" + dead + ".1", false},
      {"", "t.ini", "t.ini.new-0" + dead, false},
      {"", "t.ini", "t.ini.new-+" + dead, false},
      {"", "t.ini", "t.ini.new--" + dead, false},
      {"", "t.ini", "t.ini.new- " + dead, false},
      {"", "t.ini", "t.ini.new-", false},
      {"", "t.ini", "t.ini.new-99999999999", false},
      {"", "t.ini", "t.ini.new-4294967296", false},
      {"", "t.ini", "xt.ini.new-" + dead, false},
      {"", "t.ini", "t.ini.old-" + dead, false},
      {"", "ab.ini", "ab.ini.new-" + dead, true},
      // Folder and file names a pattern would read otherwise.
      {"[ab]", "x[ab].ini", "x[ab].ini.new-" + dead, true},
      {"[ab]", "x[ab].ini", "xa.ini.new-" + dead, false},
      {"[ab]", "x[ab].ini", "xb.ini.new-" + alive, false},
      {"a*", "t*.ini", "t*.ini.new-" + dead, true},
      {"a*", "t*.ini", "tt.ini.new-" + dead, false},
      {"a*", "t?.ini", "tx.ini.new-" + dead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + "/" + c.name);
    const std::string folder = dir_ + "/" + c.folder;
    fs::create_directories(folder);
    // The same name in a folder the pattern would match.
    fs::create_directories(dir_ + "/ab");
    Write(folder + "/" + c.name, "left\r\n");
    // Read as a pattern, the folder name "a*" would also match "ab". For the cases with an empty
    // folder name this copy shows that subfolders aren't searched.
    Write(dir_ + "/ab/" + c.name, "other\r\n");
    EXPECT_TRUE(WriteWholeFileAtomic(folder + "/" + c.target, "new\r\n"));
    EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.removed);
    EXPECT_TRUE(fs::exists(dir_ + "/ab/" + c.name));
    fs::remove(folder + "/" + c.name);
    fs::remove(folder + "/" + c.target);
    fs::remove(dir_ + "/ab/" + c.name);
  }
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
}

TEST_F(FilesTest, ALeftoverThatIsNotAPlainFileStays) {
  const std::string folder = dir_ + "/t.ini.new-" + std::to_string(DeadProcess());
  // A second process id keeps the two names apart. The link's target doesn't exist, hence
  // is_symlink below, which looks at the link itself.
  const std::string link = dir_ + "/t.ini.new-" + std::to_string(DeadProcess());
  fs::create_directory(folder);
  fs::create_symlink(dir_ + "/elsewhere", link);
  EXPECT_TRUE(WriteWholeFileAtomic(dir_ + "/t.ini", "new\r\n"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_symlink(link));
}

// Root sweeps only its own: in a shared folder another user's file stays theirs.
TEST_F(FilesTest, ALeftoverOfAnotherUserStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (as the tests run in CI)";
  const std::string theirs = dir_ + "/t.ini.new-" + std::to_string(DeadProcess());
  const std::string mine = dir_ + "/t.ini.new-" + std::to_string(DeadProcess());
  Write(theirs, "theirs\r\n");
  Write(mine, "mine\r\n");
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  // In a sticky folder root may still delete anybody's file, so the folder's mode doesn't protect
  // theirs here; the save has to look at the owner.
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  EXPECT_TRUE(WriteWholeFileAtomic(dir_ + "/t.ini", "new\r\n"));
  EXPECT_EQ(Read(theirs), "theirs\r\n");
  EXPECT_FALSE(fs::exists(mine));
}

}  // namespace
}  // namespace zq::files
