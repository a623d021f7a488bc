// One frame after another: pages, colours, palette, and the lines of the triangles.
#include "view3d/frame_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "graphics/window.h"
#include "process_runner.h"
#include "shell/keyboard_commands.h"
#include "view3d/projection.h"

namespace {

struct Scene {
  View V;
  std::array<FrameVertex, MaxEntries> Vertices = {};
  std::array<Triangle, MaxEntries> Triangles = {};
  EdgeRepeats Repeats = {};  // none: these triangles share no edge
};

// A triangle whose points are (100, 250), (200, 250) and (100, 150).
std::unique_ptr<Scene> OneTriangle() {
  auto S = std::make_unique<Scene>();
  // Screen x = 320 + (y - 220) and screen y = 175 - (z - 75) = 250 - z.
  SetupView(S->V, {1, 1, 1}, {0, 0, 0});
  S->V.ViewCenter = {0, 220, 75};
  S->Vertices[0] = {0, 0, 0, 0};
  S->Vertices[1] = {0, 100, 0, 0};
  S->Vertices[2] = {0, 0, 100, 0};
  S->Triangles[0] = {0, {0, 1, 2}};
  return S;
}

int CountColour(int Page, uint8_t Colour) {
  int Count = 0;
  for (const uint8_t P : PagePixels(Page)) Count += P == Colour;
  return Count;
}

uint8_t At(int Page, int X, int Y) {
  return PagePixels(Page)[static_cast<size_t>(Y * ScreenWidth + X)];
}

class Renderer : public testing::Test {
 protected:
  static void SetUpTestSuite() { UseOffscreenWindow(true); }
  static void TearDownTestSuite() { UseOffscreenWindow(false); }
  void SetUp() override {
    StartGraphics();
    SetUpPages();
  }
  void TearDown() override { StopGraphics(); }
};

TEST_F(Renderer, AlternatesPagesColoursAndPalette) {
  auto S = OneTriangle();
  S->V.SpinX = 0.3f;  // every frame shows something new
  const long Before = PresentationCount();
  for (int Call = 1; Call <= 4; ++Call) {
    const int Drawn = (Call + 1) % 2;  // 0, 1, 0, 1
    DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
    EXPECT_EQ(VisualPage(), Drawn);
    EXPECT_EQ(ActivePage(), 1 - Drawn);
    EXPECT_EQ(S->V.DrawPage, 1 - Drawn);
    EXPECT_GT(CountColour(Drawn, static_cast<uint8_t>(Drawn + 1)), 0);
    EXPECT_EQ(CountColour(Drawn, static_cast<uint8_t>(2 - Drawn)), 0);  // only its own colour
    EXPECT_EQ(CurrentPalette()[static_cast<size_t>(Drawn + 1)].G, 49);
  }
  EXPECT_EQ(PresentationCount(), Before + 4);  // one picture per frame
}

// A picture that stands still is shown once: the next frames look the same on the other page, in
// the other colour, and are not presented again.
TEST_F(Renderer, AStillPictureIsShownOnce) {
  auto S = OneTriangle();
  const long Before = PresentationCount();
  for (int Call = 0; Call < 4; ++Call) DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
  EXPECT_EQ(PresentationCount(), Before + 1);
  S->V.SpinX = 0.3f;  // turning again shows again
  DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
  EXPECT_EQ(PresentationCount(), Before + 2);
}

// The page pixels that the window on SDL's offscreen driver shows lit (not black), read from
// its surface; a surface larger than the page shows each page pixel as a block.
std::vector<bool> ShownLit() {
  SDL_Window* Window = nullptr;
  for (Uint32 Id = 1; Id < 4096 && Window == nullptr; ++Id) Window = SDL_GetWindowFromID(Id);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  std::vector<bool> Lit(PageSize, false);
  if (Surface == nullptr || Surface->w % ScreenWidth != 0 || SDL_LockSurface(Surface) != 0) {
    ADD_FAILURE() << "no window surface to read";
    return Lit;
  }
  const int Scale = Surface->w / ScreenWidth;
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    for (int X = 0; X < ScreenWidth; ++X) {
      const auto* Row = static_cast<const uint8_t*>(Surface->pixels) + Y * Scale * Surface->pitch;
      Uint32 Pixel = 0;
      std::memcpy(&Pixel, Row + X * Scale * Surface->format->BytesPerPixel,
                  Surface->format->BytesPerPixel);
      Uint8 R, G, B;
      SDL_GetRGB(Pixel, Surface->format, &R, &G, &B);
      Lit[static_cast<size_t>(Y * ScreenWidth + X)] = R != 0 || G != 0 || B != 0;
    }
  }
  SDL_UnlockSurface(Surface);
  return Lit;
}

// The screen stays black until the first frame is finished, and then shows each frame only once
// it is finished: one picture per frame, holding exactly that frame's lines.
TEST_F(Renderer, TheScreenShowsOnlyFinishedFrames) {
  auto S = OneTriangle();
  const std::vector<bool> Black(PageSize, false);
  EXPECT_EQ(ShownLit(), Black);
  for (int Call = 0; Call < 3; ++Call) {
    const long Before = PresentationCount();
    S->V.SpinX = 0.25f * static_cast<float>(Call);  // each frame turned on from the last
    DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
    EXPECT_EQ(PresentationCount(), Before + 1);
    const int Drawn = VisualPage();
    std::vector<bool> Lines(PageSize, false);
    for (size_t I = 0; I < Lines.size(); ++I)
      Lines[I] = PagePixels(Drawn)[I] == static_cast<uint8_t>(Drawn + 1);
    EXPECT_EQ(ShownLit(), Lines) << "frame " << Call;
  }
}

TEST_F(Renderer, DrawsTheThreeEdgesOfATriangle) {
  auto S = OneTriangle();
  DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
  // (100, 250) to (200, 250), (200, 250) to (100, 150), (100, 150) to (100, 250)
  for (int X = 100; X <= 200; ++X) EXPECT_EQ(At(0, X, 250), 1) << X;
  for (int Y = 150; Y <= 250; ++Y) EXPECT_EQ(At(0, 100, Y), 1) << Y;
  for (int I = 0; I <= 100; ++I) EXPECT_EQ(At(0, 200 - I, 250 - I), 1) << I;
  EXPECT_EQ(CountColour(0, 1), 101 + 100 + 99);
}

TEST_F(Renderer, NoTrianglesStillClearsShowsAndSwaps) {
  auto S = OneTriangle();
  DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
  DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
  for (const int32_t Count : {0, -3}) {
    const int Page = S->V.DrawPage;
    DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, Count);
    EXPECT_EQ(CountColour(Page, 0), PageSize);
    EXPECT_EQ(VisualPage(), Page);
    EXPECT_EQ(S->V.DrawPage, 1 - Page);
  }
}

TEST_F(Renderer, EdgesToUnknownVerticesAreLeftOut) {
  auto S = OneTriangle();
  S->Triangles[0] = {0, {0, 1, 3}};  // vertex 3 is not projected with a count of 3
  S->Triangles[1] = {0, {-1, MaxEntries, 1 << 30}};
  DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 2);
  EXPECT_EQ(CountColour(0, 1), 101);  // only 0 to 1
}

TEST_F(Renderer, TurnsTheBasisEveryFrame) {
  auto S = OneTriangle();
  S->V.SpinX = 0.5f;
  DrawFrame(S->V, S->Vertices, S->Triangles, S->Repeats, 3, 1);
  EXPECT_FLOAT_EQ(S->V.ViewBasis[1][1], std::cos(0.5f));
  EXPECT_FLOAT_EQ(S->V.ViewBasis[1][2], std::sin(0.5f));
}

// Long sessions of one command with a frame drawn after each, on a loaded model.
struct Session {
  std::unique_ptr<Model> M = std::make_unique<Model>();
  View V;
  explicit Session(const char* Fixture) {
    StopGraphics();  // on the headless display: nothing presented, nothing paced
    UseHeadlessDisplay(true);
    StartGraphics();
    SetUpPages();
    EXPECT_EQ(LoadModel(*M, FixturePath(Fixture)), LoadOutcome::Loaded);
    StartView(V, M->Header);
  }
  ~Session() {
    CloseModel(*M);
    UseHeadlessDisplay(false);
  }
  // Code performed Times times, a frame drawn after each; the lit pixels of the last frame.
  int Hold(uint8_t Code, int Times) {
    bool Quit = false;
    for (int I = 0; I < Times; ++I) {
      PerformCommand(Code, V, *M, Quit);
      DrawModelFrame(V, *M);
    }
    const int Drawn = 1 - V.DrawPage;
    return CountColour(Drawn, static_cast<uint8_t>(Drawn + 1));
  }
};

// Past the largest single the basis overflows (and the turn by zero makes NaN of infinity times
// zero): every point then lies off the screen, and zooming out cannot bring the picture back.
TEST_F(Renderer, TwoThousandZoomsEachWayLeaveNothingOnScreen) {
  Session S("sphere.mdl");
  EXPECT_GT(S.Hold('+', 1), 0);
  EXPECT_EQ(S.Hold('+', 2000), 0);
  for (const Row3& Row : S.V.ViewBasis)
    for (const float E : Row) EXPECT_FALSE(std::isfinite(E) && E != 0.0f) << E;
  EXPECT_EQ(S.Hold('-', 2000), 0);
}

// Turning at a high rate on all three axes for thousands of frames: each basis row keeps its
// length, so the picture neither grows nor shrinks.
TEST_F(Renderer, ThousandsOfTurningFramesKeepTheScale) {
  Session S("sample.mdl");
  for (const uint8_t Code : {'7', '2', '6'}) S.Hold(Code, 16);
  std::array<float, 3> Length = {};
  for (size_t I = 0; I < 3; ++I)
    Length[I] = std::hypot(S.V.ViewBasis[I][0], S.V.ViewBasis[I][1], S.V.ViewBasis[I][2]);
  EXPECT_GT(S.Hold('x', 5000), 0);  // x is no command: the picture just turns
  for (size_t I = 0; I < 3; ++I) {
    const float Now = std::hypot(S.V.ViewBasis[I][0], S.V.ViewBasis[I][1], S.V.ViewBasis[I][2]);
    EXPECT_NEAR(Now / Length[I], 1.0f, 1e-3f) << I;
  }
}

// An edge two triangles share is drawn once where both ways set the same pixels, and only its
// extra pixels otherwise: each page still holds every edge as Line draws it, turning, zoomed in
// so that edges leave the screen, and for a model that repeats edges the same way.
TEST_F(Renderer, SharedEdgesLeaveThePageAsEveryEdgeDrawnInFull) {
  for (const char* Fixture : {"sphere.mdl", "far.mdl", "sample.mdl"}) {
    Session S(Fixture);
    ASSERT_NE(S.M->Repeats, EdgeRepeats{}) << Fixture;  // the fixture shares edges
    bool Quit = false;
    for (const uint8_t Code : {'7', '2', '6'}) PerformCommand(Code, S.V, *S.M, Quit);
    for (int Frame = 0; Frame < 24; ++Frame) {
      if (Frame == 12) {
        for (int I = 0; I < 6; ++I) PerformCommand('+', S.V, *S.M, Quit);
      }
      DrawModelFrame(S.V, *S.M);
      const int Drawn = 1 - S.V.DrawPage;
      const PageView Page = PagePixels(Drawn);
      const std::vector<uint8_t> Shared(Page.begin(), Page.end());

      // The same frame with every edge drawn by Line, on the page the next frame will draw.
      ScreenPoints Points;
      ProjectVertices(S.V, S.M->FrameVertices, Points, S.M->Header.NumVertices);
      SetActivePage(S.V.DrawPage);
      SetFillStyle(SolidFill, 0);
      Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
      SetColor(Drawn + 1);
      for (int32_t T = 0; T < S.M->Header.NumTriangles; ++T) {
        const auto& Vertex = S.M->Triangles[static_cast<size_t>(T)].Vertex;
        for (size_t K = 0; K < 3; ++K) {
          const ScreenPoint A = Points[static_cast<size_t>(Vertex[K])];
          const ScreenPoint B = Points[static_cast<size_t>(Vertex[(K + 1) % 3])];
          Line(A.X, A.Y, B.X, B.Y);
        }
      }
      const PageView Full = PagePixels(S.V.DrawPage);
      EXPECT_TRUE(std::equal(Full.begin(), Full.end(), Shared.begin()))
          << Fixture << ", frame " << Frame;
    }
  }
}

}  // namespace
