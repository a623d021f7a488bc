#include "render/thumbnail.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A grey level (0..255) for each colour as shown: its luma, rounded.
std::array<uint32_t, ColourCount> GreyLevels(const Palette& Colours) {
  std::array<uint32_t, ColourCount> Grey = {};
  for (size_t I = 0; I < Grey.size(); ++I) {
    const Rgb& C = Colours[I];
    Grey[I] = (299 * uint32_t{EightBit(C.R)} + 587 * uint32_t{EightBit(C.G)} +
               114 * uint32_t{EightBit(C.B)} + 500) / 1000;
  }
  return Grey;
}

// How each source pixel along one axis covers the target pixels: source pixel x spans
// [x T, (x + 1) T) and target pixel j spans [j S, (j + 1) S) in a unit of 1 / (S T) of the axis,
// for S source and T target pixels; each target pixel's weights add up to S. Source pixel x
// covers the entries First[x] .. First[x + 1] - 1.
struct Cover {
  uint32_t Target;
  uint32_t Weight;
};
struct Covers {
  std::vector<uint32_t> First;
  std::vector<Cover> Entries;
};
Covers CoversOf(int S, int T) {
  Covers C;
  for (int64_t X = 0; X < S; ++X) {
    C.First.push_back(static_cast<uint32_t>(C.Entries.size()));
    const int64_t Lo = X * T;
    const int64_t Hi = Lo + T;
    for (int64_t J = Lo / S; J < T && J * S < Hi; ++J) {
      const int64_t Overlap = std::min(Hi, (J + 1) * S) - std::max(Lo, J * S);
      if (Overlap > 0) C.Entries.push_back({uint32_t(J), uint32_t(Overlap)});
    }
  }
  C.First.push_back(static_cast<uint32_t>(C.Entries.size()));
  return C;
}

}  // namespace

bool ShowsNothing(PageView Page, const Palette& Colours) {
  std::array<bool, ColourCount> Unseen = {};
  for (size_t I = 0; I < Unseen.size(); ++I) Unseen[I] = Packed(Colours[I]) == Packed(Colours[0]);
  for (const uint8_t Pixel : Page)
    if (!Unseen[Pixel & 0x0F]) return false;
  return true;
}

std::pair<int, int> ThumbnailDimensions(int Size) {
  return {Size, std::max(1, (ScreenHeight * Size + ScreenWidth / 2) / ScreenWidth)};
}

std::vector<uint8_t> ThumbnailGreys(PageView Page, const Palette& Colours, int Size) {
  const auto [Width, Height] = ThumbnailDimensions(Size);
  const std::array<uint32_t, ColourCount> Grey = GreyLevels(Colours);
  const Covers Across = CoversOf(ScreenWidth, Width);
  const Covers Down = CoversOf(ScreenHeight, Height);
  // Each page row spread across the thumbnail's columns, then onto its rows: sums of grey levels
  // in units of 1 / (ScreenWidth ScreenHeight) of a pixel. Pixels of grey 0 add nothing, and
  // where colour 0 is black (as the viewer has it) runs of it are passed over eight at a time.
  const size_t Columns = static_cast<size_t>(Width);
  std::vector<uint32_t> RowSums(Columns);
  std::vector<uint32_t> Sums(Columns * static_cast<size_t>(Height));  // at most 255 S T
  const bool SkipColourZero = Grey[0] == 0;
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    const uint8_t* Row = &Page[static_cast<size_t>(Y) * ScreenWidth];
    std::fill(RowSums.begin(), RowSums.end(), 0);
    bool Lit = false;
    for (int X = 0; X < ScreenWidth; ++X) {
      if (SkipColourZero && X % 8 == 0 && X + 8 <= ScreenWidth) {
        uint64_t Eight;
        std::memcpy(&Eight, Row + X, sizeof Eight);
        if (Eight == 0) {
          X += 7;
          continue;
        }
      }
      const uint32_t Level = Grey[Row[X]];
      if (Level == 0) continue;
      Lit = true;
      for (uint32_t E = Across.First[static_cast<size_t>(X)];
           E < Across.First[static_cast<size_t>(X) + 1]; ++E)
        RowSums[Across.Entries[E].Target] += Level * Across.Entries[E].Weight;
    }
    if (!Lit) continue;
    for (uint32_t E = Down.First[static_cast<size_t>(Y)];
         E < Down.First[static_cast<size_t>(Y) + 1]; ++E) {
      uint32_t* Target = &Sums[Down.Entries[E].Target * Columns];
      const uint32_t Weight = Down.Entries[E].Weight;
      for (size_t J = 0; J < Columns; ++J) Target[J] += RowSums[J] * Weight;
    }
  }
  constexpr uint32_t Whole = uint32_t{ScreenWidth} * ScreenHeight;
  std::vector<uint8_t> Greys(Sums.size());
  for (size_t I = 0; I < Sums.size(); ++I)
    Greys[I] = static_cast<uint8_t>((Sums[I] + Whole / 2) / Whole);
  return Greys;
}
