// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window framework on the headless backend: placement text, keeping the
// window on screen, the stopwatch, and the notification icon.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "forms/ZQForms.h"
#include "lib/IniFile.h"
#include "lib/ProgramFiles.h"
#include "platform/Errors.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

// A window as a form layout would make it: handlers bound by name.
class TTestForm : public TZQTrayForm {
 public:
  // These bounds are the layout placement that many tests start from. On a 1920 by 1080 screen the
  // window ends at 955, so its bottom gap is 125 and its stored text is 75,-1356,175,231.
  explicit TTestForm(TComponent* owner) : TZQTrayForm(owner) {
    SetCaption("ZQ-Vudavu");
    SetBounds(75, 724, 175, 231);
    // The handlers call the methods through this, so the virtual FormShow below is the one that
    // runs and the counters see events raised by the framework.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnResize = [this](TObject*) { resizes.push_back({Width(), Height()}); };
  }
  int shows = 0;
  int activations = 0;
  std::vector<TPoint> resizes;  // the size each resize event saw
  // Empty unless a test sets it. A function that throws here makes the drawing fail in the middle
  // of UpdateTrayIcon.
  std::function<void()> drawFault;

  void FormShow(TObject* s) override {
    TZQTrayForm::FormShow(s);
    ++shows;
  }
  void FormActivate(TObject* s) override {
    ++activations;
    TZQTrayForm::FormActivate(s);
  }
  void DrawTrayBitmap(TBitmap& b) override {
    // Runs before the base class draws, so a fault leaves the bitmap as it was handed in.
    if (drawFault) drawFault();
    TZQTrayForm::DrawTrayBitmap(b);
  }
};

struct Bounds {
  int left, top, width, height;
  bool operator==(const Bounds&) const = default;
};
// GoogleTest prints both sides of a failed comparison with this operator, and the traces below use
// it to name the case.
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "(" << b.left << "," << b.top << "," << b.width << "," << b.height << ")";
}

// Each test gets its own settings folder, platform and window. The headless backend stands in for
// the desktop: tests set its screen, clock and notification area, then read back the icon calls it
// recorded. The backend is a member, so it outlives the platform that is set up on it.
class FormsTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  std::optional<test::TempFolder> folder;
  std::string dir;
  // Set by CreateForm in Create() and deleted in Teardown(). A pointer kept from before a Create()
  // call dangles afterwards.
  TTestForm* F = nullptr;

  void SetUp() override {
    folder.emplace("zq-forms");
    dir = folder->Path();
    // The name has to be set before StartZQForms(), which takes its own copy. The window created
    // next already looks for its placement in that file.
    IniFileName() = dir + "/zq-vudavu.ini";
    StartZQForms();
    Create();
  }
  void TearDown() override {
    // The window and platform go while the settings name still stands, and the folder goes last,
    // after everything that could use a file in it.
    Teardown();
    EndZQForms();
    IniFileName().clear();
    folder.reset();
  }
  // A fresh application and window; before() runs once the platform is up.
  // The window goes first, while the application object it reports to is whole.
  void Teardown() {
    // On the first Create() of a test F is still null, and deleting null does nothing.
    delete F;
    F = nullptr;
    TeardownPlatform();
  }
  // Calling this again within a test plays the next start of the program: the settings file and
  // the backend's screen, clock and work area stay as the test left them, while the recorded icon
  // calls and the front count start from nothing.
  void Create(const std::function<void()>& before = {}) {
    Teardown();
    backend.iconCalls.clear();
    backend.bringToFrontCount = 0;
    SetupPlatform(backend);
    Application->Title = "ZQ Vudavu";
    // Runs after the default title is set, so a test can replace it, and before the window exists,
    // so the window's creation sees the change.
    if (before) before();
    Application->CreateForm(F);
    Application->Run();
  }
  Bounds Now() const { return {F->Left(), F->Top(), F->Width(), F->Height()}; }
  void Place(const Bounds& b) { F->SetBounds(b.left, b.top, b.width, b.height); }
  void SetScreen(int w, int h) {
    backend.screenWidth = w;
    backend.screenHeight = h;
  }
  std::string Stored(const std::string& section = "ZQ-Vudavu") {
    std::string value;
    // The marker tells a missing entry from one stored with an empty value.
    if (!ReadIniString(section, "Paikka", "", value, FormsIniFileName())) return "<none>";
    return value;
  }
};

TEST_F(FormsTest, FileNameIsCopiedAtStartAndClearedAtEnd) {
  EXPECT_EQ(FormsIniFileName(), dir + "/zq-vudavu.ini");
  EndZQForms();
  EXPECT_EQ(FormsIniFileName(), "");
  // Started again so that the EndZQForms() in TearDown() has a start to match.
  StartZQForms();
  EXPECT_EQ(FormsIniFileName(), IniFileName());
}

// A window with less than 250 pixels between it and the right or bottom edge is stored relative to
// that edge: the coordinate minus the screen size minus 1000. Left 1496 with width 175 leaves 249,
// giving 1496 - 1920 - 1000 = -1424. With a gap of 250 the coordinate is stored plainly. Each axis
// is decided by itself.
TEST_F(FormsTest, PlacementTextEncodesNearEdges) {
  struct Case {
    Bounds b;
    int sw, sh;
    std::string text;
  } cases[] = {
      {{75, 724, 175, 231}, 1920, 1080, "75,-1356,175,231"},
      {{75, 724, 175, 231}, 1920, 1200, "75,-1476,175,231"},
      {{1495, 100, 175, 231}, 1920, 1080, "1495,100,175,231"},   // right gap 250
      {{1496, 100, 175, 231}, 1920, 1080, "-1424,100,175,231"},  // right gap 249
      {{100, 599, 175, 231}, 1920, 1080, "100,599,175,231"},     // bottom gap 250
      {{100, 600, 175, 231}, 1920, 1080, "100,-1480,175,231"},   // bottom gap 249
      {{1920, 100, 175, 231}, 1920, 1080, "-1000,100,175,231"},  // at the right edge
      {{2000, 100, 175, 231}, 1920, 1080, "-920,100,175,231"},   // beyond it
      {{-50, -20, 300, 400}, 1920, 1080, "-50,-20,300,400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetScreen(c.sw, c.sh);
    Place(c.b);
    EXPECT_EQ(F->PlacementToText(), c.text);
  }
}

// Reading undoes the edge encoding with the present screen size: -1424 on a screen 1600 wide gives
// 1600 + 1000 - 1424 = 1176. Values such as -1000, -920 and -5 are plain coordinates. A number is
// cut after eight digits and ends at the first character that is no digit, so 120px reads as 120.
// A part without digits, or a missing part, rejects the whole text.
TEST_F(FormsTest, PlacementTextIsAppliedWholeOrNotAtAll) {
  const Bounds layout{75, 724, 175, 231};
  struct Case {
    std::string text;
    int sw, sh;
    bool ok;
    Bounds b;
  } cases[] = {
      {"75,-1356,175,231", 1920, 1080, true, {75, 724, 175, 231}},
      {"75,-1356,175,231", 1920, 1200, true, {75, 844, 175, 231}},
      {"-1424,100,175,231", 1600, 1080, true, {1176, 100, 175, 231}},  // 249 from the edge again
      {"-1000,100,175,231", 1920, 1080, true, {-1000, 100, 175, 231}},
      {"-920,100,175,231", 1920, 1080, true, {-920, 100, 175, 231}},
      {"-5,+7,300,400", 1920, 1080, true, {-5, 7, 300, 400}},
      {"123456789,20,300,400", 1920, 1080, true, {12345678, 20, 300, 400}},
      {"120px,20,300,400", 1920, 1080, true, {120, 20, 300, 400}},
      {"10,20,300", 1920, 1080, false, layout},
      {"10,20,300,x", 1920, 1080, false, layout},
      {"x,20,300,400", 1920, 1080, false, layout},
      {"10,20,,400", 1920, 1080, false, layout},
      {"", 1920, 1080, false, layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetScreen(c.sw, c.sh);
    // Back to the layout before each case, so a rejected text that had changed even one of the
    // four values would show.
    Place(layout);
    EXPECT_EQ(F->PlacementFromText(c.text), c.ok);
    EXPECT_EQ(Now(), c.b);
  }
}

// Width and height are each limited to the screen, while the position is left where the text puts
// it. In the last case -1100 is an edge-relative value: 1280 + 1000 - 1100 = 1180 across and 720 +
// 1000 - 1100 = 620 down.
TEST_F(FormsTest, StoredSizesBeyondTheScreenGetTheScreens) {
  struct Case {
    std::string text;
    int sw, sh;
    Bounds b;
  } cases[] = {
      {"99999999,99999999,99999999,99999999", 1920, 1080, {99999999, 99999999, 1920, 1080}},
      {"10,20,5000,300", 1920, 1080, {10, 20, 1920, 300}},
      {"10,20,300,5000", 1920, 1080, {10, 20, 300, 1080}},
      {"0,0,1920,1080", 1920, 1080, {0, 0, 1920, 1080}},  // the screen's own size stays
      {"0,0,1920,1080", 1280, 720, {0, 0, 1280, 720}},
      {"-1100,-1100,3000,3000", 1280, 720, {1180, 620, 1280, 720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetScreen(c.sw, c.sh);
    EXPECT_TRUE(F->PlacementFromText(c.text));
    EXPECT_EQ(Now(), c.b);
  }
  // The activation check then brings the window whole onto the screen.
  SetScreen(1920, 1080);
  EXPECT_TRUE(F->PlacementFromText("99999999,99999999,99999999,99999999"));
  // The check puts a window that is too far right or down 2 pixels inside the edge. This one is as
  // large as the screen, so both coordinates become -2, as in 1920 - 1920 - 2.
  Application->UserActivate();
  EXPECT_EQ(Now(), (Bounds{-2, -2, 1920, 1080}));
}

// The expected top is the smaller of the layout's 724 and the work area's bottom minus the height
// of 231, but not less than the work area's top. With a bottom at 742 that is 511; with a height
// of 200 it would be -31, so the top of the area is taken. The left edge stays at 75 throughout.
TEST_F(FormsTest, AFirstStartMovesTheLayoutUpJustEnoughToShowItWhole) {
  struct Case {
    int sw, sh;
    TRect work;  // empty: the whole screen
    int top;
  } cases[] = {
      {1920, 1080, {}, 724},                // fits: the layout's own
      {1280, 1024, {}, 724},                // fits: the layout's own
      {1366, 768, {}, 768 - 231},           //
      {1366, 768, {0, 0, 1366, 742}, 511},  // above a task bar
      {1280, 720, {}, 720 - 231},           //
      {1024, 600, {}, 600 - 231},           //
      {800, 200, {}, 0},                    // lower than the window: never above the top
      {800, 200, {0, 30, 800, 200}, 30},    //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " bottom " << c.work.Bottom);
    SetScreen(c.sw, c.sh);
    backend.workArea = c.work;
    // Without a settings file the next Create() counts as a first start.
    std::filesystem::remove(FormsIniFileName());
    Create();
    EXPECT_EQ(Now(), (Bounds{75, c.top, 175, 231}));
  }
  backend.workArea = {};
  // A stored placement is applied as it is.
  SetScreen(1366, 768);
  // This window ends at 600 + 231 = 831, below the screen's 768, and still is not moved up: the
  // first start's adjustment does not touch a stored placement.
  WriteIniString("ZQ-Vudavu", "Paikka", "75,600,175,231", FormsIniFileName());
  Create();
  EXPECT_EQ(Now(), (Bounds{75, 600, 175, 231}));
}

// The limit is the one the activation check uses: at least 10 pixels must lie inside the right and
// bottom edges. Left 1910 on a 1920 screen leaves 10 and is stored; 1911 leaves 9 and is not.
// Being far beyond the left and top does not prevent storing.
TEST_F(FormsTest, APlacementTheActivationCheckIsToMoveIsNotStored) {
  struct Case {
    Bounds b;
    bool stored;
  } cases[] = {
      {{75, 724, 175, 231}, true},   {{1910, 100, 175, 231}, true},  {{1911, 100, 175, 231}, false},
      {{100, 1070, 175, 231}, true}, {{100, 1071, 175, 231}, false}, {{-500, -500, 175, 231}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.b);
    std::filesystem::remove(FormsIniFileName());
    Place(c.b);
    F->LoadPlacement();  // nothing stored: where the window is, is the program's placement
    F->SavePlacement();
    EXPECT_EQ(Stored() != "<none>", c.stored);
  }
  // The check stores where it moved the window; one that stays is not written again.
  std::filesystem::remove(FormsIniFileName());
  Place({100, 1071, 175, 231});
  F->LoadPlacement();
  // Top 1071 leaves 9 pixels visible, so the window moves to 1080 - 231 - 2 = 847, which is near
  // the bottom edge and is stored as 847 - 1080 - 1000 = -1233.
  Application->UserActivate();
  EXPECT_EQ(Now(), (Bounds{100, 847, 175, 231}));
  EXPECT_EQ(Stored(), "100,-1233,175,231");
  // With the entry gone, a second activation shows whether the check writes again; the window now
  // lies inside the limits, so nothing is stored.
  std::filesystem::remove(FormsIniFileName());
  Application->UserActivate();
  EXPECT_EQ(Stored(), "<none>");
}

// Where the user puts or sizes the window is stored as it is, on the screen
// or off it.
TEST_F(FormsTest, ThePlacementTheUserChoseIsStoredOffTheScreenToo) {
  struct Case {
    Bounds b;
    std::string text;
  } cases[] = {
      {{1915, 100, 175, 231}, "-1005,100,175,231"},
      {{2500, 2500, 175, 231}, "-420,420,175,231"},
      {{100, 1075, 300, 200}, "100,-1005,300,200"},
      {{75, 724, 175, 231}, "75,-1356,175,231"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Place({75, 724, 175, 231});
    F->LoadPlacement();
    // Removed after LoadPlacement(), so that what Stored() reads below was written in this case
    // and is not left from the one before.
    std::filesystem::remove(FormsIniFileName());
    // UserResize and UserMove act as the user, unlike Place(), which sets the bounds from the
    // program. That difference decides whether an off-screen placement may be stored.
    F->UserResize(c.b.width, c.b.height);
    F->UserMove(c.b.left, c.b.top);
    F->SavePlacement();
    EXPECT_EQ(Stored(), c.text);
  }
  // Off the screen, a size the user gives is stored too.
  std::filesystem::remove(FormsIniFileName());
  // Left 1915 shows just 5 pixels, which would keep a placement set by the program from being
  // stored.
  F->UserMove(1915, 100);
  F->UserResize(200, 300);
  F->SavePlacement();
  EXPECT_EQ(Stored(), "-1005,100,200,300");
}

// Covers plain, edge-relative and negative coordinates. Left 1744 has a right gap of 1, so it is
// written as -1176 and read back as 1920 + 1000 - 1176 = 1744.
TEST_F(FormsTest, PlacementSurvivesTheRoundTrip) {
  const Bounds cases[] = {{75, 724, 175, 231},
                          {1700, 20, 175, 231},
                          {1744, 848, 175, 231},
                          {0, 0, 1920, 1080},
                          {-30, -40, 200, 300}};
  for (const Bounds& b : cases) {
    SCOPED_TRACE(::testing::Message() << b);
    Place(b);
    const std::string text = F->PlacementToText();
    // Moves the window away in all four values, so the text has to restore every one of them.
    Place({1, 2, 3, 4});
    EXPECT_TRUE(F->PlacementFromText(text));
    EXPECT_EQ(Now(), b);
  }
}

// Setting the sides one by one could raise a resize event with a new width and an old height, and
// a handler would lay out for a size the window never keeps.
TEST_F(FormsTest, ApplyingAPlacementResizesOnceWithTheWholeSize) {
  // Drops the events recorded while the window was created.
  F->resizes.clear();
  EXPECT_TRUE(F->PlacementFromText("10,20,300,400"));
  ASSERT_EQ(F->resizes.size(), 1u);
  EXPECT_EQ(F->resizes[0].X, 300);
  EXPECT_EQ(F->resizes[0].Y, 400);
}

TEST_F(FormsTest, CreationAppliesTheStoredPlacement) {
  EXPECT_FALSE(F->LoadPlacement());  // nothing stored: the layout's placement stays
  EXPECT_EQ(Now(), (Bounds{75, 724, 175, 231}));
  WriteIniString("ZQ-Vudavu", "Paikka", "75,-1356,175,231", FormsIniFileName());
  SetScreen(1920, 1200);
  // Creation itself applies the entry. The stored -1356 was made for a height of 1080; at 1200 it
  // gives 1200 + 1000 - 1356 = 844, the same distance from the bottom.
  Create();
  EXPECT_EQ(Now(), (Bounds{75, 844, 175, 231}));
  EXPECT_EQ(F->FCaptionCopy, "ZQ-Vudavu");
  EXPECT_TRUE(F->ShowHint);
  EXPECT_TRUE(F->LoadPlacement());
}

// The settings section is named after the caption kept at creation, in FCaptionCopy.
// SavePlacement() puts that caption back in each window state, even when it stores nothing, so a
// changed caption does not open a section of its own.
TEST_F(FormsTest, SavePlacementWritesOnlyInTheNormalState) {
  const TWindowState states[] = {TWindowState::wsNormal, TWindowState::wsMinimized,
                                 TWindowState::wsMaximized};
  for (TWindowState s : states) {
    SCOPED_TRACE(static_cast<int>(s));
    std::filesystem::remove(FormsIniFileName());
    F->SetWindowState(s);
    F->SetCaption("Muu");
    F->SavePlacement();
    EXPECT_EQ(F->Caption(), "ZQ-Vudavu");
    EXPECT_EQ(Stored(), s == TWindowState::wsNormal ? "75,-1356,175,231" : "<none>");
    EXPECT_EQ(Stored("Muu"), "<none>");
  }
}

// A window with fewer than 10 pixels inside the right or bottom edge is moved to 2 pixels within
// it: 1920 - 175 - 2 = 1743 and 1080 - 231 - 2 = 847. An axis that is within the limit keeps its
// coordinate.
TEST_F(FormsTest, ActivationKeepsTheWindowOnScreen) {
  struct Case {
    Bounds from;
    int left, top;
  } cases[] = {
      {{1910, 100, 175, 231}, 1910, 100},  // 10 inside stays
      {{1911, 100, 175, 231}, 1743, 100},  // 9 inside moves
      {{100, 1070, 175, 231}, 100, 1070},
      {{100, 1071, 175, 231}, 100, 847},
      {{2500, 2500, 175, 231}, 1743, 847},
      {{-500, -500, 175, 231}, -500, -500},  // beyond left and top: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from);
    Place(c.from);
    const int before = F->activations;
    Application->UserActivate();
    EXPECT_EQ(F->activations, before + 1);
    EXPECT_EQ(Now(), (Bounds{c.left, c.top, 175, 231}));
  }
}

TEST_F(FormsTest, ActivationHookReplacesAnEarlierOne) {
  bool earlier = false;
  // The hook is set before the window is created, and creating the window then puts its own
  // handler in its place.
  Create([&] { Application->OnActivate = [&](TObject*) { earlier = true; }; });
  const int before = F->activations;
  Application->UserActivate();
  EXPECT_FALSE(earlier);
  EXPECT_EQ(F->activations, before + 1);
}

// Milliseconds are cut, not rounded, to hundredths: 5 gives 0 and 999 gives 99. The total counts
// from midnight: 10:30:15.12 is 3600000 + 180000 + 1500 + 12 = 3781512, and the last one of the
// day is 8639999.
TEST_F(FormsTest, ClockReadsHundredthsOfTheLocalTime) {
  struct Case {
    int h, m, s, ms;
    int hundredths, total;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 5, 0, 0},
      {0, 0, 0, 999, 99, 99},
      {10, 30, 15, 120, 12, 3781512},
      {23, 59, 59, 990, 99, 8639999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    backend.clockSet = true;
    // The casts are needed because braces refuse to narrow an int to uint16_t.
    backend.clock = {uint16_t(c.h), uint16_t(c.m), uint16_t(c.s), uint16_t(c.ms)};
    TClockTime t;
    ReadClock(t);
    EXPECT_EQ(t.Hour, c.h);
    EXPECT_EQ(t.Minute, c.m);
    EXPECT_EQ(t.Second, c.s);
    EXPECT_EQ(t.Hundredths, c.hundredths);
    EXPECT_EQ(ClockHundredths(), c.total);
  }
}

// A negative difference gets one day, 8640000 hundredths, added. From 23:59:59 to 0:00:01 that is
// 100 - 8639900 + 8640000 = 200. Equal times give 0, and a clock set back by one hundredth reads
// as just under a day.
TEST_F(FormsTest, StopwatchMeasuresAcrossMidnight) {
  struct Case {
    int h0, m0, s0, c0, h1, m1, s1, c1, elapsed;
  } cases[] = {
      {10, 0, 0, 0, 10, 0, 0, 0, 0},       {10, 0, 0, 0, 10, 0, 1, 50, 150},
      {23, 59, 59, 0, 0, 0, 1, 0, 200},    {0, 0, 0, 0, 23, 59, 59, 99, 8639999},
      {12, 0, 0, 1, 12, 0, 0, 0, 8639999},  // just under a day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    backend.SetClock(c.h0, c.m0, c.s0, c.c0);
    TStopwatch w;
    w.Start();
    backend.SetClock(c.h1, c.m1, c.s1, c.c1);
    EXPECT_EQ(w.Elapsed(), c.elapsed);
  }
}

TEST_F(FormsTest, FormStopwatchRestartsAndKeepsItsMaximum) {
  // Set before Create(), because the window starts its stopwatch while it is being created.
  backend.SetClock(8, 0, 0, 0);
  Create();
  EXPECT_EQ(F->FStopwatch.StartTime, 8 * 3600 * 100);
  EXPECT_EQ(F->FMaxElapsed, 0);
  backend.SetClock(8, 0, 1, 50);
  EXPECT_EQ(F->Stopwatch(true), 150);
  EXPECT_EQ(F->FMaxElapsed, 150);
  // The restart happens at 1.50 seconds, so the reading at 2.00 below is 50. The maximum keeps the
  // earlier 150, since a restart does not clear it.
  EXPECT_EQ(F->Stopwatch(false), -1);  // starts again
  backend.SetClock(8, 0, 2, 0);
  EXPECT_EQ(F->Stopwatch(true), 50);
  EXPECT_EQ(F->FMaxElapsed, 150);
}

// One call does one step: a hidden window is shown, a minimised one is restored without a show
// event, and a visible window in the normal state takes the focus. The first two do not get the
// focus as well.
TEST_F(FormsTest, ShowOrFocusBringsTheWindowForward) {
  struct Case {
    bool visible;
    TWindowState state;
    int shows;  // show events it raises
  } cases[] = {
      {false, TWindowState::wsNormal, 1},
      {true, TWindowState::wsMinimized, 0},
      {true, TWindowState::wsNormal, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state) + 10 * c.visible);
    F->SetVisible(c.visible);
    F->SetWindowState(c.state);
    // Clears the focus first, so that any focus found afterwards comes from ShowOrFocus().
    F->SetActiveControl(nullptr);
    const int before = F->shows;
    F->ShowOrFocus();
    EXPECT_TRUE(F->Showing());
    EXPECT_EQ(F->WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(F->shows - before, c.shows);
    EXPECT_EQ(F->Focused(), c.visible && c.state == TWindowState::wsNormal);
  }
}

// ---- notification icon

TEST_F(FormsTest, CreationAddsTheIconWithItsRecord) {
  ASSERT_FALSE(backend.iconCalls.empty());
  // Create() emptied the list, so its first entry is the one this window's creation made. The icon
  // at this point is the application's own; UpdateTrayIcon() later replaces it with the drawn one.
  const auto& call = backend.iconCalls[0];
  EXPECT_EQ(call.message, NIM_ADD);
  EXPECT_EQ(call.data.cbSize, 88u);
  EXPECT_EQ(call.data.hWnd, F);
  EXPECT_EQ(call.data.uID, 0u);
  EXPECT_EQ(call.data.uFlags, 7u);
  EXPECT_EQ(call.data.uCallbackMessage, 1025u);
  EXPECT_EQ(call.data.hIcon, &Application->Icon);
  EXPECT_STREQ(call.data.szTip, "ZQ Vudavu");
  EXPECT_TRUE(F->FIconShown);
  EXPECT_TRUE(Application->IconShown());
  ASSERT_TRUE(F->FTrayBitmap && F->FTrayIcon && F->FImageList);
  EXPECT_EQ(F->FTrayBitmap->Width(), 16);
  EXPECT_EQ(F->FTrayBitmap->Height(), 16);
}

TEST_F(FormsTest, IconTipHoldsAtMost63Characters) {
  const std::string title(70, 'a');
  // The title must be in place before the window is created, since the tip is taken from it then.
  Create([&] { Application->Title = title; });
  EXPECT_EQ(std::string(backend.iconCalls.at(0).data.szTip), title.substr(0, 63));
}

// Message 513 shows the window and brings it to the front, raising a show event if it was hidden,
// and 516 hides it. The other messages leave the window as it is, shown or hidden.
TEST_F(FormsTest, IconMouseMessages) {
  struct Case {
    int message;
    bool visibleBefore, visibleAfter;
    int shows, fronts;
  } cases[] = {
      {513, false, true, 1, 1},  {513, true, true, 0, 1}, {516, true, false, 0, 0},
      {516, false, false, 0, 0}, {514, true, true, 0, 0}, {515, true, true, 0, 0},
      {519, true, true, 0, 0},   {512, true, true, 0, 0}, {514, false, false, 0, 0},
      {512, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.message << " visible " << c.visibleBefore);
    F->SetVisible(c.visibleBefore);
    const int shows = F->shows;
    const int fronts = backend.bringToFrontCount;
    Application->UserTrayMouse(c.message);
    EXPECT_EQ(F->Showing(), c.visibleAfter);
    EXPECT_EQ(F->shows - shows, c.shows);
    EXPECT_EQ(backend.bringToFrontCount - fronts, c.fronts);
    // Hiding the window leaves its icon in place, so there is still a way to bring it back.
    EXPECT_TRUE(Application->IconShown());
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(FormsTest, MinimisingHidesOnlyWhileTheIconIsShown) {
  for (bool area : {true, false}) {
    SCOPED_TRACE(area);
    // Set before Create(), since the icon is added, or refused, while the window is created.
    // Without an icon the minimised window stays showing, as nothing else here would bring it
    // back.
    backend.notificationArea = area;
    Create();
    EXPECT_EQ(F->FIconShown, area);
    F->UserMinimize();
    EXPECT_TRUE(Application->Minimized());
    EXPECT_EQ(F->WindowState(), TWindowState::wsMinimized);
    EXPECT_EQ(F->Showing(), !area);
    for (const auto& call : backend.iconCalls) EXPECT_NE(call.message, NIM_DELETE);
    if (area) {
      // Back from the icon: shown again, the show handler restores the program.
      const int shows = F->shows;
      Application->UserTrayMouse(WM_LBUTTONDOWN);
      EXPECT_EQ(F->shows, shows + 1);
    } else {
      F->UserRestore();
    }
    EXPECT_TRUE(F->Showing());
    EXPECT_FALSE(Application->Minimized());
    EXPECT_EQ(F->WindowState(), TWindowState::wsNormal);
  }
}

// FIconShown was set when the icon was added, so it alone cannot decide whether to hide: a refusal
// that comes later has to count as well.
TEST_F(FormsTest, AnIconTheServiceRefusedLaterLeavesTheWindowMinimised) {
  ASSERT_TRUE(F->FIconShown);
  // The desktop turned out to have no notification area after the start.
  Application->IconRefused();
  F->UserMinimize();
  EXPECT_EQ(F->WindowState(), TWindowState::wsMinimized);
  EXPECT_TRUE(F->Showing());
}

TEST_F(FormsTest, ClosingRemovesTheIcon) {
  F->UserClose();
  ASSERT_FALSE(backend.iconCalls.empty());
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
  EXPECT_EQ(backend.iconCalls.back().data.hWnd, F);
  EXPECT_FALSE(F->FIconShown);
  EXPECT_FALSE(Application->IconShown());
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(F->Showing());
}

TEST_F(FormsTest, TrayBitmapIsAYellowSquareFramedInBlack) {
  TBitmap b;
  b.SetWidth(16);
  b.SetHeight(16);
  F->DrawTrayBitmap(b);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The frame starts at column 1, so column 0 stays yellow from top to bottom. The bottom-left
      // pixel gives the icon's transparent colour, and a frame drawn over it would make black
      // transparent instead of yellow.
      const bool frame = x >= 1 && (x == 1 || x == 15 || y == 0 || y == 15);
      EXPECT_EQ(b.Pixel(x, y), frame ? clBlack : clYellow) << x << "," << y;
    }
  }
}

TEST_F(FormsTest, UpdateTrayIconShowsTheDrawnIcon) {
  Application->Title = "Toinen";  // the tip stays as shown
  // Goes from drawing on FTrayBitmap to an image list, an icon and a modify call that reuses the
  // record made at creation.
  F->UpdateTrayIcon();
  const auto& call = backend.iconCalls.back();
  EXPECT_EQ(call.message, NIM_MODIFY);
  EXPECT_EQ(call.data.hIcon, F->FTrayIcon.get());
  EXPECT_EQ(call.data.hWnd, F);
  EXPECT_EQ(call.data.cbSize, 88u);
  EXPECT_EQ(call.data.uFlags, 7u);
  EXPECT_EQ(call.data.uCallbackMessage, 1025u);
  EXPECT_STREQ(call.data.szTip, "ZQ Vudavu");
  const TIcon& icon = *F->FTrayIcon;
  ASSERT_EQ(icon.Image.Width(), 16);
  ASSERT_EQ(icon.Mask.size(), 256u);
  // The mask is the bitmap's transparent colour, its bottom-left yellow.
  EXPECT_EQ(icon.Image.Pixel(0, 0), clYellow);
  EXPECT_EQ(icon.Image.Pixel(1, 1), clBlack);
  // The mask holds one entry for each pixel, row by row, at y * 16 + x, and true means
  // transparent. The yellow inside at 5,5 is transparent like the corner, while the black frame at
  // 1,1 is not.
  EXPECT_TRUE(icon.Mask[0 * 16 + 0]);
  EXPECT_FALSE(icon.Mask[1 * 16 + 1]);
  EXPECT_TRUE(icon.Mask[5 * 16 + 5]);
  ASSERT_TRUE(F->FImageList);
  EXPECT_EQ(F->FImageList->Count(), 1);
}

// An invalid pointer fault is swallowed and the image list is dropped; a range fault reaches the
// caller and the list stays. In both cases the drawing stops before the icon is sent, so no call
// is added.
TEST_F(FormsTest, UpdateTrayIconFaults) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    bool propagates;
  } cases[] = {
      {"invalid pointer", [] { throw EInvalidPointer(); }, false},
      {"range", [] { throw ERangeError(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window for each case, because the first one loses its image list.
    Create();
    F->drawFault = c.fault;
    const size_t calls = backend.iconCalls.size();
    if (c.propagates)
      EXPECT_THROW(F->UpdateTrayIcon(), ERangeError);
    else
      EXPECT_NO_THROW(F->UpdateTrayIcon());
    EXPECT_EQ(F->FImageList != nullptr, c.propagates);
    EXPECT_EQ(backend.iconCalls.size(), calls);
  }
}

TEST_F(FormsTest, DestroyFreesTheIconObjects) {
  // Called directly, while the window object still exists, so that its members can be looked at
  // afterwards.
  F->FormDestroy(F);
  EXPECT_FALSE(F->FTrayBitmap);
  EXPECT_FALSE(F->FTrayIcon);
  EXPECT_FALSE(F->FImageList);
  const size_t calls = backend.iconCalls.size();
  EXPECT_NO_THROW(F->UpdateTrayIcon());  // nothing left to draw on
  EXPECT_EQ(backend.iconCalls.size(), calls);
  EXPECT_FALSE(F->FImageList);
}

}  // namespace
}  // namespace zq
