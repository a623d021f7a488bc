// The view state: turning centre, spin rates, projection basis, shift and drawing page.
#pragma once

#include <array>
#include <cstdint>

#include "model/records.h"

struct ViewCenter3 {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
};

using Row3 = std::array<float, 3>;  // component 0 depth, 1 screen-right, 2 screen-up

struct View {
  ViewCenter3 ViewCenter;
  float SpinX = 0.0f;                  // radians per frame, component 1 towards 2
  float SpinY = 0.0f;                  // component 2 towards 0
  float SpinZ = 0.0f;                  // component 0 towards 1
  std::array<Row3, 3> ViewBasis = {};  // row i: where packed axis i lands
  Row3 ViewShift = {};
  int16_t DrawPage = 0;
};

// Everything zero.
void ResetView(View& V);

// ViewCenter := -(Origin rounded half to even), negated in 32 bits, low 16 bits kept.
void CenterOnOrigin(View& V, const Vec3& Origin);

// Basis := diagonal of Scale; ViewShift := Scale * Offset per axis, rounded to single.
void SetupView(View& V, const Vec3& Scale, const Vec3& Offset);

// The first view of a model: CenterOnOrigin from its Origin, then SetupView from its Scale and
// Offset.
void StartView(View& V, const ModelHeader& Header);

// Whether two views are the same in every field but DrawPage, bit for bit (so a zero's sign and a
// NaN's payload count): such views draw the same picture.
[[nodiscard]] bool SameView(const View& A, const View& B);

// Scales every basis and shift entry by Factor, each product rounded once to single.
void ZoomView(View& V, float Factor);
