// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The list box's lines: every change keeps the others intact, also once the
// lines share their buffer with a loaded file and after it is packed again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Strings.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace zq {
namespace {

TEST(Strings, TextFormLineEnds) {
  struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"crlf", "a\r\nbc\r\n", {"a", "bc"}},
      {"lf only", "a\nbc\n", {"a", "bc"}},
      {"cr only", "a\rbc\r", {"a", "bc"}},
      {"no final end", "a\r\nbc", {"a", "bc"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
      {"nul read as a blank", std::string("a\r\nb\0c\r\n\0", 9), {"a", "b c", " "}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    TStrings s;
    s.SetText(c.text);
    EXPECT_EQ(s.Lines(), c.lines) << c.name;
  }
}

TEST(Strings, ChangesAfterALoadKeepEveryOtherLine) {
  TStrings s;
  s.SetText("one\r\ntwo\r\nthree\r\n");
  s.Put(2, "THREE!");  // the last line, at the buffer's end
  s.Put(0, "1");       // a line in the middle of the buffer
  s.Add("");
  s.Put(3, "four");  // the empty current line
  s.Insert(1, "one and a half");
  s.Delete(2);
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"1", "one and a half", "THREE!", "four"}));
  EXPECT_THROW(s.Strings(4), EListError);
  EXPECT_THROW(s.Put(-1, "x"), EListError);
  EXPECT_THROW(s.Delete(4), EListError);
  EXPECT_THROW(s.Insert(5, "x"), EListError);
}

TEST(Strings, EmptyLinesSurviveTheBufferShrinking) {
  TStrings s;
  s.Add("abcdef");
  s.Add("");
  s.Add("");
  s.Delete(0);  // the buffer gives its room back
  s.Put(0, "x");
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"x", ""}));
  EXPECT_EQ(s.View(1), "");
}

// A view reads the list's own lines, cut to those it has, and refuses to
// read once the list has changed under it (a long print over a tape that
// was edited meanwhile would read freed bytes).
TEST(Strings, AViewReadsTheLinesUntilTheListChanges) {
  TStrings s;
  s.SetText("+ 1\r\n= 2\r\nkolme\r\n\r\n");
  const TStringsView all(s);
  EXPECT_EQ(all.Lines(), (std::vector<std::string>{"+ 1", "= 2", "kolme", ""}));
  const TStringsView middle(s, 1, 2);
  EXPECT_EQ(middle.Lines(), (std::vector<std::string>{"= 2", "kolme"}));
  EXPECT_EQ(middle.From(1).Lines(), std::vector<std::string>{"kolme"});
  EXPECT_EQ(middle.From(5).Count(), 0);
  EXPECT_EQ(TStringsView(s, 3, 10).Lines(), std::vector<std::string>{""});
  EXPECT_EQ(TStringsView(s, 9, 1).Count(), 0);
  EXPECT_EQ(TStringsView().Count(), 0);
  EXPECT_THROW(middle.View(2), EListError);
  EXPECT_THROW(middle.View(-1), EListError);
  struct Change {
    const char* name;
    std::function<void(TStrings&)> apply;
  };
  const Change changes[] = {
      {"Add", [](TStrings& l) { l.Add("x"); }},
      {"Put", [](TStrings& l) { l.Put(0, "x"); }},
      {"Insert", [](TStrings& l) { l.Insert(0, "x"); }},
      {"Delete", [](TStrings& l) { l.Delete(0); }},
      {"Clear", [](TStrings& l) { l.Clear(); }},
      {"Assign", [](TStrings& l) { l.Assign({"x"}); }},
      {"SetText", [](TStrings& l) { l.SetText("x\r\n"); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    TStrings l;
    l.Assign({"a", "b"});
    const TStringsView v(l);
    ASSERT_EQ(v.View(1), "b");
    c.apply(l);
    EXPECT_THROW(v.View(0), EListError);
    EXPECT_EQ(TStringsView(l).Count(), l.Count());
  }
}

// A model to compare with: random edits on both, many of them replacing
// lines in the middle so that the buffer is packed again now and then.
TEST(Strings, RandomEditsMatchAPlainList) {
  std::mt19937 rng(7);
  TStrings s;
  std::vector<std::string> model;
  s.SetText("start\r\n");
  model.push_back("start");
  for (int step = 0; step < 20000; ++step) {
    const std::string line(rng() % 2000, static_cast<char>('a' + rng() % 26));
    const int n = static_cast<int>(model.size());
    switch (rng() % 5) {
      case 0:
        s.Add(line);
        model.push_back(line);
        break;
      case 1:
        if (n > 0) {
          const int i = static_cast<int>(rng() % n);
          s.Put(i, line);
          model[i] = line;
        }
        break;
      case 2:
        if (n > 0) {
          const int i = n - 1;
          s.Put(i, line);
          model[i] = line;
        }
        break;
      case 3: {
        const int i = static_cast<int>(rng() % (n + 1));
        s.Insert(i, line);
        model.insert(model.begin() + i, line);
      } break;
      case 4:
        if (n > 1) {
          const int i = static_cast<int>(rng() % n);
          s.Delete(i);
          model.erase(model.begin() + i);
        }
        break;
    }
  }
  EXPECT_EQ(s.Lines(), model);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
}

// A long text is split by several threads, each in its own part: the lines
// are the same as one pass finds, whatever line ends meet at the parts'
// edges.
TEST(Strings, ALongTextHasTheLinesOfAShortOne) {
  std::mt19937 rng(11);
  const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
  std::string text;
  std::vector<std::string> lines;
  while (text.size() < (size_t{6} << 20)) {
    const std::string line(1 + rng() % 40, static_cast<char>('a' + rng() % 26));
    const char* end = ends[rng() % 4];
    text += line;
    lines.push_back(line);
    if (std::string(end) == "\n\r") lines.push_back("");
    text += end;
  }
  text += "last";
  lines.push_back("last");
  TStrings s;
  s.SetText(text);
  ASSERT_EQ(s.Count(), static_cast<int>(lines.size()));
  EXPECT_EQ(s.Lines(), lines);
}

// A save to the file the lines came from writes only what changed: nothing
// when it holds them already; in place, the new end alone, when the file's
// lines are still there but for the last one's line end turned into blanks
// (a key finishing the current line) and the new bytes lie within one page;
// anything else, or a file changed by someone else, is written whole.
TEST(StringsFile, ASaveWritesWhatTheFileLacks) {
  const std::string page(4094, 'p');  // with its CR LF, a whole page
  struct {
    const char* name;
    std::string file;
    std::function<void(TStrings&)> change;
    std::function<void(const std::string& path)> meanwhile;
    std::string saved;
    bool rewritten;  // a new file in place of the old one
  } cases[] = {
      {"unchanged", "a\r\nb\r\n", [](TStrings&) {}, nullptr, "a\r\nb\r\n", false},
      {"an empty line added", "a\r\nb\r\n", [](TStrings& s) { s.Add(""); }, nullptr,
       "a\r\nb\r\n\r\n", false},
      {"an empty file and an empty line", "", [](TStrings& s) { s.Add(""); }, nullptr, "\r\n",
       false},
      {"two empty lines added", "a\r\n", [](TStrings& s) { s.Add(""), s.Add(""); }, nullptr,
       "a\r\n\r\n\r\n", false},
      {"a line with text added", "a\r\n", [](TStrings& s) { s.Add("c"); }, nullptr, "a\r\nc\r\n",
       false},
      {"a key after the operator", "a\r\n+\r\n",
       [](TStrings& s) { s.Put(1, "+          5"), s.Add("+"); }, nullptr,
       "a\r\n+          5\r\n+\r\n", false},
      {"the first number on an empty line", "a\r\n\r\n",
       [](TStrings& s) { s.Put(1, "          12"), s.Add("+"); }, nullptr,
       "a\r\n          12\r\n+\r\n", false},
      {"the same text put", "a\r\nb\r\n", [](TStrings& s) { s.Put(1, "b"); }, nullptr, "a\r\nb\r\n",
       false},
      {"the last line's mark changed", "a\r\n+\r\n",
       [](TStrings& s) { s.Put(1, "=         17"), s.Add(" "); }, nullptr,
       "a\r\n=         17\r\n \r\n", true},
      {"a digit right after the mark", "a\r\n+\r\n", [](TStrings& s) { s.Put(1, "+1"); }, nullptr,
       "a\r\n+1\r\n", true},
      {"the last line changed", "a\r\nb\r\n", [](TStrings& s) { s.Put(1, "x"); }, nullptr,
       "a\r\nx\r\n", true},
      {"the last line made longer", "a\r\nb\r\n", [](TStrings& s) { s.Put(1, "bc"); }, nullptr,
       "a\r\nbc\r\n", true},
      {"a line before the last changed", "a\r\nb\r\n",
       [](TStrings& s) { s.Put(0, "x"), s.Add(""); }, nullptr, "x\r\nb\r\n\r\n", true},
      {"a line deleted and an empty one added", "a\r\nb\r\n",
       [](TStrings& s) { s.Delete(1), s.Add(""); }, nullptr, "a\r\n\r\n", true},
      {"the last line deleted", "a\r\nb\r\n", [](TStrings& s) { s.Delete(1); }, nullptr, "a\r\n",
       true},
      {"cleared", "a\r\n", [](TStrings& s) { s.Clear(); }, nullptr, "", true},
      {"ending just before a page's end", page.substr(4) + "\r\n", [](TStrings& s) { s.Add("12"); },
       nullptr, page.substr(4) + "\r\n12\r\n", false},
      {"crossing into the next page", page.substr(2) + "\r\n", [](TStrings& s) { s.Add("12"); },
       nullptr, page.substr(2) + "\r\n12\r\n", true},
      {"starting a new page", page + "\r\n", [](TStrings& s) { s.Add("12"); }, nullptr,
       page + "\r\n12\r\n", false},
      {"more than a page added", "a\r\n", [&](TStrings& s) { s.Add(page + "pppp"); }, nullptr,
       "a\r\n" + page + "pppp\r\n", true},
      {"line feeds only", "a\nb\n", [](TStrings&) {}, nullptr, "a\r\nb\r\n", true},
      {"no last line end", "a\r\nb", [](TStrings& s) { s.Add(""); }, nullptr, "a\r\nb\r\n\r\n",
       true},
      {"a NUL in the file", std::string("a\r\n\0b\r\n", 7), [](TStrings& s) { s.Add(""); }, nullptr,
       "a\r\n b\r\n\r\n", true},
      {"changed by another of the same size", "a\r\nb\r\n", [](TStrings& s) { s.Add(""); },
       [](const std::string& path) {
         test::WriteFile(path + ".other", "X\r\nY\r\n");
         std::filesystem::rename(path + ".other", path);
       },
       "a\r\nb\r\n\r\n", true},
      {"written over in place", "a\r\nb\r\n", [](TStrings& s) { s.Add("c"); },
       [](const std::string& path) {
         FILE* f = std::fopen(path.c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         std::fputs("X", f);
         std::fclose(f);
       },
       "a\r\nb\r\nc\r\n", true},
      {"grown by another", "a\r\nb\r\n", [](TStrings& s) { s.Add("c"); },
       [](const std::string& path) {
         FILE* f = std::fopen(path.c_str(), "ab");
         ASSERT_NE(f, nullptr);
         std::fputs("X\r\n", f);
         std::fclose(f);
       },
       "a\r\nb\r\nc\r\n", true},
  };
  char tmpl[] = "/tmp/zq-strings-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/tape.log";
  for (const auto& c : cases) {
    test::WriteFile(path, c.file);
    TStrings s;
    s.LoadFromFile(path);
    c.change(s);
    if (c.meanwhile) c.meanwhile(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    s.SaveToFile(path);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(test::ReadFile(path), c.saved) << c.name;
    EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten) << c.name;
    // And again, with nothing changed since: nothing to write.
    s.SaveToFile(path);
    struct stat again {};
    ASSERT_EQ(::stat(path.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, after.st_ino) << c.name;
    EXPECT_EQ(again.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << c.name;
    EXPECT_EQ(test::ReadFile(path), c.saved) << c.name;
  }
  // Saved elsewhere, the lines are written whole there; the old file is
  // then no longer theirs.
  test::WriteFile(path, "a\r\n");
  TStrings s;
  s.LoadFromFile(path);
  const std::string other = std::string(tmpl) + "/other.log";
  s.SaveToFile(other);
  EXPECT_EQ(test::ReadFile(other), "a\r\n");
  std::filesystem::remove(path);
  s.Add("");
  s.SaveToFile(path);
  EXPECT_EQ(test::ReadFile(path), "a\r\n\r\n");
  std::filesystem::remove_all(tmpl);
}

// A save in place sweeps what a killed save left, as a save through a new
// file does: beside the file itself, also when the tape is reached through a
// link; a running process's new file is its save under way.
TEST(StringsFile, ASaveInPlaceRemovesWhatKilledSavesLeft) {
  test::TempFolder dir("zq-strings-sweep");
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  std::filesystem::create_directory(dir.Path() + "/real");
  const std::string real = dir.Path() + "/real/tape.log";
  const std::string link = dir.Path() + "/tape.log";
  std::filesystem::create_symlink(real, link);
  const std::string left = real + ".new-" + std::to_string(dead);
  const std::string running = real + ".new-" + std::to_string(::getppid());
  for (const std::string& path : {real, link}) {
    test::WriteFile(real, "a\r\n+\r\n");
    test::WriteFile(left, "killed");
    test::WriteFile(running, "under way");
    struct stat before {};
    ASSERT_EQ(::stat(real.c_str(), &before), 0);
    TStrings s;
    s.LoadFromFile(path);
    s.Put(1, "+          5");
    s.Add("+");
    s.SaveToFile(path);
    struct stat after {};
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << path << ": saved in place";
    EXPECT_EQ(test::ReadFile(real), "a\r\n+          5\r\n+\r\n") << path;
    EXPECT_FALSE(std::filesystem::exists(left)) << path;
    EXPECT_TRUE(std::filesystem::exists(running)) << path;
  }
}

// A write in place cut short (here by a file size limit, as a full disk
// would) is taken back: the file holds its old bytes, and the save that
// follows writes a new file or says it cannot.
TEST(StringsFile, AWriteInPlaceCutShortLeavesTheOldFile) {
  test::TempFolder folder("zq-strings");
  const std::string path = folder.Path() + "/tape.log";
  const std::string old = "a\r\n+\r\n";
  struct {
    const char* name;
    rlim_t limit;  // bytes a file may hold
    bool saved;
  } cases[] = {
      {"cut within the new line", old.size() + 4, false},
      {"cut just after the old end", old.size(), false},
      {"room for it all", 64, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path, old);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      TStrings s;
      s.LoadFromFile(path);
      const rlimit limit{c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
      s.Put(1, "+          5");
      s.Add("+");
      try {
        s.SaveToFile(path);
      } catch (const EFCreateError&) {
        _exit(test::ReadFile(path) == old ? 1 : 11);
      }
      _exit(test::ReadFile(path) == "a\r\n+          5\r\n+\r\n" ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1)
        << "10: no limit, 11: the file changed, 12: saved wrong";
    EXPECT_EQ(test::ReadFile(path), c.saved ? "a\r\n+          5\r\n+\r\n" : old);
    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
      EXPECT_EQ(e.path().filename(), "tape.log");
  }
}

// The lines of a loaded file are written from its own bytes; lines added
// after them follow, and every line survives a change among them.
TEST(StringsFile, ALongLoadedTapeIsSavedWithItsNewLines) {
  char tmpl[] = "/tmp/zq-strings-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 200000; ++i) lines.push_back(std::to_string(i) + " +");
  test::WriteFile(path, test::CrlfLines(lines));
  TStrings s;
  s.LoadFromFile(path);
  ASSERT_EQ(s.Count(), 200000);
  s.Add("new");
  lines.push_back("new");
  // Only added: the file's bytes are copied as they are, the new line after.
  s.SaveToFile(path);
  EXPECT_EQ(test::ReadFile(path), test::CrlfLines(lines));
  s.Add("");
  lines.push_back("");
  s.Put(5, "five");
  lines[5] = "five";
  s.SaveToFile(path);
  EXPECT_EQ(test::ReadFile(path), test::CrlfLines(lines));
  TStrings back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Lines(), lines);
  std::filesystem::remove_all(tmpl);
}

// ---- a long file kept on disk, its lines read when asked

// Whether this folder's file system grants leases: elsewhere a long file is
// read into memory, which the cases below check just the same.
bool LeasesWork(const std::string& folder) {
  const std::string probe = folder + "/lease-probe";
  test::WriteFile(probe, "x");
  const int fd = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (fd >= 0) ::close(fd);
  std::filesystem::remove(probe);
  return ok;
}

// Runs `act` in another process and waits for it: what another program
// does to the file while we hold its lines.
void InAnotherProcess(const std::function<int()>& act) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(act());
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Lines of every kind of line end, some longer than a piece read at a time
// and than a mark's stretch, so that every edge falls somewhere.
std::string MixedText(std::vector<std::string>& lines, size_t size) {
  std::mt19937 rng(13);
  const char* const ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\n"};
  std::string text;
  while (text.size() < size) {
    const size_t len = rng() % 500 == 0 ? 20000 + rng() % 300000 : 1 + rng() % 40;
    const std::string line(len, static_cast<char>('a' + rng() % 26));
    const char* end = ends[rng() % 5];
    text += line;
    lines.push_back(line);
    if (std::string(end) == "\n\r") lines.push_back("");
    text += end;
  }
  text += "last";
  lines.push_back("last");
  return text;
}

TEST(StringsKept, ALongFileReadFromDiskHasTheLinesOfOneInMemory) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> lines;
  const std::string text = MixedText(lines, size_t{9} << 20);
  test::WriteFile(path, text);
  TStrings s;
  s.LoadFromFile(path);
  EXPECT_EQ(s.ReadsFromKeptFile(), LeasesWork(folder.Path()));
  ASSERT_EQ(s.Count(), static_cast<int>(lines.size()));
  // Far apart and in no order: the lines read are let go and read again.
  std::mt19937 rng(5);
  for (int k = 0; k < 20000; ++k) {
    const int i = static_cast<int>(rng() % lines.size());
    ASSERT_EQ(s.View(i), lines[static_cast<size_t>(i)]) << "line " << i;
  }
  EXPECT_EQ(s.Lines(), lines);
  TStrings memory;
  memory.SetText(text);
  EXPECT_EQ(memory.Lines(), lines);
  // Its own bytes are not as a save writes them: saved, every line gets
  // its CR LF.
  s.Add("new");
  lines.push_back("new");
  s.SaveToFile(path);
  EXPECT_EQ(test::ReadFile(path), test::CrlfLines(lines));
}

// Another program cuts the file, writes over it or replaces its bytes while
// we run: the lines we loaded stay ours, and the next save writes them all.
TEST(StringsKept, AFileChangedByAnotherProcessKeepsTheLoadedLines) {
  struct Case {
    const char* name;
    std::function<int(const std::string& path)> meddle;
  } cases[] = {
      {"cut to nothing", [](const std::string& path) { return ::truncate(path.c_str(), 0); }},
      {"cut in the middle",
       [](const std::string& path) { return ::truncate(path.c_str(), 1 << 20); }},
      {"opened to be written anew",
       [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
         const bool ok = fd >= 0 && ::write(fd, "other\r\n", 7) == 7;
         return ok && ::close(fd) == 0 ? 0 : 1;
       }},
      {"written over in place",
       [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_RDWR);
         const std::string junk(4 << 20, 'Z');
         const bool ok = fd >= 0 && ::pwrite(fd, junk.data(), junk.size(), 4096) ==
                                        static_cast<ssize_t>(junk.size());
         return ok && ::close(fd) == 0 ? 0 : 1;
       }},
      {"read", [](const std::string& path) { return test::ReadFile(path).empty() ? 1 : 0; }},
  };
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> base;
  for (int i = 0; i < 500000; ++i) base.push_back(std::to_string(i * 7) + " +");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = base;
    test::WriteFile(path, test::CrlfLines(lines));
    TStrings s;
    s.LoadFromFile(path);
    EXPECT_EQ(s.ReadsFromKeptFile(), LeasesWork(folder.Path()));
    ASSERT_EQ(s.View(s.Count() - 1), lines.back());  // as the list shows it
    InAnotherProcess([&] { return c.meddle(path); });
    EXPECT_FALSE(s.ReadsFromKeptFile());
    EXPECT_EQ(s.Lines(), lines);
    s.Add("12");
    lines.push_back("12");
    s.SaveToFile(path);
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(lines));
  }
}

// Opened for writing elsewhere when we load it, the file cannot be leased:
// its lines are read at once.
TEST(StringsKept, AFileOpenForWritingElsewhereIsReadIntoMemory) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(std::to_string(i));
  test::WriteFile(path, test::CrlfLines(lines));
  const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  TStrings s;
  s.LoadFromFile(path);
  EXPECT_FALSE(s.ReadsFromKeptFile());
  ::close(writer);
  EXPECT_EQ(s.Lines(), lines);
}

// A NUL in a long file: read as a blank in memory, the file left alone.
TEST(StringsKept, ALongFileWithANulIsReadAsBlanksInMemory) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(std::to_string(i));
  std::string text = test::CrlfLines(lines);
  text[text.size() / 2] = '\0';
  test::WriteFile(path, text);
  TStrings s;
  EXPECT_TRUE(s.LoadFromFile(path));
  EXPECT_FALSE(s.ReadsFromKeptFile());
  std::replace(text.begin(), text.end(), '\0', ' ');
  TStrings memory;
  memory.SetText(text);
  EXPECT_EQ(s.Lines(), memory.Lines());
  EXPECT_EQ(test::ReadFile(path).find('\0'), text.size() / 2);
}

// In a folder without write access the file is rewritten in place: our own
// writing takes the kept lines into memory first, so none is read back
// half written.
TEST(StringsKept, ALongFileRewrittenInPlaceKeepsEveryLine) {
  test::TempFolder folder("zq-kept");
  const std::string& dir = folder.Path();
  const std::string path = dir + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(std::to_string(i) + " =");
  test::WriteFile(path, test::CrlfLines(lines));
  test::RunUnprivileged(dir, [&] {
    TStrings s;
    s.LoadFromFile(path);
    EXPECT_EQ(s.ReadsFromKeptFile(), LeasesWork(dir));
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    s.Put(3, "three");
    lines[3] = "three";
    s.Add("new");
    lines.push_back("new");
    s.SaveToFile(path);
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(lines));
    EXPECT_EQ(s.Lines(), lines);
    ::chmod(dir.c_str(), 0755);
  });
}

// An empty line added to a long kept file is its line end, written through
// the descriptor that holds the lease: the file is not replaced and its
// lines stay on disk. Where the file is open elsewhere to read, only a read
// lease can be had, and the save is a new file instead.
TEST(StringsKept, AnEmptyLineIsAddedThroughTheLease) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(std::to_string(i) + " -");
  const bool leases = LeasesWork(folder.Path());
  for (const bool readElsewhere : {false, true}) {
    SCOPED_TRACE(readElsewhere ? "open elsewhere to read" : "open nowhere else");
    std::vector<std::string> expected = lines;
    test::WriteFile(path, test::CrlfLines(expected));
    const int reader = readElsewhere ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TStrings s;
    s.LoadFromFile(path);
    EXPECT_EQ(s.ReadsFromKeptFile(), leases);
    for (int round = 0; round < 2; ++round) {
      s.Add("");
      expected.push_back("");
      s.SaveToFile(path);
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, !readElsewhere || !leases);
    EXPECT_EQ(after.st_size, before.st_size + 4);
    EXPECT_EQ(s.ReadsFromKeptFile(), leases);
    // Read here too, the file is opened once more: the lines stay.
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(expected));
    EXPECT_EQ(s.Lines(), expected);
    if (reader >= 0) ::close(reader);
  }
}

// Keys typed on a long kept file are saved in place, through the lease
// where there is one; a save that crosses a page, or one of a line further
// back, is a new file, whose lines come from the kept file's bytes and the
// lines after them, however many saves in place came between.
TEST(StringsKept, KeysAreSavedInPlaceAndLaterSavesStillCopyTheFile) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(std::to_string(i) + " -");
  const bool leases = LeasesWork(folder.Path());
  for (const bool readElsewhere : {false, true}) {
    SCOPED_TRACE(readElsewhere ? "open elsewhere to read" : "open nowhere else");
    std::vector<std::string> model = lines;
    test::WriteFile(path, test::CrlfLines(model));
    const int reader = readElsewhere ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    TStrings s;
    s.LoadFromFile(path);
    EXPECT_EQ(s.ReadsFromKeptFile(), leases);
    s.Add("");
    model.push_back("");
    int renamed = 0;
    auto keys = [&](int rounds) {
      for (int k = 0; k < rounds; ++k) {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const std::string line =
            (model.back().empty() ? " " : model.back()) + "         " + std::to_string(k % 97 + 1);
        s.Put(s.Count() - 1, line);
        model.back() = line;
        s.Add("+");
        model.push_back("+");
        s.SaveToFile(path);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        if (after.st_ino != before.st_ino) ++renamed;
      }
    };
    keys(400);  // some 5,600 bytes: at least one page crossed
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(model));
    EXPECT_GE(renamed, 1);
    EXPECT_LE(renamed, readElsewhere && leases ? 4 : 3);
    EXPECT_EQ(s.ReadsFromKeptFile(), leases);
    s.Put(5, "five");
    model[5] = "five";
    s.SaveToFile(path);
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(model));
    renamed = 0;
    keys(40);
    EXPECT_LE(renamed, 1);
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(model));
    EXPECT_EQ(s.Lines(), model);
    TStrings back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Lines(), model);
    if (reader >= 0) ::close(reader);
  }
}

// Random edits of a long kept file against a plain list: a line put however
// far back is kept beside the file's lines and saved among them; an insert
// or a delete takes the file's lines after it into memory.
TEST(StringsKept, EditsOfAKeptFileMatchAPlainList) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> model;
  for (int i = 0; i < 200000; ++i) model.push_back(std::to_string(i) + " *");
  test::WriteFile(path, test::CrlfLines(model));
  TStrings s;
  s.LoadFromFile(path);
  std::mt19937 rng(3);
  auto put = [&](int i) {
    const std::string line(rng() % 30, static_cast<char>('a' + rng() % 26));
    s.Put(i, line);
    model[static_cast<size_t>(i)] = line;
  };
  for (int step = 0; step < 3000; ++step) {
    const int n = static_cast<int>(model.size());
    if (step % 7 == 0) {
      s.Add("+");
      model.push_back("+");
    } else {
      put(step % 5 == 0 ? n - 1 : static_cast<int>(rng() % static_cast<unsigned>(n)));
    }
  }
  put(0);
  put(199999);  // the file's last line
  // Long lines put over and over: what they leave behind is packed away.
  for (int step = 0; step < 2000; ++step) {
    const int i = step % 2 == 0 ? 7 : 150000;
    const std::string line(1000 + rng() % 1000, static_cast<char>('A' + step % 26));
    s.Put(i, line);
    model[static_cast<size_t>(i)] = line;
  }
  EXPECT_EQ(s.ReadsFromKeptFile(), LeasesWork(folder.Path()));
  EXPECT_EQ(s.Lines(), model);
  s.SaveToFile(path);
  EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(model));
  // Far back, an insert and a delete: every line after them moves.
  s.Insert(1000, "inserted");
  model.insert(model.begin() + 1000, "inserted");
  s.Delete(500);
  model.erase(model.begin() + 500);
  for (int step = 0; step < 300; ++step) put(static_cast<int>(rng() % model.size()));
  EXPECT_EQ(s.Lines(), model);
  s.SaveToFile(path);
  EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(model));
  TStrings back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Lines(), model);
}

// Loaded again, or read whole, while a list of this program keeps it, the
// file opens all the same: the list that kept it takes its lines into
// memory first.
TEST(StringsKept, AKeptFileLoadedAgainInTheSameProgramOpens) {
  test::TempFolder folder("zq-kept");
  const std::string path = folder.Path() + "/tape.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 300000; ++i) lines.push_back(std::to_string(i) + " /");
  test::WriteFile(path, test::CrlfLines(lines));
  TStrings first;
  first.LoadFromFile(path);
  first.LoadFromFile(path);
  TStrings second;
  second.LoadFromFile(path);
  std::string bytes;
  ASSERT_TRUE(files::ReadWholeFile(path, bytes));
  EXPECT_TRUE(bytes == test::CrlfLines(lines));
  EXPECT_EQ(first.Lines(), lines);
  EXPECT_EQ(second.Lines(), lines);
}

// ---- the line index beside a long file

// The index's words as the file has them, and sealed again after a change:
// what a forged or mistaken index that looks whole would hold.
std::vector<uint64_t> IndexWords(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  std::vector<uint64_t> w(bytes.size() / 8);
  std::memcpy(w.data(), bytes.data(), w.size() * 8);
  return w;
}
void Reseal(const std::string& path, std::vector<uint64_t> w) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    h ^= w[i];
    h *= 0x100000001b3ULL;
    h ^= h >> 29;
  }
  w.back() = h;
  std::string bytes(w.size() * 8, '\0');
  std::memcpy(bytes.data(), w.data(), bytes.size());
  test::WriteFile(path, bytes);
}

std::vector<std::string> IndexedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back(i % 97 == 0 ? "" : "+ " + std::to_string(i * 13));
  return lines;
}

// Edits of every kind a session makes, each saved and then indexed: a later
// load that takes the index has the lines a full count finds.
TEST(StringsIndex, ALoadThroughTheIndexHasTheLinesOfAFullCount) {
  test::TempFolder folder("zq-index");
  const std::string path = folder.Path() + "/tape.log";
  const std::string index = folder.Path() + "/tape.idx";
  std::vector<std::string> lines = IndexedLines(300000);
  test::WriteFile(path, test::CrlfLines(lines));
  {
    TStrings s;
    s.LoadFromFile(path, index);
    EXPECT_FALSE(s.CountedByIndex()) << "no index yet";
    ASSERT_TRUE(s.SaveIndex(path, index));
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TStrings s;
    s.LoadFromFile(path, index);
    ASSERT_TRUE(s.CountedByIndex());
    ASSERT_EQ(s.Count(), static_cast<int>(lines.size()));
    EXPECT_EQ(s.View(s.Count() - 1), lines.back());
    // A key (the last line given its number and a new one), a long line,
    // corrections of older lines longer and shorter than they were.
    const int last = s.Count() - 1;
    lines[static_cast<size_t>(last)] += "  5";
    s.Put(last, lines[static_cast<size_t>(last)]);
    for (int k = 0; k < (round % 3 == 0 ? 400 : 1); ++k) {
      lines.push_back(round == 5 && k == 0 ? std::string(70000, 'w') : "+ " + std::to_string(k));
      s.Add(lines.back());
    }
    if (round % 4 == 2) {
      // An insertion and a removal among the file's lines: from there on
      // the lines are the list's own.
      const int at = static_cast<int>(rng() % static_cast<unsigned>(last));
      s.Insert(at, "ins");
      lines.insert(lines.begin() + at, "ins");
      s.Delete(at / 2);
      lines.erase(lines.begin() + at / 2);
    }
    if (round % 2 == 1) {
      for (int k = 0; k < 3; ++k) {
        const int at = static_cast<int>(rng() % static_cast<unsigned>(last));
        lines[static_cast<size_t>(at)] = k == 0 ? "" : std::string(1 + rng() % 60, 'c');
        s.Put(at, lines[static_cast<size_t>(at)]);
      }
    }
    s.SaveToFile(path);
    ASSERT_TRUE(s.SaveIndex(path, index));
    const auto written = std::filesystem::last_write_time(index);
    EXPECT_TRUE(s.SaveIndex(path, index));
    EXPECT_EQ(std::filesystem::last_write_time(index), written) << "an index written again";
    TStrings full;
    full.LoadFromFile(path);
    ASSERT_EQ(full.Lines(), lines);
    TStrings indexed;
    indexed.LoadFromFile(path, index);
    EXPECT_TRUE(indexed.CountedByIndex());
    EXPECT_EQ(indexed.Lines(), lines);
    EXPECT_TRUE(indexed.CountedByIndex()) << "a stretch that did not fit";
  }
}

// An index that does not tell of the file as it is now, or is not whole:
// the lines are counted, and are the file's.
TEST(StringsIndex, AnIndexOfAnotherFileOrNotWholeIsPassedOver) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& index)> meddle;
  } cases[] = {
      {"the file touched",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0);
       }},
      {"a line added by another program",
       [](const std::string& path, const std::string&) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, "9\r\n", 3), 3);
         ::close(fd);
       }},
      {"the file written over with bytes of the same size",
       [](const std::string& path, const std::string&) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, "\r\nab", 4, 100), 4);
         ::close(fd);
       }},
      {"a copy of the file in its place",
       [](const std::string& path, const std::string&) {
         const std::string bytes = test::ReadFile(path);
         std::filesystem::remove(path);
         test::WriteFile(path, bytes);
       }},
      {"a byte of the index changed",
       [](const std::string&, const std::string& index) {
         std::string bytes = test::ReadFile(index);
         bytes[bytes.size() / 2] ^= 4;
         test::WriteFile(index, bytes);
       }},
      {"the index cut short",
       [](const std::string&, const std::string& index) {
         ASSERT_EQ(::truncate(index.c_str(), 4096), 0);
       }},
      {"an empty index",
       [](const std::string&, const std::string& index) { test::WriteFile(index, ""); }},
      {"a folder under the index's name",
       [](const std::string&, const std::string& index) {
         std::filesystem::remove(index);
         std::filesystem::create_directory(index);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder("zq-index");
    const std::string path = folder.Path() + "/tape.log";
    const std::string index = folder.Path() + "/tape.idx";
    test::WriteFile(path, test::CrlfLines(IndexedLines(200000)));
    {
      TStrings s;
      s.LoadFromFile(path);
      ASSERT_TRUE(s.SaveIndex(path, index));
    }
    c.meddle(path, index);
    TStrings full;
    full.LoadFromFile(path);
    TStrings s;
    s.LoadFromFile(path, index);
    EXPECT_FALSE(s.CountedByIndex());
    EXPECT_EQ(s.Lines(), full.Lines());
  }
}

// An index that looks whole and tells of the file, but whose marks the
// lines do not fit once read: they are counted after all, where the load
// reads them (the last lines) or wherever they are read later; lines
// added since stay after the file's.
TEST(StringsIndex, LinesThatDoNotFitTheMarksAreCountedAfterAll) {
  struct Case {
    const char* name;
    bool atLoad;  // found by the load, which reads the last lines
    std::function<void(std::vector<uint64_t>& w)> forge;
  } cases[] = {
      // Words: 10 the marks' count, 11 on the marks as line, offset.
      {"a mark inside a line", false, [](std::vector<uint64_t>& w) { w[11 + 2 * 100 + 1] += 3; }},
      {"a mark a line early", false, [](std::vector<uint64_t>& w) { w[11 + 2 * 100] -= 1; }},
      {"a mark a line late", false, [](std::vector<uint64_t>& w) { w[11 + 2 * 100] += 1; }},
      {"a mark a line on, its number as it was", false,
       [](std::vector<uint64_t>& w) { w[11 + 2 * 100 + 1] += 10; }},  // the lines are ten bytes
      {"one line more than the file has", true,
       [](std::vector<uint64_t>& w) {
         w[8] += 1;
         w[w.size() - 3] += 1;
       }},
      {"the last mark inside a line", true, [](std::vector<uint64_t>& w) { w[w.size() - 4] += 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder("zq-index");
    const std::string path = folder.Path() + "/tape.log";
    const std::string index = folder.Path() + "/tape.idx";
    std::vector<std::string> lines;
    for (int i = 0; i < 200000; ++i) lines.push_back("+ " + std::to_string(100000 + i));
    test::WriteFile(path, test::CrlfLines(lines));
    {
      TStrings s;
      s.LoadFromFile(path);
      ASSERT_TRUE(s.SaveIndex(path, index));
    }
    std::vector<uint64_t> w = IndexWords(index);
    ASSERT_GT(w[10], 200u);
    c.forge(w);
    Reseal(index, w);
    TStrings s;
    s.LoadFromFile(path, index);
    EXPECT_EQ(s.CountedByIndex(), !c.atLoad);
    s.Add("12");
    std::vector<std::string> want = lines;
    want.push_back("12");
    EXPECT_EQ(s.Lines(), want);
    EXPECT_FALSE(s.CountedByIndex());
    // The next save writes the whole file, and the index after it is right.
    s.SaveToFile(path);
    EXPECT_TRUE(test::ReadFile(path) == test::CrlfLines(want));
    ASSERT_TRUE(s.SaveIndex(path, index));
    TStrings again;
    again.LoadFromFile(path, index);
    EXPECT_TRUE(again.CountedByIndex());
    EXPECT_EQ(again.Lines(), want);
  }
}

// A short file has no index: it is counted faster than one is read, and
// one left from when it was long goes.
TEST(StringsIndex, AShortFileHasNone) {
  test::TempFolder folder("zq-index");
  const std::string path = folder.Path() + "/tape.log";
  const std::string index = folder.Path() + "/tape.idx";
  test::WriteFile(path, test::CrlfLines(IndexedLines(200000)));
  TStrings s;
  s.LoadFromFile(path, index);
  ASSERT_TRUE(s.SaveIndex(path, index));
  s.Clear();
  s.Add("1");
  s.SaveToFile(path);
  EXPECT_FALSE(s.SaveIndex(path, index));
  EXPECT_FALSE(std::filesystem::exists(index));
}

// Lines that do not all end in CR LF give no index until a save has
// written them so; nor does a file that is not the one last saved.
TEST(StringsIndex, OnlyAFileAsASaveWritesItIsIndexed) {
  test::TempFolder folder("zq-index");
  const std::string path = folder.Path() + "/tape.log";
  const std::string index = folder.Path() + "/tape.idx";
  std::vector<std::string> lines = IndexedLines(200000);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  test::WriteFile(path, text);
  TStrings s;
  s.LoadFromFile(path);
  EXPECT_FALSE(s.SaveIndex(path, index));
  s.Add("7");
  lines.push_back("7");
  s.SaveToFile(path);
  EXPECT_FALSE(s.SaveIndex(path, index)) << "the loaded lines' ends were not CR LF";
  TStrings next;
  next.LoadFromFile(path, index);
  EXPECT_TRUE(next.SaveIndex(path, index));
  EXPECT_FALSE(next.SaveIndex(folder.Path() + "/other.log", index));
  test::WriteFile(path, test::CrlfLines(lines) + "8\r\n");
  EXPECT_FALSE(next.SaveIndex(path, index)) << "the file changed since";
  TStrings last;
  last.LoadFromFile(path, index);
  EXPECT_FALSE(last.CountedByIndex());
  lines.push_back("8");
  EXPECT_EQ(last.Lines(), lines);
}

// Root, loading another user's tape, leaves no file of its own beside it.
TEST(StringsIndex, NoIndexBesideAnotherUsersTape) {
  test::TempFolder folder("zq-index");
  const std::string path = folder.Path() + "/tape.log";
  const std::string index = folder.Path() + "/tape.idx";
  test::WriteFile(path, test::CrlfLines(IndexedLines(200000)));
  std::string why;
  ASSERT_TRUE(test::HandToUnprivileged(folder.Path(), why)) << why;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const bool mine = st.st_uid == ::geteuid();  // not when run as root
  TStrings s;
  s.LoadFromFile(path, index);
  EXPECT_EQ(s.SaveIndex(path, index), mine);
  EXPECT_EQ(std::filesystem::exists(index), mine);
}

}  // namespace
}  // namespace zq
