// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Keys with modifiers, and the popup menu.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "AppFixture.h"

namespace zq::test {
namespace {

// Sends keys and mouse clicks to the running form and checks what comes of them. The table test
// puts the form in a known state, presses one key and turns the changes it finds into a set of
// Effect values, so a key that does too much fails like one that does too little. Further tests
// cover where the popup opens, what a click on the tape does, a menu item chosen while the popup
// is up, and the focus moving between tape and entry. The last test needs no form: it turns the
// README's key table into shortcut codes and compares them with those of the command table.
enum class Effect {
  CopyTotal,
  Paste,
  FontUp,
  FontDown,
  CopyFromTape,
  ClearTape,
  About,
  Popup,
  FocusTape,
  AskExit,
  Print,
  Save
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when Effect grows. The "?" is reached only by a value outside the enumerators.
const char* EffectName(Effect e) {
  switch (e) {
    case Effect::CopyTotal: return "copy total";
    case Effect::Paste: return "paste";
    case Effect::FontUp: return "font up";
    case Effect::FontDown: return "font down";
    case Effect::CopyFromTape: return "copy from tape";
    case Effect::ClearTape: return "clear tape";
    case Effect::About: return "about";
    case Effect::Popup: return "popup";
    case Effect::FocusTape: return "focus tape";
    case Effect::AskExit: return "ask exit";
    case Effect::Print: return "print";
    case Effect::Save: return "save";
  }
  return "?";
}

// A std::set runs in the order of the enumerators, so the text does not depend on the order of
// insertion: Paste and CopyTotal read "copy total, paste". A row that expects no effect reads
// "nothing" in the failure message.
std::string Describe(const std::set<Effect>& s) {
  std::string out;
  for (Effect e : s) out += std::string(out.empty() ? "" : ", ") + EffectName(e);
  return out.empty() ? "nothing" : out;
}

// Prepare and Observed belong together: what Observed looks for must differ from what Prepare
// sets, or an effect would be seen before any key is pressed. A change to a value in one needs a
// look at the other.
class ShortcutsTest : public AppFixture {
 protected:
  // A state in which every command shows: a total, a clipboard, a selected
  // tape line, font size 12, the focus on the entry line.
  void Prepare() {
    // Total 7, clipboard 4 and selected tape number 6 differ, so the place where a number turns up
    // tells which command ran: 7 on the clipboard is a copied total, 4 in the entry a paste, 6 in
    // the entry a copy from the tape.
    SetTotal("      7");
    SetEntry("");
    backend.clipboard = "4";
    F->UserResize(175, 231);
    F->SetFontSize(12);
    // More than one line is needed here, since Observed takes a tape of exactly one line as
    // cleared. Index 1 is the line with the 6.
    F->ListBox->Items.Assign({"+      5", "-      6", ""});
    F->ListBox->SetItemIndex(1);
    F->SetActiveControl(F->Edit);
    // The records are emptied after the steps above, so that only what the key causes is counted.
    backend.boxes.clear();
    backend.popups.clear();
    backend.dialogs.clear();
    backend.answers = {IDCANCEL};  // the exit question or a dialog, if asked, is refused
  }
  // The checks are independent, so one key can yield several effects. Each looks for an exact
  // result of one step: a font that went from 12 to 14 would not count as FontUp, and the
  // Ctrl+keypad + row would fail.
  std::set<Effect> Observed() {
    std::set<Effect> s;
    if (backend.clipboard == "7") s.insert(Effect::CopyTotal);
    if (Entry() == "4") s.insert(Effect::Paste);
    if (Entry() == "6") s.insert(Effect::CopyFromTape);
    if (F->Font.Size() == 13) s.insert(Effect::FontUp);
    if (F->Font.Size() == 11) s.insert(Effect::FontDown);
    // Clearing leaves one line, the empty current one, not zero.
    if (F->ListBox->Items.Count() == 1) s.insert(Effect::ClearTape);
    if (!backend.popups.empty()) s.insert(Effect::Popup);
    if (F->ActiveControl() == F->ListBox) s.insert(Effect::FocusTape);
    for (const auto& d : backend.dialogs) s.insert(d.print ? Effect::Print : Effect::Save);
    // A box is told by its information flag or by the text of the exit question. Another box fails
    // at once, so an error message cannot pass as "nothing" in a row that expects no effect.
    for (const auto& b : backend.boxes) {
      if (b.information)
        s.insert(Effect::About);
      else if (b.text == "Suljetaan ohjelma.")
        s.insert(Effect::AskExit);
      else
        ADD_FAILURE() << "unexpected box: " << b.text;
    }
    return s;
  }
};

TEST_F(ShortcutsTest, KeyTable) {
  struct Case {
    const char* name;
    uint16_t key;
    TShiftState shift;
    std::set<Effect> effects;
  };
  const TShiftState none = 0;
  const std::vector<Case> cases = {
      {"Ctrl+C", 'C', ssCtrl, {Effect::CopyTotal}},
      {"Ctrl+V", 'V', ssCtrl, {Effect::Paste}},
      {"Ctrl+keypad +", VK_ADD, ssCtrl, {Effect::FontUp}},
      {"Ctrl+keypad -", VK_SUBTRACT, ssCtrl, {Effect::FontDown}},
      {"Ins", VK_INSERT, none, {Effect::CopyFromTape}},
      {"Ctrl+Ins", VK_INSERT, ssCtrl, {Effect::CopyTotal}},
      {"Shift+Ins", VK_INSERT, ssShift, {Effect::Paste}},
      {"Ctrl+Del", VK_DELETE, ssCtrl, {Effect::ClearTape}},
      {"F1", VK_F1, none, {Effect::About}},
      {"F10", VK_F10, none, {Effect::Popup}},
      {"Up", VK_UP, none, {Effect::FocusTape}},
      {"Down", VK_DOWN, none, {Effect::FocusTape}},
      {"PgUp", VK_PRIOR, none, {Effect::FocusTape}},
      {"PgDn", VK_NEXT, none, {Effect::FocusTape}},
      {"Alt+F4", VK_F4, ssAlt, {Effect::AskExit}},
      {"Ctrl+P", 'P', ssCtrl, {Effect::Print}},
      {"Ctrl+S", 'S', ssCtrl, {Effect::Save}},
      // Supersets and other sets of modifiers do nothing.
      {"Ctrl+Shift+C", 'C', ssCtrl | ssShift, {}},
      {"Ctrl+Alt+C", 'C', ssCtrl | ssAlt, {}},
      {"Ctrl+Shift+V", 'V', ssCtrl | ssShift, {}},
      {"Alt+V", 'V', ssAlt, {}},
      {"Ctrl+Alt+Ins", VK_INSERT, ssCtrl | ssAlt, {}},
      {"Ctrl+Shift+Ins", VK_INSERT, ssCtrl | ssShift, {}},
      {"Alt+Ins", VK_INSERT, ssAlt, {}},
      {"Del", VK_DELETE, none, {}},
      {"Shift+Del", VK_DELETE, ssShift, {}},
      {"Ctrl+Shift+Del", VK_DELETE, ssCtrl | ssShift, {}},
      {"Ctrl+Shift+keypad +", VK_ADD, ssCtrl | ssShift, {}},
      {"Alt+keypad -", VK_SUBTRACT, ssAlt, {}},
      {"Ctrl+F1", VK_F1, ssCtrl, {}},
      {"Shift+F10", VK_F10, ssShift, {}},
      {"Ctrl+Up", VK_UP, ssCtrl, {}},
      {"Shift+Down", VK_DOWN, ssShift, {}},
      {"Alt+PgUp", VK_PRIOR, ssAlt, {}},
      {"F4", VK_F4, none, {}},
      {"Ctrl+F4", VK_F4, ssCtrl, {}},
      {"Ctrl+Alt+F4", VK_F4, ssCtrl | ssAlt, {}},
      {"Shift+Alt+F4", VK_F4, ssShift | ssAlt, {}},
      {"C", 'C', none, {}},
      {"Ctrl+X", 'X', ssCtrl, {}},
      {"Ctrl+Shift+P", 'P', ssCtrl | ssShift, {}},
      {"Ctrl+Alt+S", 'S', ssCtrl | ssAlt, {}},
      {"Alt+P", 'P', ssAlt, {}},
      {"S", 'S', none, {}},
  };
  // The rows share one form, so Prepare has to undo what the row before did, such as a changed
  // font or a moved focus.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    Key(c.key, c.shift);
    const std::set<Effect> seen = Observed();
    EXPECT_EQ(seen, c.effects) << "saw: " << Describe(seen) << "; want: " << Describe(c.effects);
    // This holds for Alt+F4 too: its question gets the IDCANCEL from Prepare, so the form stays
    // open for the rows that follow.
    EXPECT_TRUE(F->Showing());
    EXPECT_FALSE(Application->Terminated());
  }
}

TEST_F(ShortcutsTest, F10OpensThePopupAtTheMiddleOfTheTopEdge) {
  struct Case {
    int left, top, width;
  };
  // The half width is rounded down: left 10 and width 301 give x = 10 + 150 = 160. Left -50 and
  // width 200 give 50, so a window partly off the screen is not shifted first.
  const std::vector<Case> cases = {{75, 724, 175}, {300, 200, 175}, {10, 20, 301}, {-50, 0, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    backend.popups.clear();
    F->SetBounds(c.left, c.top, c.width, 231);
    Key(VK_F10);
    ASSERT_EQ(backend.popups.size(), 1u);
    EXPECT_EQ(backend.popups[0].menu, F->PopupMenu);
    EXPECT_EQ(backend.popups[0].x, c.left + c.width / 2);
    EXPECT_EQ(backend.popups[0].y, c.top);
  }
}

TEST_F(ShortcutsTest, RightClickOnTheTapeOpensThePopupAtTheMouse) {
  struct Case {
    TMouseButton button;
    int x, y;
    bool popup;
  };
  const std::vector<Case> cases = {{TMouseButton::mbRight, 10, 20, true},
                                   {TMouseButton::mbRight, 0, 0, true},
                                   {TMouseButton::mbLeft, 10, 20, false},
                                   {TMouseButton::mbMiddle, 10, 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.button)) + " " + std::to_string(c.x));
    backend.popups.clear();
    F->ListBox->UserMouseDown(c.button, 0, c.x, c.y);
    ASSERT_EQ(backend.popups.size(), c.popup ? 1u : 0u);
    // The count was just found to be zero, so there is no popups[0] to read.
    if (!c.popup) continue;
    // The point is worked out twice, by ClientToScreen and below from the window's position and
    // frame, so an error in the conversion cannot hide in both the popup and the expectation.
    const TPoint p = F->ClientToScreen({c.x, c.y});
    EXPECT_EQ(backend.popups[0].menu, F->PopupMenu);
    EXPECT_EQ(backend.popups[0].x, p.X);
    EXPECT_EQ(backend.popups[0].y, p.Y);
    // Through the window's frame on the headless desktop.
    EXPECT_EQ(p.X, F->Left() + TForm::FrameLeft + c.x);
    EXPECT_EQ(p.Y, F->Top() + TForm::FrameTop + c.y);
  }
}

TEST_F(ShortcutsTest, ALeftClickOnlySelects) {
  F->ListBox->Items.Assign({"+      5", "-      6", ""});
  // The height 17 has to fall on the second line, index 1. That line holds a 6, and the empty
  // entry below shows that a plain click does not copy it.
  F->ListBox->UserMouseDown(TMouseButton::mbLeft, 0, 3, 17);
  EXPECT_EQ(F->ListBox->ItemIndex(), 1);
  EXPECT_TRUE(backend.popups.empty());
  EXPECT_EQ(Entry(), "");
}

TEST_F(ShortcutsTest, AMenuItemChosenFromThePopupActs) {
  F->ListBox->Items.Assign({"+      5", ""});
  // The callback plays the user choosing an item while the menu is up. It must be set before F10
  // is pressed, and a failed ASSERT_EQ in it leaves only the lambda, not the test.
  backend.onPopup = [&](TPopupMenu& menu, int, int) {
    ASSERT_EQ(&menu, F->PopupMenu);
    F->MnTyhjNauha->Click();
  };
  Key(VK_F10);
  EXPECT_EQ(Tape(), std::vector<std::string>{""});
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(ShortcutsTest, ArrowKeysMoveToTheTapeAndTypingComesBack) {
  F->ListBox->Items.Assign({"a", "b", "c", ""});
  Key(VK_UP);
  EXPECT_EQ(F->ActiveControl(), F->ListBox);
  Key(VK_UP);
  // The second Up goes to the tape, which has the focus by now. Which line it selects is left
  // open; some line must be.
  EXPECT_GE(F->ListBox->ItemIndex(), 0);
  Type("5");
  EXPECT_EQ(F->ActiveControl(), F->Edit);
  EXPECT_EQ(Entry(), "5");
}

// A key the key-down handler takes, as the README's key table writes it.
bool ReadmeKey(std::string text, int& code) {
  // The code is valid only when the result is true: a text with a known prefix and an unknown name
  // leaves the modifier's bit in it and returns false.
  code = 0;
  // Each prefix is tried once, in this order, so modifiers must be written Ctrl, Shift, Alt. In
  // "Shift+Ctrl+C" only the Shift would be taken off, and the remaining "Ctrl+C" matches no name.
  for (const auto& [prefix, bit] :
       {std::pair{"Ctrl+", scCtrl}, {"Shift+", scShift}, {"Alt+", scAlt}}) {
    if (text.rfind(prefix, 0) != 0) continue;
    code |= bit;
    text.erase(0, std::string(prefix).size());
  }
  static const std::map<std::string, int> kNames = {
      {"Ins", VK_INSERT}, {"Del", VK_DELETE}, {"F1", VK_F1},          {"F2", VK_F2},
      {"F4", VK_F4},      {"F10", VK_F10},    {"Up", VK_UP},          {"Down", VK_DOWN},
      {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},  {"keypad `+`", VK_ADD}, {"keypad `-`", VK_SUBTRACT}};
  if (const auto it = kNames.find(text); it != kNames.end()) {
    code |= it->second;
    return true;
  }
  // A letter is a typed key unless a modifier comes with it.
  if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z' && code != 0) {
    // The key code of a letter is its ASCII capital, so "Ctrl+P" becomes scCtrl | 'P'.
    code |= text[0];
    return true;
  }
  return false;
}

// The README's key table and the command table name the same keys, and no
// key gives two commands.
TEST(CommandTable, TheReadmeNamesItsKeys) {
  std::ifstream in(ZQ_SOURCE_DIR "/README.md");
  ASSERT_TRUE(in) << "README.md not found";
  std::set<int> readme;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    // Each second-level heading switches the section on or off. A "### " heading does not start
    // with "## " and so leaves it as it is.
    if (line.rfind("## ", 0) == 0) inSection = line == "## Using it";
    if (!inSection || line.rfind("| ", 0) != 0) continue;
    // The first cell lies between the opening bar and the next " |": in "| F1 | ..." the search
    // finds position 4, and 4 - 2 characters from position 2 give "F1".
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    std::stringstream entries(cell);
    for (std::string entry; std::getline(entries, entry, ',');) {
      while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
      int code = 0;
      // Entries that are no command keys are passed over. A misspelt command key is passed over
      // too, but its code is then missing from the set and the comparison at the end fails.
      if (ReadmeKey(entry, code)) readme.insert(code);
    }
  }
  std::set<int> table;
  for (const TCommand& c : TLaskinForm::Commands()) {
    for (int k : c.Keys) {
      // Zero marks a slot without a key. Several commands may have one, so it must not reach the
      // check for duplicates.
      if (k == 0) continue;
      EXPECT_TRUE(table.insert(k).second) << ShortCutToText(k) << " gives two commands";
    }
  }
  // Without this, two empty sets would compare equal and the test would pass with nothing read.
  EXPECT_FALSE(table.empty());
  EXPECT_EQ(readme, table);
}

}  // namespace
}  // namespace zq::test
