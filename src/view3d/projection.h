// Projecting packed vertices to screen points around the screen centre.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/model_file.h"
#include "platform/extended_real.h"
#include "view3d/view_state.h"

struct ScreenPoint {
  int16_t X = 0;  // column from the left
  int16_t Y = 0;  // row from the top
};

using ScreenPoints = std::array<ScreenPoint, MaxEntries>;

// The two sums of one vertex that ProjectVertices rounds, X then Y.
[[nodiscard]] std::array<Extended, 2> ScreenSums(const View& State, const FrameVertex& Vertex);

// Fills Points[0 .. Count-1] (Count is cut to MaxEntries; none when below 1) from Vertices:
// X from basis column 1, Y from the negated column 2, plus the shift sum and the screen centre.
void ProjectVertices(const View& State, std::span<const FrameVertex, MaxEntries> Vertices,
                     ScreenPoints& Points, int32_t Count);
