// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A script played into a calculator value alone: no window, no files, no
// program. The tape's lines are kept here as the window's list keeps them,
// so a table of scripts can say what the calculator writes.
#include <string>
#include <string_view>
#include <vector>

#include "calc/Calculator.h"
#include "replay/Replay.h"

namespace zq::replay {

class ValueRun {
 public:
  // As the window starts without a tape file: reset, then a new current line.
  ValueRun();
  // From a state the window shows: its calculator, its lines, its selected
  // line and the clipboard's text.
  ValueRun(const TCalculator& value, std::vector<std::string> tape, int selected,
           std::string clipboard);

  struct Box {
    std::string text;
    bool fault = false;  // the top-level error handler's, not the engine's own
  };

  // Plays one token; false for one that needs the window (a window action,
  // a file, a command of the window such as the font size).
  bool Play(const Token& token);
  // Parses and plays the whole script; false with the reason otherwise.
  bool PlayScript(std::string_view script, std::string& error);
  // The event's step on the value, shown here.
  void Pass(const TCalcEvent& event);

  const TCalculator& Value() const { return value_; }
  const std::vector<std::string>& Tape() const { return tape_; }
  // The lines written since the start, the current line last.
  std::vector<std::string> Written() const;
  const std::vector<Box>& Boxes() const { return boxes_; }
  // What the steps of the last token showed, in order.
  const std::vector<TShown>& LastShown() const { return shown_; }

  std::string clipboard;
  int selected = -1;

 private:
  TCalculator value_;
  std::vector<std::string> tape_;
  std::vector<Box> boxes_;
  std::vector<TShown> shown_;
  size_t start_ = 0;
};

}  // namespace zq::replay
