// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one UTF-8 reader and the one Windows-1252 conversion at the edges.
#include <gtest/gtest.h>

#include <string>

#include "platform/Cp1252.h"
#include "platform/Utf8.h"

namespace zq::test {
namespace {

TEST(Utf8, ReadsWellFormedCharactersAndRefusesTheRestByteByByte) {
  const struct {
    std::string text;
    char32_t cp;
    size_t len;
    bool valid;
  } cases[] = {
      {"A", 'A', 1, true},
      {"\xC3\xA4", 0xE4, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xEF\xBF\xBD", 0xFFFD, 3, true},
      {"\x80", 0x80, 1, false},              // a stray continuation
      {"\xC3", 0xC3, 1, false},              // cut at the end
      {"\xE2\x82", 0xE2, 1, false},          // cut at the end
      {"\xC3\x41", 0xC3, 1, false},          // no continuation
      {"\xC0\xAF", 0xC0, 1, false},          // overlong "/"
      {"\xE0\x80\xAF", 0xE0, 1, false},      // overlong
      {"\xF0\x80\x80\xAF", 0xF0, 1, false},  // overlong
      {"\xED\xA0\x80", 0xED, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0xF4, 1, false},  // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", 0xF8, 1, false},
      {"\xFF", 0xFF, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const utf8::Char got = utf8::DecodeAt(c.text, 0);
    EXPECT_EQ(got.cp, c.cp);
    EXPECT_EQ(got.len, c.len);
    EXPECT_EQ(got.valid, c.valid);
  }
  // A character read in the middle of a text, up to its end only.
  EXPECT_EQ(utf8::DecodeAt("x\xC3\xA4", 1).len, 2u);
  EXPECT_FALSE(utf8::DecodeAt("x\xE2\x82", 1).valid);
}

TEST(Utf8, WritesWhatItReads) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    utf8::Append(s, cp);
    const utf8::Char c = utf8::DecodeAt(s, 0);
    EXPECT_TRUE(c.valid) << static_cast<unsigned>(cp);
    EXPECT_EQ(c.cp, cp);
    EXPECT_EQ(c.len, s.size());
  }
}

TEST(Cp1252, EveryByteGoesOutAndComesBackAsItself) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(cp1252::FromUtf8(cp1252::ToUtf8(byte)), byte) << b;
  }
  EXPECT_EQ(cp1252::ToUtf8("12,50 \x80"), "12,50 \xE2\x82\xAC");
}

TEST(Cp1252, TextFromOutsideLosesNoCharacter) {
  const struct {
    std::string utf8, bytes;
  } cases[] = {
      {"", ""},
      {"12,50 \xE2\x82\xAC", "12,50 \x80"},
      {"\xE2\x88\x92"
       "5",
       "-5"},  // U+2212
      {"\xE2\x80\x90\xE2\x80\x91\xE2\x80\x92\xEF\xB9\xA3\xEF\xBC\x8D", "-----"},
      {"\xE2\x80\x93\xE2\x80\x94", "\x96\x97"},  // the dashes 1252 has
      {"1\xE2\x80\xAF"
       "234",
       "1 234"},  // U+202F
      {"\xE2\x80\x80\xE2\x80\x8A\xE2\x81\x9F\xE3\x80\x80", "    "},
      {"\xE2\x80\x8B", "?"},  // zero-width space: no blank
      {"1\xE4\xB8\xAD"
       "2\xF0\x9F\x98\x80"
       "3",
       "1?2?3"},
      {"a\xFF"
       "b\xC3",
       "a?b?"},  // not UTF-8
      {std::string("x\0y", 3), std::string("x\0y", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp1252::FromUtf8(c.utf8), c.bytes) << testing::PrintToString(c.utf8);
  }
}

TEST(Cp1252, NearestByteOfACharacter) {
  EXPECT_EQ(cp1252::Nearest(U'A'), 'A');
  EXPECT_EQ(cp1252::Nearest(0xE4), 0xE4);
  EXPECT_EQ(cp1252::Nearest(0x20AC), 0x80);
  EXPECT_EQ(cp1252::Nearest(0x81), 0x81);  // undefined in 1252: its C1 control
  EXPECT_EQ(cp1252::Nearest(0x2212), '-');
  EXPECT_EQ(cp1252::Nearest(0x3000), ' ');
  EXPECT_EQ(cp1252::Nearest(0x2013), 0x96);
  EXPECT_EQ(cp1252::Nearest(0x200B), -1);
  EXPECT_EQ(cp1252::Nearest(0x1F600), -1);
  EXPECT_EQ(cp1252::FromUnicode(0x2212), -1);
}

}  // namespace
}  // namespace zq::test
