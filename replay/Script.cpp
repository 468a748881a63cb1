// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The script reader: the whole script becomes tokens before anything plays,
// so a malformed script leaves the program's files untouched.
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/ZQLask_U.h"
#include "calc/TapeExport.h"
#include "platform/Cp1252.h"
#include "platform/Keys.h"
#include "platform/Utf8.h"
#include "replay/Replay.h"

namespace zq::replay {

namespace {

// Turns a key script into tokens. ParseScript decodes the text into characters that remember their
// byte offsets, so errors can count characters and still quote the bytes as written. It handles
// whitespace, plain characters, the doubled opening brace and the two free-text tokens itself;
// other brace tokens go to ParseInside, which tries the fixed words, then NAME:ARGUMENT, and
// leaves text without a colon to ParseKey. A token is appended once it has parsed whole, so a
// failure leaves the earlier ones standing. KeyToken goes the other way, from a key code to script
// text, over the same key table.
struct Char {
  char32_t cp = 0;
  bool valid = true;  // false: a byte that is not UTF-8
  size_t off = 0;
  size_t len = 1;
};

// Steps by the length DecodeAt reports and records where each character began. "a€b" gives offsets
// 0, 1 and 4 with lengths 1, 3 and 1.
std::vector<Char> Decode(std::string_view s) {
  std::vector<Char> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const utf8::Char c = utf8::DecodeAt(s, i);
    out.push_back({c.cp, c.valid, i, c.len});
    i += c.len;
  }
  return out;
}

// A ch of 0 marks a key that types no character, so playing it gives a key press alone.
struct NamedKey {
  const char* name;
  uint16_t vk;
  char ch;
};

// Searched by name in ParseKey and by code in KeyToken, so a name or a code entered twice would be
// found at its first row. Names match with their case.
constexpr std::array<NamedKey, 16> kNamedKeys{{
    {"Enter", VK_RETURN, '\r'},
    {"Esc", VK_ESCAPE, 27},
    {"Back", VK_BACK, 8},
    {"Space", VK_SPACE, ' '},
    {"Ins", VK_INSERT, 0},
    {"Del", VK_DELETE, 0},
    {"Up", VK_UP, 0},
    {"Down", VK_DOWN, 0},
    {"PgUp", VK_PRIOR, 0},
    {"PgDn", VK_NEXT, 0},
    {"F1", VK_F1, 0},
    {"F2", VK_F2, 0},
    {"F4", VK_F4, 0},
    {"F10", VK_F10, 0},
    {"Num+", VK_ADD, '+'},
    {"Num-", VK_SUBTRACT, '-'},
}};

struct Action {
  const char* name;
  TokenKind kind;
};

// Words that take no argument. They are compared whole, before the inside is tried as a key.
constexpr std::array<Action, 9> kActions{{
    {"dblclick", TokenKind::DblClick},
    {"minimize", TokenKind::Minimize},
    {"maximize", TokenKind::Maximize},
    {"restore", TokenKind::Restore},
    {"deactivate", TokenKind::Deactivate},
    {"activate", TokenKind::Activate},
    {"close", TokenKind::Close},
    {"restart", TokenKind::Restart},
    {"dump", TokenKind::Dump},
}};

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A decimal number of at most maxDigits digits, optionally negative.
bool ParseNumber(std::string_view s, bool allowMinus, size_t maxDigits, int& out) {
  // The sign is taken off before the length check, so it does not count as one of the digits.
  bool neg = false;
  if (allowMinus && !s.empty() && s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  // The digit limit is what keeps v in range: callers ask for nine at most, and 999999999 fits a
  // 32-bit int.
  if (s.empty() || s.size() > maxDigits) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = static_cast<int>(neg ? -v : v);
  return true;
}

// Screen pixels: five digits are more than any desktop has.
constexpr size_t kPixelDigits = 5;

// Splits at the first comma; a second one fails as a non-digit in the last number. "-8,120" gives
// -8 and 120 where a minus is allowed. A failure may leave a already set.
bool ParsePair(std::string_view s, bool allowMinus, int& a, int& b) {
  const size_t comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  return ParseNumber(s.substr(0, comma), allowMinus, kPixelDigits, a) &&
         ParseNumber(s.substr(comma + 1), allowMinus, kPixelDigits, b);
}

bool TwoDigits(std::string_view s, size_t at, int max, int& out) {
  if (at + 2 > s.size()) return false;
  if (!ParseNumber(s.substr(at, 2), false, 2, out)) return false;
  return out <= max;
}

// The exact length makes the fixed offsets valid and rules out one-digit fields. "23:59:07.50"
// gives 23, 59, 7 and 50.
bool ParseClock(std::string_view s, Token& t) {
  if (s.size() != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') return false;
  return TwoDigits(s, 0, 23, t.a) && TwoDigits(s, 3, 59, t.b) && TwoDigits(s, 6, 59, t.c) &&
         TwoDigits(s, 9, 99, t.d);
}

// Peels modifier prefixes in any order, then wants exactly one letter, digit or named key.
// Prefixes are stripped rather than split at "+", because "Num+" holds one itself. t is written
// only on success.
bool ParseKey(std::string_view s, Token& t) {
  TShiftState shift = 0;
  for (;;) {
    TShiftState m = 0;
    size_t len = 0;
    if (StartsWith(s, "Ctrl+"))
      m = ssCtrl, len = 5;
    else if (StartsWith(s, "Shift+"))
      m = ssShift, len = 6;
    else if (StartsWith(s, "Alt+"))
      m = ssAlt, len = 4;
    if (m == 0) break;
    // A modifier given twice, as in "Ctrl+Ctrl+A", is malformed.
    if (shift & m) return false;
    shift |= m;
    s.remove_prefix(len);
  }
  uint16_t vk = 0;
  char ch = 0;
  bool letter = false;
  if (s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43), the key code both cases share; ch keeps
    // the case as written.
    vk = static_cast<uint16_t>(s[0] & ~0x20);
    ch = s[0];
    letter = true;
  } else if (s.size() == 1 && s[0] >= '0' && s[0] <= '9') {
    vk = static_cast<unsigned char>(s[0]);
    ch = s[0];
  } else {
    const auto* k = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                 [&](const NamedKey& n) { return s == n.name; });
    if (k == kNamedKeys.end()) return false;
    vk = k->vk;
    ch = k->ch;
  }
  // Alt wins over Ctrl and leaves no character. With Ctrl a letter becomes its control character,
  // while a digit or a named key such as Enter loses the one it had.
  if (shift & ssAlt)
    ch = 0;
  else if (shift & ssCtrl)
    ch = letter ? CtrlChar(vk) : 0;
  t.kind = TokenKind::Key;
  t.key = vk;
  t.shift = shift;
  t.ch = ch;
  return true;
}

// The inside of a brace token other than {clip:...}; empty reason when good.
std::string ParseInside(std::string_view s, Token& t) {
  for (const Action& a : kActions) {
    if (s == a.name) {
      t.kind = a.kind;
      return {};
    }
  }
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) {
    return ParseKey(s, t) ? std::string() : "unknown key or action";
  }
  const std::string_view name = s.substr(0, colon), arg = s.substr(colon + 1);
  if (name == "click") {
    t.kind = TokenKind::Click;
    // Checked while parsing, so a misspelt item stops the script before its first token plays.
    const auto& names = MenuItemNames();
    if (std::find(names.begin(), names.end(), arg) == names.end()) return "no such menu item";
    t.text = std::string(arg);
    return {};
  }
  if (name == "select") {
    t.kind = TokenKind::Select;
    // Only the form of the number is checked, since the tape's length is not known until the
    // script plays.
    return ParseNumber(arg, false, 9, t.a) ? std::string() : "line number expected";
  }
  if (name == "rclick") {
    t.kind = TokenKind::RClick;
    return ParsePair(arg, true, t.a, t.b) ? std::string() : "X,Y expected";
  }
  if (name == "resize") {
    t.kind = TokenKind::Resize;
    return ParsePair(arg, false, t.a, t.b) ? std::string() : "W,H expected";
  }
  if (name == "move") {
    t.kind = TokenKind::Move;
    return ParsePair(arg, true, t.a, t.b) ? std::string() : "X,Y expected";
  }
  if (name == "answer") {
    t.kind = TokenKind::Answer;
    if (arg == "ok")
      t.a = IDOK;
    else if (arg == "cancel")
      t.a = IDCANCEL;
    else
      return "ok or cancel expected";
    return {};
  }
  if (name == "tray") {
    t.kind = TokenKind::Tray;
    if (arg == "left")
      t.a = WM_LBUTTONDOWN;
    else if (arg == "right")
      t.a = WM_RBUTTONDOWN;
    else if (!ParseNumber(arg, false, 9, t.a))
      return "left, right or a message number expected";
    return {};
  }
  if (name == "correct") {
    // The number typed into the line editor: what the entry's keys take.
    t.kind = TokenKind::Correct;
    // Takes at most one point or comma, a minus only in front, and at least one digit: "-12,5"
    // passes, "1.2,3", "5-" and "-" do not. The text is kept as written, comma included.
    bool digit = false, point = false;
    for (size_t k = 0; k < arg.size(); ++k) {
      const char c = arg[k];
      if (c >= '0' && c <= '9')
        digit = true;
      else if ((c == '.' || c == ',') && !point)
        point = true;
      else if (!(c == '-' && k == 0))
        return "a number expected";
    }
    if (!digit) return "a number expected";
    t.text = std::string(arg);
    return {};
  }
  if (name == "session") {
    // A journal's session: the tape's lines at its start and its mode.
    t.kind = TokenKind::Session;
    // "12,tape" gives a = 12 and b = 1; "12,normal" gives b = 0.
    const size_t comma = arg.find(',');
    if (comma == std::string_view::npos || !ParseNumber(arg.substr(0, comma), false, 9, t.a))
      return "LINES,normal or LINES,tape expected";
    const std::string_view mode = arg.substr(comma + 1);
    if (mode != "normal" && mode != "tape") return "LINES,normal or LINES,tape expected";
    t.b = mode == "tape" ? 1 : 0;
    return {};
  }
  if (name == "clock") {
    t.kind = TokenKind::Clock;
    return ParseClock(arg, t) ? std::string() : "HH:MM:SS.CC expected";
  }
  return "unknown action";
}

}  // namespace

std::string KeyToken(int shortCut) {
  std::string out = "{";
  if (shortCut & scCtrl) out += "Ctrl+";
  if (shortCut & scShift) out += "Shift+";
  if (shortCut & scAlt) out += "Alt+";
  // The low byte is the key and the modifier flags lie above it. A key outside the table must be a
  // letter or digit, whose code is its own ASCII character: 'R' becomes "{R}".
  const int key = shortCut & 0xFF;
  const auto* k = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                               [&](const NamedKey& n) { return n.vk == key; });
  if (k != kNamedKeys.end())
    out += k->name;
  else
    out += static_cast<char>(key);
  return out + "}";
}

const std::vector<std::string>& MenuItemNames() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const std::vector<std::string> names = TLaskinForm::MenuItemNames();
  return names;
}

// New tokens go after whatever the vector already holds; it is not cleared here.
bool ParseScript(std::string_view utf8, std::vector<Token>& tokens, ParseError& error) {
  const std::vector<Char> chars = Decode(utf8);
  const size_t n = chars.size();
  // An index at or past the end stands for the end of the script, so a range may run to its last
  // byte.
  auto bytes = [&](size_t from, size_t to) {  // characters [from, to)
    const size_t b = from < n ? chars[from].off : utf8.size();
    const size_t e = to < n ? chars[to].off : utf8.size();
    return std::string(utf8.substr(b, e - b));
  };
  auto fail = [&](size_t from, size_t to, std::string reason) {
    error.pos = from + 1;
    error.source = bytes(from, to);
    error.reason = std::move(reason);
    return false;
  };

  size_t i = 0;
  while (i < n) {
    const Char& c = chars[i];
    if (!c.valid) return fail(i, i + 1, "not UTF-8");
    if (c.cp == ' ' || c.cp == '\t' || c.cp == '\n' || c.cp == '\r') {
      ++i;
      continue;
    }
    Token t;
    t.pos = i + 1;
    // Must come before the brace token, or a doubled brace would open one. "{{Enter}}" therefore
    // types an opening brace, the five letters and two closing braces.
    if (c.cp == '{' && i + 1 < n && chars[i + 1].cp == '{' && chars[i + 1].valid) {
      const KeyStroke k = KeyForChar('{');
      t.kind = TokenKind::Key, t.key = k.key, t.shift = k.shift, t.ch = k.ch;
      t.source = "{{";
      tokens.push_back(std::move(t));
      i += 2;
      continue;
    }
    if (c.cp != '{') {
      // The program takes 1252 bytes, so the character must have one: "€" becomes 0x80. A closing
      // brace outside a token arrives here as a plain character too.
      const int b = cp1252::FromUnicode(c.cp);
      if (b < 0) return fail(i, i + 1, "no Windows-1252 form");
      const KeyStroke k = KeyForChar(static_cast<char>(b));
      t.kind = TokenKind::Key, t.key = k.key, t.shift = k.shift, t.ch = k.ch;
      t.source = bytes(i, i + 1);
      tokens.push_back(std::move(t));
      ++i;
      continue;
    }

    // A brace token. The clipboard text and the export path run to the
    // first lone closing brace.
    const size_t open = i;
    auto startsWith = [&](std::string_view word) {
      if (open + 1 + word.size() > n) return false;
      for (size_t k = 0; k < word.size(); ++k) {
        const Char& d = chars[open + 1 + k];
        if (!d.valid || d.cp != static_cast<char32_t>(word[k])) return false;
      }
      return true;
    };
    static constexpr std::string_view kClip = "clip:", kExport = "export:";
    const bool clip = startsWith(kClip), exportTo = !clip && startsWith(kExport);
    if (clip || exportTo) {
      // Any character may stand in a clip text: it is converted as the
      // desktop's clipboard text is. A path is the file system's bytes.
      std::string text;
      size_t j = open + 1 + (clip ? kClip.size() : kExport.size());
      bool closed = false;
      while (j < n) {
        const Char& d = chars[j];
        if (!d.valid) return fail(open, j + 1, "not UTF-8");
        if (d.cp == '}') {
          // Two closing braces stand for one in the text, paired from the left: "{clip:a}}b}"
          // holds "a}b", and "{clip:a}}}" holds "a}" and is closed by the third.
          if (j + 1 < n && chars[j + 1].valid && chars[j + 1].cp == '}') {
            text += '}';
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        text.append(utf8.substr(d.off, d.len));
        ++j;
      }
      if (!closed) return fail(open, n, "no closing brace");
      if (exportTo && !NamesTapeFormat(text))
        return fail(open, j + 1, "a path ending in .txt or .csv expected");
      // The file system would end the name there and write another file.
      if (exportTo && text.find('\0') != std::string::npos)
        return fail(open, j + 1, "a path without a NUL byte expected");
      t.kind = clip ? TokenKind::Clip : TokenKind::Export;
      t.text = clip ? cp1252::FromUtf8(text) : std::move(text);
      t.source = bytes(open, j + 1);
      tokens.push_back(std::move(t));
      i = j + 1;
      continue;
    }

    // Here the first closing brace ends the token; doubling it has no meaning outside the
    // free-text tokens.
    size_t j = open + 1;
    while (j < n && !(chars[j].valid && chars[j].cp == '}')) ++j;
    if (j >= n) return fail(open, n, "no closing brace");
    t.source = bytes(open, j + 1);
    std::string inside;
    for (size_t k = open + 1; k < j; ++k) {
      // Key and action names are ASCII, and the limit lets the cast to char below keep the value.
      if (!chars[k].valid || chars[k].cp >= 0x80) return fail(open, j + 1, "unknown key or action");
      inside += static_cast<char>(chars[k].cp);
    }
    std::string reason = ParseInside(inside, t);
    if (!reason.empty()) return fail(open, j + 1, std::move(reason));
    tokens.push_back(std::move(t));
    i = j + 1;
  }
  return true;
}

std::string FormatParseError(const ParseError& error) {
  // Long tokens (an unclosed clip text) are cut, and the line stays one line.
  std::string shown;
  // Decoded again so that the cut after 40 falls between characters and not inside a UTF-8
  // sequence.
  const std::vector<Char> chars = Decode(error.source);
  constexpr size_t kMax = 40;
  for (size_t k = 0; k < chars.size() && k < kMax; ++k) {
    const Char& c = chars[k];
    if (!c.valid || c.cp < 32 || c.cp == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c.cp));
      shown += buf;
    } else {
      shown += error.source.substr(c.off, c.len);
    }
  }
  if (chars.size() > kMax) shown += "...";
  return "zq-vudavu-replay: malformed token \"" + shown + "\" at character " +
         std::to_string(error.pos) + ": " + error.reason;
}

}  // namespace zq::replay
