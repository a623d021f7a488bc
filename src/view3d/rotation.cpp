#include "view3d/rotation.h"

#include <cmath>

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;
constexpr long double HalfPi = Pi / 2;
constexpr long double ThreeHalvesPi = 4.712388980384689857693965074919254326L;
constexpr long double Thousandths = 1000.0L;

enum class Sign { Negative, Zero, Positive };

// The sign of X counted in thousandths, rounded half to even: zero when |X * 1000| <= 0.5.
// Compared rather than converted, so it is defined for every X.
Sign ThousandthsSign(float X) {
  const long double Scaled = X * Thousandths;
  if (Scaled > 0.5L) return Sign::Positive;
  if (Scaled < -0.5L) return Sign::Negative;
  return Sign::Zero;
}

}  // namespace

void RotatePair(float& A, float& B, float Angle) {
  const long double LA = A;
  const long double LB = B;
  const long double R = std::sqrt(LA * LA + LB * LB);
  const Sign SA = ThousandthsSign(A);
  const Sign SB = ThousandthsSign(B);
  long double Theta = 0;
  if (SA == Sign::Positive) {
    Theta = std::atan(LB / LA) + Angle;
  } else if (SA == Sign::Negative) {
    Theta = (std::atan(LB / LA) + Pi) + Angle;
  } else if (SB == Sign::Positive) {
    Theta = HalfPi + Angle;
  } else if (SB == Sign::Negative) {
    Theta = ThreeHalvesPi + Angle;
  } else {
    return;  // both below the tolerance: the pair stays as it is, which keeps its length
  }
  A = static_cast<float>(R * std::cos(Theta));
  B = static_cast<float>(R * std::sin(Theta));
}

void SpinVector(const View& State, Row3& V) {
  RotatePair(V[0], V[1], State.SpinZ);
  RotatePair(V[1], V[2], State.SpinX);
  RotatePair(V[2], V[0], State.SpinY);
}
