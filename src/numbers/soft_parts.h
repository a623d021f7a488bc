// The software extended reals taken apart, for their operations and their functions alone:
// nothing outside numbers/ includes this.
#pragma once

#include <cstdint>

#include "numbers/soft_extended.h"

namespace SoftParts {

__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

constexpr int Bias = 16383;
constexpr int MaxField = 0x7FFF;
constexpr uint16_t SignBit = 0x8000;
constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr uint64_t QuietBit = uint64_t{1} << 62;
constexpr uint64_t HalfWord = uint64_t{1} << 63;
// What an invalid operation gives: the x87's default NaN.
constexpr SoftExtended DefaultNaN = SoftExtended::FromFields(0xFFFF, 0xC000000000000000);

// The nearest to pi/2 with 64 bits, and with 128.
constexpr SoftExtended HalfPi = SoftExtended::FromFields(0x3FFF, 0xC90FDAA22168C235);
constexpr Uint128 HalfPi128 = Uint128{0xC90FDAA22168C234} << 64 | 0xC4C6628B80DC1CD1;

enum class Kind { Zero, Finite, Infinity, NaN, Invalid };

// A value taken apart. Finite: Significand x 2^(Exponent - 63) with bit 63 set, denormals
// normalised; a pseudo-denormal counts as the value it has, as the x87 takes it.
struct Parts {
  Kind Class;
  bool Negative;
  int Exponent;
  uint64_t Significand;
};

// X taken apart.
Parts Unpack(SoftExtended X);

constexpr uint16_t SignOf(bool Negative) { return Negative ? SignBit : 0; }

SoftExtended Infinity(bool Negative);
SoftExtended Zero(bool Negative);
int LeadingZeros(Uint128 X);

// The value Sig x 2^(Exponent - 127), Sig not 0, rounded once to nearest even into the format:
// overflow gives an infinity, and a value below the normal range a denormal, rounded where the
// denormal's last bit lies. Bits of the value below bit 0 must be folded into bit 0 (sticky).
SoftExtended RoundPack(bool Negative, int Exponent, Uint128 Sig);

// The result of an operation with a NaN or an invalid operand, as the x87 chooses it.
SoftExtended NaNResult(SoftExtended A, const Parts& PA, SoftExtended B, const Parts& PB);

}  // namespace SoftParts
