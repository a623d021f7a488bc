#include "view3d/arithmetic.h"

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
