#include "view3d/arithmetic.h"

#include <bit>

namespace {

constexpr int ExponentBias = 16383;
constexpr uint16_t ExponentMask = 0x7FFF;
constexpr int16_t NotANumberResult = -32768;

}  // namespace

// Read from the value's bits and rounded in integers: exact over the whole range, and no
// floating-point operation runs, so none can raise a flag or be moved ahead of a range test.
int16_t RoundLow16AnyRange(const Extended& Value) {
  const auto [Significand, SignExponent] = FieldsOf(Value);
  const int Exponent = (SignExponent & ExponentMask) - ExponentBias;
  if ((SignExponent & ExponentMask) == ExponentMask) return NotANumberResult;  // NaN, infinity
  const int Shift = 63 - Exponent;  // fraction bits below the integer part
  uint64_t Integer = 0;             // the magnitude rounded, modulo 2^64
  if (Shift <= 0) {
    Integer = Shift <= -64 ? 0 : Significand << -Shift;
  } else if (Shift <= 64) {
    const uint64_t Whole = Shift == 64 ? 0 : Significand >> Shift;
    const uint64_t Fraction =
        Shift == 64 ? Significand : Significand & ((uint64_t{1} << Shift) - 1);
    const uint64_t Half = uint64_t{1} << (Shift - 1);
    Integer = Whole + (Fraction > Half || (Fraction == Half && (Whole & 1) != 0) ? 1 : 0);
  }  // a shift past 64 leaves less than a half: 0
  const uint64_t Signed = (SignExponent & 0x8000) != 0 ? uint64_t{0} - Integer : Integer;
  return static_cast<int16_t>(static_cast<uint16_t>(Signed));
}

namespace {

// High + Low + Term as the x87 rounds it, where High + Low is a value the x87 holds: High a
// double, Low a multiple of the 64-bit grid at most half High's last place. Next and Error are
// the two-sum of High and Term. False, leaving High and Low, where doubles cannot follow.
bool AddRoundedAt64(double& High, double& Low, double Next, double Error) {
  // The exact sum is Sum + Rest + Tie. Tie is not 0 only when Error and Low both are; then it
  // lies far below the 64-bit grid, where it can only break a tie.
  const double Small = Error + Low;
  const double Tie = SumError(Error, Low, Small);
  const double Sum = Next + Small;
  const double Rest = SumError(Next, Small, Sum);
  const uint64_t Bits = std::bit_cast<uint64_t>(Sum);
  const auto Field = static_cast<int>((Bits >> 52) & 0x7FF);
  if (Field < 124 || Field == 0x7FF) return false;
  // Rest in units of the 64-bit grid at Sum, which is half as fine just below a power of two.
  const int Finer = (Bits << 12) == 0 && (Rest < 0) != (Sum < 0) ? 1 : 0;
  const double Units = std::bit_cast<double>(static_cast<uint64_t>(2109 - Field + Finer) << 52);
  const double Unit = std::bit_cast<double>(static_cast<uint64_t>(Field - 63 - Finer) << 52);
  const double Steps = Rest * Units;               // at most 2^11 of them
  double Rounded = (Steps + 0x1.8p52) - 0x1.8p52;  // to nearest, ties to even
  if (std::fabs(Rounded - Steps) == 0.5 && Tie != 0) Rounded = Steps + (Tie > 0 ? 0.5 : -0.5);
  High = Sum;
  Low = Rounded * Unit;
  return true;
}

}  // namespace

SoftExtended SumInOrderRounded(std::span<const double> Terms) {
  double High = Terms[0];
  double Low = 0;  // the x87's sum is High + Low exactly
  for (size_t I = 1; I < Terms.size(); ++I) {
    const double Next = High + Terms[I];
    const double Error = SumError(High, Terms[I], Next);
    // An exact double sum in the same binade keeps Low on the grid and below half a last
    // place, so the x87's sum is Next + Low; but not from a power of two, below which Low may
    // lie on the finer grid. Tested first, as it does not wait for Low.
    const uint64_t HighBits = std::bit_cast<uint64_t>(High);
    const bool SameGrid =
        ((std::bit_cast<uint64_t>(Next) ^ HighBits) >> 52 & 0x7FF) == 0 && (HighBits << 12) != 0;
    if ((Error == 0 && SameGrid) || (Low == 0 && std::fabs(Error) * 0x1p65 <= std::fabs(Next))) {
      High = Next;
    } else if (!AddRoundedAt64(High, Low, Next, Error)) {
      SoftExtended Sum = SoftExtended(High) + Low;  // exact: the x87 holds it
      for (const double Term : Terms.subspan(I)) Sum += Term;
      return Sum;
    }
  }
  return SoftExtended(High) + Low;  // exact: the x87 holds High + Low
}
