// One pass of the main loop: a frame drawn, then at most one waiting key taken.
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "graphics/pacing.h"
#include "graphics/window.h"
#include "platform/events.h"
#include "process_runner.h"
#include "shell/keyboard_commands.h"
#include "view3d/frame_renderer.h"

namespace {

// Fresh pages on the headless display, as the viewer starts them.
void FreshPages() {
  UseHeadlessDisplay(true);
  StartGraphics();
  SetUpPages();
}

std::vector<uint8_t> Shown() {
  const PageView Page = PagePixels(VisualPage());
  return {Page.begin(), Page.end()};
}

TEST(MainLoop, APassDrawsThenTakesOnlyTheFirstWaitingKey) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("picture.mdl")), LoadOutcome::Loaded);
  View Start;
  StartView(Start, M->Header);
  Start.SpinX = 0.25f;  // the picture turns, so a key taken before the drawing would show

  // What the pass must do: draw as the loop did before any key, then zoom in once.
  FreshPages();
  View Expected = Start;
  DrawModelFrame(Expected, *M);
  const std::vector<uint8_t> ExpectedPage = Shown();
  bool Quit = false;
  PerformCommand('+', Expected, *M, Quit);
  StopGraphics();

  FreshPages();
  ClearWaitingInput();
  ASSERT_TRUE(BufferKey({'+', false}));
  ASSERT_TRUE(BufferKey({72, true}));  // Up, as the PC gives it: 0, then 72
  View V = Start;
  RunLoopPass(V, *M, Quit);
  EXPECT_EQ(Shown(), ExpectedPage);
  EXPECT_EQ(V.ViewBasis, Expected.ViewBasis);
  EXPECT_EQ(V.ViewCenter.X, Start.ViewCenter.X);  // Up is still waiting
  EXPECT_TRUE(KeyPressed());

  RunLoopPass(V, *M, Quit);  // the next pass takes it
  EXPECT_EQ(V.ViewCenter.X, Start.ViewCenter.X + StrafeStep);
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(Quit);
  StopGraphics();
  UseHeadlessDisplay(false);
  CloseModel(*M);
}

// Counts the display's waits for the refresh, in place of waiting.
long RefreshWaits = 0;
void CountRefreshWait() { ++RefreshWaits; }

// The loop is paced by its page flips: each pass waits for the refresh once, whether the page it
// shows changed or is the one shown two passes before, and a palette change that the shown page
// shows at once does not wait. A window is needed: the headless display paces nothing.
TEST(MainLoop, EachPassWaitsForTheRefreshOnce) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("picture.mdl")), LoadOutcome::Loaded);
  UseOffscreenWindow(true);
  UseRefreshWait(CountRefreshWait);
  StartGraphics();
  SetUpPages();
  ClearWaitingInput();
  View V;
  StartView(V, M->Header);
  bool Quit = false;
  for (const float Spin : {0.25f, 0.0f}) {  // turning: every page new; frozen: the same pages
    V.SpinX = Spin;
    for (int Pass = 0; Pass < 4; ++Pass) {
      const long Before = RefreshWaits;
      RunLoopPass(V, *M, Quit);
      EXPECT_EQ(RefreshWaits, Before + 1) << "spin " << Spin << ", pass " << Pass;
    }
  }
  const long Shown = PresentationCount();
  const long Before = RefreshWaits;
  SetRGBPalette(VisualPage() + 1, 63, 0, 0);  // the colour of the shown page's lines
  EXPECT_EQ(PresentationCount(), Shown + 1);
  EXPECT_EQ(RefreshWaits, Before);
  StopGraphics();
  UseRefreshWait(nullptr);
  UseOffscreenWindow(false);
  CloseModel(*M);
}

// The loop rests only once every further pass without a key would draw what both pages hold:
// standing still it soon does, and from then on passes leave view and pages exactly as they
// were; turning it never does; a key taken, even one that changes nothing, starts the count
// again.
TEST(MainLoop, RestsOnlyWhenPassesRepeatThemselves) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("picture.mdl")), LoadOutcome::Loaded);
  FreshPages();
  ClearWaitingInput();
  bool Quit = false;
  View V;
  StartView(V, M->Header);
  V.SpinX = 0.25f;
  PassWatch Watch = StartWatch(V, *M);
  for (int Pass = 0; Pass < 50; ++Pass) {
    const bool TookKey = RunLoopPass(V, *M, Quit);
    ASSERT_FALSE(PassRepeats(Watch, TookKey, V, *M)) << "turning, pass " << Pass;
  }

  V.SpinX = 0.0f;  // held still: the turn soon maps the view onto itself
  int Passes = 0;
  while (!PassRepeats(Watch, RunLoopPass(V, *M, Quit), V, *M)) ASSERT_LT(++Passes, 10);
  const View AtRest = V;
  const std::vector<uint8_t> Page0(PagePixels(0).begin(), PagePixels(0).end());
  const std::vector<uint8_t> Page1(PagePixels(1).begin(), PagePixels(1).end());
  for (int Pass = 0; Pass < 4; ++Pass) {
    EXPECT_TRUE(PassRepeats(Watch, RunLoopPass(V, *M, Quit), V, *M)) << "pass " << Pass;
    EXPECT_TRUE(SameView(V, AtRest)) << "pass " << Pass;
    EXPECT_EQ(std::vector<uint8_t>(PagePixels(0).begin(), PagePixels(0).end()), Page0);
    EXPECT_EQ(std::vector<uint8_t>(PagePixels(1).begin(), PagePixels(1).end()), Page1);
  }

  ASSERT_TRUE(BufferKey({'x', false}));  // no command
  EXPECT_FALSE(PassRepeats(Watch, RunLoopPass(V, *M, Quit), V, *M));
  EXPECT_FALSE(PassRepeats(Watch, RunLoopPass(V, *M, Quit), V, *M));
  EXPECT_TRUE(PassRepeats(Watch, RunLoopPass(V, *M, Quit), V, *M));
  ASSERT_TRUE(BufferKey({' ', false}));  // the next frame of the model
  EXPECT_FALSE(PassRepeats(Watch, RunLoopPass(V, *M, Quit), V, *M));
  EXPECT_EQ(M->CurrentFrame, 1);
  StopGraphics();
  UseHeadlessDisplay(false);
  CloseModel(*M);
}

// The buffer holds 15 keys, an extended one as one key; a sixteenth is refused.
TEST(MainLoop, PushedKeysFillTheBufferAndReadAsThePcGivesThem) {
  ClearWaitingInput();
  for (int I = 0; I < KeyBufferSize; ++I)
    ASSERT_TRUE(BufferKey({static_cast<uint8_t>(I == 0 ? 81 : '5'), I == 0}));
  EXPECT_FALSE(BufferKey({'7', false}));
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 81);
  for (int I = 1; I < KeyBufferSize; ++I) EXPECT_EQ(ReadKey(), '5');
  EXPECT_FALSE(KeyPressed());
}

}  // namespace
