#include "view3d/projection.h"

#include <algorithm>

#include "graphics/screen.h"
#include "view3d/arithmetic.h"

void ProjectVertices(const View& State, std::span<const FrameVertex, MaxEntries> Vertices,
                     ScreenPoints& Points, int32_t Count) {
  const auto& B = State.ViewBasis;
  const auto& S = State.ViewShift;
  const ViewCenter3 C = State.ViewCenter;
  const int32_t N = std::clamp(Count, 0, MaxEntries);
  for (int32_t I = 0; I < N; ++I) {
    const FrameVertex& Vx = Vertices[I];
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
    Points[I] = {RoundLow16(P), RoundLow16(Q)};
  }
}
