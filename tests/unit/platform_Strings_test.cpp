// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The list box's lines: every change keeps the others intact, also once the
// lines share their buffer with a loaded file and after it is packed again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"
#include "tests/support/Files.h"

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
// when it holds them already, the line end alone for one empty line added;
// anything else, or a file changed by someone else, is written whole.
TEST(StringsFile, ASaveWritesWhatTheFileLacks) {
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
       "a\r\n\r\n\r\n", true},
      {"a line with text added", "a\r\n", [](TStrings& s) { s.Add("c"); }, nullptr, "a\r\nc\r\n",
       true},
      {"the last line changed", "a\r\nb\r\n", [](TStrings& s) { s.Put(1, "x"); }, nullptr,
       "a\r\nx\r\n", true},
      {"a line deleted and an empty one added", "a\r\nb\r\n",
       [](TStrings& s) { s.Delete(1), s.Add(""); }, nullptr, "a\r\n\r\n", true},
      {"cleared", "a\r\n", [](TStrings& s) { s.Clear(); }, nullptr, "", true},
      {"line feeds only", "a\nb\n", [](TStrings&) {}, nullptr, "a\r\nb\r\n", true},
      {"no last line end", "a\r\nb", [](TStrings& s) { s.Add(""); }, nullptr, "a\r\nb\r\n\r\n",
       true},
      {"a NUL in the file", std::string("a\r\n\0b\r\n", 7), [](TStrings&) {}, nullptr,
       "a\r\n b\r\n", true},
      {"changed by another of the same size", "a\r\nb\r\n", [](TStrings& s) { s.Add(""); },
       [](const std::string& path) {
         test::WriteFile(path + ".other", "X\r\nY\r\n");
         std::filesystem::rename(path + ".other", path);
       },
       "a\r\nb\r\n\r\n", true},
      {"written over in place", "a\r\nb\r\n", [](TStrings&) {},
       [](const std::string& path) {
         FILE* f = std::fopen(path.c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         std::fputs("X", f);
         std::fclose(f);
       },
       "a\r\nb\r\n", true},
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
  s.Put(5, "five");
  lines[5] = "five";
  s.SaveToFile(path);
  EXPECT_EQ(test::ReadFile(path), test::CrlfLines(lines));
  TStrings back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Lines(), lines);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace zq
