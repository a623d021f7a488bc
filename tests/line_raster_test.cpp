// The line rasteriser on its own pages, against the line's definition step by step: along the
// major axis (x on ties) step i of Len moves the minor coordinate by floor((2 i A + Len) / 2 Len),
// and a step is set where its pixel lies on the page.
#include "graphics/line_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Segment {
  int X1, Y1, X2, Y2;
};

// The pixels the definition gives a line, in step order, those off the page left out.
std::vector<int64_t> DefinedPixels(const Segment& L) {
  const bool XMajor = std::abs(L.X2 - L.X1) >= std::abs(L.Y2 - L.Y1);
  const int64_t Len = XMajor ? std::abs(L.X2 - L.X1) : std::abs(L.Y2 - L.Y1);
  const int64_t A = XMajor ? std::abs(L.Y2 - L.Y1) : std::abs(L.X2 - L.X1);
  const int64_t SX = L.X2 >= L.X1 ? 1 : -1;
  const int64_t SY = L.Y2 >= L.Y1 ? 1 : -1;
  std::vector<int64_t> Pixels;
  for (int64_t I = 0; I <= Len; ++I) {
    const int64_t Minor = Len == 0 ? 0 : (2 * I * A + Len) / (2 * Len);
    const int64_t X = L.X1 + SX * (XMajor ? I : Minor);
    const int64_t Y = L.Y1 + SY * (XMajor ? Minor : I);
    if (X >= 0 && X < ScreenWidth && Y >= 0 && Y < ScreenHeight)
      Pixels.push_back(Y * ScreenWidth + X);
  }
  return Pixels;
}

std::unique_ptr<PageBuffer> BlankPage() {
  auto Page = std::make_unique<PageBuffer>();
  Page->fill(0);
  return Page;
}

// On the page, within the screen, every side and the corners, far off, and across.
// clang-format off
const std::vector<Segment> Lines = {
    {5, 5, 5, 5}, {0, 0, 639, 0}, {639, 349, 0, 349}, {3, 0, 3, 349}, {10, 10, 200, 60},
    {200, 60, 10, 10}, {10, 300, 50, 20}, {600, 20, 20, 330}, {0, 0, 639, 349},
    {639, 0, 0, 349}, {7, 3, 12, 5}, {100, 100, 228, 164}, {-50, 100, 100, 120},
    {100, 120, 700, 140}, {320, -40, 300, 400}, {-10, -10, 650, 360},
    {-32768, 175, 32767, 176}, {320, -32768, 321, 32767}, {-32768, -32768, 32767, 32767},
    {-5000, 20, -10, 30}, {700, 400, 900, 500}, {639, 175, 32767, 175}, {-1, -1, 0, 0},
    {-300, 0, 940, 349}, {1000, -20, -400, 360}, {0, 349, 639, 348},
};
// clang-format on

TEST(LineRaster, EachLineSetsThePixelsItsStepsDefine) {
  for (const Segment& L : Lines) {
    auto Page = BlankPage();
    const int64_t Set = DrawLine(*Page, L.X1, L.Y1, L.X2, L.Y2, 9);
    const std::vector<int64_t> Expected = DefinedPixels(L);
    auto Reference = BlankPage();
    for (const int64_t P : Expected) (*Reference)[static_cast<size_t>(P)] = 9;
    EXPECT_EQ(*Page, *Reference) << L.X1 << "," << L.Y1 << " to " << L.X2 << "," << L.Y2;
    EXPECT_EQ(Set, static_cast<int64_t>(Expected.size())) << L.X1 << "," << L.Y1;
  }
}

TEST(LineRaster, ALineDrawnBackSetsWhatTheOtherWayLeaves) {
  for (const Segment& L : Lines) {
    auto Forward = BlankPage();
    for (const int64_t P : DefinedPixels(L)) (*Forward)[static_cast<size_t>(P)] = 9;
    auto Backward = BlankPage();
    for (const int64_t P : DefinedPixels({L.X2, L.Y2, L.X1, L.Y1}))
      (*Backward)[static_cast<size_t>(P)] = 9;
    auto Page = std::make_unique<PageBuffer>(*Backward);
    const int64_t Set = DrawLineBack(*Page, L.X1, L.Y1, L.X2, L.Y2, 9);
    int64_t Missing = 0;
    auto Both = BlankPage();
    for (size_t I = 0; I < Both->size(); ++I) {
      (*Both)[I] = (*Forward)[I] | (*Backward)[I];
      Missing += (*Forward)[I] != 0 && (*Backward)[I] == 0;
    }
    EXPECT_EQ(*Page, *Both) << L.X1 << "," << L.Y1 << " to " << L.X2 << "," << L.Y2;
    EXPECT_EQ(Set, Missing) << L.X1 << "," << L.Y1 << " to " << L.X2 << "," << L.Y2;
  }
}

}  // namespace
