// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's files in the places a desktop gives them: folders whose names
// a pattern would read, tape files that are not plain files, a tape that
// could not be read, a program folder the user may not write, a tape of
// another user.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "AppFixture.h"
#include "lib/ProgramFiles.h"
#include "tests/support/Unprivileged.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, Clang through __has_feature. Either way
// the memory limit further down is left out, because the sanitizer reserves far more address space
// than RLIMIT_AS would grant.
#define ZQ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_SANITIZED 1
#endif
#endif

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Ends each line with CR LF, the last one too, so {"old", ""} becomes "old\r\n\r\n". The tests
// compare saved tapes with this byte for byte.
std::string FileBytes(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The file type bits, or 0 when stat fails. With follow false a link is looked at itself: a link
// to nothing gives S_IFLNK that way and 0 when followed.
mode_t TypeOf(const std::string& path, bool follow = true) {
  struct stat st {};
  const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return rc == 0 ? st.st_mode & S_IFMT : 0;
}

class FilesAppTest : public AppFixture {
 protected:
  // Starts the program anew from this folder.
  void StartIn(const std::string& folder) {
    Stop();
    dir = folder;
    // Cleared after Stop and before Start: closing can itself open a box, and the tests count only
    // those of the new start and what follows it.
    backend.boxes.clear();
    Start();
  }
  // The session files beside the tape.
  Lines SessionFiles(const std::string& folder) const {
    Lines out;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      // The hyphen keeps zq-vudavu.log and zq-vudavu.ini out.
      if (name.starts_with("zq-vudavu-")) out.push_back(name);
    }
    // A directory is listed in no set order; sorted, the names can be compared with a written
    // list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// ---- a path is never a pattern

TEST_F(FilesAppTest, AProgramFolderOfAnyNameKeepsItsOwnTape) {
  struct Case {
    std::string folder;
    std::string decoy;  // a folder beside it that the name, read as a pattern, matches
    bool ownTape;
  };
  // Read as a pattern, "[vanha]" stands for one character of that set, so "Laskin [vanha]" would
  // match "Laskin v", just as "a*" matches "ab". An empty decoy means that none is made. The
  // folder with doubled and outer blanks must be found under exactly that name.
  const std::vector<Case> cases = {
      {"Laskin [vanha]", "Laskin v", true},
      {"Laskin [vanha]", "Laskin v", false},
      {"a*", "ab", false},
      {"a*", "ab", true},
      {"a?", "a1", false},
      {"[ab]", "a", true},
      {"x]", "", true},
      {"*", "ab", false},
      {"  kaksi  v\xC3\xA4li\xC3\xA4  ", "", true},
      {"ty\xC3\xB6kansio \xC3\xA4\xC3\xB6", "", true},
  };
  // StartIn moves dir, so the starting folder is kept here; otherwise each case would nest inside
  // the one before.
  const std::string top = dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + (c.ownTape ? ", with its tape" : ", no tape yet"));
    Stop();
    const std::string folder = top + "/" + c.folder;
    const std::string decoy = top + "/" + c.decoy;
    fs::create_directories(folder);
    if (!c.decoy.empty()) {
      fs::create_directories(decoy);
      WriteFile(decoy + "/zq-vudavu.log", "decoy\r\n");
    }
    if (c.ownTape) WriteFile(folder + "/zq-vudavu.log", "own\r\n");
    StartIn(folder);
    EXPECT_EQ(TapeFileName, folder + "/zq-vudavu.log");
    EXPECT_TRUE(backend.boxes.empty());
    // A start adds an empty line to what it loads, so "own" shows as {"own", ""}; without a file
    // the tape is two empty lines. Had the decoy been read, "decoy" would stand here.
    EXPECT_EQ(Tape(), c.ownTape ? (Lines{"own", ""}) : (Lines{"", ""}));
    Type("5+");
    // Taken while the program runs; the file is read after the close, when it must hold these same
    // lines.
    const Lines shown = Tape();
    Stop();
    EXPECT_EQ(ReadFile(folder + "/zq-vudavu.log"), FileBytes(shown));
    EXPECT_NE(ReadFile(folder + "/zq-vudavu.ini").find("FontSize=12"), std::string::npos);
    if (!c.decoy.empty()) {
      EXPECT_EQ(ReadFile(decoy + "/zq-vudavu.log"), "decoy\r\n");
      EXPECT_FALSE(fs::exists(decoy + "/zq-vudavu.ini"));
    }
    // Some folder names come twice, once with a tape and once without, so nothing may be left for
    // the later case.
    fs::remove_all(folder);
    // Without a decoy the path is top with a slash after it, and removing that would take the
    // whole test folder.
    if (!c.decoy.empty()) fs::remove_all(decoy);
  }
}

// ---- only a regular file is a tape

// A pipe would stop the start for ever and a device may never end: each case
// runs as an ordinary user (who cannot harm the system's devices) under a
// time limit and, where the sanitizers allow, a memory limit.
TEST_F(FilesAppTest, ATapeThatIsNotARegularFileIsNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& tape)> make;
    // Making a device node takes root's rights; the other kinds can be made by any user.
    bool needsRoot;
  };
  const std::string other = dir + "/other";
  const std::vector<Case> cases = {
      {"a pipe", [](const std::string& tape) { ASSERT_EQ(::mkfifo(tape.c_str(), 0644), 0); },
       false},
      {"a link to a pipe",
       [&](const std::string& tape) {
         ASSERT_EQ(::mkfifo(other.c_str(), 0644), 0);
         fs::create_symlink(other, tape);
       },
       false},
      {"a link to a null device of its own",
       [&](const std::string& tape) {
         // Major 1, minor 3 is the null device on Linux. With a node in the test folder, a program
         // that replaced it would spoil this copy and not the system's.
         ASSERT_EQ(::mknod(other.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
         fs::create_symlink(other, tape);
       },
       true},
      {"a null device of its own",
       [](const std::string& tape) {
         ASSERT_EQ(::mknod(tape.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
       },
       true},
      {"a link to /dev/zero",
       [](const std::string& tape) { fs::create_symlink("/dev/zero", tape); }, false},
      {"a folder", [](const std::string& tape) { fs::create_directory(tape); }, false},
      {"a link to a folder",
       [&](const std::string& tape) {
         fs::create_directory(other);
         fs::create_symlink(other, tape);
       },
       false},
      {"a link to nothing (a drive not mounted)",
       [&](const std::string& tape) { fs::create_symlink(other + "/zq-vudavu.log", tape); }, false},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      // GTEST_SKIP returns from the test at once, so it waits until the remaining cases have run.
      skipped = true;
      continue;
    }
    Stop();
    // fs::remove deletes a link and not what it leads to, takes an empty folder as well, and
    // accepts a path that does not exist.
    fs::remove(LogPath());
    fs::remove(other);
    // The clock is the same in each case, so a session file left behind would hold the name this
    // case expects.
    for (const std::string& name : SessionFiles(dir)) fs::remove(dir + "/" + name);
    c.make(LogPath());
    // Both the link and its target are noted: a link to a folder gives S_IFLNK here and S_IFDIR
    // below. A save that put a plain file in place of either would change one of them.
    const mode_t linkType = TypeOf(LogPath(), false);
    const mode_t type = TypeOf(LogPath());
    RunUnprivileged(dir, [&] {
      ::alarm(20);
#ifndef ZQ_SANITIZED
      // One GiB of address space, soft and hard: a program that read /dev/zero to its end would
      // fail here soon instead of filling the machine's memory.
      const rlimit memory{1ul << 30, 1ul << 30};
      ::setrlimit(RLIMIT_AS, &memory);
#endif
      backend.clockSet = true;
      // Hour, minute, second, millisecond, then year, month, day: this start gives the session
      // file the name part 20261222-081530.
      backend.clock = {8, 15, 30, 0, 2026, 12, 22};
      Start();
      ASSERT_EQ(backend.boxes.size(), 1u);
      EXPECT_EQ(backend.boxes[0].text, "Cannot open file " + LogPath() + ".");
      EXPECT_EQ(Tape(), (Lines{"", ""}));
      Type("5+3=");
      const Lines shown = Tape();
      Stop();
      const std::string session = dir + "/zq-vudavu-20261222-081530.log";
      EXPECT_EQ(ReadFile(session), FileBytes(shown));
      // The first box came at the start; the second comes with the close and says where the
      // session's tape went.
      ASSERT_EQ(backend.boxes.size(), 2u);
      EXPECT_NE(backend.boxes[1].text.find(session), std::string::npos);
    });
    EXPECT_EQ(TypeOf(LogPath(), false), linkType);
    EXPECT_EQ(TypeOf(LogPath()), type);
    EXPECT_EQ(SessionFiles(dir), Lines{"zq-vudavu-20261222-081530.log"});
  }
  if (skipped) GTEST_SKIP() << "the device cases need root (as the tests run in CI)";
}

// ---- a tape that could not be read does not cost the session

TEST_F(FilesAppTest, TheSessionOfAnUnreadableTapeIsKeptBesideIt) {
  struct Case {
    const char* name;
    TSystemTime start;
    Lines taken;  // session files there before
    std::string keys;
    std::string expected;  // the session file, "" for none
  };
  // The name is the start's time, moved on a second at a time until it is free: with 090000 and
  // 090001 taken it becomes 090002, and 235959 on the last of December carries over into the next
  // day, month and year.
  const std::vector<Case> cases = {
      {"typed", {7, 45, 9, 0, 2026, 12, 22}, {}, "5+3=", "zq-vudavu-20261222-074509.log"},
      {"nothing typed", {7, 45, 9, 0, 2026, 12, 22}, {}, "", ""},
      {"the name taken",
       {7, 45, 9, 0, 2026, 12, 22},
       {"zq-vudavu-20261222-074509.log"},
       "1+",
       "zq-vudavu-20261222-074510.log"},
      {"the name taken at the year's last second",
       {23, 59, 59, 0, 2026, 12, 31},
       {"zq-vudavu-20261231-235959.log"},
       "1+",
       "zq-vudavu-20270101-000000.log"},
      {"two names taken",
       {9, 0, 0, 0, 2027, 1, 2},
       {"zq-vudavu-20270102-090000.log", "zq-vudavu-20270102-090001.log"},
       "1+",
       "zq-vudavu-20270102-090002.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    for (const std::string& name : SessionFiles(dir)) fs::remove(dir + "/" + name);
    fs::remove(LogPath());
    // A socket file cannot be opened for reading, not even by root, so the tape is unreadable
    // whoever runs the test.
    MakeSocket(LogPath());
    for (const std::string& name : c.taken) WriteFile(dir + "/" + name, "another session\r\n");
    backend.clockSet = true;
    backend.clock = c.start;
    // The folder stays the same; StartIn is used because it also clears the box that the previous
    // case's close may have opened.
    StartIn(dir);
    ASSERT_EQ(backend.boxes.size(), 1u);
    // The name is the start's, whenever the first save comes.
    backend.clock.wMinute = static_cast<uint16_t>((c.start.wMinute + 7) % 60);
    Type(c.keys);
    // Losing the focus saves the tape, so the session file must be complete already, while the box
    // about it waits for the close.
    F->DoDeactivate();
    const std::string session = dir + "/" + c.expected;
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadFile(session), FileBytes(Tape()));
    }
    EXPECT_EQ(backend.boxes.size(), 1u) << "a box before the close";
    // Typed again after the first save: the next save must go into the same file, though its name
    // is now taken, and not into another one a second later.
    Type(c.keys);
    const Lines shown = Tape();
    Stop();
    Lines expectedFiles = c.taken;
    if (!c.expected.empty()) expectedFiles.push_back(c.expected);
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(SessionFiles(dir), expectedFiles);
    for (const std::string& name : c.taken)
      EXPECT_EQ(ReadFile(dir + "/" + name), "another session\r\n");
    EXPECT_EQ(TypeOf(LogPath()), S_IFSOCK);
    // Nothing typed leaves nothing to keep: no session file, and no box at the close.
    if (c.expected.empty()) {
      EXPECT_EQ(backend.boxes.size(), 1u);
      continue;
    }
    EXPECT_EQ(ReadFile(session), FileBytes(shown));
    ASSERT_EQ(backend.boxes.size(), 2u);
    EXPECT_EQ(backend.boxes[1].caption, "ZQ Vudavu");
    // Box texts are in Windows-1252, one byte for each \xE4, while the folder names above are in
    // UTF-8 with two.
    EXPECT_EQ(backend.boxes[1].text,
              "Nauhatiedostoa " + LogPath() +
                  " ei voitu lukea, joten se j\xE4i ennalleen. T\xE4m\xE4n istunnon nauha on "
                  "tallennettu tiedostoon " +
                  session + ".");
    EXPECT_EQ(backend.boxes[1].flags, MB_OK | MB_ICONEXCLAMATION);
  }
}

TEST_F(FilesAppTest, AtTheSessionsEndTheSessionTapeIsKeptWithoutABox) {
  Stop();
  fs::remove(LogPath());
  MakeSocket(LogPath());
  backend.clockSet = true;
  backend.clock = {7, 45, 9, 0, 2026, 12, 22};
  StartIn(dir);
  Type("5+3=");
  const Lines shown = Tape();
  // The tape must be on the disk when this call returns. The one box counted below is the start's,
  // about the tape it could not open; Stop would have added a second.
  Application->UserEndSession();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(ReadFile(dir + "/zq-vudavu-20261222-074509.log"), FileBytes(shown));
  EXPECT_EQ(backend.boxes.size(), 1u);
}

// The counterpart to the tests above: with a readable tape, losing the focus, a restart and a
// close leave neither a session file nor a box.
TEST_F(FilesAppTest, ATapeThatReadsGetsNoSessionFile) {
  Type("5+3=");
  F->DoDeactivate();
  Restart();
  Type("1+");
  Stop();
  EXPECT_TRUE(SessionFiles(dir).empty());
  EXPECT_TRUE(backend.boxes.empty());
}

// ---- a system-wide program keeps its files in the user's folders

TEST_F(FilesAppTest, AProgramInAFolderTheUserMayNotWriteKeepsItsFilesInTheUsersFolders) {
  Stop();
  const std::string bin = dir + "/usr/bin";
  const std::string home = dir + "/home";
  fs::create_directories(bin);
  fs::create_directories(home);
  RunUnprivileged(dir, [&] {
    // Root passes over permission bits, so a read-only folder means something only inside
    // RunUnprivileged.
    ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    StartIn(bin);
    EXPECT_TRUE(backend.boxes.empty());
    Type("5+3=");
    const Lines shown = Tape();
    Stop();
    EXPECT_TRUE(backend.boxes.empty());
    EXPECT_TRUE(fs::is_empty(bin));
    // With both XDG variables unset their defaults under HOME apply, .local/share for the tape and
    // .config for the settings. The test made only home itself, so the program has to create the
    // folders below it.
    EXPECT_EQ(ReadFile(home + "/.local/share/zq-vudavu/zq-vudavu.log"), FileBytes(shown));
    EXPECT_NE(ReadFile(home + "/.config/zq-vudavu/zq-vudavu.ini").find("FontSize=12"),
              std::string::npos);
    // The next start finds them there.
    StartIn(bin);
    // The saved lines plus the new start's empty one, which shows that the tape was loaded and not
    // begun anew.
    Lines expected = shown;
    expected.push_back("");
    EXPECT_EQ(Tape(), expected);
  });
}

TEST_F(FilesAppTest, AReadOnlyFolderHoldingTheUsersTapeKeepsIt) {
  Stop();
  // An ini file left by the fixture's first program would be found here, and the settings would
  // have no reason to go elsewhere.
  fs::remove(IniPath());
  WriteFile(LogPath(), "old\r\n");
  const std::string home = dir + "/home";
  fs::create_directories(home);
  RunUnprivileged(dir, [&] {
    // This forbids making, renaming or removing files in the folder, but the tape itself stays
    // writable, so it can be saved only by writing into the existing file.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    StartIn(dir);
    EXPECT_EQ(Tape(), (Lines{"old", ""}));
    Type("5+");
    const Lines shown = Tape();
    Stop();
    EXPECT_TRUE(backend.boxes.empty());
    EXPECT_EQ(ReadFile(LogPath()), FileBytes(shown));
    // The settings could not be made beside it; they went to the user's folder.
    EXPECT_FALSE(fs::exists(IniPath()));
    EXPECT_NE(ReadFile(home + "/.config/zq-vudavu/zq-vudavu.ini").find("FontSize=12"),
              std::string::npos);
    ::chmod(dir.c_str(), 0755);
  });
}

// A read-only folder (a bind mount, a shared folder) holding a tape the user
// may not write: the first start in the user's own folder goes on from it.
TEST_F(FilesAppTest, ATapeOutOfReachBesideTheProgramIsWhereTheUsersTapeGoesOnFrom) {
  Stop();
  const std::string bin = dir + "/bin";
  const std::string home = dir + "/home";
  fs::create_directories(bin);
  fs::create_directories(home);
  const std::string oldTape = FileBytes({"   old 1", "   old 2", " "});
  const std::string oldIni = "[ZQ-Vudavu]\r\nFontSize=14\r\nNauhalaskin=1\r\n";
  WriteFile(bin + "/zq-vudavu.log", oldTape);
  WriteFile(bin + "/zq-vudavu.ini", oldIni);
  RunUnprivileged(dir, [&] {
    // Here the files are read-only as well as the folder, unlike in the test before, so saving in
    // place is not possible either.
    ASSERT_EQ(::chmod((bin + "/zq-vudavu.log").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((bin + "/zq-vudavu.ini").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string tape = home + "/.local/share/zq-vudavu/zq-vudavu.log";
    StartIn(bin);
    EXPECT_EQ(TapeFileName, tape);
    EXPECT_EQ(Tape(), (Lines{"   old 1", "   old 2", " ", ""}));
    // The settings are taken over together with the tape: size 14 and the tape mode come from the
    // old ini file.
    EXPECT_EQ(F->Font.Size(), 14);
    EXPECT_TRUE(F->MnNauhalaskin->Checked);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Nauhatiedostoon " + bin +
                                         "/zq-vudavu.log ei voi tallentaa, joten nauha jatkuu "
                                         "tiedostossa " +
                                         tape + ", johon se tallennetaan t\xE4st\xE4 l\xE4htien.");
    Type("5+");
    const Lines shown = Tape();
    Stop();
    EXPECT_EQ(ReadFile(tape), FileBytes(shown));
    EXPECT_EQ(ReadFile(bin + "/zq-vudavu.log"), oldTape);
    EXPECT_EQ(ReadFile(bin + "/zq-vudavu.ini"), oldIni);
    // From now on the user's own files, without a word.
    StartIn(bin);
    EXPECT_TRUE(backend.boxes.empty());
    Lines expected = shown;
    expected.push_back("");
    // The "5+" of the first run is in it, so the tape came from the user's own file and the old
    // one was not taken over a second time.
    EXPECT_EQ(Tape(), expected);
    ::chmod(bin.c_str(), 0755);
  });
}

// Root may write into /usr/bin, and anyone into a folder left open: a
// system-wide program keeps its files in the user's folders all the same.
TEST_F(FilesAppTest, AProgramInASystemFolderKeepsItsFilesInTheUsersFoldersWhoeverRunsIt) {
  Stop();
  // The folder is made inside the try but has to outlive it, hence the optional.
  std::optional<TempFolder> system;
  try {
    system.emplace("zq-test", "/opt");
  } catch (const std::exception&) {
    GTEST_SKIP() << "no folder can be made in /opt (as root, as CI runs, it can)";
  }
  const std::string top = dir;
  const std::string bin = system->Path();
  // Open to everyone, so a lack of rights cannot be what sends the files to the user's folders;
  // only the program's place can.
  ASSERT_EQ(::chmod(bin.c_str(), 0777), 0);
  // Root's tape from the days the program kept it there goes on.
  WriteFile(bin + "/zq-vudavu.log", FileBytes({"   old", " "}));
  // One start, a sum and a close with the given home; before is the tape expected at the start,
  // boxes the number of boxes by then.
  auto run = [&](const std::string& home, const Lines& before, size_t boxes) {
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    StartIn(bin);
    EXPECT_EQ(Tape(), before);
    EXPECT_EQ(backend.boxes.size(), boxes);
    Type("5+3=");
    const Lines shown = Tape();
    Stop();
    EXPECT_EQ(ReadFile(home + "/.local/share/zq-vudavu/zq-vudavu.log"), FileBytes(shown));
    EXPECT_NE(ReadFile(home + "/.config/zq-vudavu/zq-vudavu.ini").find("FontSize=12"),
              std::string::npos);
  };
  // The old tape beside the program is continued, and the one box tells of it. The folder
  // root-home does not exist yet, so the program has to make that too.
  run(top + "/root-home", {"   old", " ", ""}, 1);
  // Otherwise the second user's first start would go on from this tape as well, instead of
  // beginning with an empty one and no box.
  fs::remove(bin + "/zq-vudavu.log");
  const std::string home = top + "/home";
  fs::create_directories(home);
  RunUnprivileged(top, [&] { run(home, {"", ""}, 0); });
  // StartIn had moved dir to the folder in /opt; the fixture gets its own back.
  dir = top;
  Lines left;
  for (const auto& e : fs::directory_iterator(bin)) left.push_back(e.path().filename());
  // The test removed the old tape itself, so whatever is found now would have been written by one
  // of the two runs.
  EXPECT_EQ(left, Lines{});
}

// ---- a tape of another user stays theirs

TEST_F(FilesAppTest, ATapeSavedByRootStaysItsOwnersTape) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (as the tests run in CI)";
  Stop();
  WriteFile(LogPath(), "old\r\n");
  WriteFile(IniPath(), "[ZQ-Vudavu]\r\nFontSize=14\r\n");
  for (const std::string& path : {LogPath(), IniPath()}) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  }
  Start();
  Type("5+");
  const Lines shown = Tape();
  Stop();
  EXPECT_EQ(ReadFile(LogPath()), FileBytes(shown));
  // The ini file made above has no such key, so finding it proves that the settings were really
  // saved and that the checks below do not look at an untouched file.
  EXPECT_NE(ReadFile(IniPath()).find("Paikka="), std::string::npos);
  // A new file put in the old one's place would belong to root, and with mode 0600 its owner could
  // no longer read it. Owner, group and mode must therefore all come through the save.
  for (const std::string& path : {LogPath(), IniPath()}) {
    SCOPED_TRACE(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

}  // namespace
}  // namespace zq::test
