/*
 * Sets up, zooms and compares the view that the frame drawing turns and projects. StartView
 * replaces centre, basis and shift from a model's header but leaves the spin rates and DrawPage;
 * only ResetView clears those.
 */
#include "view3d/view_state.h"

#include <cstring>

#include "view3d/arithmetic.h"

namespace {
int16_t NegatedCentre(float OriginComponent) {
  // Negating -32768 in 16 bits has no result, so it is done wider: 32768 then wraps back to
  // -32768. An ordinary 2.5 rounds to 2 and gives -2.
  return Wrap16(-static_cast<int32_t>(RoundLow16(OriginComponent)));
}
}  // namespace

void ResetView(View& V) { V = View{}; }

void CenterOnOrigin(View& V, const Vec3& Origin) {
  V.ViewCenter = {NegatedCentre(Origin.X), NegatedCentre(Origin.Y), NegatedCentre(Origin.Z)};
}

void SetupView(View& V, const Vec3& Scale, const Vec3& Offset) {
  V.ViewBasis = {{{Scale.X, 0.0f, 0.0f}, {0.0f, Scale.Y, 0.0f}, {0.0f, 0.0f, Scale.Z}}};
  V.ViewShift = {Product(Scale.X, Offset.X), Product(Scale.Y, Offset.Y),
                 Product(Scale.Z, Offset.Z)};
}

void StartView(View& V, const ModelHeader& Header) {
  CenterOnOrigin(V, Header.Origin);
  SetupView(V, Header.Scale, Header.Offset);
}

bool SameView(const View& A, const View& B) {
  // Comparing the whole View at once would also take in DrawPage and padding bytes.
  const auto SameBits = [](const auto& X, const auto& Y) {
    static_assert(sizeof X == sizeof Y);
    return std::memcmp(&X, &Y, sizeof X) == 0;
  };
  return A.ViewCenter.X == B.ViewCenter.X && A.ViewCenter.Y == B.ViewCenter.Y &&
         A.ViewCenter.Z == B.ViewCenter.Z && SameBits(A.SpinX, B.SpinX) &&
         SameBits(A.SpinY, B.SpinY) && SameBits(A.SpinZ, B.SpinZ) &&
         SameBits(A.ViewBasis, B.ViewBasis) && SameBits(A.ViewShift, B.ViewShift);
}

void ZoomView(View& V, float Factor) {
  for (Row3& Row : V.ViewBasis) {
    for (float& Entry : Row) Entry = Product(Entry, Factor);
  }
  // The shift scales with the basis, so the picture grows about the screen centre, which
  // projection adds afterwards.
  for (float& Entry : V.ViewShift) Entry = Product(Entry, Factor);
}
