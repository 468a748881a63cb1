// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replay/ValueRun.h"

#include <utility>

#include "app/ZQLask_U.h"
#include "platform/Errors.h"

namespace zq::replay {

// Plays tokens into a calculator value and keeps beside it the tape, selection, clipboard and
// boxes that the steps change. PlayScript parses the whole script first; Play turns a token into
// calculator events, and Pass runs an event through Step and applies the result here. A key can
// make two events, its command and its character, so Play clears the shown items once and Pass
// appends to them.
ValueRun::ValueRun() {
  Pass(TCalcEvent::Of(TCalcCommand::Reset));
  tape_.emplace_back();
  start_ = tape_.size() - 1;
}

ValueRun::ValueRun(const TCalculator& value, std::vector<std::string> tape, int selectedLine,
                   std::string clipboardText)
    : clipboard(std::move(clipboardText)),
      selected(selectedLine),
      value_(value),
      tape_(std::move(tape)) {}

std::vector<std::string> ValueRun::Written() const {
  return {tape_.begin() + static_cast<std::ptrdiff_t>(start_), tape_.end()};
}

void ValueRun::Pass(const TCalcEvent& event) {
  TCalculator before = value_;
  // Step is told the length of the tape held here, so it is refreshed for each event.
  before.TapeLines = static_cast<int>(tape_.size());
  const TStepResult r = Step(before, event);
  for (const TShown& s : r.Shown) shown_.push_back(s);
  for (const TShown& s : r.Shown) {
    switch (s.Kind) {
      case TShown::TKind::PutLine: tape_[static_cast<size_t>(s.Line)] = s.Text; break;
      case TShown::TKind::AddLine: tape_.push_back(s.Text); break;
      case TShown::TKind::DeleteLine:
        tape_.erase(tape_.begin() + s.Line);
        // As the window's list keeps its selection.
        if (selected > s.Line)
          --selected;
        else if (selected == s.Line)
          selected = -1;
        break;
      case TShown::TKind::ClearTape:
        tape_.clear();
        selected = -1;
        break;
      case TShown::TKind::ErrorBox: boxes_.push_back({s.Text, false}); break;
    }
  }
  // Taken before the fault is looked at, so a failing step still leaves its value, lines and
  // clipboard text behind.
  value_ = r.Value;
  if (r.CopyToClipboard) clipboard = r.ClipboardText;
  if (!r.Fault) return;
  try {
    // Rethrown to get at its text; an exception not derived from std::exception goes on to the
    // caller.
    std::rethrow_exception(r.Fault);
  } catch (const std::exception& e) {
    boxes_.push_back({ErrorBoxText(e.what()), true});
  }
}

namespace {

// Zero is skipped because a typed character may have no key code, and it must not match an empty
// key slot.
const TCommand* CommandOfKey(int code) {
  for (const TCommand& c : TLaskinForm::Commands())
    for (int k : c.Keys)
      if (k != 0 && k == code) return &c;
  return nullptr;
}

const TCommand* CommandNamed(const std::string& name) {
  for (const TCommand& c : TLaskinForm::Commands())
    if (c.Field && name == c.Name) return &c;
  return nullptr;
}

}  // namespace

bool ValueRun::Play(const Token& t) {
  shown_.clear();
  auto command = [&](const TCommand* c) {
    // No calculator command means the window would have to act, so the token is refused.
    if (!c || c->Calc == TCalcCommand::None) return false;
    TCalcEvent e{c->Calc, static_cast<char>(c->Arg), c->Arg, {}};
    if (c->Calc == TCalcCommand::Paste) e.Text = clipboard;
    if (c->Calc == TCalcCommand::CopyFromTape) {
      // Copying with no line selected counts as played and does nothing.
      if (selected < 0) return true;
      e.Number = selected;
      e.Text = tape_[static_cast<size_t>(selected)];
    }
    Pass(e);
    return true;
  };
  switch (t.kind) {
    case TokenKind::Key: {
      // Key down, then the typed character, as the window takes them.
      const int code = t.key | ((t.shift & ssShift) ? scShift : 0) |
                       ((t.shift & ssCtrl) ? scCtrl : 0) | ((t.shift & ssAlt) ? scAlt : 0);
      // A key bound to a window command is refused before its character is passed; a key bound to
      // nothing just types.
      if (const TCommand* c = CommandOfKey(code); c && !command(c)) return false;
      if (t.ch != 0) Pass(TCalcEvent::Typed(t.ch));
      return true;
    }
    case TokenKind::Click: return command(CommandNamed(t.text));
    case TokenKind::Clip: clipboard = t.text; return true;
    // A line past the end clears the selection, which keeps the index into tape_ valid.
    case TokenKind::Select: selected = t.a < static_cast<int>(tape_.size()) ? t.a : -1; return true;
    case TokenKind::DblClick: return command(CommandNamed("MnKopioilistasta"));
    case TokenKind::Answer:
    case TokenKind::Dump: return true;
    default: return false;
  }
}

bool ValueRun::PlayScript(std::string_view script, std::string& error) {
  std::vector<Token> tokens;
  ParseError parseError;
  if (!ParseScript(script, tokens, parseError)) {
    error = FormatParseError(parseError);
    return false;
  }
  for (const Token& t : tokens) {
    if (Play(t)) continue;
    error = "\"" + t.source + "\" needs the window";
    return false;
  }
  return true;
}

}  // namespace zq::replay
