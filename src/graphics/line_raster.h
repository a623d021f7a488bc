// The line rasteriser: the pixels of a one-pixel line on a page of colour indices, clipped to
// the page before a pixel is touched, with no bounds test per pixel. Pure over the page it is
// given; the drawing operations (bgi) and the stroke memory (page_strokes) draw through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/screen.h"

using PageBuffer = std::array<uint8_t, PageSize>;  // a page's colour indices, row by row

// The steps of the rasteriser, for DrawLine and DrawLineBack alone.
namespace LineRaster {

inline int64_t FloorDiv(int64_t A, int64_t B) {  // B > 0
  return A >= 0 ? A / B : -((-A + B - 1) / B);
}
inline int64_t CeilDiv(int64_t A, int64_t B) { return -FloorDiv(-A, B); }

inline bool OnScreen(int X, int Y) {
  return X >= 0 && X < ScreenWidth && Y >= 0 && Y < ScreenHeight;
}

inline constexpr int FractionBits = 32;

// 2^32 / Len rounded up, for each Len below the page's width.
inline constexpr std::array<uint64_t, ScreenWidth> Reciprocals = [] {
  std::array<uint64_t, ScreenWidth> Table = {};
  for (uint64_t Len = 1; Len < Table.size(); ++Len)
    Table[Len] = ((uint64_t{1} << FractionBits) + Len - 1) / Len;
  return Table;
}();

// Calls Set(k) for k = 0 .. Count - 1, four to a pass; the last four end at the last step, so
// some are called a second time, which for setting a pixel changes nothing.
template <typename SetStep>
[[gnu::always_inline]] inline void ForEachStep(int64_t Count, const SetStep& Set) {
  if (Count < 4) {
    for (int64_t K = 0; K < Count; ++K) Set(K);
    return;
  }
  for (int64_t K = 0; K + 4 < Count; K += 4) {
    Set(K);
    Set(K + 1);
    Set(K + 2);
    Set(K + 3);
  }
  Set(Count - 4);
  Set(Count - 3);
  Set(Count - 2);
  Set(Count - 1);
}

// Sets the pixels of steps k = 0 .. Count - 1 from Start: k along the major axis and the whole
// part of the 32.32 fixed-point sum Moved + k Step along the minor one, each found from k alone.
[[gnu::always_inline]] inline void SetSteps(uint8_t* Start, int64_t Count, uint64_t Moved,
                                            uint64_t Step, int64_t Major, int64_t Minor,
                                            uint8_t Colour) {
  if (Major == 1 || Major == -1) {  // along a row, a multiple of the row's length across
    ForEachStep(Count, [&](int64_t K) {
      const auto Whole =
          static_cast<int64_t>((Moved + static_cast<uint64_t>(K) * Step) >> FractionBits);
      Start[K * Major + Whole * Minor] = Colour;
    });
    return;
  }
  // Down or up a column, one pixel across (Minor is 1 or -1): k Major plus Minor times the whole
  // part is itself the whole part of one sum, as adding whole numbers commutes with taking it.
  // Going left, -floor(m) is floor(2^32 - 1 - m) for m in 32.32. Below 2^52 in magnitude.
  const int64_t First = Minor > 0 ? static_cast<int64_t>(Moved)
                                  : static_cast<int64_t>((uint64_t{1} << FractionBits) - 1 - Moved);
  const int64_t Each = Major * (int64_t{1} << FractionBits) + Minor * static_cast<int64_t>(Step);
  ForEachStep(Count, [&](int64_t K) { Start[(First + K * Each) >> FractionBits] = Colour; });
}

// A line from (X1, Y1) to (X2, Y2) along its major axis (x on ties) and its minor one.
struct LineAxes {
  bool XMajor;
  int64_t M0, N0;  // the start on each axis
  int64_t SM, SN;  // the direction on each, 1 or -1
  int64_t Len, A;  // the major and minor extents, A <= Len
};

[[gnu::always_inline]] inline LineAxes AxesOf(int X1, int Y1, int X2, int Y2) {
  const bool XMajor = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
  const int64_t DM = XMajor ? X2 - X1 : Y2 - Y1;
  const int64_t DN = XMajor ? Y2 - Y1 : X2 - X1;
  return {.XMajor = XMajor,
          .M0 = XMajor ? X1 : Y1,
          .N0 = XMajor ? Y1 : X1,
          .SM = DM < 0 ? -1 : 1,
          .SN = DN < 0 ? -1 : 1,
          .Len = std::abs(DM),
          .A = std::abs(DN)};
}

// The steps of a line that are to be set: the major coordinate moves by one each step, the minor
// one as the error term (below 2 Len at step Lo, growing by 2 A a step) passes each multiple of
// 2 Len.
struct LineSteps {
  int64_t Offset;     // the pixel of step Lo
  int64_t Lo, Hi;     // the first and last step set
  int64_t Remainder;  // the error term at step Lo
  int64_t A, Len;     // the minor and major extents, A <= Len
  int64_t MajorStep;  // from one pixel to the next along the major axis
  int64_t MinorStep;  // and along the minor one
};

// Sets the pixels of steps Lo .. Hi. A line that keeps its minor coordinate for four steps or
// more goes a run at a time: the steps up to the next minor move are counted by one division, and
// a run along a row is one fill.
[[gnu::always_inline]] inline void StepLine(uint8_t* Pixels, const LineSteps& L, uint8_t Colour) {
  const int64_t TwoA = 2 * L.A;
  const int64_t TwoLen = 2 * L.Len;
  int64_t Offset = L.Offset;
  int64_t Remainder = L.Remainder;
  if (L.Len >= 64 && L.A > 0 && 4 * L.A <= L.Len) {
    for (int64_t Left = L.Hi - L.Lo + 1; Left > 0;) {
      const auto ToMove = static_cast<uint32_t>(TwoLen - Remainder + TwoA - 1);  // below 2^18
      const int64_t Run = std::min<int64_t>(Left, ToMove / static_cast<uint32_t>(TwoA));
      if (L.MajorStep == 1 || L.MajorStep == -1) {
        std::memset(Pixels + (L.MajorStep > 0 ? Offset : Offset - Run + 1), Colour,
                    static_cast<size_t>(Run));
      } else {
        for (int64_t K = 0; K < Run; ++K) Pixels[Offset + K * L.MajorStep] = Colour;
      }
      Offset += Run * L.MajorStep;
      Left -= Run;
      Remainder += Run * TwoA;
      if (Remainder >= TwoLen) {
        Remainder -= TwoLen;
        Offset += L.MinorStep;
      }
    }
    return;
  }
  // Step k's minor moves, floor((Remainder + 2 k A) / 2 Len), as the whole part of a 32.32
  // fixed-point sum that starts at Remainder / 2 Len and grows by A / Len, both rounded up. The
  // sum is never below the exact value, and stays less than 1 / 2 Len above it, the least
  // distance from any of those values up to the next whole number. Each rounding up is below
  // 2^-32, and there are at most 640 steps with Len < 2^17. A line stepped from its start (then
  // Remainder is Len and the start exact) shorter than the page is wide takes A / Len from the
  // table, off by less than A / 2^32 a step: below 1 / 2 Len too, as 2 Len^3 < 2^32.
  uint64_t Step = 0;
  uint64_t Moved = 0;
  if (L.Lo == 0 && L.Len < ScreenWidth) {
    Step = static_cast<uint64_t>(L.A) * Reciprocals[static_cast<size_t>(L.Len)];
    Moved = uint64_t{1} << (FractionBits - 1);
  } else {
    const auto Over = [](uint64_t Numerator, uint64_t Denominator) {
      return ((Numerator << FractionBits) + Denominator - 1) / Denominator;
    };
    Step = Over(static_cast<uint64_t>(L.A), static_cast<uint64_t>(L.Len));
    Moved = Over(static_cast<uint64_t>(Remainder), static_cast<uint64_t>(TwoLen));
  }
  SetSteps(Pixels + Offset, L.Hi - L.Lo + 1, Moved, Step, L.MajorStep, L.MinorStep, Colour);
}

}  // namespace LineRaster

// The pixels of a line: along its major axis (x on ties) step i = 0 .. Len moves the major
// coordinate by one and the minor one to floor((2 i A + Len) / (2 Len)), A being the minor
// extent. A line with both ends on the screen is stepped whole. Otherwise the steps whose pixel
// lies on the screen form one interval, found by division, so only visible pixels are visited.
// Returns the number of pixels set.
[[gnu::always_inline]] inline int64_t DrawLine(PageBuffer& Page, int X1, int Y1, int X2, int Y2,
                                               uint8_t Colour) {
  using namespace LineRaster;
  const auto [XMajor, M0, N0, SM, SN, Len, A] = AxesOf(X1, Y1, X2, Y2);
  int64_t Lo = 0;
  int64_t Hi = Len;
  if (!OnScreen(X1, Y1) || !OnScreen(X2, Y2)) {
    const int64_t MSize = XMajor ? ScreenWidth : ScreenHeight;
    const int64_t NSize = XMajor ? ScreenHeight : ScreenWidth;
    // Steps whose major coordinate is on the screen.
    Lo = std::max<int64_t>(0, SM > 0 ? -M0 : M0 - (MSize - 1));
    Hi = std::min<int64_t>(Len, SM > 0 ? MSize - 1 - M0 : M0);
    // Minor offsets t that are on the screen.
    const int64_t TLo = SN > 0 ? -N0 : N0 - (NSize - 1);
    const int64_t THi = SN > 0 ? NSize - 1 - N0 : N0;
    if (Lo > Hi || THi < 0 || TLo > A) return 0;
    if (A > 0) {
      if (TLo > 0) Lo = std::max(Lo, CeilDiv(2 * Len * TLo - Len, 2 * A));
      if (THi < A) Hi = std::min(Hi, CeilDiv(2 * Len * (THi + 1) - Len, 2 * A) - 1);
      if (Lo > Hi) return 0;
    }
  }
  if (Len == 0) {  // a point, on the screen
    Page[static_cast<size_t>(Y1 * ScreenWidth + X1)] = Colour;
    return 1;
  }

  // Step Lo: its minor offset and the error term left over; at the start none and Len.
  int64_t T = 0;
  int64_t Remainder = Len;
  if (Lo > 0) {
    const int64_t Numerator = 2 * Lo * A + Len;
    T = Numerator / (2 * Len);
    Remainder = Numerator % (2 * Len);
  }
  const int64_t M = M0 + SM * Lo;
  const int64_t N = N0 + SN * T;
  StepLine(Page.data(),
           {.Offset = XMajor ? N * ScreenWidth + M : M * ScreenWidth + N,
            .Lo = Lo,
            .Hi = Hi,
            .Remainder = Remainder,
            .A = A,
            .Len = Len,
            .MajorStep = XMajor ? SM : SM * ScreenWidth,
            .MinorStep = XMajor ? SN * ScreenWidth : SN},
           Colour);
  return Hi - Lo + 1;
}

// The pixels of a line from (X1, Y1) that the same line from (X2, Y2) does not set: its steps i
// where (2 i A + Len) / (2 Len) is a whole number, which the other way rounds down. With
// G = gcd(A, Len) and P = Len / G, they exist when P is even, and are then the steps P / 2 + k P,
// one for each k below G. A / G is then odd, so step P / 2 + k P moves the minor coordinate by
// exactly (A / G + 1) / 2 + k A / G. Returns the number of pixels set, those on the screen.
int64_t DrawLineBack(PageBuffer& Page, int X1, int Y1, int X2, int Y2, uint8_t Colour);
