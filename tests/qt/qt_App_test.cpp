// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program in its Qt window: real key and mouse events, the popup menu,
// message boxes, the clipboard and the event loop, on the offscreen desktop.
#include <unistd.h>

#include <QAccessible>
#include <QActionGroup>
#include <QBackingStore>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWheelEvent>
#include <fstream>
#include <string>

#include "app/ZQLask_U.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/support/ProgramFixture.h"

namespace zq::test {
namespace {

using qt::FromQString;

struct Entry {
  std::string text;
  bool separator = false;
  bool checkable = false;
  bool checked = false;
  std::vector<Entry> items;
  bool radio = false;  // drawn as one of an exclusive group
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  os << (e.separator ? std::string("----") : e.text) << (e.checkable ? " [" : "")
     << (e.checkable ? (e.checked ? "x]" : " ]") : "") << (e.radio ? " (radio)" : "");
  for (const Entry& i : e.items) os << " {" << i << "}";
  return os;
}

std::vector<Entry> EntriesOf(const QMenu& m) {
  std::vector<Entry> out;
  for (QAction* a : m.actions()) {
    Entry e;
    e.separator = a->isSeparator();
    if (!e.separator) {
      e.text = FromQString(a->text());
      e.checkable = a->isCheckable();
      e.checked = a->isChecked();
      if (a->menu()) e.items = EntriesOf(*a->menu());
      e.radio = a->actionGroup() &&
                a->actionGroup()->exclusionPolicy() != QActionGroup::ExclusionPolicy::None;
    }
    out.push_back(e);
  }
  return out;
}

struct Box {
  std::string caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool ok = false, cancel = false;
};
Box Record(const QMessageBox& b) {
  return {FromQString(b.windowTitle()), FromQString(b.text()), b.icon(),
          b.button(QMessageBox::Ok) != nullptr, b.button(QMessageBox::Cancel) != nullptr};
}

class QtApp : public ProgramFixture<QtBackend, ProgramSession::Loop::Caller, &Settle> {
 protected:
  QObject polls;  // pending waits for boxes and menus end with the test

  QWidget* Window() const { return QtBackend::WidgetOf(*F); }
  qt::ListWidget* Tape() const {
    return dynamic_cast<qt::ListWidget*>(QtBackend::WidgetOf(*F->ListBox));
  }
  QLineEdit* EditOf(const TEdit& e) const {
    return qobject_cast<QLineEdit*>(QtBackend::WidgetOf(e));
  }
  QWidget* Focus() const { return Window()->focusWidget() ? Window()->focusWidget() : Window(); }

  void Type(const QString& keys) {
    QTest::keyClicks(Focus(), keys);
    Settle();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(Focus(), key, mods);
    Settle();
  }

  std::vector<std::string> ShownTape() const {
    std::vector<std::string> out;
    for (int i = 0; i < Tape()->RowCount(); ++i) out.push_back(FromQString(Tape()->RowText(i)));
    return out;
  }
  // The shown lines without the leading empty ones, runs of blanks squeezed.
  std::vector<std::string> Squeezed() const {
    std::vector<std::string> out;
    for (const std::string& line : ShownTape()) {
      std::string s;
      for (char c : line) {
        if (c == ' ' && (s.empty() || s.back() == ' ')) continue;
        s += c;
      }
      while (!s.empty() && s.back() == ' ') s.pop_back();
      if (out.empty() && s.empty()) continue;
      out.push_back(s);
    }
    return out;
  }

  // The last line that is not blank: the current line after "=" is.
  std::string LastLine() const {
    const std::vector<std::string> t = Squeezed();
    for (auto it = t.rbegin(); it != t.rend(); ++it)
      if (!it->empty()) return *it;
    return {};
  }
};

TEST_F(QtApp, TypedKeysLeaveTheirTapeInTheList) {
  Type("5+3==+");
  EXPECT_EQ(Squeezed(), (std::vector<std::string>{"5", "+ 3", "= 8", "+ 3", "= 11", "11", "+"}));
  EXPECT_EQ(ShownTape(), F->ListBox->Items.Lines());
  EXPECT_EQ(FromQString(EditOf(*F->SummaEdit)->text()), "          11");
  EXPECT_EQ(FromQString(EditOf(*F->Edit)->text()), "");
  // Enter is "=", from the main keys and from the keypad.
  // The pending "+" carries 11 on: 11 + 2 * 3.
  Type("2*3");
  Key(Qt::Key_Return);
  EXPECT_EQ(LastLine(), "= 39");
  Type("4*2");
  Key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(LastLine(), "= 8");
}

TEST_F(QtApp, TheWindowIsLaidOutFromItsComponents) {
  EXPECT_EQ(FromQString(Window()->windowTitle()), "ZQ-Vudavu");
  EXPECT_EQ(F->Width(), 175);
  EXPECT_EQ(F->Height(), 231);
  EXPECT_EQ(Window()->size(), QSize(175 - 16, 231 - 39));
  QWidget* total = EditOf(*F->SummaEdit);
  QWidget* entry = EditOf(*F->Edit);
  QWidget* panel = QtBackend::WidgetOf(*F->Panel);
  QWidget* grid = QtBackend::WidgetOf(*F->Grid);
  // The panel at the bottom, the total line above the entry line, the tape
  // over the rest and over the grid.
  EXPECT_EQ(panel->geometry().bottom(), Window()->height() - 1);
  EXPECT_EQ(panel->width(), Window()->width());
  EXPECT_EQ(total->y(), 0);
  EXPECT_EQ(entry->geometry(),
            QRect(F->Edit->Left(), F->Edit->Top(), F->Edit->Width(), F->Edit->Height()));
  EXPECT_GT(entry->y(), total->y());
  EXPECT_EQ(Tape()->geometry(), QRect(0, 0, Window()->width(), panel->y()));
  EXPECT_EQ(grid->geometry(), Tape()->geometry());
  EXPECT_LT(Window()->children().indexOf(grid), Window()->children().indexOf(Tape()));
  EXPECT_TRUE(EditOf(*F->Edit)->isReadOnly());
  EXPECT_TRUE(EditOf(*F->SummaEdit)->isReadOnly());
  // A fixed-pitch font at the layout's pixel height, so the columns line up.
  const QFontMetrics metrics(Tape()->font());
  for (const char* c : {"0", "+", "=", ".", "-", "V", "~", "\xC2\xB2", "\xC2\xAF"})
    EXPECT_EQ(metrics.horizontalAdvance(QString::fromUtf8(c)), metrics.horizontalAdvance(' ')) << c;
  EXPECT_EQ(Tape()->font().pixelSize(), F->Font.PixelHeight());
  EXPECT_EQ(entry->font(), Tape()->font());
  EXPECT_FALSE(Window()->windowIcon().isNull());
}

TEST_F(QtApp, CtrlWithKeypadPlusGrowsTheFontAndTheWindow) {
  ASSERT_EQ(F->Font.Size(), 12);
  Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(F->Font.Size(), 13);
  EXPECT_EQ(F->Width(), 189);
  EXPECT_EQ(Window()->width(), 189 - 16);
  EXPECT_EQ(Tape()->font().pixelSize(), 17);
  EXPECT_EQ(QtBackend::WidgetOf(*F->Panel)->height(), 45);
  // Rows are never lower than the font; the list box knows the real height.
  EXPECT_EQ(F->ListBox->ItemHeight(), 17);
  Type("1+");
  ASSERT_GE(Tape()->RowCount(), 2);
  EXPECT_EQ(Tape()->RowAt(QPoint(2, 16)), Tape()->RowAt(QPoint(2, 0)));
  EXPECT_EQ(Tape()->RowAt(QPoint(2, 17)), Tape()->RowAt(QPoint(2, 0)) + 1);
  Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(F->Font.Size(), 12);
  EXPECT_EQ(F->ListBox->ItemHeight(), 16);
}

TEST_F(QtApp, ThePopupMenuShowsEveryItemInOrder) {
  auto item = [](const char* text) { return Entry{text, false, false, false, {}}; };
  auto option = [](const char* text, bool checked) {
    return Entry{text, false, true, checked, {}};
  };
  auto choice = [](const char* text, bool checked) {
    return Entry{text, false, true, checked, {}, true};
  };
  const Entry line{"", true, false, false, {}};
  const std::vector<Entry> expected = {
      item("&Kopioi nauhalta\tIns"),
      item("K&opioi summa\tCtrl+Ins"),
      item("L&iit\xE4\tShift+Ins"),
      item("&Tyhjenn\xE4 nauha\tCtrl+Del"),
      line,
      item("Neli\xF6juuri\tR"),
      item("( )^2\tQ"),
      item("1/( )\tI"),
      item("e( )\tE"),
      item("ln( )\tL"),
      line,
      {"&Desimaaleja",
       false,
       false,
       false,
       {choice("Liukuva", true), choice("0", false), choice("1", false), choice("2", false),
        choice("3", false)}},
      option("&Nauhalaskin", false),
      line,
      item("Tieto&a ohjelmasta"),
      line,
      item("T&ulosta nauha...\tCtrl+P"),
      item("Ta&llenna nauha...\tCtrl+S"),
      line,
      item("Ko&rjaa rivi...\tF2"),
      item("&Poista luku\tDel"),
      item("Ku&moa\tCtrl+Z"),
      item("T&ee uudelleen\tCtrl+Y"),
  };
  std::vector<Entry> shown;
  QPoint top;
  WhenMenu(&polls, [&](QMenu& m) {
    shown = EntriesOf(m);
    top = QPoint(m.x() + m.width() / 2, m.y());
    m.close();
  });
  // High enough on the screen for the whole menu to open under its top edge.
  F->SetTop(200);
  Settle();
  Key(Qt::Key_F10);
  EXPECT_EQ(shown, expected);
  // F10 opens it centred on the window's top edge.
  EXPECT_EQ(top, QPoint(F->Left() + F->Width() / 2, F->Top()));

  // The right button on the tape opens it at the mouse, the mode checked now;
  // the window higher up, so that the whole menu fits under the mouse.
  F->MnNauhalaskinClick(nullptr);
  F->SetTop(300);
  Settle();
  WhenMenu(&polls, [&](QMenu& m) {
    shown = EntriesOf(m);
    top = QPoint(m.x() + m.width() / 2, m.y());
    m.close();
  });
  QTest::mouseClick(Tape()->viewport(), Qt::RightButton, {}, QPoint(150, 30));
  Settle();
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_TRUE(shown[12].checked);
  EXPECT_EQ(top, Tape()->viewport()->mapToGlobal(QPoint(150, 30)));
}

// Users walk the menu with the arrow keys by count: the printing and saving
// items come after every other, so each of those keeps its place.
TEST_F(QtApp, TheArrowKeysReachEachItemAtItsPlace) {
  struct Row {
    int downs;
    const char* text;
  } const rows[] = {{1, "&Kopioi nauhalta\tIns"},      {4, "&Tyhjenn\xE4 nauha\tCtrl+Del"},
                    {5, "Neli\xF6juuri\tR"},           {11, "&Nauhalaskin"},
                    {12, "Tieto&a ohjelmasta"},        {13, "T&ulosta nauha...\tCtrl+P"},
                    {14, "Ta&llenna nauha...\tCtrl+S"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.downs);
    std::string active;
    WhenMenu(&polls, [&](QMenu& m) {
      for (int i = 0; i < r.downs; ++i) QTest::keyClick(&m, Qt::Key_Down);
      if (m.activeAction()) active = FromQString(m.activeAction()->text());
      m.close();
    });
    Key(Qt::Key_F10);
    EXPECT_EQ(active, r.text);
  }
}

TEST_F(QtApp, ChoosingInTheSubmenuSetsTheDecimals) {
  WhenMenu(&polls, [&](QMenu& top) {
    // The access letter opens the submenu; the choice is made there.
    WhenMenu(
        &polls, [](QMenu& sub) { Choose(sub, ActionOf(sub, "2")); }, &top);
    QTest::keyClick(&top, Qt::Key_D);
  });
  Key(Qt::Key_F10);
  EXPECT_TRUE(F->MnN2->Checked);
  EXPECT_FALSE(F->MnLiukuva->Checked);
  Type("1/3=");
  const std::vector<std::string> tape = Squeezed();
  ASSERT_GE(tape.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(tape.end() - 4, tape.end() - 1),
            (std::vector<std::string>{"1.00", "/ 3.00", "= 0.33"}));
}

TEST_F(QtApp, F2OpensAnEditorOverTheLineThatTakesWhatTheEntryTakes) {
  Type("5+3+4=");
  F->ListBox->SetItemIndex(F->ListBox->Items.Count() - 4);  // the 3
  QString shown;
  QRect at;
  WhenOpen(
      &polls, [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); },
      [&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        shown = edit->text();
        at = w->geometry();
        // Letters and a second point are not taken.
        QTest::keyClicks(edit, "x");
        edit->selectAll();
        QTest::keyClicks(edit, "30,5.5");
        QTest::keyClick(edit, Qt::Key_Return);
      });
  Key(Qt::Key_F2);
  EXPECT_EQ(shown, "3");
  const int row = F->ListBox->Items.Count() - 4;
  const QRect r = Tape()->RowRect(row);
  EXPECT_EQ(at.topLeft(), Tape()->viewport()->mapToGlobal(r.topLeft()));
  EXPECT_EQ(F->ListBox->Items.Strings(row), "+         30.55");
  EXPECT_EQ(F->ListBox->Note(row), "+          3");
  // Esc leaves the line as it is.
  WhenOpen(
      &polls, [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); },
      [](QWidget* w) { QTest::keyClick(w->findChild<QLineEdit*>(), Qt::Key_Escape); });
  Key(Qt::Key_F2);
  EXPECT_EQ(F->ListBox->Items.Strings(row), "+         30.55");
}

TEST_F(QtApp, AltF4AsksAndClosesOnlyOnOk) {
  Box box;
  WhenBox(&polls, [&](QMessageBox& b) {
    box = Record(b);
    b.button(QMessageBox::Cancel)->click();
  });
  Key(Qt::Key_F4, Qt::AltModifier);
  EXPECT_EQ(box.caption, "ZQ Vudavu");
  EXPECT_EQ(box.text, "Suljetaan ohjelma.");
  EXPECT_EQ(box.icon, QMessageBox::Question);
  EXPECT_TRUE(box.ok);
  EXPECT_TRUE(box.cancel);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_FALSE(Application->Terminated());

  // Esc and the box's close button answer Cancel too.
  WhenBox(&polls, [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); });
  Key(Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(Application->Terminated());
  WhenBox(&polls, [](QMessageBox& b) { b.close(); });
  Key(Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(Application->Terminated());

  // OK, reached from the keyboard, closes; the tape is saved.
  Type("7+");
  WhenBox(&polls, [](QMessageBox& b) { QTest::keyClick(b.focusWidget(), Qt::Key_Return); });
  Key(Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_NE(ReadFile(LogPath()).find("           7\r\n"), std::string::npos);
}

TEST_F(QtApp, TheTitleBarButtonClosesWithoutAQuestion) {
  bool asked = false;
  WhenBox(&polls, [&](QMessageBox& b) {
    asked = true;
    b.button(QMessageBox::Ok)->click();
  });
  Window()->close();
  Settle();
  EXPECT_FALSE(asked);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(Window()->isVisible());
}

TEST_F(QtApp, ErrorsShowModalBoxesAnsweredFromTheKeyboard) {
  Box box;
  WhenBox(&polls, [&](QMessageBox& b) {
    box = Record(b);
    QTest::keyClick(b.focusWidget(), Qt::Key_Return);
  });
  Type("8/0=");
  EXPECT_EQ(box.caption, "Virhe!");
  EXPECT_EQ(box.text, "Jako nollalla");
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_FALSE(box.cancel);
  EXPECT_EQ(LastLine(), "= 8");

  // A fault of the arithmetic: the top-level box under the title.
  WhenBox(&polls, [&](QMessageBox& b) {
    box = Record(b);
    QTest::keyClick(&b, Qt::Key_Escape);
  });
  Type("0L");
  EXPECT_EQ(box.caption, "ZQ Vudavu");
  EXPECT_EQ(box.text, "Floating point division by zero.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_FALSE(box.cancel);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(QtApp, F1ShowsTheAboutBox) {
  Box box;
  WhenBox(&polls, [&](QMessageBox& b) {
    box = Record(b);
    QTest::keyClick(&b, Qt::Key_Escape);
  });
  Key(Qt::Key_F1);
  EXPECT_EQ(box.caption, "ZQ Vudavu");
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.text.rfind("ZQ-Vudavu\n\nNelilaskin nauhalla ilman numeron\xE4pp\xE4imi\xE4.\n\n"
                           "Versio 2.0.18  6.2.2025\n",
                           0),
            0u);
  EXPECT_FALSE(box.cancel);
}

TEST_F(QtApp, ClipboardCarriesWindows1252TextBothWays) {
  QClipboard* cb = QGuiApplication::clipboard();
  cb->setText(QString::fromUtf8("12,50 \u20AC"));
  EXPECT_EQ(ClipboardText(), "12,50 \x80");
  SetClipboardText("12,50 \x80");
  EXPECT_EQ(cb->text(), QString::fromUtf8("12,50 \u20AC"));
  // What 1252 cannot hold is never left out: a sign stays a sign, a blank a
  // blank, and the rest "?".
  cb->setText(QString::fromUtf8("1\u4E2D2\U0001F600,5\u2212\u202F"));
  EXPECT_EQ(ClipboardText(), "1?2?,5- ");
  // A lone surrogate is no character either.
  cb->setText(QStringLiteral("7") + QChar(0xD800) + QStringLiteral("8"));
  EXPECT_EQ(ClipboardText(), "7?8");

  // Pasting and copying through the keys.
  cb->setText(QString::fromUtf8("12,50 \u20AC"));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FromQString(EditOf(*F->Edit)->text()), "12.5");
  Type("*2=");
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(cb->text(), QStringLiteral("25"));
}

TEST_F(QtApp, APastedNumberKeepsItsSignAndItsThousandsGroups) {
  const struct {
    const char* clip;
    const char* entry;
  } cases[] = {
      {"\u22125", "-5"},
      {"\u2010"
       "7,5",
       "-7.5"},
      {"\uFF0D"
       "3",
       "-3"},
      // The narrow no-break blank, the no-break blank, the thin blank.
      {"1\u202F234,50", "1234.5"},
      {"\u20AC\u202F1\u202F234,50", "1234.5"},
      {"1\u00A0234\u00A0567", "1234567"},
      {"1\u2009234", "1234"},
      {"1 234,50", "1234.5"},
      {"1\u202F23", "1"},
      {"\u3000"
       "2",
       "2"},
      {"5\u4E2D"
       "5",
       "5"},
      {"\U0001F600"
       "5",
       "0"},
      {"12,50 \u20AC", "12.5"},
  };
  QClipboard* cb = QGuiApplication::clipboard();
  for (const auto& c : cases) {
    cb->setText(QString::fromUtf8(c.clip));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FromQString(EditOf(*F->Edit)->text()), c.entry) << c.clip;
  }
}

// The about box takes the focus from the window, and only then is the tape
// saved: a save that fails reports over the about box.
class QtAppTapeUnwritable : public QtApp {
 protected:
  // A tape that reads, but whose new file cannot be made beside it: a folder
  // of that name, which not even root's save may remove, stands there. Its
  // line feeds have the save write it anew, not only add a line end.
  void BeforeStart() override {
    WriteFile(LogPath(), "1\n");
    std::filesystem::create_directories(Blocker() + "/x");
  }
  std::string Blocker() const { return LogPath() + ".new-" + std::to_string(::getpid()); }
};

// Notes the text of each message box as it is shown.
class BoxesShown : public QObject {
 public:
  BoxesShown() { qApp->installEventFilter(this); }
  std::vector<std::string> texts;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      if (auto* b = qobject_cast<QMessageBox*>(o)) texts.push_back(FromQString(b->text()));
    }
    return false;
  }
};

TEST_F(QtAppTapeUnwritable, TheAboutBoxIsUpBeforeTheSaveItCausesFails) {
  BoxesShown shown;
  // The box on top is closed once it has been up for a while.
  int up = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* b = QApplication::activeModalWidget();
    if (b && ++up > 20) {
      QTest::keyClick(b, Qt::Key_Escape);
      up = 0;
    }
  });
  closer.start(5);
  Key(Qt::Key_F1);
  closer.stop();
  ASSERT_EQ(shown.texts.size(), 2u);
  EXPECT_EQ(shown.texts[0].rfind("ZQ-Vudavu\n\nNelilaskin", 0), 0u) << shown.texts[0];
  EXPECT_EQ(shown.texts[1], "Cannot create file " + LogPath() + ".");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The close at the end saves again.
  std::filesystem::remove_all(Blocker());
}

TEST_F(QtApp, WithoutANotificationAreaMinimisingKeepsTheWindow) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_FALSE(backend.TrayIconShown());
  Window()->setWindowState(Qt::WindowMinimized);
  Settle();
  EXPECT_EQ(F->WindowState(), TWindowState::wsMinimized);
  EXPECT_TRUE(F->Visible());
  EXPECT_TRUE(Window()->isVisible());
  Window()->setWindowState(Qt::WindowNoState);
  Settle();
  EXPECT_EQ(F->WindowState(), TWindowState::wsNormal);
  EXPECT_FALSE(Application->Minimized());
}

TEST_F(QtApp, AUserResizeLaysOutTheWindowAndIsRemembered) {
  Window()->resize(250 - 16, 300 - 39);
  Settle();
  EXPECT_EQ(F->Width(), 250);
  EXPECT_EQ(F->Height(), 300);
  EXPECT_EQ(EditOf(*F->Edit)->width(), 250 - 16);
  EXPECT_EQ(Tape()->height(), 300 - 39 - F->Panel->Height());
  Stop();
  EXPECT_NE(ReadFile(IniPath()).find(",250,300"), std::string::npos) << ReadFile(IniPath());
}

TEST_F(QtApp, TheEventLoopRunsUntilTheProgramEnds) {
  QObject guard;
  QTimer::singleShot(0, &guard, [&] {
    Type("2*3=");
    WhenBox(&polls, [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); });
    Key(Qt::Key_F4, Qt::AltModifier);
  });
  // Should the program not end, the loop is ended after a while and the
  // test fails below instead of hanging.
  QTimer::singleShot(60000, &guard, [] { QCoreApplication::exit(1); });
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_NE(ReadFile(LogPath()).find("=          6\r\n"), std::string::npos);
}

// The scroll bar comes with the line that no longer fits and goes with the
// tape's clearing; in between, whatever the range, it stands at the list's
// right edge beside the rows.
TEST_F(QtApp, TheScrollBarComesAndGoesWithTheTapesLength) {
  QScrollBar* bar = Tape()->verticalScrollBar();
  auto besideTheRows = [&] {
    EXPECT_EQ(bar->mapTo(Tape(), QPoint()), QPoint(Tape()->width() - bar->width(), 0));
    EXPECT_EQ(bar->height(), Tape()->height());
    EXPECT_EQ(Tape()->viewport()->width(), Tape()->width() - bar->width());
  };
  EXPECT_FALSE(bar->isVisible());
  int keys = 0;
  while (!bar->isVisible() && keys < 100) {
    Type("1+");
    ++keys;
  }
  ASSERT_TRUE(bar->isVisible());
  EXPECT_GT(Tape()->RowCount(), Tape()->FullRows());
  besideTheRows();
  for (int i = 0; i < 12; ++i) Type("2+");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), bar->maximum());
  besideTheRows();
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(Tape()->viewport()->width(), Tape()->width());
  Type("3+");
  EXPECT_FALSE(bar->isVisible());
}

class QtAppLongTape : public QtApp {
 protected:
  static constexpr int kLines = 200000;
  void BeforeStart() override {
    std::ofstream out(LogPath(), std::ios::binary);
    for (int i = 0; i < kLines; ++i)
      out << "+" << std::string(10 - std::to_string(i).size(), ' ') << i << "\r\n";
  }
};

TEST_F(QtAppLongTape, OpensAtItsEndAndTakesKeys) {
  const int n = F->ListBox->Items.Count();
  ASSERT_GE(n, kLines);
  EXPECT_EQ(Tape()->RowCount(), n);
  // The rows the list box counts in its height are the rows shown.
  EXPECT_EQ(Tape()->viewport()->height(), F->ListBox->Height());
  EXPECT_EQ(Tape()->FullRows(), F->ListBox->VisibleRows());
  // The last line is shown whole at the bottom, at the list box's top line.
  auto lastShown = [&](int last) {
    const int rows = F->ListBox->VisibleRows();
    EXPECT_EQ(F->ListBox->TopIndex(), last + 1 - rows);
    EXPECT_EQ(Tape()->RowAt(QPoint(2, 1)), F->ListBox->TopIndex());
    EXPECT_EQ(Tape()->RowRect(last).bottom(), rows * F->ListBox->ItemHeight() - 1);
    EXPECT_TRUE(Tape()->viewport()->rect().contains(Tape()->RowRect(last)));
  };
  // It opens with the tape as it was saved at the bottom; the new empty
  // line comes below it.
  lastShown(n - 2);
  Type("1+");
  EXPECT_EQ(Tape()->RowCount(), F->ListBox->Items.Count());
  lastShown(F->ListBox->Items.Count() - 1);
  EXPECT_EQ(Tape()->verticalScrollBar()->maximum(), F->ListBox->TopIndex());
  Type("2+3=");
  lastShown(F->ListBox->Items.Count() - 1);
}

// What the window holds of the tape after keys that scroll it, rewrite its
// current line and add lines is what painting it afresh gives: the rows a
// scroll moves along are never stale, and the rows it brings in are drawn.
TEST_F(QtAppLongTape, TheScrolledTapeOnScreenIsTheTapeAsPainted) {
  auto onScreen = [&] {
    QWidget* vp = Tape()->viewport();
    const QPoint at = vp->mapTo(Window(), QPoint());
    return Window()
        ->screen()
        ->grabWindow(Window()->winId(), at.x(), at.y(), vp->width(), vp->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  auto painted = [&] {
    return Tape()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  ASSERT_FALSE(onScreen().isNull());
  for (const char* keys : {"1", "+", "2*3", "=", "45", "-", "6/", "7=", "8+9+"}) {
    Type(QString::fromLatin1(keys));
    EXPECT_EQ(onScreen(), painted()) << keys;
  }
}

class QtAppLongTapeBar : public QtAppLongTape {
 protected:
  QScrollBar* Bar() const { return Tape()->verticalScrollBar(); }
  // The window's pixels as last drawn, read where Qt keeps them: the
  // offscreen screen's grab cuts a scaled window at its unscaled size.
  QImage OnScreen() const {
    QPaintDevice* store = Window()->backingStore()->paintDevice();
    if (store->devType() != QInternal::Image) return {};
    const qreal dpr = Window()->devicePixelRatio();
    const QRect r(Bar()->mapTo(Window(), QPoint()), Bar()->size());
    const QRect device(QPoint(qRound(r.x() * dpr), qRound(r.y() * dpr)),
                       QSize(qRound(r.width() * dpr), qRound(r.height() * dpr)));
    return static_cast<QImage*>(store)->copy(device).convertToFormat(QImage::Format_RGB32);
  }
  // What the style draws, the bar as a whole.
  QImage Drawn() const { return Bar()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The scroll bar after keys that reach its end and lines that change its
// range is the bar as drawn afresh; the first key, which scrolls the tape to
// its end, shows the end as drawn ahead.
TEST_F(QtAppLongTapeBar, TheScrollBarOnScreenIsTheBarAsDrawn) {
  QScrollBar* bar = Bar();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_LT(bar->value(), bar->maximum());
  EXPECT_TRUE(Tape()->EndDrawnAhead());
  EXPECT_EQ(OnScreen(), Drawn());
  for (const char* keys : {"1", "+", "2+", "3=", "4+5+6+"}) {
    Type(QString::fromLatin1(keys));
    EXPECT_FALSE(Tape()->EndDrawnAhead()) << keys;
    EXPECT_EQ(bar->value(), bar->maximum()) << keys;
    EXPECT_EQ(OnScreen(), Drawn()) << keys;
  }
  // Up to the top and back to the end, a page at a time.
  Tape()->verticalScrollBar()->setValue(0);
  Settle();
  EXPECT_EQ(OnScreen(), Drawn());
  Type("7+");
  EXPECT_EQ(OnScreen(), Drawn());
}

// A first key that adds a line changes the bar's range as well: the end
// drawn ahead is shown where the slider's place is the same, and the bar
// is drawn afresh where it is not.
TEST_F(QtAppLongTapeBar, AFirstKeyThatAddsALineShowsTheBarAsDrawn) {
  ASSERT_TRUE(Tape()->EndDrawnAhead());
  Type("+");
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_FALSE(Tape()->EndDrawnAhead());
  EXPECT_EQ(OnScreen(), Drawn());
}

// The pointer on the bar lights the part under it: nothing drawn ahead
// stands in for that.
TEST_F(QtAppLongTapeBar, ABarUnderThePointerIsDrawnAsHovered) {
  ASSERT_TRUE(Tape()->EndDrawnAhead());
  const QPoint arrow(Bar()->width() / 2, Bar()->height() - 3);
  QTest::mouseMove(Bar(), arrow);
  Settle();
  ASSERT_TRUE(Bar()->underMouse());
  Type("1");
  EXPECT_TRUE(Tape()->EndDrawnAhead());
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_EQ(OnScreen(), Drawn());
}

TEST_F(QtAppLongTape, TheWheelScrollsTheTapeQuietly) {
  const int top = F->ListBox->TopIndex();
  const QPoint at(20, 20);
  QWheelEvent up(at, Tape()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Tape()->viewport(), &up);
  Settle();
  EXPECT_EQ(F->ListBox->TopIndex(), top - QApplication::wheelScrollLines());
  EXPECT_EQ(Tape()->RowAt(QPoint(2, 1)), F->ListBox->TopIndex());
  // A click then selects the row under the mouse.
  QTest::mouseClick(Tape()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  Settle();
  EXPECT_EQ(F->ListBox->ItemIndex(), F->ListBox->TopIndex());
}

// The rows as painted: the selected one in the highlight colour across the
// whole width, the others on the list's background, text in each.
TEST_F(QtApp, TheTapeIsPaintedRowByRowWithTheSelection) {
  Type("1+2+3+");
  F->ListBox->SetFocus();
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  const int selected = F->ListBox->ItemIndex();
  ASSERT_GE(selected, 0);
  const QImage shot = Tape()->viewport()->grab().toImage();
  const QColor highlight = Tape()->palette().color(QPalette::Highlight);
  const QColor base = Tape()->palette().color(QPalette::Base);
  const int h = F->ListBox->ItemHeight();
  for (int row = F->ListBox->TopIndex(); row < F->ListBox->Items.Count(); ++row) {
    const int y = (row - F->ListBox->TopIndex()) * h + h / 2;
    const QColor right = shot.pixelColor(shot.width() - 3, y);
    EXPECT_EQ(right, row == selected ? highlight : base) << row;
    const QColor background = row == selected ? highlight : base;
    bool text = false;
    for (int x = 0; x < shot.width() && !text; ++x)
      for (int dy = -h / 2 + 2; dy < h / 2 - 2 && !text; ++dy)
        text = shot.pixelColor(x, y + dy) != background;
    // Blank rows stay blank.
    EXPECT_EQ(text, Tape()->RowText(row).trimmed().size() > 0) << row;
  }
}

QAccessibleInterface* AccessOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// Every row of the tape as its item tells it, and each item in its place.
void ExpectItemsMatchRows(qt::ListWidget* tape) {
  QAccessibleInterface* list = AccessOf(tape);
  ASSERT_EQ(list->childCount(), tape->RowCount());
  for (int row = 0; row < tape->RowCount(); ++row) {
    QAccessibleInterface* item = list->child(row);
    ASSERT_TRUE(item && item->isValid()) << row;
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), tape->RowText(row)) << row;
    EXPECT_EQ(list->indexOfChild(item), row);
    EXPECT_EQ(item->parent(), list);
    EXPECT_EQ(item->state().selected, row == tape->SelectedRow()) << row;
  }
}

TEST_F(QtApp, AScreenReaderFindsTheWindowTheTapeTheTotalAndTheEntry) {
  Type("5+3=");
  QAccessibleInterface* window = AccessOf(Window());
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "ZQ-Vudavu");
  struct Want {
    QWidget* widget;
    QAccessible::Role role;
    QString name;
  };
  for (const Want& w : {Want{Tape(), QAccessible::List, "Nauha"},
                        Want{EditOf(*F->SummaEdit), QAccessible::EditableText, "Summa"},
                        Want{EditOf(*F->Edit), QAccessible::EditableText, "Syöttö"}}) {
    QAccessibleInterface* i = AccessOf(w.widget);
    EXPECT_EQ(i->role(), w.role) << FromQString(w.name);
    EXPECT_EQ(i->text(QAccessible::Name), w.name);
    // Each is found from the window down.
    QAccessibleInterface* up = i->parent();
    while (up && up != window) up = up->parent();
    EXPECT_EQ(up, window) << FromQString(w.name);
  }
  QAccessibleTextInterface* total = AccessOf(EditOf(*F->SummaEdit))->textInterface();
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(FromQString(total->text(0, total->characterCount())), "           8");
  ExpectItemsMatchRows(Tape());
  // An item is found at its place on the screen.
  QAccessibleInterface* list = AccessOf(Tape());
  const int last = Tape()->RowCount() - 2;
  const QPoint middle = list->child(last)->rect().center();
  EXPECT_EQ(list->childAt(middle.x(), middle.y()), list->child(last));
  EXPECT_TRUE(list->child(last)->rect().intersects(list->rect()));
}

// What Qt tells the screen reader as the lines come is checked through
// AT-SPI by the a11y end-to-end test: offscreen, Qt tells nothing.
TEST_F(QtApp, TheSelectedLineIsTheSelectedItemAndHasTheFocus) {
  Type("5+3=");
  QAccessibleInterface* list = AccessOf(Tape());
  EXPECT_EQ(list->focusChild(), nullptr);  // the entry has the focus
  F->ListBox->SetFocus();
  Settle();
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  const int selected = Tape()->SelectedRow();
  ASSERT_GE(selected, 0);
  EXPECT_EQ(list->child(selected)->text(QAccessible::Name), "=          8");
  EXPECT_TRUE(list->child(selected)->state().focused);
  EXPECT_EQ(list->focusChild(), list->child(selected));
  ExpectItemsMatchRows(Tape());
}

TEST_F(QtApp, TheTapesItemsKeepTheirLinesWhenLinesGoOrTheTapeIsCleared) {
  QAccessibleInterface* list = AccessOf(Tape());
  Type("1+2+9R");
  ExpectItemsMatchRows(Tape());  // every item handed out
  // The next key takes the function's result and writes over its line: the
  // item a reader holds there stays, with the new text; the current line
  // below goes, and its item with it.
  const int current = Tape()->RowCount() - 1;
  QAccessibleInterface* held = list->child(current - 1);
  const QAccessible::Id goneId = QAccessible::uniqueId(list->child(current));
  Type("+");
  EXPECT_EQ(QAccessible::accessibleInterface(goneId), nullptr);
  EXPECT_EQ(list->indexOfChild(held), current - 1);
  EXPECT_EQ(held->text(QAccessible::Name), Tape()->RowText(current - 1));
  EXPECT_EQ(FromQString(held->text(QAccessible::Name)).substr(0, 1), "+");
  ExpectItemsMatchRows(Tape());
  // A cleared tape leaves no item behind.
  const QAccessible::Id heldId = QAccessible::uniqueId(held);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(QAccessible::accessibleInterface(heldId), nullptr);
  ExpectItemsMatchRows(Tape());
  Type("4+");
  ExpectItemsMatchRows(Tape());
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// Rows of an image, within r (in the image's own units), that hold ink.
int InkRows(const QImage& image, const QRect& r) {
  const qreal dpr = image.devicePixelRatio();
  int first = -1, last = -1;
  for (int y = int(r.top() * dpr); y < int((r.bottom() + 1) * dpr) && y < image.height(); ++y) {
    for (int x = int(r.left() * dpr); x < int((r.right() + 1) * dpr) && x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 80) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// The same digits painted in the same font with room to spare.
int InkRowsOfDigits(const QFont& font, qreal dpr) {
  const QFontMetrics m(font);
  QImage image(QSize(m.horizontalAdvance(QStringLiteral("8888888888")) + 20, m.height() * 3) * dpr,
               QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(10, m.height() * 2, QStringLiteral("8888888888"));
  p.end();
  return InkRows(image, QRect(0, 0, image.width(), image.height()));
}

class QtAppFontSizes : public QtApp {};

TEST_F(QtAppFontSizes, TheTotalsDigitsShowWholeAtEverySize) {
  for (int size = 10; size <= 24; ++size) {
    for (const bool stored : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "size " << size << (stored ? " read" : " by keys"));
      if (stored) {
        Stop();
        WriteFile(IniPath(), "[ZQ-Vudavu]\r\nFontSize=" + std::to_string(size) + "\r\n");
        Start();
      } else {
        F->ChangeFontSize(size);
      }
      F->SummaEdit->SetText("8888888888");
      Settle();
      QWidget* total = EditOf(*F->SummaEdit);
      const QImage window = Window()->grab().toImage();
      const QRect r(total->mapTo(Window(), QPoint(0, 0)), total->size());
      EXPECT_GE(InkRows(window, r), InkRowsOfDigits(total->font(), window.devicePixelRatio()));
    }
  }
}

// Whether a line is shown as the number it is: whole (its padding blanks
// may go), or cut at the given end with "…" there and nothing else changed;
// and drawn within its room.
void ExpectTrue(const qt::FittedLine& shown, const QString& whole, bool cutAtStart,
                const QFontMetrics& fm) {
  const QString text = whole.simplified();
  const QString seen = (shown.left + QLatin1Char(' ') + shown.right).simplified();
  const QString ellipsis(QChar(0x2026));
  int drawn = fm.horizontalAdvance(shown.left) + fm.horizontalAdvance(shown.right);
  if (!shown.left.isEmpty() && !shown.right.isEmpty()) drawn += fm.horizontalAdvance(' ');
  EXPECT_LE(drawn, shown.room) << FromQString(whole);
  if (!shown.cut) {
    EXPECT_EQ(seen, text);
    return;
  }
  ASSERT_EQ(seen.count(ellipsis), 1) << FromQString(seen);
  if (cutAtStart) {
    EXPECT_TRUE(seen.startsWith(ellipsis)) << FromQString(seen);
    EXPECT_TRUE(text.endsWith(seen.mid(1))) << FromQString(seen) << " of " << FromQString(text);
  } else {
    EXPECT_TRUE(seen.endsWith(ellipsis)) << FromQString(seen);
    EXPECT_TRUE(text.startsWith(seen.chopped(1)))
        << FromQString(seen) << " of " << FromQString(text);
  }
}

TEST_F(QtAppFontSizes, ANumberThatDoesNotFitShowsWhereItIsCut) {
  Type("1587.86=1/3=");
  Type("123456789012");
  const QString ellipsis(QChar(0x2026));
  int cuts = 0;
  for (int size = 10; size <= 24; ++size) {
    for (int width : {175, 165, 140, 125, 110}) {
      SCOPED_TRACE(::testing::Message() << "size " << size << ", width " << width);
      F->ChangeFontSize(size);
      F->SetWidth(width);
      Settle();
      auto* total = dynamic_cast<qt::EditWidget*>(EditOf(*F->SummaEdit));
      auto* entry = dynamic_cast<qt::EditWidget*>(EditOf(*F->Edit));
      ASSERT_TRUE(total && entry);
      ExpectTrue(total->Shown(), total->text(), false, total->fontMetrics());
      ExpectTrue(entry->Shown(), entry->text(), true, entry->fontMetrics());
      EXPECT_LE(total->Shown().room, total->width());
      for (int row = Tape()->TopRow(); row < Tape()->RowCount(); ++row)
        ExpectTrue(Tape()->ShownRow(row), Tape()->RowText(row), false,
                   Tape()->viewport()->fontMetrics());
      EXPECT_LE(Tape()->ShownRow(0).room, Tape()->viewport()->width());
      cuts += total->Shown().cut + entry->Shown().cut;
      // Where the place is wide enough, nothing is cut.
      if (size == 12 && width == 175) {
        EXPECT_FALSE(total->Shown().cut);
        EXPECT_FALSE(entry->Shown().cut);
        for (int row = 0; row < Tape()->RowCount(); ++row)
          EXPECT_FALSE(Tape()->ShownRow(row).cut) << FromQString(Tape()->RowText(row));
      }
    }
  }
  EXPECT_GT(cuts, 0);
  // The largest font in the narrowest window cuts the total's digits.
  const qt::FittedLine shown = dynamic_cast<qt::EditWidget*>(EditOf(*F->SummaEdit))->Shown();
  EXPECT_TRUE(shown.cut);
  EXPECT_TRUE(shown.left.endsWith(ellipsis)) << FromQString(shown.left);
}

TEST_F(QtAppFontSizes, ACutLineHasItsWholeTextAsTipAndName) {
  Type("1/3=");
  F->ChangeFontSize(24);
  F->SetWidth(110);
  Settle();
  qt::ListWidget* tape = Tape();
  int row = -1;
  for (int r = tape->TopRow(); r < tape->RowCount(); ++r)
    if (tape->ShownRow(r).cut) row = r;
  ASSERT_GE(row, 0) << "no line is cut";
  QAccessibleInterface* item = QAccessible::queryAccessibleInterface(tape)->child(row);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(QAccessible::Name), tape->RowText(row));
  const QPoint at = tape->RowRect(row).center();
  QHelpEvent tip(QEvent::ToolTip, at, tape->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tape->viewport(), &tip);
  EXPECT_EQ(QToolTip::text(), tape->RowText(row));
  // The total: its value is the whole text, its tip too.
  QLineEdit* total = EditOf(*F->SummaEdit);
  ASSERT_TRUE(dynamic_cast<qt::EditWidget*>(total)->Shown().cut);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(total)->text(QAccessible::Value), total->text());
  QHelpEvent totalTip(QEvent::ToolTip, QPoint(5, 5), total->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(total, &totalTip);
  EXPECT_EQ(QToolTip::text(), total->text());
  // A line that fits has no tip.
  F->ChangeFontSize(12);
  F->SetWidth(175);
  Settle();
  QApplication::sendEvent(total, &totalTip);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

}  // namespace
}  // namespace zq::test
