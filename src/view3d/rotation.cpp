#include "view3d/rotation.h"

#include "numbers/extended.h"

namespace {

enum class Sign { Negative, Zero, Positive };

// The sign of X counted in thousandths, rounded half to even: zero when |X * 1000| <= 0.5.
// Compared rather than converted, so it is defined for every X.
template <class Real>
Sign ThousandthsSign(float X) {
  const Real Scaled = X * Real(1000.0);
  if (Scaled > Real(0.5)) return Sign::Positive;
  if (Scaled < Real(-0.5)) return Sign::Negative;
  return Sign::Zero;
}

}  // namespace

template <class Real>
void RotatePairIn(float& A, float& B, float Angle) {
  // pi, pi/2 and 3pi/2, each the nearest with a 64-bit significand.
  constexpr Real Pi = FromFields<Real>(0x4000, 0xC90FDAA22168C235);
  constexpr Real HalfPi = FromFields<Real>(0x3FFF, 0xC90FDAA22168C235);
  constexpr Real ThreeHalvesPi = FromFields<Real>(0x4001, 0x96CBE3F9990E91A8);
  const Real LA = A;
  const Real LB = B;
  const Real R = Sqrt(LA * LA + LB * LB);
  const Sign SA = ThousandthsSign<Real>(A);
  const Sign SB = ThousandthsSign<Real>(B);
  Real Theta = 0;
  if (SA == Sign::Positive) {
    Theta = Atan(LB / LA) + Angle;
  } else if (SA == Sign::Negative) {
    Theta = (Atan(LB / LA) + Pi) + Angle;
  } else if (SB == Sign::Positive) {
    Theta = HalfPi + Angle;
  } else if (SB == Sign::Negative) {
    Theta = ThreeHalvesPi + Angle;
  } else {
    return;  // both below the tolerance: the pair stays as it is, which keeps its length
  }
  A = static_cast<float>(R * Cos(Theta));
  B = static_cast<float>(R * Sin(Theta));
}

template <class Real>
void SpinVectorIn(const View& State, Row3& V) {
  RotatePairIn<Real>(V[0], V[1], State.SpinZ);
  RotatePairIn<Real>(V[1], V[2], State.SpinX);
  RotatePairIn<Real>(V[2], V[0], State.SpinY);
}

template void RotatePairIn<SoftExtended>(float&, float&, float);
template void SpinVectorIn<SoftExtended>(const View&, Row3&);
#if LDBL_MANT_DIG == 64
template void RotatePairIn<long double>(float&, float&, float);
template void SpinVectorIn<long double>(const View&, Row3&);
#endif

void RotatePair(float& A, float& B, float Angle) { RotatePairIn<Extended>(A, B, Angle); }

void SpinVector(const View& State, Row3& V) { SpinVectorIn<Extended>(State, V); }
