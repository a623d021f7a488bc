#include "view3d/projection.h"

#include <algorithm>
#include <type_traits>

#include "graphics/screen.h"
#include "view3d/arithmetic.h"

namespace {

// One screen sum in the extended type Real: the offsets D times basis column Column, in order,
// then the shifts one by one, then Centre, every addition rounded at 64 bits.
template <class Real>
Real ScreenSum(const View& State, const std::array<int16_t, 3>& D, int Column, float Centre) {
  const auto& B = State.ViewBasis;
  const auto& S = State.ViewShift;
  if constexpr (std::is_same_v<Real, SoftExtended>) {
    // A 16-bit integer times a single is exact in a double, as the shifts and the centre are;
    // SumInOrder adds them up as the x87 does.
    return SumInOrder<7>({D[0] * double{B[0][Column]}, D[1] * double{B[1][Column]},
                          D[2] * double{B[2][Column]}, S[0], S[1], S[2], Centre});
  } else {
    Real Sum = static_cast<Real>(D[0]) * B[0][Column];
    Sum += static_cast<Real>(D[1]) * B[1][Column];
    Sum += static_cast<Real>(D[2]) * B[2][Column];
    Sum += S[0];
    Sum += S[1];
    Sum += S[2];
    Sum += Centre;
    return Sum;
  }
}

}  // namespace

std::array<Extended, 2> ScreenSums(const View& State, const FrameVertex& Vx) {
  const ViewCenter3 C = State.ViewCenter;
  const std::array<int16_t, 3> D = {Wrap16(Vx.X - C.X), Wrap16(Vx.Y - C.Y), Wrap16(Vx.Z - C.Z)};
  const std::array<int16_t, 3> N = {Wrap16(C.X - Vx.X), Wrap16(C.Y - Vx.Y), Wrap16(C.Z - Vx.Z)};
  return {ScreenSum<Extended>(State, D, 1, ScreenCentreX),
          ScreenSum<Extended>(State, N, 2, ScreenCentreY)};
}

void ProjectVertices(const View& State, std::span<const FrameVertex, MaxEntries> Vertices,
                     ScreenPoints& Points, int32_t Count) {
  const auto N = static_cast<size_t>(std::clamp(Count, 0, MaxEntries));
  // A batch of sums is worked out and stored first, then rounded from memory, by which time the
  // stores have reached the cache.
  constexpr size_t Batch = 32;
  std::array<std::array<Extended, 2>, Batch> Sums;
  for (size_t First = 0; First < N; First += Batch) {
    const size_t Size = std::min(Batch, N - First);
    for (size_t K = 0; K < Size; ++K) Sums[K] = ScreenSums(State, Vertices[First + K]);
    for (size_t K = 0; K < Size; ++K)
      Points[First + K] = {RoundLow16(Sums[K][0]), RoundLow16(Sums[K][1])};
  }
}
