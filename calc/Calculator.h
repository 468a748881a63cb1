// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The calculator as a value: its registers, mode, decimals, entry and total
// line, and the end of its tape. One step takes an event and gives the next
// value with what the window must show. No widget, no file: the window that
// owns a value shows it, and the tape's lines are the window's list, which
// the step edits by the line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace zq {

bool IsFunctionKey(char ch);
bool IsOneOf(char ch, const std::string& set);
// The engine's arithmetic in extended precision, rounded to a double as a
// register takes it: a function letter's function of x, and a op b for
// '+', '-', '*' and '/'. A fault is thrown.
double ApplyFunction(char letter, double x);
double ApplyOperator(char op, double a, double b);

struct TCalculator {
  int32_t FDecimals = -1;
  double FSum = 0;
  double FProduct = 0;
  double FLastOperand = 0;
  char FOperator = ' ';
  char FPrevOperator = ' ';
  char FLastKey = ' ';
  bool FProductActive = false;
  bool FPointTyped = false;
  // A function result waiting to be taken by the next key as its operand,
  // and the tape line that shows it (-1: none).
  bool FResultWaiting = false;
  int FResultLine = -1;
  // The adding-machine mode ("Nauhalaskin").
  bool FTapeMode = false;
  std::string Entry;  // the entry line
  std::string Total;  // the total line
  // How many lines the tape has; the last one is the current line. A key
  // reads nothing else of the tape, so its cost does not grow with it.
  int TapeLines = 0;

  std::string FormatTapeNumber(double x) const;
  void SetDecimals(int32_t d);
  void DropWaitingResult();

  bool operator==(const TCalculator&) const = default;
};

enum class TCalcCommand : uint8_t {
  None,          // not the calculator's: a command of the window
  Key,           // a typed character (Key)
  Operator,      // ProcessOperatorKey(Key), as the function items give it
  Decimals,      // Number: -1 (floating) to 3
  ToggleMode,    // the mode item
  SetMode,       // Number: 1 the adding-machine mode, 0 the normal one
  CopyFromTape,  // Number: the selected line, Text: its text
  CopyTotal,     // the total to the clipboard
  Paste,         // Text: the clipboard's text
  ClearTape,
  Reset,   // ResetEngine
  Resume,  // a new current line: the window is shown again
  // The program started again over the tape as it stands (Number: its
  // lines then): the value a start gives, no line changed.
  Restart,
};

struct TCalcEvent {
  TCalcCommand Command = TCalcCommand::Key;
  char Key = 0;
  int Number = 0;
  std::string Text;

  static TCalcEvent Of(TCalcCommand command, int number = 0) { return {command, 0, number, {}}; }
  static TCalcEvent Typed(char key) { return {TCalcCommand::Key, key, 0, {}}; }
};

// One thing the window shows, in the order the event showed it.
struct TShown {
  enum class TKind : uint8_t {
    PutLine,     // Line := Text
    AddLine,     // Text after the last line
    DeleteLine,  // Line goes; the lines after it move up
    ClearTape,   // no lines
    ErrorBox,    // ShowError(Text)
  };
  TKind Kind = TKind::PutLine;
  int Line = 0;
  std::string Text;
};

// What a step showed, in order. A key shows a few things at most: they are
// kept in place, so a key costs no allocation; more go to the heap.
class TShownList {
 public:
  TShownList() = default;
  TShownList(const TShownList& other) { *this = other; }
  TShownList(TShownList&& other) noexcept { *this = std::move(other); }
  TShownList& operator=(const TShownList& other);
  TShownList& operator=(TShownList&& other) noexcept;
  ~TShownList() { Clear(); }

  // The next entry, to be filled in.
  TShown& Append();
  void erase(size_t index);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The first kInPlace entries, where size() <= kInPlace.
  static constexpr size_t kInPlace = 6;
  const TShown& InPlace(size_t i) const { return inPlace_[i].shown; }
  TShown& operator[](size_t i) { return i < kInPlace ? inPlace_[i].shown : more_[i - kInPlace]; }
  const TShown& operator[](size_t i) const {
    return i < kInPlace ? inPlace_[i].shown : more_[i - kInPlace];
  }

  class const_iterator {
   public:
    const_iterator(const TShownList& list, size_t i) : list_(&list), i_(i) {}
    const TShown& operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

   private:
    const TShownList* list_;
    size_t i_;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, size_}; }

 private:
  // Room for the first entries, made only as they are appended: a step
  // pays for what it shows.
  union Slot {
    Slot() {}
    ~Slot() {}
    TShown shown;
  };
  void Clear() noexcept;
  std::array<Slot, kInPlace> inPlace_;
  std::vector<TShown> more_;
  size_t size_ = 0;
};

// What a step showed and asked of the window.
struct TStepOutput {
  TShownList Shown;
  char Typed = 0;        // a typed key as the engine read it (upper case)
  bool Handled = false;  // a typed key it took: the entry takes the focus
  bool CopyToClipboard = false;
  std::string ClipboardText;
  // What ended the event before its end; what of it stays is decided by
  // KeepOnFault. The window rethrows it for the top-level error handler.
  std::exception_ptr Fault;
};

struct TStepResult : TStepOutput {
  explicit TStepResult(const TCalculator& value) : Value(value) {}
  TCalculator Value;
};

// The step on a copy of the value: the next value is the result's.
TStepResult Step(const TCalculator& value, const TCalcEvent& event);
// The same step on the value itself, which becomes the next value: a key
// copies nothing of it. A fault keeps of the event what KeepOnFault keeps.
// What it showed goes into out, which is empty.
void Advance(TCalculator& value, const TCalcEvent& event, TStepOutput& out);
inline TStepOutput Advance(TCalculator& value, const TCalcEvent& event) {
  TStepOutput out;
  Advance(value, event, out);
  return out;
}

}  // namespace zq
