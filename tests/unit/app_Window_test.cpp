// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window: its layout, start and end, the lifecycle handlers and
// what they write, the exit question, the font size and the about box.
#include <memory>

#include "AppFixture.h"
#include "lib/IniFile.h"
#include "lib/ProgramFiles.h"

namespace zq::test {
namespace {

const std::string kTitle = "ZQ Vudavu";
const std::string kFirstIni =
    "[ZQ-Vudavu]\r\nPaikka=75,-1356,175,231\r\nFontSize=12\r\nNauhalaskin=0\r\n";

std::vector<std::string> Names(const TMenuItem* parent) {
  std::vector<std::string> out;
  for (const TMenuItem* i : parent->Items) out.push_back(i->Name);
  return out;
}

using WindowTest = AppFixture;

// ---- the layout

struct Bounds {
  int left, top, width, height;
  bool operator==(const Bounds&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << b.left << ',' << b.top << ',' << b.width << ',' << b.height;
}
Bounds BoundsOf(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

// What the user sees as the window first opens, and as it is resized: the
// tape fills the client area above the panel along the bottom and is drawn
// over the grid; in the panel the total line lies above the entry.
TEST_F(WindowTest, TheWindowAsItOpensAndResizes) {
  EXPECT_EQ(F->Caption(), "ZQ-Vudavu");
  EXPECT_EQ(F->Color, clBtnFace);
  EXPECT_EQ(F->Font.Name, "Lucida Console");
  EXPECT_EQ(F->Font.Size(), 12);
  EXPECT_EQ(BoundsOf(*F), (Bounds{75, 724, 175, 231}));
  ASSERT_EQ(F->Controls().size(), 3u);
  EXPECT_EQ(F->Controls().front(), F->Grid);
  EXPECT_EQ(F->Controls().back(), F->ListBox);
  EXPECT_FALSE(F->Grid->Enabled());
  EXPECT_EQ(F->ListBox->ItemHeight(), 16);
  EXPECT_EQ(F->SummaEdit->Color, clBtnFace);
  EXPECT_EQ(Total(), "");
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(F->ActiveControl(), F->Edit);

  struct Row {
    int width, height;
    Bounds tape, panel, total, entry;
  } const rows[] = {
      {175, 231, {0, 0, 159, 146}, {0, 146, 159, 46}, {0, 0, 159, 24}, {0, 23, 159, 24}},
      {300, 400, {0, 0, 284, 315}, {0, 315, 284, 46}, {0, 0, 284, 24}, {0, 23, 284, 24}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    F->UserResize(r.width, r.height);
    EXPECT_EQ(BoundsOf(*F->ListBox), r.tape);
    EXPECT_EQ(BoundsOf(*F->Grid), r.tape);
    EXPECT_EQ(BoundsOf(*F->Panel), r.panel);
    EXPECT_EQ(BoundsOf(*F->SummaEdit), r.total);
    EXPECT_EQ(BoundsOf(*F->Edit), r.entry);
  }
}

// Keys reach the calculator wherever the focus is, and the tape's buttons do
// what the program says: the right one opens the program's menu once.
TEST_F(WindowTest, KeysAndTheTapesButtonsReachTheProgram) {
  F->ListBox->SetFocus();
  Play("5+");
  EXPECT_EQ(Written(), (std::vector<std::string>{"           5", "+"}));
  Play("{rclick:10,10}");
  EXPECT_EQ(backend.popups.size(), 1u);
  Play("{select:1}{dblclick}");
  EXPECT_EQ(Entry(), "5");
}

struct MenuRow {
  const char* name;
  std::string caption;
  int shortCut;
  const char* label;
};

const std::vector<MenuRow> kMenu = {
    {"MnKopioilistasta", "&Kopioi nauhalta", 45, "Ins"},
    {"MnKopioi", "K&opioi summa", 16429, "Ctrl+Ins"},
    {"MnLiita", "L&iit\xE4", 8237, "Shift+Ins"},
    {"MnTyhjNauha", "&Tyhjenn\xE4 nauha", 16430, "Ctrl+Del"},
    {"N3", "-", 0, ""},
    {"MnNeliojuuri", "Neli\xF6juuri", 'R', "R"},
    {"MnPotenssi", "( )^2", 'Q', "Q"},
    {"MnKaanteisluku", "1/( )", 'I', "I"},
    {"MnEksponentti", "e( )", 'E', "E"},
    {"MnLn", "ln( )", 'L', "L"},
    {"N2", "-", 0, ""},
    {"MnDesimaaleja", "&Desimaaleja", 0, ""},
    {"MnNauhalaskin", "&Nauhalaskin", 0, ""},
    {"N1", "-", 0, ""},
    {"MnTietoaohjelmasta", "Tieto&a ohjelmasta", 0, ""},
    {"N4", "-", 0, ""},
    {"MnTulosta", "T&ulosta nauha...", 16464, "Ctrl+P"},
    {"MnTallenna", "Ta&llenna nauha...", 16467, "Ctrl+S"},
    {"N5", "-", 0, ""},
    {"MnKorjaa", "Ko&rjaa rivi...", VK_F2, "F2"},
    {"MnPoista", "&Poista luku", VK_DELETE, "Del"},
    {"MnKumoa", "Ku&moa", scCtrl | 'Z', "Ctrl+Z"},
    {"MnTeeUudelleen", "T&ee uudelleen", scCtrl | 'Y', "Ctrl+Y"},
};

const std::vector<MenuRow> kDecimalsMenu = {
    {"MnLiukuva", "Liukuva", 0, ""},
    {"MnN0", "0", 0, ""},
    {"MnN1", "1", 0, ""},
    {"MnN2", "2", 0, ""},
    {"MnN3", "3", 0, ""},
};

void CheckMenu(const TLaskinForm& f, const TMenuItem* parent, const std::vector<MenuRow>& rows) {
  ASSERT_EQ(parent->Items.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TMenuItem* item = parent->Items[i];
    const MenuRow& r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(item->Name, r.name);
    EXPECT_EQ(f.FindComponent(r.name), item);
    EXPECT_EQ(item->Caption, r.caption);
    EXPECT_EQ(item->ShortCut, r.shortCut);
    EXPECT_EQ(ShortCutToText(item->ShortCut), r.label);
    EXPECT_FALSE(item->Checked);
    // Separators and the submenu have no handler; every other item has one.
    const bool hasHandler = !item->IsLine() && item->Items.empty();
    EXPECT_EQ(static_cast<bool>(item->OnClick), hasHandler);
  }
}

TEST(WindowLayout, PopupMenuItemsInOrder) {
  HeadlessBackend backend;
  SetupPlatform(backend);
  {
    std::unique_ptr<TLaskinForm> f(new TLaskinForm(nullptr));
    CheckMenu(*f, f->PopupMenu->Items, kMenu);
    CheckMenu(*f, f->MnDesimaaleja, kDecimalsMenu);
    EXPECT_EQ(Names(f->PopupMenu->Items)[0], "MnKopioilistasta");
    // The fields point at the items of the menu.
    EXPECT_EQ(f->PopupMenu->Items->Items[4], f->N3);
    EXPECT_EQ(f->PopupMenu->Items->Items[5], f->MnNeliojuuri);
    EXPECT_EQ(f->PopupMenu->Items->Items[10], f->N2);
    EXPECT_EQ(f->PopupMenu->Items->Items[12], f->MnNauhalaskin);
    EXPECT_EQ(f->PopupMenu->Items->Items[13], f->N1);
    EXPECT_EQ(f->PopupMenu->Items->Items[14], f->MnTietoaohjelmasta);
    EXPECT_EQ(f->PopupMenu->Items->Items[15], f->N4);
    EXPECT_EQ(f->PopupMenu->Items->Items[16], f->MnTulosta);
    EXPECT_EQ(f->PopupMenu->Items->Items[17], f->MnTallenna);
    EXPECT_EQ(f->MnDesimaaleja->Items[0], f->MnLiukuva);
    EXPECT_EQ(f->MnDesimaaleja->Items[4], f->MnN3);
  }
  TeardownPlatform();
}

// ---- a running program

TEST_F(WindowTest, FirstStartWithoutFiles) {
  EXPECT_EQ(Application->Title, kTitle);
  EXPECT_EQ(Application->MainForm(), F);
  EXPECT_TRUE(F->Showing());
  EXPECT_EQ(F->Left(), 75);
  EXPECT_EQ(F->Top(), 724);
  EXPECT_EQ(F->Width(), 175);
  EXPECT_EQ(F->Height(), 231);
  EXPECT_EQ(F->Font.Size(), 12);
  EXPECT_FALSE(F->MnNauhalaskin->Checked);
  EXPECT_EQ(Tape(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(F->ListBox->Items.Count(), 2);
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(Total(), "");
  EXPECT_TRUE(F->FCanClose);
  EXPECT_EQ(F->ActiveControl(), F->Edit);
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_EQ(TapeFileName, LogPath());

  // The create handler's layout, at font height -15 (23 high edits); the
  // show then sets size 12, and only the edits follow.
  EXPECT_EQ(F->Panel->Height(), 46);
  EXPECT_EQ(F->SummaEdit->Top(), 0);
  EXPECT_EQ(F->Edit->Top(), 23);
  EXPECT_EQ(F->Edit->Height(), 24);
  EXPECT_EQ(F->Edit->Width(), 159);
  EXPECT_EQ(F->SummaEdit->Width(), 159);
  // Grid: (231 - 39 - 46 - 5) div 17 rows, column 1 the rest less 5.
  EXPECT_EQ(F->Grid->Height(), 146);
  EXPECT_EQ(F->Grid->RowCount, 8);
  EXPECT_EQ(F->Grid->ColWidths[0], 20);
  EXPECT_EQ(F->Grid->ColWidths[1], 134);

  // Only the first showing's resize has written, and the tape is not saved yet.
  EXPECT_EQ(ReadFile(IniPath()), "[ZQ-Vudavu]\r\nPaikka=75,-1356,175,231\r\n");
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  // The icon is there from creation.
  ASSERT_FALSE(backend.iconCalls.empty());
  EXPECT_EQ(backend.iconCalls.front().message, NIM_ADD);
  EXPECT_TRUE(Application->IconShown());
}

TEST_F(WindowTest, CloseWritesTapeSettingsAndPlacementThenRemovesTheIcon) {
  // Without the file the close's own order shows in it.
  std::filesystem::remove(IniPath());
  F->UserClose();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(F->Showing());
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_EQ(ReadFile(LogPath()), "\r\n\r\n");
  EXPECT_EQ(ReadFile(IniPath()),
            "[ZQ-Vudavu]\r\nFontSize=12\r\nNauhalaskin=0\r\nPaikka=75,-1356,175,231\r\n");
  ASSERT_FALSE(backend.iconCalls.empty());
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
  EXPECT_FALSE(Application->IconShown());
}

TEST_F(WindowTest, TheFilesAfterAFirstRun) {
  F->UserClose();
  EXPECT_EQ(ReadFile(IniPath()), kFirstIni);
  EXPECT_EQ(ReadFile(LogPath()), "\r\n\r\n");
}

TEST_F(WindowTest, DeactivationSavesOnlyTheTape) {
  const std::string ini = ReadFile(IniPath());
  F->ListBox->Items.Add("x");
  F->DoDeactivate();
  EXPECT_EQ(ReadFile(LogPath()), "\r\n\r\nx\r\n");
  EXPECT_EQ(ReadFile(IniPath()), ini);
  EXPECT_TRUE(F->Showing());
}

TEST_F(WindowTest, ResizeLaysOutAndWritesThePlacement) {
  F->UserResize(200, 250);
  EXPECT_EQ(F->Edit->Width(), 184);
  EXPECT_EQ(F->SummaEdit->Width(), 184);
  EXPECT_EQ(F->Grid->Height(), 250 - 39 - 46);
  EXPECT_EQ(F->Grid->RowCount, (250 - 39 - 46 - 5) / 17);
  EXPECT_EQ(F->Grid->ColWidths[1], 184 - 20 - 5);
  EXPECT_EQ(ReadFile(IniPath()), "[ZQ-Vudavu]\r\nPaikka=75,-1356,200,250\r\n");

  // Maximised, the placement is not written.
  F->UserMaximize();
  F->UserResize(300, 300);
  EXPECT_EQ(ReadFile(IniPath()), "[ZQ-Vudavu]\r\nPaikka=75,-1356,200,250\r\n");
}

class WindowStoredSettings : public AppFixture {
 protected:
  void BeforeStart() override {
    WriteFile(IniPath(),
              "[ZQ-Vudavu]\r\nPaikka=100,200,300,400\r\nFontSize=8\r\nNauhalaskin=1\r\n");
  }
};

TEST_F(WindowStoredSettings, ReadAtStartAndKeptThroughTheIcon) {
  EXPECT_EQ(F->Left(), 100);
  EXPECT_EQ(F->Top(), 200);
  EXPECT_EQ(F->Width(), 300);
  EXPECT_EQ(F->Height(), 400);
  EXPECT_EQ(F->Font.Size(), 8);  // a small stored size is applied as it is
  EXPECT_TRUE(F->MnNauhalaskin->Checked);

  // Changed while running, the mode, the font size and the decimals stay
  // through a trip to the icon, by either of its ways; the stored placement
  // is applied again.
  F->MnNauhalaskin->Click();
  F->ChangeFontSize(14);
  F->MnN2->Click();
  F->UserMove(40, 50);
  const int width = F->Width(), height = F->Height();
  for (const bool minimise : {false, true}) {
    SCOPED_TRACE(minimise ? "minimised" : "right button");
    if (minimise)
      F->UserMinimize();
    else
      Application->UserTrayMouse(WM_RBUTTONDOWN);
    EXPECT_FALSE(F->Showing());
    Application->UserTrayMouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(F->Showing());
    EXPECT_EQ(F->Font.Size(), 14);
    EXPECT_FALSE(F->MnNauhalaskin->Checked);
    EXPECT_TRUE(F->MnN2->Checked);
    EXPECT_EQ(F->Left(), 100);
    EXPECT_EQ(F->Top(), 200);
    EXPECT_EQ(F->Width(), width);
    EXPECT_EQ(F->Height(), height);
  }
  // What close writes is what the user had.
  Stop();
  int32_t size = 0, mode = 7;
  ReadIniInt("ZQ-Vudavu", "FontSize", 0, size, IniPath());
  ReadIniInt("ZQ-Vudavu", "Nauhalaskin", 7, mode, IniPath());
  EXPECT_EQ(size, 14);
  EXPECT_EQ(mode, 0);
}

TEST_F(WindowTest, TheModeSetBeforeATripToTheIconCountsAfterIt) {
  F->MnNauhalaskin->Click();
  Application->UserTrayMouse(WM_RBUTTONDOWN);
  Application->UserTrayMouse(WM_LBUTTONDOWN);
  Type("10+4-=");
  EXPECT_EQ(Total(), "           6");  // 10 + 4 - 4, not 14
}

TEST_F(WindowTest, NauhalaskinValues) {
  struct Case {
    std::string stored;
    bool checked;
  };
  const std::vector<Case> cases = {{"1", true},  {"0", false}, {"2", false}, {"-1", false},
                                   {"x", false}, {"", false},  {"01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Nauhalaskin=" + c.stored);
    Stop();
    WriteFile(IniPath(), "[ZQ-Vudavu]\r\nNauhalaskin=" + c.stored + "\r\n");
    Start();
    EXPECT_EQ(F->MnNauhalaskin->Checked, c.checked);
    Stop();
    int32_t v = -5;
    EXPECT_TRUE(ReadIniInt("ZQ-Vudavu", "Nauhalaskin", 7, v, IniPath()));
    EXPECT_EQ(v, c.checked ? 1 : 0);
  }
}

// The stored size is the user's, whatever it is: kept as read and written
// back so. Only the font drawn stays within what can be drawn, and the
// layout follows the font drawn (a huge one took the memory of a window of
// that font).
TEST_F(WindowTest, TheFontSizeIsKeptAsReadAndDrawnWithinBounds) {
  struct Case {
    std::string stored;
    int size, pixels;
  };
  const std::vector<Case> cases = {{"8", 8, 11},
                                   {"1", 1, 1},
                                   {"20", 20, 27},
                                   {"abc", 0, 1},  // not a number reads as 0
                                   {"0", 0, 1},
                                   {"-5", -5, 7},
                                   {"12", 12, 16},
                                   {"400", 400, 533},
                                   {"401", 401, 533},
                                   {"100000", 100000, 533},
                                   {"2147483647", 2147483647, 533},
                                   {"-2147483648", -2147483647 - 1, 533}};
  for (const Case& c : cases) {
    SCOPED_TRACE("FontSize=" + c.stored);
    Stop();
    WriteFile(IniPath(), "[ZQ-Vudavu]\r\nFontSize=" + c.stored + "\r\n");
    Start();
    EXPECT_EQ(F->Font.Size(), c.size);
    EXPECT_EQ(F->Font.PixelHeight(), c.pixels);
    EXPECT_EQ(F->Edit->Font.PixelHeight(), c.pixels);
    EXPECT_LE(F->Panel->Height(), 1400);
    Type("5+3=");
    const std::vector<std::string> written = Written();
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[written.size() - 2], "= " + std::string(9, ' ') + "8");
    Stop();
    int32_t v = -5;
    EXPECT_TRUE(ReadIniInt("ZQ-Vudavu", "FontSize", 7, v, IniPath()));
    EXPECT_EQ(v, c.size);
  }
  // Changed with the keys, the new size is written.
  struct KeyCase {
    std::string stored;
    uint16_t key;
    int written;
  } const keyCases[] = {{"100000", VK_ADD, 100001},
                        {"401", VK_SUBTRACT, 400},
                        {"0", VK_ADD, 10},
                        {"-5", VK_SUBTRACT, 10}};
  for (const KeyCase& c : keyCases) {
    SCOPED_TRACE("FontSize=" + c.stored);
    Stop();
    WriteFile(IniPath(), "[ZQ-Vudavu]\r\nFontSize=" + c.stored + "\r\n");
    Start();
    Key(c.key, ssCtrl);
    Stop();
    int32_t v = -5;
    EXPECT_TRUE(ReadIniInt("ZQ-Vudavu", "FontSize", 7, v, IniPath()));
    EXPECT_EQ(v, c.written);
  }
}

// ---- the window's placement on screens of every size

TEST_F(WindowTest, TheWindowStaysOnEveryScreenThroughStartIconAndRestart) {
  struct Screen {
    int w, h;
  };
  const Screen screens[] = {{1280, 720}, {1024, 600}, {1366, 768}, {1920, 1080}};
  // No settings yet, or a placement stored on a large screen near its bottom.
  const std::string stored[] = {"", "100,900,175,231"};
  for (const std::string& before : stored) {
    for (const Screen& s : screens) {
      SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h << " stored '" << before << "'");
      Stop();
      std::filesystem::remove(IniPath());
      if (!before.empty()) WriteFile(IniPath(), "[ZQ-Vudavu]\r\nPaikka=" + before + "\r\n");
      backend.screenWidth = s.w;
      backend.screenHeight = s.h;
      auto check = [&](const char* action) {
        SCOPED_TRACE(action);
        EXPECT_GE(F->Top(), 0);
        EXPECT_LE(F->Top(), s.h - 10);
        EXPECT_LE(F->Left() + F->Width(), s.w);
        // The layout is shown whole; a stored placement is applied as it is.
        if (before.empty()) {
          EXPECT_LE(F->Top() + F->Height(), s.h);
        }
        // What is stored brings the window back where it is.
        std::string text;
        ASSERT_TRUE(ReadIniString("ZQ-Vudavu", "Paikka", "", text, IniPath()));
        const int left = F->Left(), top = F->Top();
        F->PlacementFromText(text);
        EXPECT_EQ(F->Left(), left);
        EXPECT_EQ(F->Top(), top);
      };
      Start();
      check("start");
      const int top = F->Top();
      Application->UserTrayMouse(WM_RBUTTONDOWN);
      Application->UserTrayMouse(WM_LBUTTONDOWN);
      Application->UserActivate();
      check("return from the icon");
      EXPECT_EQ(F->Top(), top);
      Restart();
      check("restart");
      EXPECT_EQ(F->Top(), top);
    }
  }
}

TEST_F(WindowTest, AHugeStoredPlacementOpensAWindowNoLargerThanTheScreen) {
  Stop();
  WriteFile(IniPath(),
            "[ZQ-Vudavu]\r\nPaikka=99999999,99999999,99999999,99999999\r\n"
            "FontSize=2147483647\r\n");
  Start();
  EXPECT_EQ(F->Width(), 1920);
  EXPECT_EQ(F->Height(), 1080);
  EXPECT_EQ(F->Left(), -2);
  EXPECT_EQ(F->Top(), -2);
  EXPECT_EQ(F->Font.Size(), 2147483647);  // kept as read, drawn at 400
  EXPECT_EQ(F->Font.PixelHeight(), 533);
  Type("5+3=");
  EXPECT_EQ(Squeezed(), (std::vector<std::string>{"5", "+ 3", "= 8", ""}));
  F->UserClose();
  Start();
  EXPECT_EQ(F->Left(), -2);
  EXPECT_EQ(F->Top(), -2);
  EXPECT_EQ(F->Width(), 1920);
  EXPECT_EQ(F->Height(), 1080);
}

// Dragged as small as it goes, the window still shows a written tape line
// above the current one, the whole total and the entry; never more than
// the layout's own size.
TEST_F(WindowTest, TheUserDragsTheWindowNoSmallerThanALineTheTotalAndTheEntry) {
  const std::string line(12, '8');
  for (int size : {12, 10, 24, 60, 400}) {
    SCOPED_TRACE(size);
    Stop();
    WriteFile(IniPath(), "[ZQ-Vudavu]\r\nFontSize=" + std::to_string(size) + "\r\n");
    Start();
    F->UserResize(30, 30);
    const int width = std::max(Application->Backend().TextWidth(*F->ListBox, line),
                               Application->Backend().TextWidth(*F->SummaEdit, line));
    EXPECT_EQ(F->ClientWidth(), std::min(width, 175 - TForm::FrameLeft - TForm::FrameRight));
    const int rows = std::max(F->ListBox->ItemHeight(), F->Font.PixelHeight());
    EXPECT_EQ(F->ClientHeight(),
              std::min(2 * rows + F->Panel->Height(), 231 - TForm::FrameTop - TForm::FrameBottom));
    EXPECT_LE(F->Width(), 175);
    EXPECT_LE(F->Height(), 231);
    if (size <= 24) {
      EXPECT_GE(F->ListBox->VisibleRows(), 2);
    }
    // What the user dragged to is stored as it is.
    std::string text;
    ASSERT_TRUE(ReadIniString("ZQ-Vudavu", "Paikka", "", text, IniPath()));
    EXPECT_EQ(text, F->PlacementToText());
  }
}

// The smallest size never overrides a size the program gives: a stored
// placement, the font keys; nothing is written because of it.
TEST_F(WindowTest, TheSmallestSizeNeverOverridesAStoredPlacementOrTheFontKeys) {
  struct Case {
    std::string paikka;
    int fontSize;
    int width, height;
  } const cases[] = {
      {"75,-1356,175,231", 24, 175, 231},  {"75,-1356,175,231", 60, 175, 231},
      {"75,-1356,175,231", 400, 175, 231}, {"100,100,30,30", 12, 30, 30},
      {"100,100,120,90", 40, 120, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paikka + " FontSize=" + std::to_string(c.fontSize));
    Stop();
    const std::string ini =
        "[ZQ-Vudavu]\r\nPaikka=" + c.paikka + "\r\nFontSize=" + std::to_string(c.fontSize) + "\r\n";
    WriteFile(IniPath(), ini);
    Start();
    EXPECT_EQ(F->Width(), c.width);
    EXPECT_EQ(F->Height(), c.height);
    // Back from the icon: the stored size again.
    Application->UserTrayMouse(WM_RBUTTONDOWN);
    Application->UserTrayMouse(WM_LBUTTONDOWN);
    EXPECT_EQ(F->Width(), c.width);
    EXPECT_EQ(F->Height(), c.height);
    Stop();
    EXPECT_EQ(ReadFile(IniPath()), ini + "Nauhalaskin=0\r\n");
  }
  // The font keys scale the width only, at any size.
  for (int size : {12, 40, 60}) {
    SCOPED_TRACE(size);
    Stop();
    WriteFile(IniPath(), "[ZQ-Vudavu]\r\nFontSize=" + std::to_string(size) + "\r\n");
    Start();
    Key(VK_ADD, ssCtrl);
    EXPECT_EQ(F->Width(), (size + 1) * 175 / size);
    EXPECT_EQ(F->Height(), 231);
    Key(VK_SUBTRACT, ssCtrl);
    Key(VK_SUBTRACT, ssCtrl);
    EXPECT_EQ(F->Height(), 231);
  }
}

// ---- Alt+F4

TEST_F(WindowTest, AltF4AnsweredOkCloses) {
  backend.answers = {IDOK};
  Key(VK_F4, ssAlt);
  ASSERT_EQ(backend.boxes.size(), 1u);
  EXPECT_EQ(backend.boxes[0].caption, kTitle);
  EXPECT_EQ(backend.boxes[0].text, "Suljetaan ohjelma.");
  EXPECT_EQ(backend.boxes[0].flags, MB_OKCANCEL | MB_ICONQUESTION);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(F->Showing());
  EXPECT_EQ(ReadFile(IniPath()), kFirstIni);
  EXPECT_EQ(ReadFile(LogPath()), "\r\n\r\n");
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
}

TEST_F(WindowTest, AltF4CancelledStaysOpenThenTheTitleBarClosesWithoutAsking) {
  const std::string ini = ReadFile(IniPath());
  backend.answers = {IDCANCEL};
  Key(VK_F4, ssAlt);
  ASSERT_EQ(backend.boxes.size(), 1u);
  EXPECT_EQ(backend.boxes[0].text, "Suljetaan ohjelma.");
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(F->Showing());
  EXPECT_TRUE(F->FCanClose);  // the refusal holds for one close query only
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_EQ(ReadFile(IniPath()), ini);
  EXPECT_TRUE(Application->IconShown());

  F->UserClose();
  EXPECT_EQ(backend.boxes.size(), 1u);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(ReadFile(IniPath()), kFirstIni);
}

TEST_F(WindowTest, AltF4AsksEachTime) {
  backend.answers = {IDCANCEL, IDCANCEL, IDOK};
  Key(VK_F4, ssAlt);
  Key(VK_F4, ssAlt);
  EXPECT_FALSE(Application->Terminated());
  Key(VK_F4, ssAlt);
  EXPECT_EQ(backend.boxes.size(), 3u);
  EXPECT_TRUE(Application->Terminated());
}

// ---- font size

TEST_F(WindowTest, ChangeFontSize) {
  struct Case {
    int size;
    uint16_t key;
    int newSize, width, panel, edits;
  };
  const std::vector<Case> cases = {
      {10, VK_SUBTRACT, 10, 175, 35, 17},  // held at 10, width kept
      {12, VK_ADD, 13, 189, 45, 22},       // 13 * 175 div 12
      {8, VK_ADD, 10, 218, 35, 17},        // 9 raised to 10; 10 * 175 div 8
      {12, VK_SUBTRACT, 11, 160, 38, 19},  // 11 * 175 div 12 = 160.4
      {11, VK_SUBTRACT, 10, 159, 35, 17}, {0, VK_ADD, 10, 175, 35, 17},  // no old size to scale by
      {-3, VK_SUBTRACT, 10, 175, 35, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.key == VK_ADD ? " +" : " -"));
    F->UserResize(175, 231);
    F->SetFontSize(c.size);
    ASSERT_EQ(F->Font.Size(), c.size);
    Key(c.key, ssCtrl);
    EXPECT_EQ(F->Font.Size(), c.newSize);
    EXPECT_EQ(F->Width(), c.width);
    EXPECT_EQ(F->Height(), 231);
    EXPECT_EQ(F->Panel->Height(), c.panel);
    EXPECT_EQ(F->Edit->Height(), c.edits);
    EXPECT_EQ(F->Edit->Top(), c.edits);
    EXPECT_EQ(F->SummaEdit->Height(), c.edits);
    EXPECT_EQ(F->SummaEdit->Top(), 0);
    // The edits follow the new width through the resize.
    EXPECT_EQ(F->Edit->Width(), c.width - 16);
    EXPECT_EQ(F->SummaEdit->Width(), c.width - 16);
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(WindowTest, ChangeFontSizeByValue) {
  struct Case {
    int size, value, newSize;
  };
  // Beyond -1..1 the value is the size itself.
  const std::vector<Case> cases = {{12, 0, 12}, {12, 1, 13},  {12, -1, 11},
                                   {12, 2, 10}, {12, 24, 24}, {12, -5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    F->ChangeFontSize(c.size);  // the smallest window follows the size
    F->UserResize(175, 231);
    F->ChangeFontSize(c.value);
    EXPECT_EQ(F->Font.Size(), c.newSize);
    EXPECT_EQ(F->Width(), c.newSize * 175 / c.size);
    EXPECT_EQ(F->Panel->Height(), c.newSize * 7 / 2);
  }
}

// ---- about box

TEST_F(WindowTest, AboutBox) {
  const std::string text =
      "ZQ-Vudavu\n\nNelilaskin nauhalla ilman numeron\xE4pp\xE4imi\xE4.\n\n"
      "Versio 2.0.18  6.2.2025\nTekij\xE4: ZQ-Vudavu-tiimi\nLinux-versio\nC++ ja Qt 6";
  const std::vector<std::function<void()>> ways = {[&] { Key(VK_F1); },
                                                   [&] { F->MnTietoaohjelmasta->Click(); }};
  for (size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    backend.boxes.clear();
    std::filesystem::remove(LogPath());
    ways[i]();
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_TRUE(backend.boxes[0].information);
    EXPECT_EQ(backend.boxes[0].caption, kTitle);
    EXPECT_EQ(backend.boxes[0].text, text);
    // Another form of the program took the focus: the tape was saved.
    EXPECT_EQ(ReadFile(LogPath()), "\r\n\r\n");
  }
}

TEST_F(WindowTest, ProgramEndReleasesTheModules) {
  F->UserClose();
  Stop();
  EXPECT_EQ(TapeFileName, "");
  EXPECT_EQ(IniFileName(), "");
  EXPECT_EQ(FormsIniFileName(), "");
}

}  // namespace
}  // namespace zq::test
