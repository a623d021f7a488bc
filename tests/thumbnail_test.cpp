// wirepose-render --thumbnail: each pixel the grey level of the page area it covers, held against
// the page the renderer draws at scale 1 after the same keys, averaged here over exact areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen.h"
#include "rendered_png.h"
#include "scratch_folder.h"

namespace {

struct ThumbnailCase {
  const char* Name;
  std::string Keys;
  int Size;
  bool TopRowLit;  // the page lights its top row, which the thumbnail's first row must show
};

void PrintTo(const ThumbnailCase& C, std::ostream* Out) { *Out << C.Name; }

// The page's greys averaged over the area of each pixel of a Width x Height picture: page column
// x spans [x Width, (x + 1) Width) and picture column i spans [i 640, (i + 1) 640), in units of
// 1 / (640 Width) of the page's width, and the rows likewise; each pixel's sum of grey times
// overlap over its whole area, rounded to the nearest level (halves up).
std::vector<uint8_t> AreaAverages(const RgbPicture& Page, int Width, int Height) {
  const auto Overlap = [](int64_t Lo, int64_t Hi, int64_t Low, int64_t High) {
    return std::max<int64_t>(0, std::min(Hi, High) - std::max(Lo, Low));
  };
  constexpr int64_t Whole = int64_t{ScreenWidth} * ScreenHeight;
  std::vector<uint8_t> Out;
  for (int64_t J = 0; J < Height; ++J) {
    for (int64_t I = 0; I < Width; ++I) {
      int64_t Sum = 0;
      for (int64_t Y = J * ScreenHeight / Height; Y * Height < (J + 1) * ScreenHeight; ++Y) {
        const int64_t Down =
            Overlap(Y * Height, (Y + 1) * Height, J * ScreenHeight, (J + 1) * ScreenHeight);
        for (int64_t X = I * ScreenWidth / Width; X * Width < (I + 1) * ScreenWidth; ++X) {
          const int64_t Across =
              Overlap(X * Width, (X + 1) * Width, I * ScreenWidth, (I + 1) * ScreenWidth);
          Sum += Page.At(static_cast<int>(X), static_cast<int>(Y))[0] * Across * Down;
        }
      }
      Out.insert(Out.end(), 3, static_cast<uint8_t>((Sum + Whole / 2) / Whole));
    }
  }
  return Out;
}

class Thumbnail : public testing::TestWithParam<ThumbnailCase> {};

// The thumbnail keeps the page's aspect, its height rounded, and each of its pixels is the
// average grey of the page under it, edge rows and columns included, at sizes that divide the
// page evenly or not, that shrink it, keep it, or enlarge it.
TEST_P(Thumbnail, IsTheAverageGreyOfThePageUnderEachPixel) {
  const ThumbnailCase& C = GetParam();
  const ScratchFolder S;
  const std::string Model = FixturePath("sample.mdl");
  ASSERT_EQ(Render({"--keys", C.Keys, "--scale", "1", Model, S / "page.png"}).ExitCode, 0);
  const ProcessResult R =
      Render({"--keys", C.Keys, "--thumbnail", std::to_string(C.Size), Model, S / "thumb.png"});
  ASSERT_EQ(R.ExitCode, 0) << R.Errors;
  const RgbPicture Page = ReadPng(S / "page.png");
  const RgbPicture Thumb = ReadPng(S / "thumb.png");
  ASSERT_EQ(Page.Width, ScreenWidth);
  ASSERT_EQ(Page.Height, ScreenHeight);
  for (int Y = 0; Y < Page.Height; ++Y) {
    for (int X = 0; X < Page.Width; ++X) {
      const uint8_t* P = Page.At(X, Y);
      ASSERT_TRUE(P[0] == P[1] && P[1] == P[2]) << "the page is not grey at " << X << "," << Y;
    }
  }
  const bool TopRowLit = std::any_of(Page.Rgb.begin(), Page.Rgb.begin() + 3 * ScreenWidth,
                                     [](uint8_t V) { return V; });
  ASSERT_EQ(TopRowLit, C.TopRowLit);
  EXPECT_EQ(Thumb.Width, C.Size);
  ASSERT_EQ(Thumb.Height, (ScreenHeight * C.Size + ScreenWidth / 2) / ScreenWidth);
  const std::vector<uint8_t> Expected = AreaAverages(Page, Thumb.Width, Thumb.Height);
  ASSERT_EQ(Thumb.Rgb.size(), Expected.size());
  size_t Differing = 0;
  size_t First = Expected.size();
  for (size_t I = 0; I < Expected.size(); ++I) {
    if (Thumb.Rgb[I] == Expected[I]) continue;
    ++Differing;
    First = std::min(First, I);
  }
  EXPECT_EQ(Differing, 0u) << "first at pixel " << First / 3 % static_cast<size_t>(Thumb.Width)
                           << "," << First / 3 / static_cast<size_t>(Thumb.Width);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Thumbnail,
    testing::Values(ThumbnailCase{"FirstView", "", 256, false},
                    ThumbnailCase{"SmallestOfATurnedFrame", "72 ", 16, false},
                    ThumbnailCase{"ZoomedPastTheEdgesAtThePagesOwnSize", "++++++++", 640, true},
                    ThumbnailCase{"ZoomedPastTheEdgesUneven", "++++++++", 333, true},
                    ThumbnailCase{"ZoomedPastTheEdgesEnlarged", "++++++++", 1024, true}),
    [](const testing::TestParamInfo<ThumbnailCase>& Info) { return Info.param.Name; });

}  // namespace
