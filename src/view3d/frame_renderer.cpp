#include "view3d/frame_renderer.h"

#include <algorithm>

#include "graphics/bgi.h"
#include "view3d/projection.h"
#include "view3d/rotation.h"

namespace {
constexpr int FinishedLevel = 49;  // grey of a finished page's lines
constexpr int16_t Right = ScreenWidth - 1;
constexpr int16_t Bottom = ScreenHeight - 1;
}  // namespace

void TurnView(View& State) {
  for (Row3& Row : State.ViewBasis) SpinVector(State, Row);
}

void DrawFrame(View& State, const std::array<FrameVertex, MaxEntries>& Vertices,
               const std::array<Triangle, MaxEntries>& Triangles, const EdgeRepeats& Repeats,
               int32_t NumVertices, int32_t NumTriangles) {
  TurnView(State);
  ScreenPoints Points;
  ProjectVertices(State, Vertices, Points, NumVertices);

  const int Colour = State.DrawPage + 1;
  SetColor(Colour);
  SetRGBPalette(Colour, 0, 0, 0);
  Bar(0, 0, Right, Bottom);
  const int32_t Projected = std::clamp(NumVertices, 0, MaxEntries);
  const int32_t Count = std::clamp(NumTriangles, 0, MaxEntries);
  for (int32_t T = 0; T < Count; ++T) {
    const auto& Vertex = Triangles[static_cast<size_t>(T)].Vertex;
    const uint8_t Repeat = Repeats[static_cast<size_t>(T)];
    for (size_t K = 0; K < 3; ++K) {
      // All edges are drawn in one colour: an edge drawn before the same way sets no new pixel,
      // and one drawn before the other way only those where the two ways differ.
      if ((Repeat & SameWayBit(K)) != 0) continue;
      const int32_t A = Vertex[K];
      const int32_t B = Vertex[(K + 1) % 3];
      if (A < 0 || A >= Projected || B < 0 || B >= Projected) continue;
      const ScreenPoint& PA = Points[static_cast<size_t>(A)];
      const ScreenPoint& PB = Points[static_cast<size_t>(B)];
      if ((Repeat & OtherWayBit(K)) == 0) {
        Line(PA.X, PA.Y, PB.X, PB.Y);
      } else {
        LineBack(PA.X, PA.Y, PB.X, PB.Y);
      }
    }
  }
  SetRGBPalette(Colour, FinishedLevel, FinishedLevel, FinishedLevel);
  SetVisualPage(State.DrawPage);
  State.DrawPage = static_cast<int16_t>((State.DrawPage + 1) % 2);
  SetActivePage(State.DrawPage);
}

void DrawModelFrame(View& State, const Model& M) {
  DrawFrame(State, M.FrameVertices, M.Triangles, M.Repeats, M.Header.NumVertices,
            M.Header.NumTriangles);
}
