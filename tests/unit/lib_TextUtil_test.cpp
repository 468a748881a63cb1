// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "lib/TextUtil.h"

namespace zq {
namespace {

// Checks the text helpers by comparing their results with tables of literal inputs and outputs.
// Upper-casing comes first, because its pairs of letters also decide what SameTextNordic treats as
// equal and what a search without case sensitivity finds. The rest covers padding, searching,
// copying and splitting, with the weight on zero, negative and extreme numbers. Positions, field
// numbers and word numbers count from 1, and the texts are single bytes, so letters outside ASCII
// are written as hex escapes.
TEST(TextUtilCaseLetters, HoldsEightyFourDistinctBytesInTwoHalves) {
  ASSERT_EQ(CaseLetters.size(), 84u);
  EXPECT_EQ(std::set<char>(CaseLetters.begin(), CaseLetters.end()).size(), 84u);
  EXPECT_EQ(CaseLetters.substr(0, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // Each half holds A to Z and then the same eight extra letters twice, in two encodings. A letter
  // and its other case therefore lie 42 places apart: \xC5 is at 26 and \xE5 at 68.
  EXPECT_EQ(CaseLetters.substr(26, 16),
            "\xC5\xC4\xD6\xDC\xC9\xC6\xC7\xD1\x8F\x8E\x99\x9A\x90\x92\x80\xA5");
  EXPECT_EQ(CaseLetters.substr(42, 26), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(CaseLetters.substr(68, 16),
            "\xE5\xE4\xF6\xFC\xE9\xE6\xE7\xF1\x86\x84\x94\x81\x82\x91\x87\xA4");
  StartTextUtil();
  EXPECT_EQ(CaseLettersHalf(), 42);
}

// The lower-case letters and the upper-case form each becomes, written out;
// every other byte stays, whether or not StartTextUtil has run.
const std::string kLower =
    "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6\xFC\xE9\xE6\xE7\xF1\x86\x84\x94\x81\x82\x91\x87\xA4";
// Paired with kLower by index, so both strings must keep the same length and order. Index 26, for
// example, turns \xE5 into \xC5.
const std::string kUpper =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6\xDC\xC9\xC6\xC7\xD1\x8F\x8E\x99\x9A\x90\x92\x80\xA5";

// Works out the expected result from the two strings above instead of from CaseLetters, so a wrong
// table can't confirm itself.
void ExpectByteMapping() {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char c = static_cast<char>(b);
    // Byte 0 isn't found either, since find doesn't look at the string's terminator, so it is
    // expected to stay as it is.
    const size_t k = kLower.find(c);
    const char upper = k == std::string::npos ? c : kUpper[k];
    EXPECT_EQ(UpperCaseText(std::string(1, c)), std::string(1, upper));
  }
}

TEST(TextUtilUpperCase, MapsEveryByteByTheTable) {
  ExpectByteMapping();
  StartTextUtil();
  ExpectByteMapping();
}

TEST(TextUtilUpperCase, Examples) {
  struct Row {
    std::string in, out;
  } const kRows[] = {
      {"", ""},
      {"abc xyz", "ABC XYZ"},
      {"ABC 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
       "ABC 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      // å ä ö ü é æ ç ñ, Windows 1252
      {"\xE5\xE4\xF6\xFC\xE9\xE6\xE7\xF1", "\xC5\xC4\xD6\xDC\xC9\xC6\xC7\xD1"},
      // the same letters, OEM 437/850
      {"\x86\x84\x94\x81\x82\x91\x87\xA4", "\x8F\x8E\x99\x9A\x90\x92\x80\xA5"},
      // upper-case forms stay
      {"\xC5\xC4\xD6\x8F\x8E\x99", "\xC5\xC4\xD6\x8F\x8E\x99"},
      // õ ø à ÿ ß are outside the table
      {"\xF5\xF8\xE0\xFF\xDF", "\xF5\xF8\xE0\xFF\xDF"},
      // the low double quotation mark of 1252 becomes Ž
      {"\x84", "\x8E"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  // The copying and the in-place function must agree on each row. The row with a zero byte is
  // built with an explicit length, because a plain literal would end at that byte.
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(UpperCaseText(r.in), r.out);
    std::string v = r.in;
    UpperCaseVar(v);
    EXPECT_EQ(v, r.out);
  }
}

TEST(TextUtilSameTextNordic, ComparesThroughUpperCase) {
  EXPECT_TRUE(SameTextNordic("Paikka", "PAIKKA"));
  EXPECT_TRUE(SameTextNordic("\xE5\xE4\xF6", "\xC5\xC4\xD6"));
  EXPECT_TRUE(SameTextNordic("", ""));
  // \xE5 becomes \xC5 while \x8F stays \x8F, so the two differ after upper-casing. No conversion
  // between the encodings takes place.
  EXPECT_FALSE(SameTextNordic("\xE5", "\x8F"));  // same letter, different code pages
  EXPECT_FALSE(SameTextNordic("\xF5", "\xD5"));  // õ is not folded
  EXPECT_FALSE(SameTextNordic("ab", "abc"));
}

TEST(TextUtilRepeatChar, CountsBelowOneGiveEmpty) {
  EXPECT_EQ(RepeatChar('x', 3), "xxx");
  EXPECT_EQ(RepeatChar('x', 1), "x");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', -5), "");
  // INT32_MIN has no positive counterpart in 32 bits, so a count must not be negated or cast to a
  // size before it is checked.
  EXPECT_EQ(RepeatChar('x', INT32_MIN), "");
}

// The sign of the width picks the side. A positive width fills on the right and also cuts:
// "abcdef" at 3 gives "abc". A negative width fills on the left and does not cut: "abcdef" at -3
// stays whole. Width 0 leaves nothing.
TEST(TextUtilPadText, Examples) {
  struct Row {
    std::string text;
    char fill;
    int32_t width;
    std::string out;
  } const kRows[] = {
      {"abc", ' ', -6, "   abc"},    {"abc", ' ', 6, "abc   "}, {"abcdef", ' ', 3, "abc"},
      {"abcdef", ' ', -3, "abcdef"}, {"abc", '*', -3, "abc"},   {"abc", '*', 3, "abc"},
      {"abc", '*', 0, ""},           {"", '*', 2, "**"},        {"", '*', -2, "**"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text + " " + std::to_string(r.width));
    EXPECT_EQ(PadText(r.text, r.fill, r.width), r.out);
  }
}

// The sign of count gives the direction: 2 is the second match from the left, -2 the second from
// the right. In "banana" the letter a stands at 2, 4 and 6, so both give 4. An empty needle is
// found at the start position. The reported position refers to the whole haystack, even when the
// search begins further in.
TEST(TextUtilFindOccurrence, Examples) {
  struct Row {
    std::string needle, haystack;
    int32_t count, start;
    bool caseSensitive;
    bool found;
    int32_t position;
  } const kRows[] = {
      {"a", "banana", 1, 1, true, true, 2},
      {"a", "banana", 2, 1, true, true, 4},
      {"a", "banana", -1, 1, true, true, 6},
      {"a", "banana", -2, 1, true, true, 4},
      {"a", "banana", 4, 1, true, false, 0},
      {"a", "banana", -4, 1, true, false, 0},
      {"A", "banana", 1, 1, true, false, 0},
      {"A", "banana", 1, 1, false, true, 2},
      {"", "banana", 1, 1, true, true, 1},
      {"a", "", 1, 1, true, false, 0},
      {"\\", "c:\\dir\\file.ext", -1, 1, true, true, 7},
      {"ana", "banana", 2, 1, true, true, 4},  // overlapping occurrences count
      {"ana", "banana", -1, 1, true, true, 4},
      {"bananas", "banana", 1, 1, true, false, 0},
      {"banana", "banana", -1, 1, true, true, 1},
      {"a", "banana", 0, 1, true, true, 2},  // count 0 means 1
      {"a", "banana", 1, 0, true, true, 2},  // start 0 means 1
      {"a", "banana", 1, 3, true, true, 4},
      {"a", "banana", -1, 3, true, true, 6},
      {"b", "banana", -1, 2, true, false, 0},  // backwards stops at start
      {"a", "banana", 1, -1, true, true, 6},   // -1: next-to-last position on
      {"b", "banana", 1, -1, true, false, 0},
      {"a", "banana", 1, 7, true, false, 0},
      // a start still below 1 is taken as 1
      {"b", "banana", 1, -10, true, true, 1},
      {"a", "banana", -3, -10, true, true, 2},
      {"\xE5", "x\xC5", 1, 1, false, true, 2},
      {"a", "banana", INT32_MIN, 1, true, false, 0},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.needle + " in " + r.haystack + " count " + std::to_string(r.count) + " start " +
                 std::to_string(r.start));
    // A value no search returns, so a miss has to write 0 itself instead of leaving the variable
    // untouched.
    int32_t position = -99;
    EXPECT_EQ(FindOccurrence(position, r.needle, r.haystack, r.count, r.start, r.caseSensitive),
              r.found);
    EXPECT_EQ(position, r.position);
  }
}

TEST(TextUtilTrimLeading, DropsOnlyLeadingBlanksAndTabs) {
  EXPECT_EQ(TrimLeading(" \t  a b \t"), "a b \t");
  // A newline is neither blank nor tab, so it also shields the blank behind it.
  EXPECT_EQ(TrimLeading("\n a"), "\n a");
  EXPECT_EQ(TrimLeading(" \t "), "");
  EXPECT_EQ(TrimLeading(""), "");
  EXPECT_EQ(TrimLeading("x"), "x");
}

// A negative from counts back from the end: -2 in "abcdef" starts at 5 and gives "ef", and
// anything before the first letter is taken as 1. Count 0 means the whole rest, and a negative
// count leaves that many letters off the end: from 2 the rest is "bcdef", so -1 gives "bcde" and
// -5 gives nothing.
TEST(TextUtilCopyText, Examples) {
  struct Row {
    int32_t from, count;
    std::string out;
  } const kRows[] = {
      {-2, 0, "ef"},
      {2, -1, "bcde"},
      {0, 0, "abcdef"},
      {3, 2, "cd"},
      {-10, 2, "ab"},
      {7, 2, ""},
      {-1, 0, "f"},
      {1, -1, "abcde"},
      {4, 99, "def"},
      {6, 1, "f"},
      {2, -5, ""},
      {2, -6, ""},
      {-6, 1, "a"},
      {-7, 1, "a"},
      {INT32_MIN, INT32_MIN, ""},
      {INT32_MAX, INT32_MAX, ""},
      {1, INT32_MAX, "abcdef"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::to_string(r.from) + "," + std::to_string(r.count));
    EXPECT_EQ(CopyText("abcdef", r.from, r.count), r.out);
  }
  EXPECT_EQ(CopyText("", 0, 0), "");
  EXPECT_EQ(CopyText("", -1, 0), "");
}

// Unlike CopyText, a negative start doesn't count from the end here: -5 gives the whole text,
// where CopyText would start at the second letter.
TEST(TextUtilCopyFrom, Examples) {
  struct Row {
    int32_t from;
    std::string out;
  } const kRows[] = {
      {3, "cdef"}, {6, "f"}, {7, ""}, {0, "abcdef"}, {1, "abcdef"}, {-5, "abcdef"}, {INT32_MAX, ""},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.from);
    EXPECT_EQ(CopyFrom("abcdef", r.from), r.out);
  }
}

// A quote is special only at the start of a field: there it hides delimiters, a doubled quote
// stands for one, and text after the closing quote is appended, so "ab"cd reads as abcd. With a
// blank as delimiter a run of blanks separates once, but a leading run still ends an empty first
// field. With commas, each one counts. A field that doesn't exist and an empty one look the same
// to the caller.
TEST(TextUtilFieldOf, Table) {
  struct Row {
    std::string text;
    char delimiter;
    int32_t n;
    std::string out;
  } const kRows[] = {
      {"10,20,30,40", ',', 2, "20"},
      {"10,20,30,40", ',', 4, "40"},
      {"10,20,30,40", ',', 5, ""},
      {"a,,b", ',', 2, ""},
      {"a,,b", ',', 3, "b"},
      {" a , b ", ',', 2, " b "},
      {"\"a,b\",c", ',', 1, "a,b"},
      {"\"a,b\",c", ',', 2, "c"},
      {"\"say \"\"hi\"\"\",x", ',', 1, "say \"hi\""},
      {"\"a\"\"b\",c", ',', 2, "c"},
      {"ab\"c,d", ',', 1, "ab\"c"},
      {"\"ab\"cd,e", ',', 1, "abcd"},
      {"\"abc", ',', 1, "abc"},
      {"a  b c", ' ', 2, "b"},
      {"  a b", ' ', 1, ""},
      {"  a b", ' ', 2, "a"},
      // beyond the table
      {"10,20,30,40", ',', 1, "10"},
      {"10,20,30,40", ',', 0, ""},
      {"10,20,30,40", ',', -1, ""},
      {"", ',', 1, ""},
      {"", ',', 2, ""},
      {"a,", ',', 2, ""},
      {"a  b c", ' ', 3, "c"},
      {"a  b c", ' ', 4, ""},
      {"\"a\"\"b\",c", ',', 1, "a\"b"},
      {"\"\"", ',', 1, ""},
      {"\"x,y", ',', 2, ""},  // an unclosed quote runs to the end
      {"120,80,320,480", ',', INT32_MAX, ""},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text + " field " + std::to_string(r.n));
    EXPECT_EQ(FieldOf(r.text, r.delimiter, r.n), r.out);
  }
}

// Words are split at runs of blanks and tabs, and leading ones are skipped. Word 1 of "  abc  def"
// is therefore "abc", where FieldOf with a blank would return an empty first field.
TEST(TextUtilWordOf, Examples) {
  struct Row {
    std::string text;
    int32_t n;
    std::string out;
  } const kRows[] = {
      {"  abc  def", 1, "abc"}, {"  abc  def", 2, "def"},
      {"  abc  def", 3, ""},    {"+  12.50", 2, "12.50"},
      {"\tx\t\ty \t", 2, "y"},  {"a b", 0, ""},
      {"a b", -1, ""},          {"", 1, ""},
      {" \t ", 1, ""},          {"x", 1, "x"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text + " word " + std::to_string(r.n));
    EXPECT_EQ(WordOf(r.text, r.n), r.out);
  }
}

}  // namespace
}  // namespace zq
