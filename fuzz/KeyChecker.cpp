// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Plays arbitrary key-and-action sequences into the program on the headless
// backend and checks, after every event, what the user sees and what the
// tape file holds.
//
// Input: a key script. Its ASCII characters and brace tokens are played as
// the key-script runner reads them (a malformed brace token is passed
// over); a byte of 0x80 or more that does not begin a UTF-8 character
// stands for a whole token, and the bytes after it give its arguments. So
// the seeds stay readable scripts while a single mutated byte reaches every
// menu item, key, window action, clipboard text and restart.
//
// Checked after every event (a violation prints a script that replays it
// with zq-vudavu-replay, then aborts):
// - no register holds an infinity or NaN; no tape line, total line or entry
//   shows "inf" or "nan";
// - the entry is a partial number: an optional "-", digits, at most one ".";
// - every number an event writes on the tape, and the total line whenever it
//   changes, is FormatTapeNumber of a value the registers held or took; an
//   "=" line shows the sum; the total's mark says which register it shows;
// - finished lines never go, except a function result line or the line a
//   chained function replaces, and only for the line that takes its place;
//   the tape is the old one plus the lines the event finished, so a line
//   that was replaced is gone exactly when a line came in its place (never
//   the same number twice);
// - while the window is open the tape ends with its current line, which in
//   the normal mode shows the pending operator after a key the engine took;
// - a fault (the top-level error box) leaves the entry, the total line,
//   FOperator, FPrevOperator, FLastKey, FLastOperand and FPointTyped as they
//   were, drops no line, adds only the lines the key finished and an empty
//   current line after them (the tape as it was when it finished none), and
//   leaves in FSum and FProduct only a value the key stored on its way to
//   the fault; any other error box is a violation;
// - Escape and clearing the tape change exactly what they should;
// - whenever the tape is saved (deactivation, close, restart, the end) the
//   file is the tape, byte for byte, and a restart brings the same tape back;
// - the window shows exactly what the engine's own step gives for the event
//   from the state before it (tape, entry, total line, the calculator), and
//   that step takes away no finished line but the current one or a waiting
//   result's.

#include "fuzz/KeyChecker.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string_view>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "calc/Journal.h"
#include "lib/NumText.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "platform/headless/Headless.h"
#include "replay/ValueRun.h"
#include "tests/support/TempFolder.h"

namespace zq::fuzzkeys {

using replay::ReplaySession;
using replay::Token;
using replay::TokenKind;

namespace {

// Enough for long calculations; more only slows the search down.
constexpr size_t kMaxSteps = 1500;
constexpr int kMaxRestarts = 12;

// ---- decoding

class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size) : d_(data), n_(size) {}

  std::vector<Step> Run() {
    while (i_ < n_ && steps_.size() < kMaxSteps) {
      const uint8_t b = d_[i_];
      if (b < 0x80) {
        const size_t end = b == '{' ? BraceEnd(i_) : i_ + 1;
        if (end == 0) {
          ++i_;  // a brace that closes nowhere
          continue;
        }
        Script(std::string_view(reinterpret_cast<const char*>(d_ + i_), end - i_));
        i_ = end;
        continue;
      }
      const size_t len = Utf8Length(i_);
      if (len > 0) {
        Script(std::string_view(reinterpret_cast<const char*>(d_ + i_), len));
        i_ += len;
        continue;
      }
      ++i_;
      Opcode(static_cast<uint8_t>(b - 0x80));
    }
    if (steps_.size() > kMaxSteps) steps_.resize(kMaxSteps);
    return std::move(steps_);
  }

 private:
  uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }

  // One past a brace token starting at i, or 0.
  size_t BraceEnd(size_t i) const {
    if (i + 1 < n_ && d_[i + 1] == '{') return i + 2;
    // The clipboard text and the export path run to a lone closing brace.
    static constexpr std::string_view kClip = "{clip:", kExport = "{export:";
    auto at = [&](std::string_view word) {
      return n_ - i >= word.size() && std::memcmp(d_ + i, word.data(), word.size()) == 0;
    };
    if (at(kClip) || at(kExport)) {
      for (size_t j = i + (at(kClip) ? kClip.size() : kExport.size()); j < n_; ++j) {
        if (d_[j] != '}') continue;
        if (j + 1 < n_ && d_[j + 1] == '}') {
          ++j;
          continue;
        }
        return j + 1;
      }
      return 0;
    }
    for (size_t j = i + 1; j < n_ && j < i + 48; ++j) {
      if (d_[j] == '}') return j + 1;
      if (d_[j] == '{' || d_[j] >= 0x80) return 0;
    }
    return 0;
  }

  // Length of a well-formed multi-byte UTF-8 character at i, or 0.
  size_t Utf8Length(size_t i) const {
    const utf8::Char c = utf8::DecodeAt(std::string_view(reinterpret_cast<const char*>(d_), n_), i);
    return c.valid && c.len > 1 ? c.len : 0;
  }

  // The runner's own reading of a piece of script; what it rejects is left out.
  void Script(std::string_view text) {
    std::vector<Token> tokens;
    replay::ParseError error;
    (void)replay::ParseScript(text, tokens, error);
    for (Token& t : tokens) Add(std::move(t));
  }

  void Add(Token t, int fromEnd = -1) {
    if (t.kind == TokenKind::Restart && ++restarts_ > kMaxRestarts) return;
    steps_.push_back({std::move(t), fromEnd});
  }

  // A number text: sign, digits of any length, a decimal mark, and for the
  // clipboard the blanks and junk a pasted text may carry.
  std::string Number(size_t maxDigits, bool clip) {
    const uint8_t flags = Byte();
    const uint8_t len = Byte();
    const uint8_t first = Byte();
    const uint8_t stride = Byte();
    size_t count = len < 224 ? len % 24 : (len - 223) * 24;
    if (count > maxDigits) count = maxDigits;
    std::string digits;
    for (size_t k = 0; k < count; ++k) digits += static_cast<char>('0' + (first + k * stride) % 10);
    if (flags & 2) {
      const size_t at = Byte() % (digits.size() + 1);
      digits.insert(at, 1, (flags & 4) ? ',' : '.');
    }
    std::string text;
    if (clip && (flags & 8)) text += "  ";
    if (clip && (flags & 16)) text += '+';
    if (flags & 1) text += '-';
    text += digits;
    if (clip && (flags & 32)) {
      static const char* const kTails[] = {"x", "e5", "-", "..", ",5", " 7", "E+300", "\t"};
      text += kTails[(flags >> 6) % 8];
    }
    return text;
  }

  void Clip(std::string text) {
    Token t;
    t.kind = TokenKind::Clip;
    t.text = std::move(text);
    Add(std::move(t));
  }

  // Token bytes, by their value above 0x80: first a click on each menu item,
  // then the common keys, then every other token with its arguments; the
  // last one types any Windows-1252 character.
  void Opcode(uint8_t op) {
    static const char* const kSimple[] = {
        "{Enter}",    "{Esc}",      "{Back}",   "{Ins}", "{Ctrl+C}", "{Ctrl+V}",    "{Shift+Ins}",
        "{Ctrl+Ins}", "{Ctrl+Del}", "{Alt+F4}", "{F10}", "{F1}",     "{Ctrl+Num+}", "{Ctrl+Num-}",
    };
    static const char* const kKeys[] = {
        "Enter", "Esc", "Back", "Space", "Ins",  "Del", "Up", "Down", "PgUp", "PgDn", "F1",
        "F2",    "F4",  "F10",  "Num+",  "Num-", "A",   "B",  "C",    "D",    "E",    "F",
        "G",     "H",   "I",    "J",     "K",    "L",   "M",  "N",    "O",    "P",    "Q",
        "R",     "S",   "T",    "U",     "V",    "W",   "X",  "Y",    "Z",    "0",    "1",
        "2",     "3",   "4",    "5",     "6",    "7",   "8",  "9",
    };
    static const char* const kEdges[] = {
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "9223372036854775807",
        "9223372036854775808",
        "99999999999",
        "4294967296",
        "0.000000005",
        "0.0000000049",
        "2147483647.995",
        "-2147483648.4",
        "1000",
        "0",
        "0.5",
        "-0.5",
    };
    const auto& names = replay::MenuItemNames();
    if (op < names.size()) {
      Script("{click:" + names[op] + "}");
      return;
    }
    op -= static_cast<uint8_t>(names.size());
    constexpr uint8_t kSimpleCount = std::size(kSimple);
    if (op < kSimpleCount) {
      Script(kSimple[op]);
      return;
    }
    op -= kSimpleCount;
    switch (op) {
      case 0: {  // any key with any modifiers
        const uint8_t k = Byte(), m = Byte();
        std::string name = kKeys[k % std::size(kKeys)];
        if ((m & 8) && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] += 32;
        std::string mods;
        if (m & 1) mods += "Ctrl+";
        if (m & 2) mods += "Shift+";
        if (m & 4) mods += "Alt+";
        Script("{" + mods + name + "}");
        return;
      }
      case 1: Script("{select:" + std::to_string(Byte()) + "}"); return;
      case 2: {
        Token t;
        t.kind = TokenKind::Select;
        t.source = "{select:}";
        Add(std::move(t), Byte() % 8);
        return;
      }
      case 3: Script("{dblclick}"); return;
      case 4: {
        const int x = static_cast<int8_t>(Byte()) * 4, y = static_cast<int8_t>(Byte()) * 4;
        Script("{rclick:" + std::to_string(x) + "," + std::to_string(y) + "}");
        return;
      }
      case 5: Clip(Number(700, true)); return;
      case 6: Script(Number(400, false)); return;
      case 7: {  // any bytes at all
        std::string text;
        for (uint8_t k = Byte() % 32; k > 0; --k) text += static_cast<char>(Byte());
        Clip(std::move(text));
        return;
      }
      case 8: Script(Byte() % 2 ? "{answer:cancel}" : "{answer:ok}"); return;
      case 9: Script("{minimize}"); return;
      case 10: Script("{maximize}"); return;
      case 11: Script("{restore}"); return;
      case 12: {
        const int w = Byte() * 8, h = Byte() * 8;
        Script("{resize:" + std::to_string(w) + "," + std::to_string(h) + "}");
        return;
      }
      case 13: {
        const int x = static_cast<int8_t>(Byte()) * 16, y = static_cast<int8_t>(Byte()) * 16;
        Script("{move:" + std::to_string(x) + "," + std::to_string(y) + "}");
        return;
      }
      case 14: Script(Byte() % 2 ? "{tray:right}" : "{tray:left}"); return;
      case 15: {
        const int a = Byte(), b = Byte();
        Script("{tray:" + std::to_string(a < 128 ? 512 + a % 8 : a * 256 + b) + "}");
        return;
      }
      case 16: Script("{deactivate}"); return;
      case 17: Script("{activate}"); return;
      case 18: Script("{close}"); return;
      case 19: Script("{restart}"); return;
      case 20: {
        char buf[24];
        std::snprintf(buf, sizeof buf, "{clock:%02d:%02d:%02d.%02d}", Byte() % 24, Byte() % 60,
                      Byte() % 60, Byte() % 100);
        Script(buf);
        return;
      }
      case 21: Script("{dump}"); return;
      case 22: {
        static const char* const kModes[] = {"MnNauhalaskin", "MnLiukuva", "MnN0",
                                             "MnN1",          "MnN2",      "MnN3"};
        Script(std::string("{click:") + kModes[Byte() % 6] + "}");
        return;
      }
      case 23: Script(std::string(1, "EILQR"[Byte() % 5])); return;
      case 24: Script(kEdges[Byte() % std::size(kEdges)]); return;
      case 25: {
        static const char* const kOperators[] = {"+", "-",       "*",      "/",
                                                 "=", "{Enter}", "{Num+}", "{Num-}"};
        Script(kOperators[Byte() % std::size(kOperators)]);
        return;
      }
      case 26: Script(Byte() % 2 ? "{export:tape.csv}" : "{export:tape.txt}"); return;
      case 27: Script("{correct:" + Number(12, false) + "}"); return;
      default: {  // a typed 1252 character, whatever it is
        const std::string one(1, static_cast<char>(Byte()));
        Script(one == "{" ? "{{" : cp1252::ToUtf8(one));
        return;
      }
    }
  }

  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
  int restarts_ = 0;
  std::vector<Step> steps_;
};

}  // namespace

std::vector<Step> Decode(const uint8_t* data, size_t size) { return Decoder(data, size).Run(); }

// A typed control character shows as its named key; the others do nothing in
// the window and are left out, so the script stays readable.
std::string ScriptText(const Token& t) {
  if (t.kind == TokenKind::Key && t.source.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(t.source[0]);
    if (c == 8) return "{Back}";
    if (c == 27) return "{Esc}";
    if (c < 32 || c == 127) return "";
  }
  if (t.kind != TokenKind::Clip) return t.source;
  std::string out = "{clip:";
  for (char c : cp1252::ToUtf8(t.text)) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

namespace {

// ---- checking

struct Snapshot {
  bool running = false;
  // What the window shows, and the calculator it shows.
  std::vector<std::string> tape;
  std::string total, entry;
  bool tapeMode = false;
  int selected = -1;
  std::string clipboard;
  TCalculator calc;
  const HeadlessBackend* backend = nullptr;
  size_t boxes = 0;
};

// The bits, not the value: -0 and 0 differ, a NaN equals itself.
bool Same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

bool HasInfOrNan(const std::string& s) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i + 3 <= s.size(); ++i) {
    const char a = lower(s[i]), b = lower(s[i + 1]), c = lower(s[i + 2]);
    if ((a == 'i' && b == 'n' && c == 'f') || (a == 'n' && b == 'a' && c == 'n')) return true;
  }
  return false;
}

// An optional "-", digits, at most one ".".
bool PartialNumber(const std::string& s) {
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && !point)
      point = true;
    else if (s[i] < '0' || s[i] > '9')
      return false;
  }
  return true;
}

bool CurrentLineText(const std::string& s) {
  return s.empty() || (s.size() == 1 && std::string_view(" +-*/").find(s[0]) != std::string::npos);
}

std::string FileText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A correction or removal asked for: it may be refused with a box.
bool AsksForCorrection(const Token& t) {
  if (t.kind == TokenKind::Correct) return true;
  if (t.kind == TokenKind::Click) return t.text == "MnKorjaa" || t.text == "MnPoista";
  return t.kind == TokenKind::Key && t.shift == 0 && (t.key == VK_F2 || t.key == VK_DELETE);
}

// 1: a correction or removal of the selected line; 2: an undo or redo.
int JournalEdit(const Token& t) {
  if (AsksForCorrection(t)) return 1;
  if (t.kind == TokenKind::Click) return t.text == "MnKumoa" || t.text == "MnTeeUudelleen" ? 2 : 0;
  if (t.kind != TokenKind::Key) return 0;
  const bool undo = t.shift == ssCtrl && (t.key == 'Z' || t.key == 'Y');
  return undo || (t.shift == (ssCtrl | ssShift) && t.key == 'Z') ? 2 : 0;
}

bool IsRefusal(const std::string& text) {
  return text == kNotEnteredMessage || text == kTooOldMessage || text.rfind(kFaultsMessage, 0) == 0;
}

bool IsFaultText(const std::string& s) {
  return s == "Floating point division by zero." || s == "Invalid floating point operation." ||
         s == "Floating point overflow." || s == "Floating point underflow." ||
         s == "Range check error.";
}

bool IsFunctionMark(const std::string& m) {
  return m == "e" || m == "\xB2" || m == "1/" || m == "ln" || m == "V\xAF";
}

// The function of each letter, as the engine computes it.
// The engine's own arithmetic; false where it faults.
bool Function(int which, double x, double& out) {
  try {
    out = ApplyFunction("EILQR"[which], x);
    return true;
  } catch (const EFault&) {
    return false;
  }
}

// A division by zero stores nothing: the engine shows its own box instead.
bool Arith(char op, double a, double b, double& out) {
  if (op == '/' && b == 0) return false;
  try {
    out = ApplyOperator(op, a, b);
    return true;
  } catch (const EFault&) {
    return false;
  }
}

// Counts the lines an event finishes on the tape: a finished line is the
// last line rewritten and then a new current line appended after it. The
// headless list has no view of its own, so this one takes the slot.
class LineWatch : public TStringsListener {
 public:
  // Watches this list from now on, with the count at 0; false when the list
  // already has a view.
  bool Attach(TListBox& list) {
    finished = 0;
    changed_ = -1;
    if (list.ItemsView != nullptr && list.ItemsView != this) return false;
    list.ItemsView = this;
    items_ = &list.Items;
    return true;
  }
  void Inserted(int index, int count) override {
    if (count == 1 && changed_ >= 0 && index == changed_ + 1 && index == items_->Count() - 1)
      ++finished;
    changed_ = -1;
  }
  void Removed(int, int) override { changed_ = -1; }
  void Changed(int index) override { changed_ = index; }
  void Reset() override { changed_ = -1; }

  int finished = 0;

 private:
  const TStrings* items_ = nullptr;
  int changed_ = -1;
};

class Checker {
 public:
  explicit Checker(std::string logPath) : logPath_(std::move(logPath)) {}

  std::string Begin(ReplaySession& s) {
    TLaskinForm* f = s.Form();
    if (!f || !s.Running()) return "the program did not start";
    Take(s, 0);
    if (prev_.tape.empty()) return "no current line at start";
    if (!prev_.entry.empty() || !prev_.total.empty())
      return "entry or total line not empty at start";
    return {};
  }

  // The program's files after the session has ended: the tape of its last run.
  std::string AfterEnd(bool wasRunning) {
    if (!wasRunning) return {};
    if (ReadWhole(logPath_) != FileText(prev_.tape))
      return "tape file after the end is not the tape";
    return {};
  }

  bool Running() const { return prev_.running; }

  // Everything after one event; empty when it holds.
  std::string After(ReplaySession& s, const Token& t) {
    TLaskinForm* f = s.Form();
    if (!f) return "the main window is gone";
    const TCalculator& c = f->Calculator();
    const std::vector<std::string>& tape = f->ListBox->Items.Lines();
    const bool running = s.Running();
    const Snapshot& b = prev_;

    // Boxes of this event.
    const HeadlessBackend& backend = s.Backend();
    int faults = 0;
    for (size_t k = &backend == b.backend ? b.boxes : 0; k < backend.boxes.size(); ++k) {
      const HeadlessBackend::Box& box = backend.boxes[k];
      if (box.caption == "ZQ Vudavu" && (box.flags & 0xF0) == MB_ICONHAND) {
        if (!IsFaultText(box.text)) return "error box \"" + box.text + "\"";
        ++faults;
      } else if (box.caption == "Virhe!" && box.text != "Jako nollalla" &&
                 !(AsksForCorrection(t) && IsRefusal(box.text))) {
        return "message \"" + box.text + "\"";
      }
    }

    if (!std::isfinite(c.FSum) || !std::isfinite(c.FProduct) || !std::isfinite(c.FLastOperand))
      return "a register holds an infinity or NaN";
    const std::string total = f->SummaEdit->Text(), entry = f->Edit->Text();
    if (HasInfOrNan(total)) return "total line shows inf or nan: |" + total + "|";
    if (HasInfOrNan(entry)) return "entry shows inf or nan: |" + entry + "|";
    if (!PartialNumber(entry)) return "entry is not a number: |" + entry + "|";
    {
      const TMenuItem* items[] = {f->MnLiukuva, f->MnN0, f->MnN1, f->MnN2, f->MnN3};
      int checked = 0;
      for (const TMenuItem* it : items) checked += it->Checked ? 1 : 0;
      const int d = c.FDecimals;
      if (checked != 1 || d < -1 || d > 3 || !items[d + 1]->Checked)
        return "decimals menu does not show FDecimals";
    }

    const size_t n = b.tape.size();
    size_t p = 0;
    while (p < n && p < tape.size() && tape[p] == b.tape[p]) ++p;
    for (size_t i = p; i < tape.size(); ++i) {
      if (HasInfOrNan(tape[i])) return "tape line shows inf or nan: |" + tape[i] + "|";
    }
    const std::string& file = logPath_;

    if (t.kind == TokenKind::Restart) {
      if (ReadWhole(file) != FileText(b.tape)) return "tape file after the restart is not the tape";
      std::vector<std::string> expected = b.tape;
      expected.push_back("");
      if (tape != expected) return "the restart did not bring back the tape";
      if (!running) return "not running after the restart";
      if (!total.empty() || !entry.empty() || c.FSum != 0 || c.FProduct != 0 || c.FDecimals != -1 ||
          c.FOperator != ' ')
        return "the restart did not reset the engine";
      if (f->MnNauhalaskin->Checked != b.tapeMode) return "the restart changed the mode";
      Take(s, 0);
      return {};
    }
    if (b.running && !running) {
      if (ReadWhole(file) != FileText(tape)) return "tape file after the close is not the tape";
    }
    if (!running) {
      Take(s, p);
      return {};
    }
    if (!b.running) return "running again without a restart";
    if (tape.empty()) return "the tape has no current line";
    if (t.kind == TokenKind::Close && faults == 0) return "the close left the window open";
    if (t.kind == TokenKind::Deactivate && ReadWhole(file) != FileText(tape))
      return "tape file after the deactivation is not the tape";

    const bool tapeMode = f->MnNauhalaskin->Checked;
    const bool clear = (t.kind == TokenKind::Key && t.key == VK_DELETE && t.shift == ssCtrl) ||
                       (t.kind == TokenKind::Click && t.text == "MnTyhjNauha");
    if (clear) {
      if (tape != std::vector<std::string>{""}) return "the cleared tape is not one empty line";
      if (!entry.empty() || !total.empty() || c.FSum != 0 || c.FPointTyped)
        return "clearing the tape left entry, total or sum";
      if (!Same(c.FProduct, b.calc.FProduct) || c.FOperator != b.calc.FOperator ||
          c.FLastKey != b.calc.FLastKey || !Same(c.FLastOperand, b.calc.FLastOperand) ||
          c.FProductActive != b.calc.FProductActive)
        return "clearing the tape changed the engine";
      Take(s, 0);
      return {};
    }

    // A correction, removal, undo or redo: what the replay gives, as the
    // journal's own tests hold; a correction or removal keeps every line
    // above the one it changed.
    if (const int edit = JournalEdit(t); edit != 0) {
      if (edit == 1 && b.selected > 0) {
        const size_t above = std::min({static_cast<size_t>(b.selected), tape.size(), n});
        if (!std::equal(tape.begin(), tape.begin() + static_cast<long>(above), b.tape.begin()))
          return "a correction changed a line above its own";
      }
      Take(s, 0);
      return {};
    }

    if (t.kind == TokenKind::Key && t.ch == 27) {
      if (!entry.empty() || !total.empty() || c.FSum != 0 || c.FProduct != 0 || c.FProductActive ||
          c.FPointTyped)
        return "Escape left entry, total line or registers";
      if (c.FOperator != b.calc.FOperator || c.FLastKey != b.calc.FLastKey ||
          !Same(c.FLastOperand, b.calc.FLastOperand) || tape != b.tape)
        return "Escape changed the pending operation or the tape";
    }

    // What the engine's own step makes of this event, from the state before it.
    replay::ValueRun step(b.calc, b.tape, b.selected, b.clipboard);
    const bool stepped = step.Play(t);
    int deleted = -1;
    for (const TShown& shown : step.LastShown())
      if (shown.Kind == TShown::TKind::DeleteLine) deleted = shown.Line;
    // A step takes away only the current line or a waiting result's line.
    if (deleted >= 0 && deleted != static_cast<int>(n) - 1 && deleted != b.calc.FResultLine)
      return "the step took away a finished line";

    // Finished lines stay; only a function result line, or the line a
    // chained function takes its operand from, give way to the line that
    // replaces them: the line above the current one, when that went.
    const int replaced = deleted == static_cast<int>(n) - 1 ? deleted - 1 : deleted;
    auto keeps = [&](int skip) {
      size_t i = 0;
      for (size_t j = 0; j + 1 < n; ++j) {
        if (static_cast<int>(j) == skip) continue;
        if (i >= tape.size() || tape[i] != b.tape[j]) return false;
        ++i;
      }
      return true;
    };
    const bool kept = keeps(-1) || (replaced >= 0 && keeps(replaced));
    if (!kept) return faults ? "a fault lost a tape line" : "a tape line was lost";

    // The tape is the old one plus the lines the key finished. A line it
    // deleted (a waiting result's line, or the line a chained function
    // writes over) is gone once a line came in its place, and back when
    // none did: never both.
    const int finished = watching_ == f->ListBox ? watch_.finished : -1;
    if (finished == 0 && faults && tape != b.tape)
      return "a fault that finished no line changed the tape";
    if (finished > 0) {
      std::vector<std::string> expected(b.tape.begin(), b.tape.end() - 1);
      if (replaced >= 0) expected.erase(expected.begin() + replaced);
      const size_t f0 = expected.size();
      if (tape.size() != f0 + static_cast<size_t>(finished) + 1 ||
          !std::equal(expected.begin(), expected.end(), tape.begin()))
        return faults ? "a fault left a line it replaced on the tape"
                      : "a key left a line it replaced on the tape";
      // Nothing of the key after its fault: no operator on the new line.
      if (faults && !tape.back().empty()) return "a fault wrote on the new current line";
    }

    // The current line.
    const std::string& last = tape.back();
    if (!tapeMode || tapeMode != b.tapeMode) {
      if (!CurrentLineText(last))
        return "the tape does not end with its current line: |" + last + "|";
      // A key the engine took shows the pending operator there.
      if (!tapeMode && !b.tapeMode && faults == 0 && IsEngineKey(t) && tape != b.tape &&
          last != std::string(1, c.FOperator))
        return "the current line does not show the pending operator: |" + last + "|";
    } else if (!last.empty() && last != b.tape.back()) {
      return "the tape does not end with an empty current line: |" + last + "|";
    }

    // Numbers written by this event.
    std::multiset<std::string> old(b.tape.begin() + static_cast<long>(std::min(p, n)),
                                   b.tape.end());
    std::vector<double> operands{b.calc.FSum, b.calc.FProduct, b.calc.FLastOperand};
    if (faults || p + 1 < tape.size()) {
      try {
        operands.push_back(TextToFloat(b.entry));
      } catch (const EFault&) {
      }
    }
    for (size_t i = p; i + 1 < tape.size(); ++i) {
      const auto it = old.find(tape[i]);
      if (it != old.end()) {
        old.erase(it);
        continue;
      }
      std::string why = CheckNumberLine(c, tape[i], operands);
      if (!why.empty()) return why + ": |" + tape[i] + "|";
    }

    // The total line.
    if (faults) {
      if (total != b.total) return "a fault changed the total line";
    } else if (total != b.total && !total.empty()) {
      const bool product = total.compare(0, 2, "~ ") == 0;
      std::string shown;
      if (!Format(c, product ? c.FProduct : c.FSum, shown) ||
          total != (product ? "~ " : "  ") + shown)
        return "total line shows no register: |" + total + "|";
      if (product != c.FProductActive) return "total line mark does not match FProductActive";
    }

    if (faults) {
      std::string why = CheckFault(f, operands, entry);
      if (!why.empty()) return why;
    }

    // The window shows what the step gave and holds the value it gave.
    if (stepped) {
      if (tape != step.Tape() || entry != step.Value().Entry || total != step.Value().Total)
        return "the window does not show what the step gave";
      if (!(c == step.Value())) return "the window's calculator is not the step's";
    }
    if (tapeMode != c.FTapeMode) return "the mode item does not show the mode";

    Take(s, p);
    return {};
  }

  // A key that reaches the engine: an operator, Enter or a function.
  static bool IsEngineKey(const Token& t) {
    if (t.kind == TokenKind::Key && t.ch != 0 &&
        std::string_view("+-*/=\r").find(t.ch) != std::string_view::npos)
      return true;
    return IsFunctionToken(t);
  }

  static bool IsFunctionToken(const Token& t) {
    if (t.kind == TokenKind::Key) {
      const char c = static_cast<char>(t.ch & ~0x20);
      return t.ch != 0 && IsFunctionKey(c);
    }
    return t.kind == TokenKind::Click &&
           (t.text == "MnNeliojuuri" || t.text == "MnPotenssi" || t.text == "MnKaanteisluku" ||
            t.text == "MnEksponentti" || t.text == "MnLn");
  }

  static bool Format(const TCalculator& c, double x, std::string& out) {
    try {
      out = c.FormatTapeNumber(x);
      return true;
    } catch (const EFault&) {
      return false;
    }
  }

  // A finished line of this event: a mark, a blank and the number of a
  // value the key had or made.
  std::string CheckNumberLine(const TCalculator& c, const std::string& line,
                              const std::vector<double>& operands) const {
    size_t markLen = 1;
    if (line.size() >= 3 && IsFunctionMark(line.substr(0, 2)) && line[2] == ' ') markLen = 2;
    if (line.size() < markLen + 1 + 10 || line[markLen] != ' ') return "not a tape line";
    const std::string mark = line.substr(0, markLen);
    const std::string number = line.substr(markLen + 1);
    if (markLen == 1 && std::string_view(" +-*/=e\xB2").find(mark[0]) == std::string_view::npos)
      return "unknown mark";
    auto shows = [&](double x) {
      std::string s;
      return Format(c, x, s) && s == number;
    };
    if (mark == "=") return shows(c.FSum) ? std::string() : "\"=\" line is not the sum";
    for (double x : operands) {
      if (shows(x)) return {};
    }
    if (IsFunctionMark(mark)) return "function line shows no operand";
    if (shows(c.FSum) || shows(c.FProduct) || shows(c.FLastOperand)) return {};
    for (double x : operands) {
      for (int k = 0; k < 5; ++k) {
        double r = 0;
        if (Function(k, x, r) && shows(r)) return {};
      }
    }
    return "number no register holds";
  }

  // What a fault may leave: nothing of the key after the fault, and in the
  // registers only a value the key stored on its way there.
  std::string CheckFault(TLaskinForm* f, const std::vector<double>& operands,
                         const std::string& entry) const {
    const TCalculator& c = f->Calculator();
    const Snapshot& b = prev_;
    if (entry != b.entry) return "a fault changed the entry";
    if (c.FOperator != b.calc.FOperator || c.FPrevOperator != b.calc.FPrevOperator ||
        c.FLastKey != b.calc.FLastKey)
      return "a fault changed FOperator, FPrevOperator or FLastKey";
    if (!Same(c.FLastOperand, b.calc.FLastOperand)) return "a fault changed FLastOperand";
    if (c.FPointTyped != b.calc.FPointTyped) return "a fault changed FPointTyped";
    if (c.FDecimals != b.calc.FDecimals || f->MnNauhalaskin->Checked != b.tapeMode)
      return "a fault changed the decimals or the mode";

    // A new calculation starts both registers from 0 before anything else.
    const bool fresh = b.calc.FLastKey == '=';
    auto stored = [&](double now, double before, bool product) {
      // The product register is emptied on the way in several branches.
      if (Same(now, before) || ((fresh || product) && now == 0)) return true;
      std::vector<double> bases{before};
      if (fresh || product) bases.push_back(0);
      std::vector<double> xs = operands;
      if (!product) xs.push_back(c.FProduct);  // the tape mode adds the product
      for (double x : xs) {
        if (Same(now, x)) return true;
        if (product) {
          for (int k = 0; k < 5; ++k) {
            double r = 0;
            if (Function(k, x, r) && Same(now, r)) return true;
          }
        }
        for (double base : bases) {
          for (char op : std::string_view(product ? "*/" : "+-*/")) {
            double r = 0;
            if (Arith(op, base, x, r) && Same(now, r)) return true;
          }
        }
      }
      return false;
    };
    if (!stored(c.FSum, b.calc.FSum, false)) return "a fault left a sum the key never stored";
    if (!stored(c.FProduct, b.calc.FProduct, true))
      return "a fault left a product the key never stored";
    return {};
  }

  // The state after an event, for the next one; the first keep lines of the
  // tape are known to be unchanged.
  void Take(ReplaySession& s, size_t keep) {
    Snapshot& n = prev_;
    TLaskinForm* f = s.Form();
    n.running = s.Running();
    n.backend = &s.Backend();
    n.boxes = s.Backend().boxes.size();
    if (!f) return;
    watching_ = watch_.Attach(*f->ListBox) ? f->ListBox : nullptr;
    const std::vector<std::string>& tape = f->ListBox->Items.Lines();
    if (keep > tape.size() || keep > n.tape.size()) keep = 0;
    n.tape.resize(keep);
    n.tape.insert(n.tape.end(), tape.begin() + static_cast<long>(keep), tape.end());
    n.total = f->SummaEdit->Text();
    n.entry = f->Edit->Text();
    n.tapeMode = f->MnNauhalaskin->Checked;
    n.selected = f->ListBox->ItemIndex();
    n.clipboard = s.Backend().clipboard;
    n.calc = f->Calculator();
  }

  std::string logPath_;
  Snapshot prev_;
  LineWatch watch_;
  const TListBox* watching_ = nullptr;
};

// A memory file system where there is one: every save syncs its file.
std::string FolderBase() {
  static const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
  return base;
}

}  // namespace

std::string Run(const uint8_t* data, size_t size, const RunOptions& options) {
  const std::vector<Step> steps = Decode(data, size);
  const test::TempFolder dir("zq-fuzz-keys", FolderBase());
  std::ostream sink(nullptr);
  Checker checker(dir.Path() + "/zq-vudavu.log");
  std::string violation;
  std::string script;
  size_t step = 0;

  replay::ReplayOptions ro;
  ro.dir = dir.Path();
  ro.onEvent = [&](ReplaySession& s, const Token& t) {
    if (!violation.empty()) return;
    if (options.tamper) options.tamper(s, t, step);
    violation = checker.After(s, t);
  };
  {
    ReplaySession session(ro, sink);
    session.Start();
    violation = checker.Begin(session);
    for (; step < steps.size() && violation.empty(); ++step) {
      Token t = steps[step].token;
      if (steps[step].fromEnd >= 0) {
        const TLaskinForm* f = session.Form();
        const int count = f ? f->ListBox->Items.Count() : 0;
        t.a = std::max(0, count - 1 - steps[step].fromEnd);
        t.source = "{select:" + std::to_string(t.a) + "}";
      }
      // Whatever the input names, the tape is saved inside the run's folder.
      if (t.kind == TokenKind::Export) {
        const size_t slash = t.text.find_last_of('/');
        t.text =
            dir.Path() + "/" + (slash == std::string::npos ? t.text : t.text.substr(slash + 1));
      }
      script += ScriptText(t);
      session.Play(t);
    }
    if (violation.empty()) {
      const bool running = checker.Running();
      session.Close();
      violation = checker.AfterEnd(running);
      if (!violation.empty()) step = steps.size() + 1;
    }
  }
  if (violation.empty()) return {};
  return violation + "\n  after token " + std::to_string(step) + " of the script:\n  " + script;
}

}  // namespace zq::fuzzkeys
