// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/IniFile.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"
#include "platform/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// lstat looks at the name itself, so a dangling symbolic link also counts as existing. Each
// failure of the call, not only a missing name, gives false.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Follows Next from First until null and copies the texts, so the result stays usable after the
// list has been emptied.
Lines LinesOf(const TLineList& list) {
  Lines out;
  for (const TListaRivi* n = list.First; n != nullptr; n = n->Next) out.push_back(n->Text);
  return out;
}

// Gives each test an empty folder of its own and a settings path inside it that does not exist
// yet. A test that needs a file must write it first. The folder is held in an optional so that
// SetUp can create it and TearDown can remove it at a chosen moment.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTextUtil();
    folder_.emplace("zq-ini");
    dir_ = folder_->Path();
    path_ = dir_ + "/zq-vudavu.ini";
  }

  // The order matters: leftovers are looked for while the folder still exists, then its access
  // rights are restored, and only then is it removed.
  void TearDown() override {
    // No half-written new file may stay beside the settings file.
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an empty loop instead of an
    // exception that would skip the cleanup below.
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
      EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
    }
    // A test that stops between its two chmod calls leaves the folder without write access, and
    // then its entries could not be deleted.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    folder_.reset();
    // The shared object lives on between tests, so lines left in it by one call could reach the
    // next. This check runs after each test of the fixture, including those where a call threw.
    EXPECT_EQ(SharedIniFile().Lines.Count, 0) << "lines outlived their call";
  }

  // The order of a directory listing is unspecified. Comparing the result with a fixed vector is
  // therefore only sound for at most one entry, as the tests here do; more names would need
  // sorting.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  // Uses its own TIniFile rather than the shared one, so the split lines can be seen before any
  // key lookup. The lines are copied before Done, which empties the list.
  Lines Loaded(const std::string& bytes) {
    test::WriteFile(path_, bytes);
    TIniFile ini;
    ini.Init(path_);
    Lines lines = LinesOf(ini.Lines);
    ini.Done();
    return lines;
  }

  std::optional<test::TempFolder> folder_;
  std::string dir_;
  std::string path_;
};

// Has a comment before the first header and an empty line between the two sections, so a key added
// to the first section must go above that empty line.
const Lines kExample = {"; comment", "[ZQ-Vudavu]", "Paikka=120,80,320,480", "fontsize=12", "",
                        "[Muu]",     "X=1"};

// The steps build on each other, as each write starts from the file the last one left. In turn
// they add a key to a section in the middle, replace a key spelled in another case, add to the
// last section, and create a new section behind a separating empty line.
TEST_F(IniFileTest, FourWritesGiveTheDocumentedFileByteForByte) {
  test::WriteFile(path_, test::CrlfLines(kExample));
  struct Step {
    const char* section;
    const char* key;
    const char* value;
    Lines after;
  };
  const Step steps[] = {
      {"ZQ-Vudavu",
       "Nauhalaskin",
       "1",
       {"; comment", "[ZQ-Vudavu]", "Paikka=120,80,320,480", "fontsize=12", "Nauhalaskin=1", "",
        "[Muu]", "X=1"}},
      {"zq-vudavu",
       "FontSize",
       "14",
       {"; comment", "[ZQ-Vudavu]", "Paikka=120,80,320,480", "FontSize=14", "Nauhalaskin=1", "",
        "[Muu]", "X=1"}},
      {"Muu",
       "Y",
       "2",
       {"; comment", "[ZQ-Vudavu]", "Paikka=120,80,320,480", "FontSize=14", "Nauhalaskin=1", "",
        "[Muu]", "X=1", "Y=2"}},
      {"Uusi",
       "A",
       "b",
       {"; comment", "[ZQ-Vudavu]", "Paikka=120,80,320,480", "FontSize=14", "Nauhalaskin=1", "",
        "[Muu]", "X=1", "Y=2", "", "[Uusi]", "A=b"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_TRUE(WriteIniString(s.section, s.key, s.value, path_));
    EXPECT_EQ(test::ReadFile(path_), test::CrlfLines(s.after));
  }
  // Spelled out as plain bytes so that the line ends are checked without relying on CrlfLines,
  // which made the expected texts above.
  EXPECT_EQ(test::ReadFile(path_),
            "; comment\r\n[ZQ-Vudavu]\r\nPaikka=120,80,320,480\r\nFontSize=14\r\nNauhalaskin=1\r\n"
            "\r\n[Muu]\r\nX=1\r\nY=2\r\n\r\n[Uusi]\r\nA=b\r\n");

  int32_t size = 0;
  // The default 12 differs from the stored 14, so a 14 can only come from the file. The lower-case
  // key must also match the line FontSize=14.
  EXPECT_TRUE(ReadIniInt("ZQ-Vudavu", "fontsize", 12, size, path_));
  EXPECT_EQ(size, 14);
  // The old content shows that a failed read still overwrites the variable, here with an empty
  // default.
  std::string value = "stale";
  EXPECT_FALSE(ReadIniString("ZQ-Vudavu", "Sarake", "", value, path_));
  EXPECT_EQ(value, "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"zq-vudavu.ini"});
}

// Each CR ends a line and takes at most one directly following LF with it. An LF anywhere else is
// ordinary text, and Ctrl-Z ends the input. A line end at the very end of the file does not add an
// empty line.
TEST_F(IniFileTest, LinesAreCutAtCarriageReturns) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // For example, CR LF, CR, CR LF are three line ends and so give three empty lines. The literal
  // for Ctrl-Z at the start is split in two because the letter a would otherwise be read as
  // another hex digit. Strings with a NUL carry an explicit length, since the constructor would
  // stop at the NUL without it.
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR only", "a\rb\r", {"a", "b"}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"one line without end", "abc", {"abc"}},
      {"LF only is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"LF before CR is part of the line", "a\n\rb", {"a\n", "b"}},
      {"only one LF belongs to the line end", "a\r\n\nb", {"a", "\nb"}},
      {"empty lines", "\r\n\r\r\n", {"", "", ""}},
      {"a lone CR", "\r", {""}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
      {"Ctrl-Z at the start",
       std::string("\x1a"
                   "a\r\n"),
       {}},
      {"Ctrl-Z between CR and LF", "a\r\x1a\nb", {"a"}},
      {"NUL is an ordinary character",
       std::string("a\0b\r\n\0", 6),
       {std::string("a\0b", 3), std::string(1, '\0')}},
      {"high bytes", "\x80\xff\xe4=\xa0\r\n", {"\x80\xff\xe4=\xa0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Loaded(c.bytes), c.lines);
  }
}

// The cases fit one rule: the line starts with [ and has a ] at index 2 or later, whatever
// follows. So [] fails because nothing stands between the brackets, while []] passes because its
// second ] is at index 2.
TEST_F(IniFileTest, IsSectionLine) {
  struct Case {
    const char* line;
    bool section;
  };
  const Case cases[] = {
      {"[a]", true},      {"[Main] notes", true}, {"[]]", true},  {"[a]b]", true},
      {"[ab", false},     {"[]", false},          {"[", false},   {"", false},
      {" [Main]", false}, {"a[b]", false},        {"]a[", false}, {";[x]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TIniFile::IsSectionLine(c.line), c.section) << c.line;
}

// A read wants a line that is exactly the bracketed section name, apart from case, and searches
// only up to the next section line. The key is all text before the first =, blanks included, and
// the value is all text after it.
TEST_F(IniFileTest, ReadsFindOnlyWholeHeadersAndExactKeys) {
  // Each line serves a case below. The two FontSize lines differ only in the blank before the =,
  // and the second [S] holds a key that must stay hidden behind the first.
  const Lines file = {"k0=before",     "[Main] notes", "a=1",    "[S]",   "; c=comment", "",
                      "FontSize = 12", "FontSize= 12", "e=",     "x=1=2", ";x2=3",       "=nokey",
                      "[S]",           "only2=yes",    "[T]",    "y=2",   " [U]",        "z=3",
                      "[\xC4\xD6]",    "\xE5=nordic",  "[\xD5]", "q=1"};
  test::WriteFile(path_, test::CrlfLines(file));
  struct Case {
    const char* name;
    std::string section, key;
    bool found;
    std::string value;
  };
  // In section T the line " [U]" is no header because of its leading blank, so z=3 still belongs
  // to T. Case folding also covers some single-byte accented letters: E4 F6 finds C4 D6, and C5
  // finds E5. The pair F5 and D5 is not folded, so that section is not found.
  const Case cases[] = {
      {"key before the first section", "S", "k0", false, "dflt"},
      {"header with text after ]", "Main", "a", false, "dflt"},
      {"blank belongs to the key", "S", "FontSize", true, " 12"},
      {"key with a blank", "S", "FontSize ", true, " 12"},
      {"case of section and key ignored", "s", "FONTSIZE", true, " 12"},
      {"empty value", "S", "e", true, ""},
      {"value keeps further =", "S", "x", true, "1=2"},
      {"key with =", "S", "x=1", false, "dflt"},
      {"empty key", "S", "", false, "dflt"},
      {"comment key", "S", ";x2", false, "dflt"},
      {"comment text", "S", "; c", false, "dflt"},
      {"only the first of two sections", "S", "only2", false, "dflt"},
      {"section ends at the next header", "S", "y", false, "dflt"},
      {"a blank before [ is not a header", "T", "z", true, "3"},
      {"no such section", "U", "z", false, "dflt"},
      {"accented letters fold", "\xE4\xF6", "\xC5", true, "nordic"},
      {"unfolded letters compare exactly", "\xF5", "q", false, "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a text that is in no case, so the variable must be set on success and on failure
    // alike.
    std::string value = "old";
    EXPECT_EQ(ReadIniString(c.section, c.key, "dflt", value, path_), c.found);
    EXPECT_EQ(value, c.value);
  }
  // Reads never write.
  EXPECT_EQ(test::ReadFile(path_), test::CrlfLines(file));
}

// A leading blank is skipped and conversion stops at the first character that is no digit, so "
// 12" gives 12 and "7x" gives 7. The default 42 is used only for the key that is absent.
TEST_F(IniFileTest, ReadIniIntConvertsTheStoredText) {
  test::WriteFile(path_, test::CrlfLines({"[S]", "a= 12", "b=7x", "c=", "d=-3"}));
  struct Case {
    const char* key;
    bool found;
    int32_t value;
  };
  const Case cases[] = {{"a", true, 12}, {"b", true, 7}, {"d", true, -3}, {"missing", false, 42}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int32_t value = 0;
    EXPECT_EQ(ReadIniInt("S", c.key, 42, value, path_), c.found);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(IniFileTest, ReadOfAMissingFileGivesTheDefaultAndCreatesNothing) {
  std::string value;
  EXPECT_FALSE(ReadIniString("S", "k", "d", value, path_));
  EXPECT_EQ(value, "d");
  int32_t n = 0;
  EXPECT_FALSE(ReadIniInt("S", "k", -5, n, path_));
  EXPECT_EQ(n, -5);
  EXPECT_TRUE(Entries().empty());
}

// The same variable is passed as default and as output. Clearing the output before the default has
// been used could lose the text.
TEST_F(IniFileTest, ADefaultMayBeTheValueVariableItself) {
  std::string value = "same";
  EXPECT_FALSE(ReadIniString("S", "k", value, value, path_));
  EXPECT_EQ(value, "same");
}

// A write accepts any header line that begins with the bracketed name, so "[Main] notes" is found
// here though reads reject it. It replaces the first line with that key before the next section
// line. Without one, it inserts after the last non-empty line of the section, or right after the
// header if there is none.
TEST_F(IniFileTest, WritesPlaceTheKeyLine) {
  struct Case {
    const char* name;
    Lines before;
    std::string section, key, value;
    Lines after;
  };
  // A new section goes to the end, with an empty line before it unless the file is empty or
  // already ends in one. An empty key or a key with = never matches, because lines are cut at
  // their first =, so such writes add a line. In the case with key [S], the line "[S]=1" is itself
  // a section line, so the search stops before it and the new line goes above.
  const Case cases[] = {
      {"existing empty file", {}, "S", "k", "v", {"[S]", "k=v"}},
      {"header with text after ] is found by writes",
       {"[Main] notes", "a=1"},
       "main",
       "a",
       "2",
       {"[Main] notes", "a=2"}},
      {"key added under a header with text",
       {"[Main] notes", "a=1", "[T]"},
       "Main",
       "b",
       "2",
       {"[Main] notes", "a=1", "b=2", "[T]"}},
      {"FontSize = 12 is another key",
       {"[S]", "FontSize = 12"},
       "S",
       "FontSize",
       "14",
       {"[S]", "FontSize = 12", "FontSize=14"}},
      {"FontSize= 12 is replaced",
       {"[S]", "FontSize= 12", "z=1"},
       "S",
       "FontSize",
       "14",
       {"[S]", "FontSize=14", "z=1"}},
      {"the key takes the caller's case", {"[S]", "KEY=1"}, "S", "key", "2", {"[S]", "key=2"}},
      {"empty key adds a line", {"[S]", "=1"}, "S", "", "2", {"[S]", "=1", "=2"}},
      {"key with = adds a line", {"[S]", "a=b=1"}, "S", "a=b", "2", {"[S]", "a=b=1", "a=b=2"}},
      {"comment key is replaced by writes", {"[S]", ";c=1"}, "S", ";c", "2", {"[S]", ";c=2"}},
      {"key before the first section",
       {"k=1", "[S]", "a=1"},
       "S",
       "k",
       "2",
       {"k=1", "[S]", "a=1", "k=2"}},
      {"only the first of two sections",
       {"[S]", "a=1", "[S]", "b=1"},
       "S",
       "b",
       "2",
       {"[S]", "a=1", "b=2", "[S]", "b=1"}},
      {"empty lines before the next section stay",
       {"[S]", "a=1", "", "", "[T]"},
       "S",
       "k",
       "v",
       {"[S]", "a=1", "k=v", "", "", "[T]"}},
      {"comments and empty lines do not end a section",
       {"[S]", "", "; c", "[T]"},
       "S",
       "k",
       "v",
       {"[S]", "", "; c", "k=v", "[T]"}},
      {"header directly before the next", {"[S]", "[T]"}, "S", "k", "v", {"[S]", "k=v", "[T]"}},
      {"section at the end", {"[S]", "a=1"}, "S", "k", "v", {"[S]", "a=1", "k=v"}},
      {"only a header at the end", {"[S]"}, "S", "k", "v", {"[S]", "k=v"}},
      {"trailing empty lines stay at the end",
       {"[S]", "a=1", "", ""},
       "S",
       "k",
       "v",
       {"[S]", "a=1", "k=v", "", ""}},
      {"header then empty line at the end", {"[S]", ""}, "S", "k", "v", {"[S]", "k=v", ""}},
      {"new section after an empty last line",
       {"[T]", "x=1", ""},
       "S",
       "k",
       "v",
       {"[T]", "x=1", "", "[S]", "k=v"}},
      {"new section after a non-empty last line",
       {"[T]", "x=1"},
       "S",
       "k",
       "v",
       {"[T]", "x=1", "", "[S]", "k=v"}},
      {"new section keeps the caller's case", {"x"}, "MyS", "K", "v", {"x", "", "[MyS]", "K=v"}},
      {"a blank before [ does not end the section",
       {"[S]", " [T]", "b=1"},
       "S",
       "b",
       "2",
       {"[S]", " [T]", "b=2"}},
      {"[SS] is not [S]", {"[SS]", "k=1"}, "S", "k", "2", {"[SS]", "k=1", "", "[S]", "k=2"}},
      {"a key line that is also a header ends the section",
       {"[S]", "[S]=1"},
       "S",
       "[S]",
       "2",
       {"[S]", "[S]=2", "[S]=1"}},
      {"empty value", {"[S]", "k=1"}, "S", "k", "", {"[S]", "k="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own file, so the order of the cases does not matter.
    test::WriteFile(path_, test::CrlfLines(c.before));
    EXPECT_TRUE(WriteIniString(c.section, c.key, c.value, path_));
    EXPECT_EQ(test::ReadFile(path_), test::CrlfLines(c.after));
  }
}

// Writes are more lenient than reads. A key put under "[S] note" is stored but not found again,
// because a read wants the whole line to be [S]. Empty keys, keys with = and keys that look like
// comments are stored and not read back either.
TEST_F(IniFileTest, WrittenKeysReadBackExceptTheUnreadableOnes) {
  struct Case {
    const char* name;
    Lines before;
    std::string section, key;
    bool readable;
  };
  const Case cases[] = {
      {"plain", {}, "S", "k", true},
      {"after FontSize = 12", {"[S]", "FontSize = 12"}, "S", "FontSize", true},
      {"header with text after ]", {"[S] note"}, "S", "k", false},
      {"empty key", {"[S]"}, "S", "", false},
      {"key with =", {"[S]"}, "S", "a=b", false},
      {"comment key", {"[S]"}, "S", ";c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path_, test::CrlfLines(c.before));
    EXPECT_TRUE(WriteIniInt(c.section, c.key, 77, path_));
    int32_t value = 0;
    // The default 5 differs from the written 77, so the value shows which path was taken.
    EXPECT_EQ(ReadIniInt(c.section, c.key, 5, value, path_), c.readable);
    EXPECT_EQ(value, c.readable ? 77 : 5);
  }
}

// An empty key never equals an existing line's key, so nothing is replaced and the file grows with
// each call.
TEST_F(IniFileTest, EachWriteOfAnUnmatchableKeyAddsALine) {
  test::WriteFile(path_, test::CrlfLines({"[S]"}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(WriteIniString("S", "", "x", path_));
  EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "=x", "=x", "=x"}));
}

// Saving writes all loaded lines again with CR LF after each, the last one included. What loading
// cut off at Ctrl-Z is therefore gone after a write.
TEST_F(IniFileTest, AWriteRewritesAndNormalisesLineEnds) {
  struct Case {
    const char* name;
    std::string before;
    std::string section, key, value;
    std::string after;
  };
  // In the LF-only case the whole file is one line. It begins with [S], so the write takes it for
  // the header and puts k=2 after it, leaving the inner k=1 as part of the header line. The
  // explicit lengths 10 and 15 keep the NUL in the strings; the difference is the five bytes of
  // "k=v" and its line end.
  const Case cases[] = {
      {"unchanged value, CR only", "[S]\rk=1\r", "S", "k", "1", "[S]\r\nk=1\r\n"},
      {"no final line end", "[S]\r\nk=1", "S", "j", "2", "[S]\r\nk=1\r\nj=2\r\n"},
      {"text after Ctrl-Z is dropped", "[S]\r\nk=1\r\n\x1aold\r\n", "S", "k", "2",
       "[S]\r\nk=2\r\n"},
      {"LF-only file is one line that begins with the header", "[S]\nk=1\n", "S", "k", "2",
       "[S]\nk=1\n\r\nk=2\r\n"},
      {"NUL and high bytes kept", std::string("[S]\r\n\x01\0\xff\r\n", 10), "S", "k", "v",
       std::string("[S]\r\n\x01\0\xff\r\nk=v\r\n", 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path_, c.before);
    EXPECT_TRUE(WriteIniString(c.section, c.key, c.value, path_));
    EXPECT_EQ(test::ReadFile(path_), c.after);
  }
}

// The single line starts with [S] but is longer, so a read does not take it for the header,
// although a write does.
TEST_F(IniFileTest, LfOnlyFileKeysAreNotFound) {
  test::WriteFile(path_, "[S]\nk=1\n");
  std::string value;
  EXPECT_FALSE(ReadIniString("S", "k", "d", value, path_));
  EXPECT_EQ(value, "d");
}

// A write whose bytes are the file's already is not made; the same value in
// a file with other line ends still writes it in CR LF form.
TEST_F(IniFileTest, AnUnchangedValueWritesOnlyWhereTheBytesDiffer) {
  struct {
    const char* name;
    std::string file;
    bool rewritten;
  } cases[] = {
      {"the same bytes", test::CrlfLines({"[S]", "k=1"}), false},
      {"carriage returns only", "[S]\rk=1\r", true},
      {"no last line end", "[S]\r\nk=1", true},
  };
  for (const auto& c : cases) {
    test::WriteFile(path_, c.file);
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    EXPECT_TRUE(WriteIniString("S", "k", "1", path_));
    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    // A replacement written as a separate file while the old one still exists must have another
    // inode number. An equal number therefore shows that the old file was left in place.
    EXPECT_EQ(before.st_ino != after.st_ino, c.rewritten) << c.name;
    EXPECT_EQ(before.st_mtim.tv_nsec != after.st_mtim.tv_nsec, c.rewritten) << c.name;
    EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "k=1"})) << c.name;
  }
}

TEST_F(IniFileTest, AMissingFileIsCreatedWithTwoLines) {
  EXPECT_TRUE(WriteIniInt("ZQ-Vudavu", "FontSize", 12, path_));
  EXPECT_EQ(test::ReadFile(path_), "[ZQ-Vudavu]\r\nFontSize=12\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"zq-vudavu.ini"});
}

TEST_F(IniFileTest, AnEmptyFileNameMeansIniFileName) {
  // The default name is global state that outlives the test, so it is put back. The checks in
  // between are EXPECT and not ASSERT, because an early return would skip the restoring.
  const std::string saved = IniFileName();
  IniFileName() = path_;
  EXPECT_TRUE(WriteIniInt("S", "k", 3, ""));
  int32_t value = 0;
  // Leaving out the file name has the same effect as passing an empty one.
  EXPECT_TRUE(ReadIniInt("S", "k", 0, value));
  IniFileName() = saved;
  EXPECT_EQ(value, 3);
  EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "k=3"}));
}

// With both names empty the write still reports true, although nothing is stored.
TEST_F(IniFileTest, NoFileNameAtAllSavesNothing) {
  const std::string saved = IniFileName();
  IniFileName().clear();
  const fs::path cwd = fs::current_path();
  // A file created by mistake under a relative name would land in the test folder, where the check
  // of the entries sees it. The working directory must be changed back before TearDown removes
  // that folder.
  fs::current_path(dir_);
  EXPECT_TRUE(WriteIniString("S", "k", "v", ""));
  std::string value;
  EXPECT_FALSE(ReadIniString("S", "k", "d", value, ""));
  fs::current_path(cwd);
  IniFileName() = saved;
  EXPECT_EQ(value, "d");
  EXPECT_TRUE(Entries().empty());
}

// A result of true does not mean that the value was saved. Here the save is given up silently and
// the folder stays as it was.
TEST_F(IniFileTest, AFolderWhereTheFileShouldBeIsNeitherReadNorReplaced) {
  ASSERT_EQ(::mkdir(path_.c_str(), 0755), 0);
  std::string value;
  EXPECT_FALSE(ReadIniString("S", "k", "d", value, path_));
  EXPECT_EQ(value, "d");
  EXPECT_TRUE(WriteIniString("S", "k", "v", path_));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_TRUE(fs::is_empty(path_));
  EXPECT_EQ(Entries(), std::vector<std::string>{"zq-vudavu.ini"});
}

TEST_F(IniFileTest, APipeWhereTheFileShouldBeIsNeitherReadNorReplaced) {
  // Opening a pipe for reading would wait for a writer for ever.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
  std::string value;
  EXPECT_FALSE(ReadIniString("S", "k", "d", value, path_));
  EXPECT_EQ(value, "d");
  EXPECT_TRUE(WriteIniString("S", "k", "v", path_));
  struct stat st {};
  ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Entries(), std::vector<std::string>{"zq-vudavu.ini"});
}

TEST_F(IniFileTest, AFileThatCannotBeCreatedIsSilentlyNotSaved) {
  test::WriteFile(dir_ + "/plain", "x");
  // The first path has a parent that does not exist, the second a parent that is a plain file.
  const std::string names[] = {dir_ + "/missing/zq.ini", dir_ + "/plain/zq.ini"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(WriteIniString("S", "k", "v", name));
    EXPECT_FALSE(Exists(name));
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"plain"});
  EXPECT_EQ(test::ReadFile(dir_ + "/plain"), "x");
}

// WriteValue changes only the lines in memory and sets Modified. A failed Save keeps both the flag
// and the two lines, so the same object can be saved again later.
TEST_F(IniFileTest, ModifiedStaysTrueUntilASaveSucceeds) {
  TIniFile ini;
  ini.Init(dir_ + "/missing/zq.ini");
  EXPECT_FALSE(ini.Modified);
  ini.WriteValue("S", "k", "v");
  EXPECT_TRUE(ini.Modified);
  ini.Save();
  EXPECT_TRUE(ini.Modified);
  EXPECT_EQ(ini.Lines.Count, 2);

  // Pointing the object at a usable path and saving again writes the kept lines without another
  // WriteValue.
  ini.FileName = path_;
  ini.Save();
  EXPECT_FALSE(ini.Modified);
  EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "k=v"}));
  ini.Release();
  EXPECT_EQ(ini.Lines.Count, 0);
}

// The file uses a lone CR and has no final line end, so any save would change its bytes. Without a
// WriteValue not even the line ends are normalised, whereas WriteIniString with an unchanged value
// does rewrite such a file.
TEST_F(IniFileTest, SaveWithoutAChangeDoesNotTouchTheFile) {
  test::WriteFile(path_, "[S]\rk=1");
  TIniFile ini;
  ini.Init(path_);
  EXPECT_FALSE(ini.Modified);
  ini.Done();
  EXPECT_EQ(ini.Lines.Count, 0);
  EXPECT_EQ(test::ReadFile(path_), "[S]\rk=1");
}

// The unsaved b=2 raises the count from two lines to three, and Load discards it. The lines from
// the file replace the list and are not appended to it.
TEST_F(IniFileTest, LoadReplacesTheLinesAndClearsModified) {
  test::WriteFile(path_, test::CrlfLines({"[S]", "a=1"}));
  TIniFile ini;
  ini.Init(path_);
  ini.WriteValue("S", "b", "2");
  EXPECT_EQ(ini.Lines.Count, 3);
  ini.Load();
  EXPECT_FALSE(ini.Modified);
  EXPECT_EQ(LinesOf(ini.Lines), (Lines{"[S]", "a=1"}));
  ini.Done();
}

TEST_F(IniFileTest, AnUnreadableFileIsNotReplaced) {
  test::WriteFile(path_, test::CrlfLines({"[S]", "k=1"}));
  // Permission bits do not stop root, so the checks need a process without those rights.
  test::RunUnprivileged(dir_, [&] {
    // Mode 0200 allows writing but not reading. If the write took the unreadable file for an empty
    // one, it would replace the old settings with the new key alone.
    ASSERT_EQ(::chmod(path_.c_str(), 0200), 0);
    std::string value;
    EXPECT_FALSE(ReadIniString("S", "k", "d", value, path_));
    EXPECT_TRUE(WriteIniString("S", "k", "2", path_));
    // Read access must come back first, or the test could not look at the content itself.
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "k=1"}));
  });
}

TEST_F(IniFileTest, AReadOnlyFileIsNotReplaced) {
  test::WriteFile(path_, test::CrlfLines({"[S]", "k=1"}));
  test::RunUnprivileged(dir_, [&] {
    // The folder stays writable, and renaming a new file over a read-only one needs only the
    // folder's permission. The file's own mode must therefore be respected by the save for the old
    // content to stay.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    std::string value;
    EXPECT_TRUE(ReadIniString("S", "k", "d", value, path_));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(WriteIniString("S", "k", "2", path_));
    EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "k=1"}));
  });
}

TEST_F(IniFileTest, AFolderWithoutWriteAccessGetsNoNewFile) {
  test::RunUnprivileged(dir_, [&] {
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    EXPECT_TRUE(WriteIniString("S", "k", "v", path_));
    // Write access is given back so that the folder can be cleaned up afterwards.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_TRUE(Entries().empty());
  });
}

// Limits the size of files this process may write, so a write fails part way.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays, so a process without special rights can
  // raise the soft one again in the destructor.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. When it is ignored, the write that passes the limit
    // fails with an error instead, which the code under test can report.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit is lifted before the old handler returns, so there is no moment with both the small
  // limit and the deadly signal.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

// Unlike a file that cannot be created, an error while writing the data is thrown to the caller.
// The old file, the folder and the shared object must all be as before the call.
TEST_F(IniFileTest, AWriteErrorPropagatesAndLeavesTheOldFileWhole) {
  const std::string old = test::CrlfLines({"[S]", "k=1"});
  test::WriteFile(path_, old);
  const std::string big(300000, 'v');
  {
    // The value of 300000 bytes cannot fit in 4096, so the write must fail. The limit holds for
    // the whole process, hence the inner block, which ends it before the later writes.
    FileSizeLimit limit(4096);
    EXPECT_THROW(WriteIniString("S", "k", big, path_), EInOutError);
  }
  // The lines must be released on the way out of an exception too.
  EXPECT_EQ(SharedIniFile().Lines.Count, 0);
  EXPECT_EQ(test::ReadFile(path_), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"zq-vudavu.ini"});
  // The next call works normally.
  EXPECT_TRUE(WriteIniString("S", "k", "2", path_));
  EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", "k=2"}));
}

// A CR or Ctrl-Z inside a text would be taken for a line end or the end of the file at the next
// load. The first value, for example, would come back as a header [T] with its own x=9. Such a
// write is dropped as a whole, yet still returns true.
TEST_F(IniFileTest, TextsThatWouldBreakTheLinesAreNotWritten) {
  const std::string old = test::CrlfLines({"[S]", "k=1", "[T]", "x=1"});
  struct Case {
    const char* name;
    std::string section, key, value;
  };
  const Case cases[] = {
      {"CR in the value", "S", "k", "2\r[T]\rx=9"}, {"Ctrl-Z in the value", "S", "k", "2\x1a"},
      {"CR in the key", "S", "k\r", "2"},           {"CR in the section", "S]\r", "k", "2"},
      {"Ctrl-Z in the section", "\x1a", "k", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path_, old);
    EXPECT_TRUE(WriteIniString(c.section, c.key, c.value, path_));
    EXPECT_EQ(test::ReadFile(path_), old);
  }
  // A lone LF cannot break a line and is kept.
  EXPECT_TRUE(WriteIniString("S", "k", "a\nb", path_));
  std::string value;
  EXPECT_TRUE(ReadIniString("S", "k", "", value, path_));
  EXPECT_EQ(value, "a\nb");
}

TEST_F(IniFileTest, AnEqualsSignFarIntoALineIsStillFound) {
  // The = is character 70001, beyond what 16 bits can hold. Wrapped, the position would be 70001 -
  // 65536 = 4465, and a key of 4464 letters would seem to match.
  const std::string longKey(70000, 'k');
  test::WriteFile(path_, test::CrlfLines({"[S]", longKey + "=far"}));
  std::string value;
  EXPECT_TRUE(ReadIniString("S", longKey, "d", value, path_));
  EXPECT_EQ(value, "far");
  // No 16-bit wrap of the position makes a shorter key match.
  EXPECT_FALSE(ReadIniString("S", std::string(70001 - 65536 - 1, 'k'), "d", value, path_));
  EXPECT_TRUE(WriteIniString("S", longKey, "near", path_));
  EXPECT_EQ(test::ReadFile(path_), test::CrlfLines({"[S]", longKey + "=near"}));
}

TEST_F(IniFileTest, AHundredThousandLines) {
  std::string bytes;
  const int n = 100000;
  // Every tenth line is a header, so there are 10000 sections, S0 to S9999, with nine keys each.
  // The last line, k99999, lies in S9999.
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 0)
      bytes += "[S" + std::to_string(i / 10) + "]\r\n";
    else
      bytes += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  }
  test::WriteFile(path_, bytes);
  std::string value;
  EXPECT_TRUE(ReadIniString("S9999", "k99999", "", value, path_));
  EXPECT_EQ(value, "99999");
  EXPECT_TRUE(WriteIniString("S0", "k1", "one", path_));
  EXPECT_TRUE(WriteIniString("S9999", "new", "last", path_));
  std::string expected = bytes;
  // The 6 covers "k1=1" with its CR LF. Including the line end and the = keeps longer keys such as
  // k11 from matching.
  expected.replace(expected.find("k1=1\r\n"), 6, "k1=one\r\n");
  // S9999 is the last section, so its new key is simply the last line of the file.
  expected += "new=last\r\n";
  // Compared as a bool so that a mismatch does not print the whole text.
  EXPECT_TRUE(test::ReadFile(path_) == expected);
}

// Line lengths far beyond usual buffer sizes must be kept in full, both when the line is only
// carried along and when it is read as a value.
TEST_F(IniFileTest, ATenMegabyteLine) {
  const std::string huge(size_t{10} * 1024 * 1024, 'x');
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // after writing S, j, 1
  };
  // In the second case the long line has no =, but it still belongs to [S], so the key goes after
  // it. In the third there is no header at all, so a new section follows behind an empty line.
  const Case cases[] = {
      {"a long value", "[S]\r\nk=" + huge + "\r\n", "[S]\r\nk=" + huge + "\r\nj=1\r\n"},
      {"a long last line without line end", "[S]\r\n" + huge, "[S]\r\n" + huge + "\r\nj=1\r\n"},
      {"a long line without any CR", huge, huge + "\r\n\r\n[S]\r\nj=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path_, c.before);
    EXPECT_TRUE(WriteIniString("S", "j", "1", path_));
    // Compared whole, not printed: a mismatch would flood the log.
    EXPECT_TRUE(test::ReadFile(path_) == c.after);
  }
  // The last case of the loop left a file without the key k, so the long value is written anew
  // before it is read.
  test::WriteFile(path_, "[S]\r\nk=" + huge + "\r\n");
  std::string value;
  EXPECT_TRUE(ReadIniString("S", "k", "", value, path_));
  EXPECT_TRUE(value == huge);
}

}  // namespace
}  // namespace zq
