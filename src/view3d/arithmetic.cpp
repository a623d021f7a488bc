#include "view3d/arithmetic.h"

#include <cmath>

namespace {
constexpr long double FastRange = 0x1p62L;  // below this llrintl holds the rounded value exactly
constexpr long double Modulus = 65536.0L;
constexpr int16_t NotANumberResult = -32768;
}  // namespace

int16_t RoundLow16(long double Value) {
  if (std::fabs(Value) < FastRange) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(std::llrintl(Value))));
  }
  if (!std::isfinite(Value)) return NotANumberResult;
  // A value this large is an integer already; its residue modulo 2^16 is exact.
  long double Residue = std::fmod(Value, Modulus);
  if (Residue < 0) Residue += Modulus;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Residue)));
}
