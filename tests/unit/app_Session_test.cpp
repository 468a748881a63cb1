// The end of the desktop session and a second start for the same tape, as
// the window takes them from the platform.
#include <sys/stat.h>

#include "AppFixture.h"

namespace zq::test {
namespace {

using SessionTest = AppFixture;

const std::string kIni =
    "[ZQ-Vudavu]\r\nPaikka=75,-1356,175,231\r\nFontSize=12\r\nNauhalaskin=0\r\n";

TEST_F(SessionTest, TheEndOfTheSessionRunsTheCloseWithoutTheQuestion) {
  Type("5+3=");
  Application->UserEndSession();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_FALSE(F->Showing());
  EXPECT_EQ(ReadFile(LogPath()), "\r\n           5\r\n+          3\r\n=          8\r\n \r\n");
  EXPECT_EQ(ReadFile(IniPath()), kIni);
  ASSERT_FALSE(backend.iconCalls.empty());
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
  // Told twice (a second signal), it ends once.
  Application->UserEndSession();
  EXPECT_EQ(backend.iconCalls.back().message, NIM_DELETE);
}

TEST_F(SessionTest, TheEndOfTheSessionAfterARefusedQuestionStillCloses) {
  backend.answers = {IDCANCEL};
  Key(VK_F4, ssAlt);
  ASSERT_FALSE(Application->Terminated());
  Application->UserEndSession();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(backend.boxes.size(), 1u);  // only the refused question
  EXPECT_EQ(ReadFile(IniPath()), kIni);
}

TEST_F(SessionTest, AFailedSaveAtTheEndOfTheSessionIsWrittenOutAndTheProgramEnds) {
  // Nobody may be there to answer a box: the message goes to the standard
  // error, and the program ends all the same.
  Type("7+");
  std::filesystem::create_directory(LogPath());
  ::testing::internal::CaptureStderr();
  Application->UserEndSession();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_NE(err.find("ZQ Vudavu: Cannot create file " + LogPath()), std::string::npos) << err;
  // After the session boxes are shown again.
  std::filesystem::remove(LogPath());
}

struct StartedAgainCase {
  const char* name;
  bool notificationArea;
  void (*before)(TLaskinForm&);
};

class StartedAgain : public AppFixture, public ::testing::WithParamInterface<StartedAgainCase> {
 protected:
  void BeforeStart() override { backend.notificationArea = GetParam().notificationArea; }
};

TEST_P(StartedAgain, ShowsTheWindowAndBringsItToTheFront) {
  Type("4+");
  GetParam().before(*F);
  const size_t lines = Tape().size();
  const bool wasShowing = F->Showing();
  Application->UserStartedAgain();
  EXPECT_TRUE(F->Showing());
  EXPECT_EQ(F->WindowState(), TWindowState::wsNormal);
  EXPECT_FALSE(Application->Minimized());
  EXPECT_EQ(backend.bringToFrontCount, 1);
  // Coming back from the icon is a show: one more empty line, as a click on
  // the icon gives; a window already showing keeps its tape.
  EXPECT_EQ(Tape().size(), lines + (wasShowing ? 0 : 1));
  EXPECT_FALSE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Window, StartedAgain,
    ::testing::Values(
        StartedAgainCase{"Shown", true, [](TLaskinForm&) {}},
        StartedAgainCase{"HiddenByTheIcon", true,
                         [](TLaskinForm&) { Application->UserTrayMouse(WM_RBUTTONDOWN); }},
        StartedAgainCase{"MinimisedIntoTheIcon", true, [](TLaskinForm& f) { f.UserMinimize(); }},
        StartedAgainCase{"MinimisedWithoutANotificationArea", false,
                         [](TLaskinForm& f) { f.UserMinimize(); }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zq::test
