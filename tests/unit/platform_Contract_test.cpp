// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The component contract on the headless backend: what a peer shows is the
// component's own state, and the user's actions are the User* calls.
#include <algorithm>

#include "platform/headless/Headless.h"
#include "tests/contract/ComponentContract.h"

namespace zq::contract {
namespace {

// Runs the shared component contract against the headless backend. HeadlessDriver is the adapter:
// the contract's tests ask it what is shown, and it reads the components, and they tell it what
// the user does, and it calls the matching User* methods. Message boxes and popups go through the
// backend's records, with answers and choices set up before the box or menu opens. This function
// turns one menu level into plain entries and calls itself for submenus. Radio groups are
// renumbered from 1 by first appearance on their level, so group indexes 7, 3, 7 become 1, 2, 1.
std::vector<MenuEntry> EntriesOf(const TMenuItem& parent) {
  std::vector<MenuEntry> out;
  std::vector<int> groups;  // the radio groups in the order they appear
  for (const TMenuItem* item : parent.Items) {
    MenuEntry e;
    e.separator = item->IsLine();
    if (!e.separator) {
      e.text = item->Caption;
      const std::string label = ShortCutToText(item->ShortCut);
      if (!label.empty()) e.text += "\t" + label;
      e.checked = item->Checked;
      e.items = EntriesOf(*item);
      if (item->RadioItem) {
        auto g = std::find(groups.begin(), groups.end(), item->GroupIndex);
        // insert may move the vector's storage, so g has to be taken anew before the subtraction
        // below.
        if (g == groups.end()) g = groups.insert(g, item->GroupIndex);
        e.group = static_cast<int>(g - groups.begin()) + 1;
      }
    }
    out.push_back(e);
  }
  return out;
}

// Goes depth first, so an entry inside an earlier submenu wins over a later one on this level with
// the same caption.
TMenuItem* FindByCaption(const TMenuItem& parent, const std::string& caption) {
  for (TMenuItem* item : parent.Items) {
    if (item->Caption == caption) return item;
    if (TMenuItem* inner = FindByCaption(*item, caption)) return inner;
  }
  return nullptr;
}

class HeadlessDriver {
 public:
  TBackend& Backend() { return backend_; }
  // Nothing to wait for: the Shown functions below read the component itself, not a separate
  // window that could lag behind.
  void Settle() {}

  Rect ShownBounds(const TForm& f) { return BoundsOf(f); }
  Rect ShownChildBounds(const TControl& c) { return BoundsOf(c); }
  bool ShownVisible(const TControl& c) { return c.Visible(); }
  std::string ShownCaption(const TForm& f) { return f.Caption(); }
  TWindowState ShownState(const TForm& f) { return f.WindowState(); }
  std::string ShownText(const TEdit& e) { return e.Text(); }
  std::vector<std::string> ShownLines(const TListBox& l) { return l.Items.Lines(); }
  int ShownSelection(const TListBox& l) { return l.ItemIndex(); }
  int ShownTopIndex(const TListBox& l) { return l.TopIndex(); }
  int ShownRowHeight(const TListBox& l) { return l.ItemHeight(); }
  int ShownFontPixels(const TControl& c) { return c.Font.PixelHeight(); }
  TWinControl* ShownFocus(const TForm& f) { return f.ActiveControl(); }

  void UserMove(TForm& f, int left, int top) { f.UserMove(left, top); }
  void UserResize(TForm& f, int width, int height) { f.UserResize(width, height); }
  void DesktopFrame(TForm& f, const TFrameExtents& e) { f.UserFrame(e); }
  void UserMinimize(TForm& f) { f.UserMinimize(); }
  void UserMaximize(TForm& f) { f.UserMaximize(); }
  void UserRestore(TForm& f) { f.UserRestore(); }
  void UserCloseButton(TForm& f) { f.UserClose(); }
  void UserType(TForm& f, KeyStroke k) { f.UserKey(k.key, k.shift, k.ch); }
  void UserClickRow(TListBox& l, TMouseButton b, int row) {
    // Aims at the middle of the row, measured from the first visible one: with top index 2 and a
    // height of 20, row 4 is clicked at y 50. A row above the top gives a negative y.
    l.UserMouseDown(b, 0, 5, (row - l.TopIndex()) * l.ItemHeight() + l.ItemHeight() / 2);
  }
  void UserDoubleClickRow(TListBox& l, int row) {
    UserClickRow(l, TMouseButton::mbLeft, row);
    UserClickRow(l, TMouseButton::mbLeft, row);
    l.UserDblClick();
  }
  void UserScroll(TListBox& l, int top) { l.SetTopIndex(top); }
  // Focus is moved by the form, so the control must already be placed on one.
  void UserFocus(TWinControl& c) { c.ParentForm()->UserFocus(&c); }

  void AnswerNextBox(int answer, bool escape) {
    // Escape wins over the given answer.
    backend_.answers.push_back(escape ? IDCANCEL : answer);
  }
  ShownBox LastBox() {
    if (backend_.boxes.empty()) return {};
    const HeadlessBackend::Box& b = backend_.boxes.back();
    // The low four bits hold the kind of buttons, so they are masked out before the comparison.
    // The flags can't be compared whole, as other bits may be set.
    return {b.caption, b.text, b.flags & 0xF0, (b.flags & 0xF) == MB_OKCANCEL};
  }
  void ChooseInNextPopup(const std::string& caption) {
    // The caption is captured by value because the handler runs after this function has returned.
    // It stays installed until another replaces it, and clicks nothing if no caption matches.
    backend_.onPopup = [caption](TPopupMenu& menu, int, int) {
      if (TMenuItem* item = FindByCaption(*menu.Items, caption)) item->Click();
    };
  }
  ShownPopup LastPopup() {
    if (backend_.popups.empty()) return {};
    const HeadlessBackend::PopupCall& p = backend_.popups.back();
    // The entries are read now, not when the menu popped up, so the menu must still exist and
    // later changes to it show.
    return {p.x, p.y, EntriesOf(*p.menu->Items)};
  }

 private:
  // Each driver owns its backend, so recorded boxes, popups and waiting answers don't reach
  // another driver.
  HeadlessBackend backend_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Headless, ComponentContract, HeadlessDriver);

}  // namespace zq::contract
