#include "view3d/projection.h"

#include <algorithm>
#include <type_traits>

#include "graphics/screen.h"
#include "view3d/arithmetic.h"

namespace {

// A vertex's offsets from the view's centre, and their negations, in 16-bit arithmetic.
struct Offsets {
  std::array<int16_t, 3> D;
  std::array<int16_t, 3> N;
};

Offsets OffsetsOf(const View& State, const FrameVertex& Vx) {
  const ViewCenter3 C = State.ViewCenter;
  return {{Wrap16(Vx.X - C.X), Wrap16(Vx.Y - C.Y), Wrap16(Vx.Z - C.Z)},
          {Wrap16(C.X - Vx.X), Wrap16(C.Y - Vx.Y), Wrap16(C.Z - Vx.Z)}};
}

std::array<double, 7> SumTerms(const View& State, const std::array<int16_t, 3>& D, int Column,
                               float Centre) {
  const auto& B = State.ViewBasis;
  const auto& S = State.ViewShift;
  return {D[0] * double{B[0][Column]},
          D[1] * double{B[1][Column]},
          D[2] * double{B[2][Column]},
          S[0],
          S[1],
          S[2],
          Centre};
}

// One screen sum in the extended type Real, every addition rounded at 64 bits.
template <class Real>
Real ScreenSum(const View& State, const std::array<int16_t, 3>& D, int Column, float Centre) {
  if constexpr (std::is_same_v<Real, SoftExtended>) {
    return SumInOrder(SumTerms(State, D, Column, Centre));  // added up as the x87 does
  } else {
    const auto& B = State.ViewBasis;
    const auto& S = State.ViewShift;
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

ScreenTermsOf ScreenTerms(const View& State, const FrameVertex& Vx) {
  const auto [D, N] = OffsetsOf(State, Vx);
  return {SumTerms(State, D, 1, ScreenCentreX), SumTerms(State, N, 2, ScreenCentreY)};
}

std::array<Extended, 2> ScreenSums(const View& State, const FrameVertex& Vx) {
  const auto [D, N] = OffsetsOf(State, Vx);
  return {ScreenSum<Extended>(State, D, 1, ScreenCentreX),
          ScreenSum<Extended>(State, N, 2, ScreenCentreY)};
}

void ProjectVertices(const View& State, std::span<const FrameVertex, MaxEntries> Vertices,
                     ScreenPoints& Points, int32_t Count) {
  const auto N = static_cast<size_t>(std::clamp(Count, 0, MaxEntries));
  if constexpr (std::is_same_v<Extended, SoftExtended>) {
    // Nearly every point is settled by the sums in doubles; the rest are rounded from the sums
    // in software.
    for (size_t K = 0; K < N; ++K) {
      const ScreenTermsOf Terms = ScreenTerms(State, Vertices[K]);
      const auto X = RoundLow16InDoubles(Terms[0]);
      const auto Y = RoundLow16InDoubles(Terms[1]);
      if (X && Y) {
        Points[K] = {*X, *Y};
      } else {
        const auto [SumX, SumY] = ScreenSums(State, Vertices[K]);
        Points[K] = {RoundLow16(SumX), RoundLow16(SumY)};
      }
    }
  } else {
    // A batch of sums is worked out and stored first, then rounded from memory, by which time
    // the stores have reached the cache.
    constexpr size_t Batch = 32;
    std::array<std::array<Extended, 2>, Batch> Sums;
    for (size_t First = 0; First < N; First += Batch) {
      const size_t Size = std::min(Batch, N - First);
      for (size_t K = 0; K < Size; ++K) Sums[K] = ScreenSums(State, Vertices[First + K]);
      for (size_t K = 0; K < Size; ++K)
        Points[First + K] = {RoundLow16(Sums[K][0]), RoundLow16(Sums[K][1])};
    }
  }
}
