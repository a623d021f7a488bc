#include "graphics/line_raster.h"

#include <numeric>

int64_t DrawLineBack(PageBuffer& Page, int X1, int Y1, int X2, int Y2, uint8_t Colour) {
  const auto [XMajor, M0, N0, SM, SN, Len, A] = LineRaster::AxesOf(X1, Y1, X2, Y2);
  if (A == 0) return 0;
  // Both extents are below 2^17 (ends of 16 bits), so the divisor is found in 32 bits.
  const int64_t Common = std::gcd(static_cast<uint32_t>(A), static_cast<uint32_t>(Len));
  const int64_t Period = Len / Common;
  if (Period % 2 != 0) return 0;
  const int64_t Rise = A / Common;
  int64_t M = M0 + SM * (Period / 2);
  int64_t N = N0 + SN * ((Rise + 1) / 2);
  int64_t Set = 0;
  for (int64_t K = 0; K < Common; ++K, M += SM * Period, N += SN * Rise) {
    const int64_t X = XMajor ? M : N;
    const int64_t Y = XMajor ? N : M;
    if (X < 0 || X >= ScreenWidth || Y < 0 || Y >= ScreenHeight) continue;
    Page[static_cast<size_t>(Y * ScreenWidth + X)] = Colour;
    ++Set;
  }
  return Set;
}
