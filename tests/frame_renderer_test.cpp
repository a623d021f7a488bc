// One frame after another: pages, colours, palette, and the lines of the triangles.
#include "view3d/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"

namespace {

struct Scene {
  View V;
  std::array<FrameVertex, MaxEntries> Vertices = {};
  std::array<Triangle, MaxEntries> Triangles = {};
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
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void SetUp() override {
    StartGraphics();
    SetRGBPalette(1, 47, 47, 47);
    SetRGBPalette(2, 47, 47, 47);
    SetFillStyle(SolidFill, 0);
    SetVisualPage(1);
  }
  void TearDown() override { StopGraphics(); }
};

TEST_F(Renderer, AlternatesPagesColoursAndPalette) {
  auto S = OneTriangle();
  const long Before = PresentationCount();
  for (int Call = 1; Call <= 4; ++Call) {
    const int Drawn = (Call + 1) % 2;  // 0, 1, 0, 1
    DrawFrame(S->V, S->Vertices, S->Triangles, 3, 1);
    EXPECT_EQ(VisualPage(), Drawn);
    EXPECT_EQ(ActivePage(), 1 - Drawn);
    EXPECT_EQ(S->V.DrawPage, 1 - Drawn);
    EXPECT_GT(CountColour(Drawn, static_cast<uint8_t>(Drawn + 1)), 0);
    EXPECT_EQ(CountColour(Drawn, static_cast<uint8_t>(2 - Drawn)), 0);  // only its own colour
    EXPECT_EQ(CurrentPalette()[static_cast<size_t>(Drawn + 1)].G, 49);
  }
  EXPECT_EQ(PresentationCount(), Before + 4);  // one picture per frame
}

TEST_F(Renderer, DrawsTheThreeEdgesOfATriangle) {
  auto S = OneTriangle();
  DrawFrame(S->V, S->Vertices, S->Triangles, 3, 1);
  // (100, 250) to (200, 250), (200, 250) to (100, 150), (100, 150) to (100, 250)
  for (int X = 100; X <= 200; ++X) EXPECT_EQ(At(0, X, 250), 1) << X;
  for (int Y = 150; Y <= 250; ++Y) EXPECT_EQ(At(0, 100, Y), 1) << Y;
  for (int I = 0; I <= 100; ++I) EXPECT_EQ(At(0, 200 - I, 250 - I), 1) << I;
  EXPECT_EQ(CountColour(0, 1), 101 + 100 + 99);
}

TEST_F(Renderer, NoTrianglesStillClearsShowsAndSwaps) {
  auto S = OneTriangle();
  DrawFrame(S->V, S->Vertices, S->Triangles, 3, 1);
  DrawFrame(S->V, S->Vertices, S->Triangles, 3, 1);
  for (const int32_t Count : {0, -3}) {
    const int Page = S->V.DrawPage;
    DrawFrame(S->V, S->Vertices, S->Triangles, 3, Count);
    EXPECT_EQ(CountColour(Page, 0), PageSize);
    EXPECT_EQ(VisualPage(), Page);
    EXPECT_EQ(S->V.DrawPage, 1 - Page);
  }
}

TEST_F(Renderer, EdgesToUnknownVerticesAreLeftOut) {
  auto S = OneTriangle();
  S->Triangles[0] = {0, {0, 1, 3}};  // vertex 3 is not projected with a count of 3
  S->Triangles[1] = {0, {-1, MaxEntries, 1 << 30}};
  DrawFrame(S->V, S->Vertices, S->Triangles, 3, 2);
  EXPECT_EQ(CountColour(0, 1), 101);  // only 0 to 1
}

TEST_F(Renderer, TurnsTheBasisEveryFrame) {
  auto S = OneTriangle();
  S->V.SpinX = 0.5f;
  DrawFrame(S->V, S->Vertices, S->Triangles, 3, 1);
  EXPECT_FLOAT_EQ(S->V.ViewBasis[1][1], std::cos(0.5f));
  EXPECT_FLOAT_EQ(S->V.ViewBasis[1][2], std::sin(0.5f));
}

}  // namespace
