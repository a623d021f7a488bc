// The drawing library on SDL's offscreen driver: pages, Bar, Line and its clipping, palette.
#include "graphics/bgi.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "graphics/processor.h"
#include "graphics/window.h"
#include "platform/events.h"
#include "platform/sdl_events.h"

namespace {

using Pixel = std::pair<int, int>;

// The pixels of a line by its definition: along the major axis (x on ties), step i sets the
// minor coordinate to the start plus floor((2 i A + L) / 2 L) in its direction. Only those on
// the screen.
std::set<Pixel> ReferenceLine(int X1, int Y1, int X2, int Y2) {
  const bool XMajor = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
  const long L = XMajor ? std::abs(X2 - X1) : std::abs(Y2 - Y1);
  const long A = XMajor ? std::abs(Y2 - Y1) : std::abs(X2 - X1);
  const int SX = X2 < X1 ? -1 : 1;
  const int SY = Y2 < Y1 ? -1 : 1;
  std::set<Pixel> Result;
  for (long I = 0; I <= L; ++I) {
    const long T = L == 0 ? 0 : (2 * I * A + L) / (2 * L);
    const long X = XMajor ? X1 + SX * I : X1 + SX * T;
    const long Y = XMajor ? Y1 + SY * T : Y1 + SY * I;
    if (X >= 0 && X < ScreenWidth && Y >= 0 && Y < ScreenHeight)
      Result.insert({static_cast<int>(X), static_cast<int>(Y)});
  }
  return Result;
}

std::set<Pixel> PixelsOfColour(int Page, uint8_t Colour) {
  std::set<Pixel> Result;
  const PageView P = PagePixels(Page);
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    for (int X = 0; X < ScreenWidth; ++X) {
      if (P[static_cast<size_t>(Y * ScreenWidth + X)] == Colour) Result.insert({X, Y});
    }
  }
  return Result;
}

class Graphics : public testing::Test {
 protected:
  static void SetUpTestSuite() { UseOffscreenWindow(true); }
  static void TearDownTestSuite() { UseOffscreenWindow(false); }
  void SetUp() override {
    StartGraphics();
    SetFillStyle(SolidFill, 0);
  }
  void TearDown() override {
    StopGraphics();
    LimitProcessorUse(ProcessorUse::Avx2);
  }
  static void Clear() {
    SetFillStyle(SolidFill, 0);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  }
};

TEST_F(Graphics, StartsOnPageZeroWithAFreshResult) {
  EXPECT_EQ(ActivePage(), 0);
  EXPECT_EQ(VisualPage(), 0);
  EXPECT_EQ(GraphResult(), GraphOk);
  EXPECT_EQ(PixelsOfColour(0, 0).size(), static_cast<size_t>(PageSize));
  EXPECT_EQ(GraphErrorMsg(-5), "Not enough memory to load driver");
  EXPECT_EQ(GraphErrorMsg(9), "Graphics error (9)");
}

TEST_F(Graphics, BarFillsEdgesIncludedAndClips) {
  SetFillStyle(SolidFill, 3);
  Bar(10, 20, 12, 21);
  std::set<Pixel> Expected;
  for (int X = 10; X <= 12; ++X) {
    for (int Y = 20; Y <= 21; ++Y) Expected.insert({X, Y});
  }
  EXPECT_EQ(PixelsOfColour(0, 3), Expected);
  SetFillStyle(SolidFill, 4);
  Bar(-100, 345, 5, 32000);  // clipped to the corner
  EXPECT_EQ(PixelsOfColour(0, 4).size(), 6u * 5u);
}

TEST_F(Graphics, LinesMatchTheirDefinitionOnScreen) {
  struct Case {
    int16_t X1, Y1, X2, Y2;
  };
  const Case Cases[] = {{100, 100, 200, 100},
                        {200, 100, 100, 200},
                        {100, 200, 100, 100},  // the triangle's edges
                        {5, 5, 5, 5},
                        {0, 0, 639, 349},
                        {639, 0, 0, 349},  // a point, diagonals
                        {-50, -20, 700, 400},
                        {320, -30000, 321, 30000},  // clipped both ends
                        {-32768, 175, 32767, 176},
                        {-32768, -32768, 32767, 32767},  // 16-bit extremes
                        {-1000, -5, 2000, 3},
                        {700, 10, 800, 20},
                        {10, 351, 600, 400},  // misses the screen
                        {639, 349, 640, 350},
                        {-1, -1, 0, 0},
                        {3, 400, 7, -400},
                        // Long lines that keep their minor coordinate for runs of steps, along
                        // rows and columns, either way, cut by the edges or not.
                        {0, 10, 639, 100},
                        {639, 100, 0, 10},
                        {10, 0, 50, 349},
                        {50, 349, 10, 0},
                        {0, 0, 255, 64},  // runs just under 4 steps
                        {0, 0, 256, 64},  // runs of 4
                        {0, 5, 63, 20},
                        {0, 5, 64, 20},
                        {-3000, 20, 3000, 300},
                        {4000, 300, -4000, 40},
                        {100, -2000, 300, 2000}};
  for (const Case& C : Cases) {
    Clear();
    SetColor(5);
    const long long Before = PixelsPlotted();
    Line(C.X1, C.Y1, C.X2, C.Y2);
    const std::set<Pixel> Expected = ReferenceLine(C.X1, C.Y1, C.X2, C.Y2);
    EXPECT_EQ(PixelsOfColour(0, 5), Expected)
        << C.X1 << "," << C.Y1 << " to " << C.X2 << "," << C.Y2;
    EXPECT_EQ(PixelsPlotted() - Before, static_cast<long long>(Expected.size()));  // each once
  }
}

// Whether a line drawn alone on the page sets exactly the pixels of its definition, each once.
testing::AssertionResult DrawsItsDefinition(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  SetFillStyle(SolidFill, 0);
  Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  SetColor(5);
  const long long Before = PixelsPlotted();
  Line(X1, Y1, X2, Y2);
  std::vector<uint8_t> Expected(PageSize, 0);
  const std::set<Pixel> Pixels = ReferenceLine(X1, Y1, X2, Y2);
  for (const auto& [X, Y] : Pixels) Expected[static_cast<size_t>(Y * ScreenWidth + X)] = 5;
  const PageView Page = PagePixels(0);
  if (!std::equal(Page.begin(), Page.end(), Expected.begin()) ||
      PixelsPlotted() - Before != static_cast<long long>(Pixels.size())) {
    return testing::AssertionFailure() << X1 << "," << Y1 << " to " << X2 << "," << Y2;
  }
  return testing::AssertionSuccess();
}

// Every slope at the longest lengths, where rounding would show first: whole lines inside the
// page either way along rows and columns, and lines that leave it, cut short or very long.
TEST_F(Graphics, LinesOfEverySlopeMatchTheirDefinition) {
  for (const int16_t Len : {639, 638, 511, 349}) {
    for (int16_t A = 0; A <= std::min<int16_t>(Len, ScreenHeight - 1); ++A) {
      EXPECT_TRUE(DrawsItsDefinition(0, 0, Len, A));
      EXPECT_TRUE(DrawsItsDefinition(Len, 349, 0, static_cast<int16_t>(349 - A)));
      if (Len < ScreenHeight) {
        EXPECT_TRUE(DrawsItsDefinition(A, 0, 0, Len));
      }
    }
  }
  // Even lengths: only there can a step's exact minor position be a whole number.
  for (int16_t A = 0; A < 700; ++A) EXPECT_TRUE(DrawsItsDefinition(0, 0, 1280, A));
  for (const int16_t A : {1, 2, 3, 349, 350, 699, 1000, 20000, 32767}) {
    EXPECT_TRUE(DrawsItsDefinition(-32768, 0, 32766, A));
    EXPECT_TRUE(DrawsItsDefinition(32766, 349, -32768, static_cast<int16_t>(349 - A)));
    EXPECT_TRUE(DrawsItsDefinition(0, -32768, A, 32766));
  }
}

// Drawing steps: the whole page in a colour ('C'), a line ('L'), a line drawn back ('K') or a
// bar ('B') in a colour.
struct DrawStep {
  char Kind;
  int Colour;
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

void Perform(const std::vector<DrawStep>& Steps) {
  for (const DrawStep& S : Steps) {
    SetFillStyle(SolidFill, S.Colour);
    SetColor(S.Colour);
    if (S.Kind == 'C') Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    if (S.Kind == 'L') Line(S.X1, S.Y1, S.X2, S.Y2);
    if (S.Kind == 'K') LineBack(S.X1, S.Y1, S.X2, S.Y2);
    if (S.Kind == 'B') Bar(S.X1, S.Y1, S.X2, S.Y2);
  }
}

// A page cleared and drawn on again holds what was drawn last, however much of it repeats what
// it held, and counts the pixels of each line.
TEST_F(Graphics, APageDrawnAgainHoldsWhatWasDrawnLast) {
  const DrawStep Ground = {'C', 0};
  const DrawStep A = {'L', 1, 10, 10, 600, 300};
  const DrawStep B = {'L', 1, 5, 340, 630, 5};
  const DrawStep Across = {'L', 1, 320, 0, 321, 349};
  const std::vector<DrawStep> First = {Ground, A, B};
  const std::vector<std::vector<DrawStep>> Cases = {
      {Ground, A, B},                                // the same again
      {Ground, A},                                   // fewer lines
      {Ground, A, B, Across},                        // more
      {Ground, A, Across, B},                        // another in between
      {Ground, {'L', 2, 10, 10, 600, 300}, B},       // a line in another colour
      {{'C', 3}, A, B},                              // another ground
      {Ground, A, {'B', 5, 100, 100, 200, 150}, B},  // a bar among the lines
      {Ground, A, Ground, A, B},                     // cleared again on the way
      {Ground, A, {'K', 1, 610, 11, 10, 10}, B},     // a line drawn back, which adds pixels
      {Ground},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    SetActivePage(1);  // drawn from a page of another colour
    Perform({{'C', 9}});
    const long long Start = PixelsPlotted();
    Perform(Cases[I]);
    const long long Plotted = PixelsPlotted() - Start;
    const PageView Fresh = PagePixels(1);
    const std::vector<uint8_t> Expected(Fresh.begin(), Fresh.end());
    SetActivePage(0);
    Perform(First);
    (void)PagePixels(0);
    const long long Before = PixelsPlotted();
    Perform(Cases[I]);
    EXPECT_EQ(PixelsPlotted() - Before, Plotted) << "case " << I;
    const PageView Page = PagePixels(0);
    EXPECT_TRUE(std::equal(Page.begin(), Page.end(), Expected.begin())) << "case " << I;
  }
}

// A page cleared and drawn again pass after pass, with fewer lines after more, none, or others,
// on its ground or another: after each pass it holds what a page drawn fresh with that pass
// holds, pixel for pixel, with no line of an earlier pass left behind or missing, and counts the
// pixels of that pass's lines.
TEST_F(Graphics, APageDrawnWithFewerLinesKeepsNoneOfTheEarlierOnes) {
  const DrawStep Ground = {'C', 0};
  const DrawStep A = {'L', 1, 10, 10, 600, 300};
  const DrawStep B = {'L', 1, 5, 340, 630, 5};
  const DrawStep C = {'L', 1, 320, 0, 321, 349};
  const DrawStep D = {'L', 1, 0, 175, 639, 176};
  const DrawStep T = {'L', 1, 10, 10, 610, 11};
  const DrawStep TBack = {'K', 1, 610, 11, 10, 10};  // its steps halfway between rows
  const std::vector<DrawStep> Many = {Ground, A, B, T, TBack, C, D};
  const std::vector<DrawStep> Few = {Ground, A, T, TBack};
  const std::vector<DrawStep> None = {Ground};
  const std::vector<DrawStep> Other = {Ground, C};
  const std::vector<DrawStep> NoneOnGrey = {{'C', 3}};
  const std::vector<DrawStep> ManyOnGrey = {{'C', 3}, A, B, C, D};
  const std::vector<DrawStep> AThenB = {Ground, A, B};
  const std::vector<DrawStep> AThenC = {Ground, A, C};
  const std::vector<DrawStep> AOnly = {Ground, A};
  const std::vector<DrawStep> BOnGrey = {{'C', 3}, B};
  const std::vector<DrawStep> ABOnGrey = {{'C', 3}, A, B};
  const std::vector<std::vector<std::vector<DrawStep>>> Cases = {
      {Many, Few, None},               // fewer, then none
      {Many, Few, Other},              // fewer, then another
      {Many, Few, Few, None},          // fewer twice
      {Many, None, Few},               // none, then some
      {Many, Few, Many, Few, None},    // back and forth
      {Many, Many, Few, Other},        // the same again first
      {Many, NoneOnGrey, ManyOnGrey},  // another ground, then the lines it had on the first
      {AThenB, AThenC, Other},         // the first line kept, then only the one after it
      {AOnly, BOnGrey, ABOnGrey},      // another ground with a line, then both lines on it
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    StopGraphics();  // each case on pages just started, whatever the cases before drew
    StartGraphics();
    for (size_t Pass = 0; Pass < Cases[I].size(); ++Pass) {
      SetActivePage(1);
      Perform({{'C', 9}});
      const long long Start = PixelsPlotted();
      Perform(Cases[I][Pass]);
      const long long Plotted = PixelsPlotted() - Start;
      const PageView Fresh = PagePixels(1);
      const std::vector<uint8_t> Expected(Fresh.begin(), Fresh.end());
      SetActivePage(0);
      const long long Before = PixelsPlotted();
      Perform(Cases[I][Pass]);
      EXPECT_EQ(PixelsPlotted() - Before, Plotted) << "case " << I << ", pass " << Pass;
      const PageView Page = PagePixels(0);
      EXPECT_TRUE(std::equal(Page.begin(), Page.end(), Expected.begin()))
          << "case " << I << ", pass " << Pass;
    }
  }
}

// The pixels of the page's colour-1 pixels within X0 .. X1, Y0 .. Y1, cut to the screen.
std::set<Pixel> PixelsWithin(int X0, int Y0, int X1, int Y1) {
  std::set<Pixel> Result;
  const PageView P = PagePixels(ActivePage());
  for (int Y = std::max(0, Y0); Y <= std::min(ScreenHeight - 1, Y1); ++Y) {
    for (int X = std::max(0, X0); X <= std::min(ScreenWidth - 1, X1); ++X) {
      if (P[static_cast<size_t>(Y * ScreenWidth + X)] == 1) Result.insert({X, Y});
    }
  }
  return Result;
}

// A line drawn back over the same line drawn from its other end leaves what the two drawn with
// Line leave, and LineSameBothWays holds only where both ways set the same pixels: every short
// line about a point, and long ones that the screen cuts.
TEST_F(Graphics, ALineDrawnBackAddsWhatTheOtherWayAdds) {
  struct Ends {
    int16_t X1, Y1, X2, Y2;
  };
  std::vector<Ends> Lines;
  for (int16_t DX = -24; DX <= 24; ++DX) {
    for (int16_t DY = -24; DY <= 24; ++DY)
      Lines.push_back({300, 170, static_cast<int16_t>(300 + DX), static_cast<int16_t>(170 + DY)});
  }
  for (const Ends E :
       {Ends{-1000, -8, 2000, 356}, Ends{-32768, 0, 32766, 2}, Ends{5, -600, 9, 1000},
        Ends{0, 0, 1280, 4}, Ends{-2, 3, 641, 5}, Ends{630, -1, -10, 351}})
    Lines.push_back(E);
  SetColor(1);
  for (const Ends& E : Lines) {
    const std::set<Pixel> Forth = ReferenceLine(E.X1, E.Y1, E.X2, E.Y2);
    const std::set<Pixel> Back = ReferenceLine(E.X2, E.Y2, E.X1, E.Y1);
    std::set<Pixel> Both = Forth;
    Both.insert(Back.begin(), Back.end());
    Clear();
    Line(E.X1, E.Y1, E.X2, E.Y2);
    LineBack(E.X2, E.Y2, E.X1, E.Y1);
    const auto [Left, Right] = std::minmax(E.X1, E.X2);
    const auto [Top, Bottom] = std::minmax(E.Y1, E.Y2);
    EXPECT_EQ(PixelsWithin(Left, Top, Right, Bottom), Both)
        << E.X1 << "," << E.Y1 << " to " << E.X2 << "," << E.Y2;
    if (LineSameBothWays(E.X1, E.Y1, E.X2, E.Y2)) {
      EXPECT_EQ(Forth, Back) << E.X1 << "," << E.Y1 << " to " << E.X2 << "," << E.Y2;
    } else if (Left >= 0 && Right < ScreenWidth && Top >= 0 && Bottom < ScreenHeight) {
      EXPECT_NE(Forth, Back) << E.X1 << "," << E.Y1 << " to " << E.X2 << "," << E.Y2;
    }
  }
}

// A line reaching far off the page is stepped over its visible pixels only: the count of pixels
// plotted is exactly those on the page (350 for a diagonal across the 16-bit range, none for a
// line that passes by), never the 65536 steps of the whole line.
TEST_F(Graphics, FarOffLinesCostOnlyTheirVisiblePart) {
  struct Case {
    int16_t X1, Y1, X2, Y2;
  };
  std::vector<Case> Cases;
  for (int16_t I = 0; I < 7; ++I) {
    Cases.push_back({-32768, static_cast<int16_t>(-32768 + I), 32767, 32767});
    Cases.push_back({32767, 32767, -32768, static_cast<int16_t>(-32768 + I)});
  }
  Cases.insert(Cases.end(), {{-32768, 100, 32767, 101},
                             {200, -32768, 210, 32767},
                             {32767, -32768, -32768, 32767},
                             {-32768, -32768, 32767, -1},
                             {-32768, 350, 32767, 32767}});
  SetColor(1);
  for (const Case& C : Cases) {
    const size_t Visible = ReferenceLine(C.X1, C.Y1, C.X2, C.Y2).size();
    const long long Before = PixelsPlotted();
    Line(C.X1, C.Y1, C.X2, C.Y2);
    EXPECT_EQ(PixelsPlotted() - Before, static_cast<long long>(Visible))
        << C.X1 << "," << C.Y1 << " to " << C.X2 << "," << C.Y2;
  }
}

TEST_F(Graphics, PagesAreIndependent) {
  SetActivePage(1);
  SetColor(2);
  Line(0, 0, 10, 0);
  EXPECT_EQ(PixelsOfColour(1, 2).size(), 11u);
  EXPECT_TRUE(PixelsOfColour(0, 2).empty());
  SetVisualPage(1);
  EXPECT_EQ(VisualPage(), 1);
  SetActivePage(0);
  Clear();
  EXPECT_EQ(PixelsOfColour(1, 2).size(), 11u);
}

TEST_F(Graphics, PaletteChangesShowOnlyWhenTheShownPageHoldsTheColour) {
  SetColor(1);
  Line(0, 0, 10, 10);  // page 0, shown, holds colour 1
  const long Before = PresentationCount();
  SetRGBPalette(2, 10, 20, 30);  // page 0 does not hold colour 2
  EXPECT_EQ(PresentationCount(), Before);
  SetRGBPalette(1, 63, 0, 0);
  EXPECT_EQ(PresentationCount(), Before + 1);
  EXPECT_EQ(CurrentPalette()[1].R, 63);
  EXPECT_EQ(CurrentPalette()[2].B, 30);
  SetRGBPalette(1, 127, 64, 0);  // levels keep their low six bits
  EXPECT_EQ(CurrentPalette()[1].R, 63);
  EXPECT_EQ(CurrentPalette()[1].G, 0);
  SetRGBPalette(1, 0, 63, 0);  // the same pixels in another value of the colour
  EXPECT_EQ(PresentationCount(), Before + 2);
  Clear();  // now page 0 holds colour 0 only
  const long Cleared = PresentationCount();
  SetRGBPalette(1, 1, 2, 3);
  EXPECT_EQ(PresentationCount(), Cleared);
}

// The keyboard layer reads the window's events; an exposed or resized window is drawn again from
// the last page, and other window events draw nothing.
TEST_F(Graphics, AnExposedOrResizedWindowIsShownAgain) {
  SDL_Event Event = {};
  Event.type = SDL_WINDOWEVENT;
  for (const auto Kind : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
    const long Before = PresentationCount();
    Event.window.event = static_cast<Uint8>(Kind);
    TakeEvent(Event);
    EXPECT_EQ(PresentationCount(), Before + 1) << Kind;
  }
  const long Before = PresentationCount();
  Event.window.event = SDL_WINDOWEVENT_MOVED;
  TakeEvent(Event);
  EXPECT_EQ(PresentationCount(), Before);
}

// The display's window on SDL's offscreen driver, or null.
SDL_Window* OffscreenWindow() {
  SDL_Window* Window = nullptr;
  for (Uint32 Id = 1; Id < 4096 && Window == nullptr; ++Id) Window = SDL_GetWindowFromID(Id);
  return Window;
}

// Whether the window, grown to Scale times the page each way, shows at every screen pixel the
// page pixel under it through the palette, in 8-bit levels.
testing::AssertionResult ShowsThroughThePalette(int Page, int Scale = 2) {
  SDL_Window* Window = OffscreenWindow();
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  if (Surface == nullptr || Surface->w != Scale * ScreenWidth || Surface->h != Scale * ScreenHeight)
    return testing::AssertionFailure() << "no window surface of " << Scale << " times the page";
  const PageView Pixels = PagePixels(Page);
  const auto Eight = [](uint8_t Level) { return static_cast<Uint8>(Level << 2 | Level >> 4); };
  for (int Y = 0; Y < Surface->h; ++Y) {
    for (int X = 0; X < Surface->w; ++X) {
      Uint32 Value = 0;
      std::memcpy(&Value, static_cast<const uint8_t*>(Surface->pixels) + Y * Surface->pitch + X * 4,
                  4);
      Uint8 R, G, B;
      SDL_GetRGB(Value, Surface->format, &R, &G, &B);
      const Rgb& C =
          CurrentPalette()[Pixels[static_cast<size_t>(Y / Scale * ScreenWidth + X / Scale)]];
      if (R != Eight(C.R) || G != Eight(C.G) || B != Eight(C.B))
        return testing::AssertionFailure() << "screen pixel " << X << "," << Y;
    }
  }
  return testing::AssertionSuccess();
}

// Only what changed is drawn again; whatever changed, pixels or the colours of the palette, the
// whole window shows the page.
TEST_F(Graphics, EachPresentationShowsThePageWhole) {
  SDL_Window* Window = OffscreenWindow();
  ASSERT_NE(Window, nullptr);
  SDL_SetWindowSize(Window, 2 * ScreenWidth, 2 * ScreenHeight);
  RefreshDisplay();
  SetColor(1);
  Line(5, 5, 600, 300);
  SetVisualPage(0);
  EXPECT_TRUE(ShowsThroughThePalette(0));
  SetActivePage(1);
  Clear();
  SetColor(2);
  Line(639, 349, 630, 10);  // the first line is gone, the new one at the other end
  SetVisualPage(1);
  EXPECT_TRUE(ShowsThroughThePalette(1));
  SetRGBPalette(2, 0, 63, 0);
  EXPECT_TRUE(ShowsThroughThePalette(1));
  SetBkColor(4);
  EXPECT_TRUE(ShowsThroughThePalette(1));
  SetVisualPage(0);  // page 0's lines in colour 1, on the new background
  EXPECT_TRUE(ShowsThroughThePalette(0));
  SetActivePage(0);  // drawing on the shown page
  SetColor(1);
  Line(0, 349, 639, 0);
  SetVisualPage(0);
  EXPECT_TRUE(ShowsThroughThePalette(0));
  Clear();
  Line(5, 5, 600, 300);         // the page's first line again, not yet the second
  SetRGBPalette(1, 63, 63, 0);  // shows the page as drawn so far
  EXPECT_TRUE(ShowsThroughThePalette(0));
}

// Pages shown in turn, each drawn again as it was or not, in the same colours or not: the window
// shows each as it is every time, also a page whose pixels did not change since it was shown
// before the other.
TEST_F(Graphics, PagesShownInTurnAreEachShownAsTheyAre) {
  SDL_Window* Window = OffscreenWindow();
  ASSERT_NE(Window, nullptr);
  SDL_SetWindowSize(Window, 2 * ScreenWidth, 2 * ScreenHeight);
  RefreshDisplay();
  const std::vector<DrawStep> A = {{'C', 0}, {'L', 1, 5, 5, 600, 300}};
  const std::vector<DrawStep> B = {{'C', 0}, {'L', 2, 639, 349, 630, 10}};
  const std::vector<DrawStep> SameAsAInTwo = {{'C', 0}, {'L', 2, 5, 5, 600, 300}};
  struct Step {
    int Page;
    const std::vector<DrawStep>* Drawn;  // none: left as it is
  };
  const Step Steps[] = {{0, &A},      {1, &B}, {0, nullptr},
                        {1, nullptr}, {0, &A}, {1, &SameAsAInTwo},
                        {0, nullptr}, {1, &B}, {1, nullptr}};
  for (size_t I = 0; I < std::size(Steps); ++I) {
    SetActivePage(Steps[I].Page);
    if (Steps[I].Drawn != nullptr) Perform(*Steps[I].Drawn);
    SetVisualPage(Steps[I].Page);
    EXPECT_TRUE(ShowsThroughThePalette(Steps[I].Page)) << "step " << I;
  }
}

// The window surface's bytes, row by row.
std::vector<uint8_t> SurfaceBytes() {
  SDL_Surface* Surface = SDL_GetWindowSurface(OffscreenWindow());
  const auto* Bytes = static_cast<const uint8_t*>(Surface->pixels);
  return {Bytes, Bytes + static_cast<ptrdiff_t>(Surface->h) * Surface->pitch};
}

// A picture changed in a few places is shown exactly, and what is handed to the window system is
// exactly the 16-pixel blocks of the page rows that changed, scaled: every changed pixel and
// nothing far from one. So with each way of comparing and expanding that the processor allows,
// in a window of twice the page and of the page's own size.
TEST_F(Graphics, OnlyTheChangedBlocksAreHandedToTheWindow) {
  struct Block {
    int Row, Column;  // page row, and the block's first page column
  };
  struct Case {
    const char* What;
    std::vector<DrawStep> Change;  // drawn after the common lines
    std::vector<Block> Changed;
  };
  const std::vector<DrawStep> Common = {
      {'C', 0}, {'L', 1, 5, 5, 600, 300}, {'L', 1, 0, 349, 639, 0}};
  const std::vector<Case> Cases = {
      {"a line along one page row",
       {{'L', 1, 100, 120, 130, 120}},
       {{120, 96}, {120, 112}, {120, 128}}},
      {"one 16-pixel block", {{'L', 1, 33, 200, 46, 200}}, {{200, 32}}},
      {"two blocks far apart",
       {{'L', 1, 0, 10, 3, 10}, {'L', 1, 639, 340, 639, 340}},
       {{10, 0}, {340, 624}}},
      {"the last row of a band of 8 and the first of the next",
       {{'L', 1, 200, 15, 200, 16}},
       {{15, 192}, {16, 192}}},
      {"the page's last row", {{'L', 1, 300, 349, 301, 349}}, {{349, 288}}},
  };
  SDL_Window* Window = OffscreenWindow();
  ASSERT_NE(Window, nullptr);
  for (const int Scale : {2, 1}) {
    SDL_SetWindowSize(Window, Scale * ScreenWidth, Scale * ScreenHeight);
    RefreshDisplay();
    SetVisualPage(0);
    const int Width = Scale * ScreenWidth;
    for (const ProcessorUse Use : {ProcessorUse::Plain, ProcessorUse::Ssse3, ProcessorUse::Avx2}) {
      LimitProcessorUse(Use);
      for (const Case& C : Cases) {
        SCOPED_TRACE("scale " + std::to_string(Scale) + ", processor use " +
                     std::to_string(static_cast<int>(Use)));
        Perform(Common);
        SetVisualPage(0);
        ASSERT_TRUE(ShowsThroughThePalette(0, Scale)) << C.What;
        const std::vector<uint8_t> Before = SurfaceBytes();
        Perform(Common);
        Perform(C.Change);
        SetVisualPage(0);
        EXPECT_TRUE(ShowsThroughThePalette(0, Scale)) << C.What;
        const std::vector<uint8_t> After = SurfaceBytes();
        // The screen pixels the rectangles cover, each once, against those of the changed blocks.
        std::vector<int> Covered(static_cast<size_t>(Scale * Scale * PageSize), 0);
        for (const WindowRect& R : LastUpdatedRects()) {
          for (int Y = R.Y; Y < R.Y + R.H; ++Y) {
            for (int X = R.X; X < R.X + R.W; ++X) ++Covered[static_cast<size_t>(Y * Width + X)];
          }
        }
        std::vector<int> Expected(Covered.size(), 0);
        for (const Block& B : C.Changed) {
          for (int Y = Scale * B.Row; Y < Scale * (B.Row + 1); ++Y) {
            for (int X = Scale * B.Column; X < Scale * (B.Column + 16); ++X)
              Expected[static_cast<size_t>(Y * Width + X)] = 1;
          }
        }
        EXPECT_EQ(Covered, Expected) << C.What;
        const int Pitch = SDL_GetWindowSurface(Window)->pitch;
        int Changed = 0;
        for (int Y = 0; Y < Scale * ScreenHeight; ++Y) {
          for (int X = 0; X < Width; ++X) {
            const size_t At = static_cast<size_t>(Y * Pitch + 4 * X);
            if (std::memcmp(&Before[At], &After[At], 4) == 0) continue;
            ++Changed;
            EXPECT_EQ(Covered[static_cast<size_t>(Y * Width + X)], 1)
                << C.What << ": screen pixel " << X << "," << Y;
          }
        }
        EXPECT_GT(Changed, 0) << C.What;
      }
    }
  }
}

// Each limit gives the expansion and the comparison of pages its own way: on a processor with
// AVX2, the plain way, SSSE3 alone, or AVX2.
TEST(ProcessorLimit, EachLimitTakesItsOwnWay) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
  struct Case {
    ProcessorUse Use;
    bool Ssse3, Avx2;
  };
  for (const Case C :
       {Case{ProcessorUse::Plain, false, false}, Case{ProcessorUse::Ssse3, true, false},
        Case{ProcessorUse::Avx2, true, true}}) {
    LimitProcessorUse(C.Use);
    EXPECT_EQ(MayUseSsse3(), C.Ssse3) << "limit " << static_cast<int>(C.Use);
    EXPECT_EQ(MayUseAvx2(), C.Avx2) << "limit " << static_cast<int>(C.Use);
  }
  LimitProcessorUse(ProcessorUse::Avx2);
}

TEST(GraphicsStart, NoDisplayLeavesTheDriverAtNine) {
  unsetenv("SDL_VIDEODRIVER");
  const char* Display = std::getenv("DISPLAY");
  const std::string Saved = Display != nullptr ? Display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  int16_t Driver = VGA;
  int16_t Mode = VGAMed;
  InitGraph(Driver, Mode, "");
  EXPECT_EQ(Driver, VGA);
  EXPECT_NE(GraphResult(), GraphOk);
  EXPECT_EQ(GraphResult(), GraphOk);  // reading reset it
  if (!Saved.empty()) setenv("DISPLAY", Saved.c_str(), 1);
}

#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator cannot live under an address-space limit
// Run in a child whose address space has no room left for the two pages.
int InitGraphWithoutMemory() {
  long Pages = 0;
  FILE* Statm = std::fopen("/proc/self/statm", "r");
  if (Statm == nullptr || std::fscanf(Statm, "%ld", &Pages) != 1) return 10;
  std::fclose(Statm);
  const rlim_t Limit =
      static_cast<rlim_t>(Pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 64 * 1024;
  const rlimit Space = {Limit, Limit};
  if (setrlimit(RLIMIT_AS, &Space) != 0) return 11;
  int16_t Driver = VGA;
  int16_t Mode = VGAMed;
  InitGraph(Driver, Mode, "");
  const int Result = GraphResult();
  return Driver == GraphNoLoadMem && Result == GraphNoLoadMem ? 0 : 12;
}

TEST(GraphicsStartDeathTest, NoMemoryForThePages) {
  EXPECT_EXIT(std::_Exit(InitGraphWithoutMemory()), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
