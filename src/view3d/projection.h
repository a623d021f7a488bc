// Projecting packed vertices to screen points around the screen centre.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/model_file.h"
#include "numbers/extended.h"
#include "view3d/view_state.h"

struct ScreenPoint {
  int16_t X = 0;  // column from the left
  int16_t Y = 0;  // row from the top
};

using ScreenPoints = std::array<ScreenPoint, MaxEntries>;

// The terms of the two sums of one vertex, X then Y, in the order they are added: the offsets
// from the view's centre (negated for Y) times basis column 1 (2 for Y), the shifts one by one,
// the screen centre. A 16-bit integer times a single is exact in a double, as the others are.
using ScreenTermsOf = std::array<std::array<double, 7>, 2>;
[[nodiscard]] ScreenTermsOf ScreenTerms(const View& State, const FrameVertex& Vertex);

// The two sums of one vertex that ProjectVertices rounds, X then Y, every addition rounded at 64
// bits.
[[nodiscard]] std::array<Extended, 2> ScreenSums(const View& State, const FrameVertex& Vertex);

// Fills Points[0 .. Count-1] (Count is cut to MaxEntries; none when below 1) from Vertices:
// X from basis column 1, Y from the negated column 2, plus the shift sum and the screen centre.
void ProjectVertices(const View& State, std::span<const FrameVertex, MaxEntries> Vertices,
                     ScreenPoints& Points, int32_t Count);
