// The list box's lines: every change keeps the others intact, also once the
// lines share their buffer with a loaded file and after it is packed again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"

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

}  // namespace
}  // namespace zq
