// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What every backend promises the component layer, written once: a
// property change reaches what the peer shows, and what the user does to
// the peer reaches the component and raises its event, the same way on
// each backend. A backend's test instantiates the suite with a driver (a
// type with the members that ComponentContract calls: Backend(), Settle(),
// the Shown* readers and the User*/Answer*/Choose* actions).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Keys.h"

namespace zq::contract {

// Tests a backend from both sides: a test changes a component and reads what the peer shows
// through the driver, or acts as the user through the driver and reads the component.
// ComponentContract sets up the platform and a ContractForm for each test, and the form logs its
// events as text. Events() lets the driver settle, then hands over the log and empties it, so each
// call returns what happened since the one before. Settle() stands between a change and its
// reading wherever the peer may need time to follow.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
// gtest prints a Rect through this when a comparison fails; the same goes for MenuEntry below.
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}
// The component's own idea of its bounds, to be held against the driver's ShownBounds, which is
// the peer's.
inline Rect BoundsOf(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

// One line of an open popup menu as the user sees it.
struct MenuEntry {
  std::string text;  // caption with its "&", then a tab and the shortcut label
  bool separator = false;
  bool checked = false;
  std::vector<MenuEntry> items;  // a submenu's
  int group = 0;                 // radio items: their group's place among the submenu's, from 1
  bool operator==(const MenuEntry&) const = default;
};
// Submenus print through the same operator, so a failure shows the whole tree: "&Valinta {A [x];
// B; }".
inline std::ostream& operator<<(std::ostream& os, const MenuEntry& e) {
  os << (e.separator ? std::string("----") : e.text) << (e.checked ? " [x]" : "");
  if (e.group) os << " (radio " << e.group << ")";
  if (!e.items.empty()) {
    os << " {";
    for (const MenuEntry& i : e.items) os << i << "; ";
    os << "}";
  }
  return os;
}

struct ShownPopup {
  int x = 0, y = 0;  // the middle of the menu's top edge
  std::vector<MenuEntry> entries;
};

struct ShownBox {
  std::string caption, text;
  int icon = 0;  // MB_ICON* flag
  bool cancel = false;
};

// The test window: a panel at the bottom with two edits, a list over the
// rest, a popup menu; every event it raises is written to `events`.
class ContractForm : public TForm {
 public:
  explicit ContractForm(TComponent* owner) : TForm(owner) {
    Name = "ContractForm";
    SetCaption("Sopimus");
    // The tests spell these numbers out in their expected bounds, so a change here has to be
    // carried through them.
    SetBounds(100, 120, 240, 300);
    // Lets the form see keys before the focused control does; the key test expects the same events
    // with the focus on the edit and on the list.
    KeyPreview = true;
    SetFontHeight(-15);

    Panel = new TPanel(this);
    Panel->Align = TAlign::alBottom;
    // Room for the two edits of 24 pixels, one above the other; the client-aligned list takes what
    // remains above the panel.
    Panel->SetHeight(48);
    Panel->SetParent(this);
    Total = new TEdit(this);
    Total->SetParent(Panel);
    Total->SetBounds(0, 0, 200, 24);
    Total->ReadOnly = true;
    Entry = new TEdit(this);
    Entry->SetParent(Panel);
    Entry->SetBounds(0, 24, 200, 24);
    Entry->ReadOnly = true;
    List = new TListBox(this);
    List->Align = TAlign::alClient;
    List->SetItemHeight(16);
    List->SetParent(this);
    List->OnDblClick = [this](TObject*) { events.push_back("dblclick"); };
    List->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
      events.push_back(std::string("mouse ") + (b == TMouseButton::mbLeft    ? "L"
                                                : b == TMouseButton::mbRight ? "R"
                                                                             : "M"));
    };

    Menu = new TPopupMenu(this);
    // The tests open the menu themselves with Popup, so a right click on the list logs its mouse
    // event and opens nothing.
    Menu->AutoPopup = false;
    // The click handler keeps the name as a pointer, so the name must outlive the menu; the string
    // literals passed below do.
    auto item = [this](TMenuItem* parent, const char* name, const char* caption, int shortCut) {
      auto* m = new TMenuItem(this);
      m->Name = name;
      m->Caption = caption;
      m->ShortCut = shortCut;
      m->OnClick = [this, name](TObject*) { events.push_back(std::string("click ") + name); };
      parent->Add(m);
      return m;
    };
    item(Menu->Items, "Copy", "&Kopioi", scCtrl | VK_INSERT);
    item(Menu->Items, "Line", "-", 0);
    Sub = item(Menu->Items, "Sub", "&Valinta", 0);
    item(Sub, "SubA", "A", 0)->Checked = true;
    item(Sub, "SubB", "B", 0);
    item(Menu->Items, "Root", "Neli\xF6juuri", 'R');

    OnResize = [this](TObject*) { events.push_back("resize"); };
    OnShow = [this](TObject*) { events.push_back("show"); };
    // Logged as numbers, key code and then shift state: '+' typed with Shift gives "down 187 1".
    OnKeyDown = [this](TObject*, uint16_t& k, TShiftState s) {
      events.push_back("down " + std::to_string(k) + " " + std::to_string(s));
    };
    OnKeyPress = [this](TObject*, char& c) {
      // The cast keeps bytes above 127 positive: 0xE4 is logged as 228, where a signed char would
      // give -28.
      events.push_back("press " + std::to_string(static_cast<unsigned char>(c)));
    };
    // The query is logged whether or not closing is allowed, so a refused close still leaves its
    // trace.
    OnCloseQuery = [this](TObject*, bool& canClose) {
      events.push_back("query");
      canClose = AllowClose;
    };
    OnClose = [this](TObject*, TCloseAction&) { events.push_back("close"); };
    // The focus starts in the entry edit; several tests count on this without setting it.
    SetActiveControl(Entry);
  }

  TPanel* Panel;
  TEdit* Total;
  TEdit* Entry;
  TListBox* List;
  TPopupMenu* Menu;
  TMenuItem* Sub;
  bool AllowClose = true;
  std::vector<std::string> events;

  void Fill(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("rivi " + std::to_string(i));
    List->Items.Assign(lines);
  }
};

template <class D>
class ComponentContract : public ::testing::Test {
 protected:
  D driver;
  // Filled in by CreateForm during SetUp. The minimize handler reads it when it runs, so it can be
  // installed before the form exists.
  ContractForm* F = nullptr;

  void SetUp() override {
    // Comes first because the lines after it use Application, which belongs to the platform.
    SetupPlatform(driver.Backend());
    Application->Title = "Sopimus";
    Application->OnMinimize = [this](TObject*) { F->events.push_back("minimize"); };
    Application->CreateForm(F);
    Application->Dispatch([&] { F->Show(); });
    driver.Settle();
    // Showing the form logs events of its own; they are dropped so that a test starts with an
    // empty log.
    F->events.clear();
  }
  void TearDown() override {
    TeardownPlatform();
    // Lets the backend finish what the teardown set going before the driver itself is destroyed.
    driver.Settle();
  }
  // Reading empties the log, so a second call straight after gives nothing. Some tests call it
  // just to throw away what came before.
  std::vector<std::string> Events() {
    driver.Settle();
    std::vector<std::string> e = F->events;
    F->events.clear();
    return e;
  }
  // For actions that may raise other events as well, where comparing the whole log would ask too
  // much.
  static bool Has(const std::vector<std::string>& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
  }
};

TYPED_TEST_SUITE_P(ComponentContract);

TYPED_TEST_P(ComponentContract, CaptionBoundsAndLayoutReachThePeer) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.SetCaption("Toinen \x80");
  // The default frame takes 16 pixels across and 39 down: 300 - 16 = 284 and 260 - 39 = 221. The
  // panel's 48 then leave 173 for the list, which is also the panel's top.
  f.SetBounds(150, 160, 300, 260);
  d.Settle();
  EXPECT_EQ(d.ShownCaption(f), "Toinen \x80");
  EXPECT_EQ(d.ShownBounds(f), (Rect{150, 160, 300, 260}));
  // The aligned children follow the client area of 284 x 221.
  EXPECT_EQ(d.ShownChildBounds(*f.Panel), (Rect{0, 173, 284, 48}));
  EXPECT_EQ(d.ShownChildBounds(*f.List), (Rect{0, 0, 284, 173}));
  EXPECT_EQ(d.ShownChildBounds(*f.Entry), (Rect{0, 24, 200, 24}));
  // An edit without alignment keeps the bounds it is given, relative to its panel.
  f.Entry->SetBounds(0, 20, 150, 28);
  EXPECT_EQ(d.ShownChildBounds(*f.Entry), (Rect{0, 20, 150, 28}));
}

TYPED_TEST_P(ComponentContract, ClientPointsMapThroughTheFrame) {
  ContractForm& f = *this->F;
  // A client point is moved by the window's position and then by the left and top of the frame.
  const TPoint p = f.ClientToScreen({5, 7});
  EXPECT_EQ(p.X, 100 + TForm::FrameLeft + 5);
  EXPECT_EQ(p.Y, 120 + TForm::FrameTop + 7);
}

TYPED_TEST_P(ComponentContract, TheDesktopsFrameKeepsTheOuterBounds) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  EXPECT_EQ(f.Frame(), (TFrameExtents{TForm::FrameLeft, TForm::FrameTop, TForm::FrameRight,
                                      TForm::FrameBottom}));
  // Left, top, right, bottom. With the outer size held, the client area becomes 240 - 10 = 230 by
  // 300 - 29 = 271, which puts the panel's top at 271 - 48 = 223.
  d.DesktopFrame(f, {5, 24, 5, 5});
  EXPECT_EQ(BoundsOf(f), (Rect{100, 120, 240, 300}));
  EXPECT_EQ(d.ShownBounds(f), (Rect{100, 120, 240, 300}));
  // The client area grew by the frame's difference; the children follow it.
  EXPECT_EQ(f.ClientWidth(), 230);
  EXPECT_EQ(f.ClientHeight(), 271);
  EXPECT_EQ(d.ShownChildBounds(*f.Panel), (Rect{0, 223, 230, 48}));
  EXPECT_EQ(d.ShownChildBounds(*f.List), (Rect{0, 0, 230, 223}));
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"resize"}));
  const TPoint p = f.ClientToScreen({5, 7});
  EXPECT_EQ(p.X, 100 + 5 + 5);
  EXPECT_EQ(p.Y, 120 + 24 + 7);
  d.DesktopFrame(f, {5, 24, 5, 5});  // the same again: nothing happens
  EXPECT_EQ(this->Events(), std::vector<std::string>{});
}

TYPED_TEST_P(ComponentContract, TheSmallestClientAreaLimitsOnlyTheUser) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  // Bounds are outer sizes while the smallest size is a client size, so the frame's share is added
  // in the expected values.
  const int fw = TForm::FrameLeft + TForm::FrameRight, fh = TForm::FrameTop + TForm::FrameBottom;
  f.SetMinClientSize(100, 80);
  d.Settle();
  // The user asks for 30 x 30 and is held at a client area of 100 x 80.
  d.UserResize(f, 30, 30);
  EXPECT_EQ(BoundsOf(f), (Rect{100, 120, 100 + fw, 80 + fh}));
  EXPECT_EQ(d.ShownBounds(f), (Rect{100, 120, 100 + fw, 80 + fh}));
  // The program's size stands; the user is then held no larger than it.
  f.SetBounds(100, 120, 50 + fw, 400);
  d.Settle();
  EXPECT_EQ(BoundsOf(f), (Rect{100, 120, 50 + fw, 400}));
  EXPECT_EQ(d.ShownBounds(f), (Rect{100, 120, 50 + fw, 400}));
  // Setting a client width of 50 pulled the limit down from 100 to 50; the height of 400 lies
  // above the limit of 80 and leaves it alone.
  EXPECT_EQ(f.MinClientWidth(), 50);
  EXPECT_EQ(f.MinClientHeight(), 80);
  d.UserResize(f, 30, 30);
  EXPECT_EQ(BoundsOf(f), (Rect{100, 120, 50 + fw, 80 + fh}));
  // Nor does a larger smallest area grow the window.
  f.SetMinClientSize(150, 60);
  d.Settle();
  EXPECT_EQ(d.ShownBounds(f), (Rect{100, 120, 50 + fw, 80 + fh}));
  // The width asked for, 150, is cut to the window's present client width of 50, while 60 is below
  // the present 80 and is taken as given.
  EXPECT_EQ(f.MinClientWidth(), 50);
  EXPECT_EQ(f.MinClientHeight(), 60);
  f.SetMinClientSize(0, 0);
  // With both limits at zero the user's outer size of 60 x 70 stands.
  d.UserResize(f, 60, 70);
  EXPECT_EQ(BoundsOf(f), (Rect{100, 120, 60, 70}));
}

TYPED_TEST_P(ComponentContract, EditTextAndFontReachThePeer) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  // The bytes above 127 are 1252 text and not valid UTF-8, so a backend that shows Unicode has to
  // convert them both ways to pass.
  f.Entry->SetText("12,50 \x80");
  f.Total->SetText("  \xB2 V\xAF");
  EXPECT_EQ(d.ShownText(*f.Entry), "12,50 \x80");
  EXPECT_EQ(d.ShownText(*f.Total), "  \xB2 V\xAF");
  // The font is set on the form and read from its children, so this also covers its passing down.
  // A height of -20 shows as 20 pixels.
  f.SetFontHeight(-20);
  EXPECT_EQ(d.ShownFontPixels(*f.Entry), 20);
  EXPECT_EQ(d.ShownFontPixels(*f.List), 20);
  EXPECT_EQ(f.Entry->Height(), 28);  // the edit's own height follows its font
}

TYPED_TEST_P(ComponentContract, ListShowsItsLinesThroughEveryChange) {
  auto& d = this->driver;
  TStrings& items = this->F->List->Items;
  using Lines = std::vector<std::string>;
  // Each step works on the lines the one before left, so rows cannot be reordered or taken out
  // without changing the expected lines after them.
  const struct {
    const char* what;
    std::function<void()> change;
    Lines shown;
  } steps[] = {
      {"add",
       [&] {
         items.Add("eka");
         items.Add("toka");
       },
       {"eka", "toka"}},
      {"insert at the top", [&] { items.Insert(0, "nolla"); }, {"nolla", "eka", "toka"}},
      {"insert in the middle",
       [&] { items.Insert(2, "puoli"); },
       {"nolla", "eka", "puoli", "toka"}},
      {"put", [&] { items.Put(1, "\x80 1252"); }, {"nolla", "\x80 1252", "puoli", "toka"}},
      {"delete", [&] { items.Delete(0); }, {"\x80 1252", "puoli", "toka"}},
      {"assign",
       [&] {
         items.Assign({"a", "b", "c", "d"});
       },
       {"a", "b", "c", "d"}},
      {"delete the last", [&] { items.Delete(3); }, {"a", "b", "c"}},
      {"clear", [&] { items.Clear(); }, {}},
      {"add after clearing", [&] { items.Add("uusi"); }, {"uusi"}},
  };
  for (const auto& s : steps) {
    // Read back after each step, so a peer that misses one change is caught there, with the step's
    // name in the message.
    s.change();
    d.Settle();
    EXPECT_EQ(d.ShownLines(*this->F->List), s.shown) << s.what;
  }
}

TYPED_TEST_P(ComponentContract, SelectionTopLineAndRowHeightReachThePeer) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.Fill(100);
  f.List->SetItemIndex(7);
  f.List->SetTopIndex(5);
  d.Settle();
  EXPECT_EQ(d.ShownSelection(*f.List), 7);
  EXPECT_EQ(d.ShownTopIndex(*f.List), 5);
  // Taller rows fit fewer lines in the list; the selection and the top line must still stay where
  // they were.
  f.List->SetItemHeight(20);
  d.Settle();
  EXPECT_EQ(d.ShownRowHeight(*f.List), 20);
  EXPECT_EQ(d.ShownSelection(*f.List), 7);
  EXPECT_EQ(d.ShownTopIndex(*f.List), 5);
  f.List->SetItemIndex(-1);
  d.Settle();
  EXPECT_EQ(d.ShownSelection(*f.List), -1);
  // Lines added above the selection move it down with its line.
  f.List->SetItemIndex(3);
  f.List->Items.Insert(0, "uusi");
  d.Settle();
  EXPECT_EQ(f.List->ItemIndex(), 4);
  EXPECT_EQ(d.ShownSelection(*f.List), 4);
}

TYPED_TEST_P(ComponentContract, VisibilityStateAndFocusReachThePeer) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  EXPECT_TRUE(d.ShownVisible(f));
  EXPECT_EQ(d.ShownFocus(f), f.Entry);
  // Focus set by the program must move the peer's focus as well, just as the starting focus did.
  f.List->SetFocus();
  d.Settle();
  EXPECT_EQ(d.ShownFocus(f), f.List);
  f.Hide();
  d.Settle();
  EXPECT_FALSE(d.ShownVisible(f));
  f.Show();
  d.Settle();
  EXPECT_TRUE(d.ShownVisible(f));
  // One event for the whole sequence: hiding logs nothing, and showing again logs a single "show".
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"show"}));
  f.Panel->SetVisible(false);
  d.Settle();
  EXPECT_FALSE(d.ShownVisible(*f.Panel));
}

TYPED_TEST_P(ComponentContract, UserMoveAndResizeUpdateTheForm) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  d.UserMove(f, 200, 150);
  EXPECT_EQ(BoundsOf(f), (Rect{200, 150, 240, 300}));
  EXPECT_EQ(this->Events(), std::vector<std::string>{});  // a move is no resize
  d.UserResize(f, 320, 260);
  EXPECT_EQ(BoundsOf(f), (Rect{200, 150, 320, 260}));
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"resize"}));
  // 320 - 16 = 304 across, and 260 - 39 - 48 = 173 down. The list has followed in the component
  // before the peer is asked.
  EXPECT_EQ(BoundsOf(*f.List), (Rect{0, 0, 304, 173}));
  EXPECT_EQ(d.ShownChildBounds(*f.List), (Rect{0, 0, 304, 173}));
  EXPECT_EQ(d.ShownBounds(f), (Rect{200, 150, 320, 260}));
}

TYPED_TEST_P(ComponentContract, UserMinimizeRestoreAndMaximizeUpdateTheState) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  d.UserMinimize(f);
  EXPECT_EQ(f.WindowState(), TWindowState::wsMinimized);
  // Minimizing the form minimizes the application with it, which is where the "minimize" event
  // comes from.
  EXPECT_TRUE(Application->Minimized());
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"minimize"}));
  d.UserRestore(f);
  EXPECT_EQ(f.WindowState(), TWindowState::wsNormal);
  EXPECT_FALSE(Application->Minimized());
  d.UserMaximize(f);
  EXPECT_EQ(f.WindowState(), TWindowState::wsMaximized);
  EXPECT_EQ(d.ShownState(f), TWindowState::wsMaximized);
  // Looks for the resize among the events, since maximizing may log more than that one.
  EXPECT_TRUE(this->Has(this->Events(), "resize"));
  d.UserRestore(f);
  EXPECT_EQ(f.WindowState(), TWindowState::wsNormal);
  EXPECT_EQ(d.ShownState(f), TWindowState::wsNormal);
}

TYPED_TEST_P(ComponentContract, CloseButtonLeavesTheDecisionToTheForm) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.AllowClose = false;
  d.UserCloseButton(f);
  // A refused close stops after the query: no "close", and the window and the application go on.
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"query"}));
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(d.ShownVisible(f));
  EXPECT_FALSE(Application->Terminated());
  f.AllowClose = true;
  d.UserCloseButton(f);
  // This time the query is followed by the close. The form is the application's main one, so
  // hiding it also ends the application.
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"query", "close"}));
  EXPECT_FALSE(d.ShownVisible(f));
  EXPECT_TRUE(Application->Terminated());
}

TYPED_TEST_P(ComponentContract, KeysReachTheFormFirstWhateverHasTheFocus) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  // Each row is a key code, a shift state and a character, with the log it must give. A character
  // of 0 gives no "press", and 0xE4 has no key code here, so its "down" carries 0. The shift
  // numbers are 1 for Shift, 2 for Alt and 4 for Ctrl.
  const struct {
    KeyStroke key;
    std::vector<std::string> events;
  } rows[] = {
      {KeyForChar('5'), {"down 53 0", "press 53"}},
      {KeyForChar('+'), {"down 187 1", "press 43"}},
      {KeyForChar('\r'), {"down 13 0", "press 13"}},
      {KeyForChar(27), {"down 27 0", "press 27"}},
      {KeyForChar(8), {"down 8 0", "press 8"}},
      {KeyForChar('q'), {"down 81 0", "press 113"}},
      {KeyForChar('\xE4'), {"down 0 0", "press 228"}},
      {{'C', ssCtrl, 3}, {"down 67 4", "press 3"}},
      {{VK_INSERT, ssShift, 0}, {"down 45 1"}},
      {{VK_DELETE, ssCtrl, 0}, {"down 46 4"}},
      {{VK_F10, 0, 0}, {"down 121 0"}},
      {{VK_ADD, ssCtrl, 0}, {"down 107 4"}},
      {{VK_SUBTRACT, 0, '-'}, {"down 109 0", "press 45"}},
      {{VK_F4, ssAlt, 0}, {"down 115 2", "query", "close"}},
  };
  for (TWinControl* focus :
       {static_cast<TWinControl*>(f.Entry), static_cast<TWinControl*>(f.List)}) {
    for (const auto& r : rows) {
      // The last row closes the form, so it must be shown again before the rows repeat with the
      // other focus.
      Application->Dispatch([&] { f.Show(); });
      focus->SetFocus();
      d.Settle();
      // Drops what showing the form and moving the focus logged, leaving the log to the key alone.
      this->Events();
      d.UserType(f, r.key);
      std::vector<std::string> got = this->Events();
      // A "show" that belongs to the test's own reopening may still turn up late; it is no part of
      // what the key did.
      std::erase(got, "show");
      EXPECT_EQ(got, r.events) << "key " << r.key.key << " with the focus on "
                               << (focus == f.Entry ? "the edit" : "the list");
    }
  }
  // The edits only show what the program puts there.
  EXPECT_EQ(d.ShownText(*f.Entry), "");
}

TYPED_TEST_P(ComponentContract, ArrowAndPageKeysMoveTheSelectionOnceTheListHasTheFocus) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.Fill(50);
  f.List->SetItemIndex(5);
  d.UserType(f, {VK_DOWN, 0, 0});
  EXPECT_EQ(f.List->ItemIndex(), 5);  // the edit has the focus
  f.List->SetFocus();
  d.UserType(f, {VK_DOWN, 0, 0});
  EXPECT_EQ(f.List->ItemIndex(), 6);
  d.UserType(f, {VK_UP, 0, 0});
  d.UserType(f, {VK_UP, 0, 0});
  EXPECT_EQ(f.List->ItemIndex(), 4);
  d.UserType(f, {VK_NEXT, 0, 0});
  // A page is one row less than the list shows, so a line of the old view stays as the new one's
  // edge.
  const int page = f.List->VisibleRows() - 1;
  EXPECT_EQ(f.List->ItemIndex(), 4 + page);
  d.Settle();
  EXPECT_EQ(d.ShownSelection(*f.List), 4 + page);
  // The selected line is in view.
  const int top = d.ShownTopIndex(*f.List);
  EXPECT_LE(top, 4 + page);
  // The rows in view run from the top line up to, but not including, top + VisibleRows().
  EXPECT_LT(4 + page, top + f.List->VisibleRows());
}

TYPED_TEST_P(ComponentContract, AnArrowKeyWithNothingSelectedPicksTheLowestLineInView) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.Fill(50);
  f.List->SetTopIndex(30);
  f.List->SetFocus();
  d.Settle();
  d.UserType(f, {VK_UP, 0, 0});
  const int lowest = std::min(49, 30 + f.List->VisibleRows() - 1);
  EXPECT_EQ(f.List->ItemIndex(), lowest);
  EXPECT_EQ(f.List->TopIndex(), 30);
  d.Settle();
  EXPECT_EQ(d.ShownSelection(*f.List), lowest);
}

TYPED_TEST_P(ComponentContract, MouseOnTheListSelectsAndRaisesItsEvents) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.Fill(50);
  f.List->SetTopIndex(10);
  d.Settle();
  d.UserClickRow(*f.List, TMouseButton::mbLeft, 13);
  EXPECT_EQ(f.List->ItemIndex(), 13);
  EXPECT_EQ(f.ActiveControl(), f.List);
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"mouse L"}));
  EXPECT_EQ(d.ShownSelection(*f.List), 13);
  EXPECT_EQ(d.ShownFocus(f), f.List);
  // The right button leaves the selection and the focus alone.
  f.Entry->SetFocus();
  d.UserClickRow(*f.List, TMouseButton::mbRight, 15);
  EXPECT_EQ(f.List->ItemIndex(), 13);
  EXPECT_EQ(f.ActiveControl(), f.Entry);
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"mouse R"}));
  // A double click is two presses followed by its own event, and the row under it becomes the
  // selected one.
  d.UserDoubleClickRow(*f.List, 16);
  EXPECT_EQ(f.List->ItemIndex(), 16);
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"mouse L", "mouse L", "dblclick"}));
}

TYPED_TEST_P(ComponentContract, UserScrollingMovesTheTopLineQuietly) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  f.Fill(100);
  d.Settle();
  d.UserScroll(*f.List, 40);
  EXPECT_EQ(f.List->TopIndex(), 40);
  EXPECT_EQ(d.ShownTopIndex(*f.List), 40);
  EXPECT_EQ(this->Events(), std::vector<std::string>{});
  d.UserClickRow(*f.List, TMouseButton::mbLeft, 42);
  EXPECT_EQ(f.List->ItemIndex(), 42);
}

TYPED_TEST_P(ComponentContract, UserFocusMovesTheActiveControl) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  // The user can focus a read-only edit too, and the form's active control follows.
  d.UserFocus(*f.Total);
  EXPECT_EQ(f.ActiveControl(), f.Total);
  EXPECT_EQ(d.ShownFocus(f), f.Total);
}

TYPED_TEST_P(ComponentContract, PopupShowsItsItemsAndClicksTheChosenOne) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  // What the user should see: the caption with its "&", a tab and the shortcut's label where the
  // item has one, and a separator with no text. The names of the items do not appear.
  const std::vector<MenuEntry> entries = {
      {"&Kopioi\tCtrl+Ins", false, false, {}},
      {"", true, false, {}},
      {"&Valinta", false, false, {{"A", false, true, {}}, {"B", false, false, {}}}},
      {"Neli\xF6juuri\tR", false, false, {}},
  };
  // The choice is arranged before the menu opens, as the driver has to make it while Popup is
  // running.
  d.ChooseInNextPopup("&Kopioi");
  f.Menu->Popup(300, 200);
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"click Copy"}));
  ShownPopup shown = d.LastPopup();
  EXPECT_EQ(shown.x, 300);
  EXPECT_EQ(shown.y, 200);
  EXPECT_EQ(shown.entries, entries);
  // Closed without a choice, it clicks nothing; it shows the items as they
  // are at each opening.
  f.Sub->Items[0]->Checked = false;
  f.Sub->Items[1]->Checked = true;
  d.ChooseInNextPopup("");
  f.Menu->Popup(250, 180);
  EXPECT_EQ(this->Events(), std::vector<std::string>{});
  shown = d.LastPopup();
  // Stops the test on a wrong count, so the index below cannot run past the end.
  ASSERT_EQ(shown.entries.size(), 4u);
  EXPECT_EQ(shown.entries[2].items,
            (std::vector<MenuEntry>{{"A", false, false, {}}, {"B", false, true, {}}}));
}

TYPED_TEST_P(ComponentContract, RadioItemsShowAsTheirGroupsWithTheCheckedStatesAsSet) {
  auto& d = this->driver;
  ContractForm& f = *this->F;
  // A menu of its own for the radio items; its items log their captions, where the form's menu
  // logs names.
  auto* menu = new TPopupMenu(&f);
  menu->AutoPopup = false;
  auto item = [&](TMenuItem* parent, const char* caption, bool radio, int group) {
    auto* m = new TMenuItem(&f);
    m->Caption = caption;
    m->RadioItem = radio;
    m->GroupIndex = group;
    m->OnClick = [&f, caption](TObject*) { f.events.push_back(std::string("click ") + caption); };
    parent->Add(m);
    return m;
  };
  TMenuItem* sub = item(menu->Items, "&Desimaaleja", false, 0);
  // The three items with GroupIndex 0 and the one with 5 must show as groups 1 and 2: a group is
  // numbered by its place in the submenu, not by its index.
  TMenuItem* floating = item(sub, "Liukuva", true, 0);
  TMenuItem* zero = item(sub, "0", true, 0);
  item(sub, "1", true, 0);
  TMenuItem* other = item(sub, "Muu", true, 5);
  TMenuItem* mode = item(menu->Items, "&Nauhalaskin", false, 0);
  mode->Checkable = true;
  // One check in each group. They must stand side by side, since a check excludes others within
  // its own group at most.
  zero->Checked = true;
  other->Checked = true;
  d.ChooseInNextPopup("&Nauhalaskin");
  menu->Popup(300, 200);
  EXPECT_EQ(this->Events(), (std::vector<std::string>{"click &Nauhalaskin"}));
  const std::vector<MenuEntry> shown = {
      {"&Desimaaleja",
       false,
       false,
       {{"Liukuva", false, false, {}, 1},
        {"0", false, true, {}, 1},
        {"1", false, false, {}, 1},
        {"Muu", false, true, {}, 2}}},
      {"&Nauhalaskin", false, false, {}},
  };
  EXPECT_EQ(d.LastPopup().entries, shown);
  // The program sets the checks; the next opening shows them.
  zero->Checked = false;
  floating->Checked = true;
  d.ChooseInNextPopup("");
  menu->Popup(300, 200);
  const std::vector<MenuEntry> after = d.LastPopup().entries;
  ASSERT_EQ(after.size(), 2u);
  ASSERT_EQ(after[0].items.size(), 4u);
  EXPECT_TRUE(after[0].items[0].checked);
  EXPECT_FALSE(after[0].items[1].checked);
  EXPECT_TRUE(after[0].items[3].checked);
}

TYPED_TEST_P(ComponentContract, MessageBoxesAnswerAsTheUserDid) {
  auto& d = this->driver;
  // Esc has its own rows because it has no button: it must count as Cancel where there is one and
  // as OK in a box with OK alone.
  const struct {
    int flags;
    int answer;
    bool escape;
    int result;
  } rows[] = {
      {MB_OKCANCEL | MB_ICONQUESTION, IDOK, false, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, false, IDCANCEL},
      {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, true, IDCANCEL},
      {MB_OK | MB_ICONEXCLAMATION, IDOK, false, IDOK},
      {MB_OK | MB_ICONEXCLAMATION, IDOK, true, IDOK},
      {MB_OK | MB_ICONHAND, IDOK, false, IDOK},
  };
  for (const auto& r : rows) {
    // Arranged ahead of the call, because MessageBox returns only with the answer.
    d.AnswerNextBox(r.answer, r.escape);
    EXPECT_EQ(Application->MessageBox("Suljetaan ohjelma.\nJatketaanko? \x80", "Virhe!", r.flags),
              r.result)
        << "flags " << r.flags << (r.escape ? " with Esc" : "");
    const ShownBox box = d.LastBox();
    EXPECT_EQ(box.caption, "Virhe!");
    EXPECT_EQ(box.text, "Suljetaan ohjelma.\nJatketaanko? \x80");
    // The flags pack two choices: the bits under 0xF0 pick the icon and those under 0xF the
    // buttons.
    EXPECT_EQ(box.icon, r.flags & 0xF0);
    EXPECT_EQ(box.cancel, (r.flags & 0xF) == MB_OKCANCEL);
  }
}

TYPED_TEST_P(ComponentContract, InformationDialogShowsTheTextUnderTheTitle) {
  auto& d = this->driver;
  d.AnswerNextBox(IDOK, false);
  Application->ShowInformation("ZQ-Vudavu\n\nVersio 2.0.18  6.2.2025");
  const ShownBox box = d.LastBox();
  // ShowInformation is given no caption, so the box carries the application's title from SetUp.
  EXPECT_EQ(box.caption, "Sopimus");
  EXPECT_EQ(box.text, "ZQ-Vudavu\n\nVersio 2.0.18  6.2.2025");
  EXPECT_EQ(box.icon, MB_ICONASTERISK);
  EXPECT_FALSE(box.cancel);
}

TYPED_TEST_P(ComponentContract, ClipboardKeepsWindows1252Text) {
  // The euro sign is one byte here, 0x80, and must come back as that byte whatever encoding the
  // backend's clipboard uses.
  SetClipboardText("12,50 \x80");
  EXPECT_EQ(ClipboardText(), "12,50 \x80");
  SetClipboardText("");
  EXPECT_EQ(ClipboardText(), "");
}

// gtest checks this list against the tests defined above, so a new test has to be added here as
// well before a backend can run the suite.
REGISTER_TYPED_TEST_SUITE_P(
    ComponentContract, CaptionBoundsAndLayoutReachThePeer, ClientPointsMapThroughTheFrame,
    TheDesktopsFrameKeepsTheOuterBounds, TheSmallestClientAreaLimitsOnlyTheUser,
    EditTextAndFontReachThePeer, ListShowsItsLinesThroughEveryChange,
    SelectionTopLineAndRowHeightReachThePeer, VisibilityStateAndFocusReachThePeer,
    UserMoveAndResizeUpdateTheForm, UserMinimizeRestoreAndMaximizeUpdateTheState,
    CloseButtonLeavesTheDecisionToTheForm, KeysReachTheFormFirstWhateverHasTheFocus,
    ArrowAndPageKeysMoveTheSelectionOnceTheListHasTheFocus,
    AnArrowKeyWithNothingSelectedPicksTheLowestLineInView, MouseOnTheListSelectsAndRaisesItsEvents,
    UserScrollingMovesTheTopLineQuietly, UserFocusMovesTheActiveControl,
    PopupShowsItsItemsAndClicksTheChosenOne, RadioItemsShowAsTheirGroupsWithTheCheckedStatesAsSet,
    MessageBoxesAnswerAsTheUserDid, InformationDialogShowsTheTextUnderTheTitle,
    ClipboardKeepsWindows1252Text);

}  // namespace zq::contract
