#include "view3d/projection.h"

#include <algorithm>

#include "graphics/screen.h"
#include "view3d/arithmetic.h"

std::array<long double, 2> ScreenSums(const View& State, const FrameVertex& Vx) {
  const auto& B = State.ViewBasis;
  const auto& S = State.ViewShift;
  const ViewCenter3 C = State.ViewCenter;
  const int16_t Dx = Wrap16(Vx.X - C.X);
  const int16_t Dy = Wrap16(Vx.Y - C.Y);
  const int16_t Dz = Wrap16(Vx.Z - C.Z);
  long double P = static_cast<long double>(Dx) * B[0][1];
  P += static_cast<long double>(Dy) * B[1][1];
  P += static_cast<long double>(Dz) * B[2][1];
  P += S[0];
  P += S[1];
  P += S[2];
  P += static_cast<long double>(ScreenCentreX);
  long double Q = static_cast<long double>(Wrap16(C.X - Vx.X)) * B[0][2];
  Q += static_cast<long double>(Wrap16(C.Y - Vx.Y)) * B[1][2];
  Q += static_cast<long double>(Wrap16(C.Z - Vx.Z)) * B[2][2];
  Q += S[0];
  Q += S[1];
  Q += S[2];
  Q += static_cast<long double>(ScreenCentreY);
  return {P, Q};
}

void ProjectVertices(const View& State, std::span<const FrameVertex, MaxEntries> Vertices,
                     ScreenPoints& Points, int32_t Count) {
  const auto N = static_cast<size_t>(std::clamp(Count, 0, MaxEntries));
  // A batch of sums is worked out and stored first, then rounded from memory, by which time the
  // stores have reached the cache.
  constexpr size_t Batch = 32;
  std::array<std::array<long double, 2>, Batch> Sums;
  for (size_t First = 0; First < N; First += Batch) {
    const size_t Size = std::min(Batch, N - First);
    for (size_t K = 0; K < Size; ++K) Sums[K] = ScreenSums(State, Vertices[First + K]);
    for (size_t K = 0; K < Size; ++K)
      Points[First + K] = {RoundLow16(Sums[K][0]), RoundLow16(Sums[K][1])};
  }
}
