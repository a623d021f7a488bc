#include "numbers/soft_extended.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "numbers/soft_parts.h"

using namespace SoftParts;

namespace {

// A finite value in its own canonical encoding (a pseudo-denormal becomes the normal it is).
SoftExtended Canonical(const Parts& P) {
  return RoundPack(P.Negative, P.Exponent + 64, Uint128{P.Significand});
}

SoftExtended Quiet(SoftExtended X) {
  return SoftExtended::FromFields(X.SignExponent, X.Significand | QuietBit);
}

}  // namespace

namespace SoftParts {

Parts Unpack(SoftExtended X) {
  const int Field = X.SignExponent & MaxField;
  const bool Negative = (X.SignExponent & SignBit) != 0;
  const uint64_t S = X.Significand;
  if (Field == MaxField) {
    if ((S & IntegerBit) == 0) return {Kind::Invalid, Negative, 0, S};
    return {(S << 1) == 0 ? Kind::Infinity : Kind::NaN, Negative, 0, S};
  }
  if (Field == 0) {
    if (S == 0) return {Kind::Zero, Negative, 0, 0};
    const int Leading = std::countl_zero(S);
    return {Kind::Finite, Negative, 1 - Bias - Leading, S << Leading};
  }
  if ((S & IntegerBit) == 0) return {Kind::Invalid, Negative, 0, S};  // an unnormal
  return {Kind::Finite, Negative, Field - Bias, S};
}

SoftExtended Infinity(bool Negative) {
  return SoftExtended::FromFields(SignOf(Negative) | MaxField, IntegerBit);
}

SoftExtended Zero(bool Negative) { return SoftExtended::FromFields(SignOf(Negative), 0); }

int LeadingZeros(Uint128 X) {
  const auto High = static_cast<uint64_t>(X >> 64);
  return High != 0 ? std::countl_zero(High) : 64 + std::countl_zero(static_cast<uint64_t>(X));
}

SoftExtended RoundPack(bool Negative, int Exponent, Uint128 Sig) {
  const int Shift = LeadingZeros(Sig);
  Sig <<= Shift;
  int Field = Exponent - Shift + Bias;
  if (Field <= 0) {  // denormal: the last bit kept is 2^(1 - Bias - 63)
    const int Extra = 1 - Field;
    const bool Lost = Extra >= 128 || (Sig & ((Uint128{1} << Extra) - 1)) != 0;
    Sig = (Extra >= 128 ? 0 : Sig >> Extra) | (Lost ? 1 : 0);
    Field = 0;
  }
  uint64_t High = static_cast<uint64_t>(Sig >> 64);
  const auto Low = static_cast<uint64_t>(Sig);
  if (Low > HalfWord || (Low == HalfWord && (High & 1) != 0)) {
    ++High;
    if (High == 0) {  // carried out of the top: one binade up
      High = IntegerBit;
      ++Field;
    } else if (Field == 0 && High == IntegerBit) {
      Field = 1;  // a denormal rounded up to the smallest normal
    }
  }
  if (Field >= MaxField) return Infinity(Negative);
  return SoftExtended::FromFields(static_cast<uint16_t>(SignOf(Negative) | Field), High);
}

SoftExtended NaNResult(SoftExtended A, const Parts& PA, SoftExtended B, const Parts& PB) {
  if (PA.Class == Kind::Invalid || PB.Class == Kind::Invalid) return DefaultNaN;
  if (PA.Class != Kind::NaN) return Quiet(B);
  if (PB.Class != Kind::NaN) return Quiet(A);
  const bool QuietA = (A.Significand & QuietBit) != 0;
  const bool QuietB = (B.Significand & QuietBit) != 0;
  if (QuietA != QuietB) return QuietA ? A : B;
  if (A.Significand != B.Significand) return Quiet(A.Significand > B.Significand ? A : B);
  return Quiet(PA.Negative ? B : A);  // the same significand: the positive one
}

}  // namespace SoftParts

namespace {

SoftExtended Add(SoftExtended A, SoftExtended B, bool NegateB) {
  Parts PA = Unpack(A);
  Parts PB = Unpack(B);
  if (PA.Class >= Kind::NaN || PB.Class >= Kind::NaN) return NaNResult(A, PA, B, PB);
  PB.Negative = PB.Negative != NegateB;
  if (PA.Class == Kind::Infinity || PB.Class == Kind::Infinity) {
    if (PA.Class == Kind::Infinity && PB.Class == Kind::Infinity && PA.Negative != PB.Negative)
      return DefaultNaN;
    return Infinity(PA.Class == Kind::Infinity ? PA.Negative : PB.Negative);
  }
  if (PA.Class == Kind::Zero || PB.Class == Kind::Zero) {
    if (PA.Class == Kind::Zero && PB.Class == Kind::Zero)
      return Zero(PA.Negative && PB.Negative);  // -0 only from two of them
    const Parts& Other = PA.Class == Kind::Zero ? PB : PA;
    return Canonical(Other);
  }
  if (PA.Exponent < PB.Exponent ||
      (PA.Exponent == PB.Exponent && PA.Significand < PB.Significand)) {
    std::swap(PA, PB);
  }
  // |A| >= |B|: A's bits from 126 down to 63, B's shifted below them, what falls off as sticky.
  const Uint128 SigA = Uint128{PA.Significand} << 63;
  const int Distance = PA.Exponent - PB.Exponent;
  Uint128 SigB = 0;
  if (Distance < 127) {
    const Uint128 Full = Uint128{PB.Significand} << 63;
    SigB = Full >> Distance;
    if (Distance > 63 && (Full & ((Uint128{1} << Distance) - 1)) != 0) SigB |= 1;
  } else {
    SigB = 1;
  }
  if (PA.Negative == PB.Negative) return RoundPack(PA.Negative, PA.Exponent + 1, SigA + SigB);
  const Uint128 Difference = SigA - SigB;
  if (Difference == 0) return Zero(false);  // an exact zero is +0 when rounding to nearest
  return RoundPack(PA.Negative, PA.Exponent + 1, Difference);
}

}  // namespace

#if LDBL_MANT_DIG == 64
SoftExtended::SoftExtended(long double Value) {
  std::memcpy(&Significand, &Value, sizeof Significand);
  std::memcpy(&SignExponent, reinterpret_cast<const uint8_t*>(&Value) + 8, sizeof SignExponent);
}
#endif

SoftExtended::operator float() const {
  const Parts P = Unpack(*this);
  const uint32_t Sign = P.Negative ? 0x80000000u : 0;
  switch (P.Class) {
    case Kind::Zero: return std::bit_cast<float>(Sign);
    case Kind::Infinity: return std::bit_cast<float>(Sign | 0x7F800000u);
    case Kind::NaN:  // quiet, the top of the payload kept
      return std::bit_cast<float>(Sign | 0x7FC00000u |
                                  static_cast<uint32_t>((Significand >> 40) & 0x3FFFFF));
    case Kind::Invalid: return std::bit_cast<float>(0xFFC00000u);
    case Kind::Finite: break;
  }
  // 24 bits kept from a normal single's range, fewer below it.
  const int Shift = 40 + (P.Exponent < -126 ? -126 - P.Exponent : 0);
  if (Shift > 64) return std::bit_cast<float>(Sign);  // below half the smallest denormal
  const uint64_t Kept = Shift == 64 ? 0 : P.Significand >> Shift;
  const uint64_t Rest = P.Significand - (Shift == 64 ? 0 : Kept << Shift);
  const uint64_t Half = uint64_t{1} << (Shift - 1);
  const uint64_t Rounded = Kept + (Rest > Half || (Rest == Half && (Kept & 1) != 0) ? 1 : 0);
  if (P.Exponent < -126) return std::bit_cast<float>(Sign | static_cast<uint32_t>(Rounded));
  // A carry to 2^24 moves one binade up, where the fraction bits are those of 2^23 again.
  const int Exponent = P.Exponent + (Rounded >> 24 != 0 ? 1 : 0);
  if (Exponent > 127) return std::bit_cast<float>(Sign | 0x7F800000u);
  return std::bit_cast<float>(Sign | static_cast<uint32_t>(Exponent + 127) << 23 |
                              (static_cast<uint32_t>(Rounded) & 0x7FFFFF));
}

SoftExtended operator+(SoftExtended A, SoftExtended B) { return Add(A, B, false); }

SoftExtended operator-(SoftExtended A, SoftExtended B) { return Add(A, B, true); }

SoftExtended operator*(SoftExtended A, SoftExtended B) {
  const Parts PA = Unpack(A);
  const Parts PB = Unpack(B);
  if (PA.Class >= Kind::NaN || PB.Class >= Kind::NaN) return NaNResult(A, PA, B, PB);
  const bool Negative = PA.Negative != PB.Negative;
  if (PA.Class == Kind::Infinity || PB.Class == Kind::Infinity) {
    if (PA.Class == Kind::Zero || PB.Class == Kind::Zero) return DefaultNaN;
    return Infinity(Negative);
  }
  if (PA.Class == Kind::Zero || PB.Class == Kind::Zero) return Zero(Negative);
  return RoundPack(Negative, PA.Exponent + PB.Exponent + 1,
                   Uint128{PA.Significand} * PB.Significand);
}

SoftExtended operator/(SoftExtended A, SoftExtended B) {
  const Parts PA = Unpack(A);
  const Parts PB = Unpack(B);
  if (PA.Class >= Kind::NaN || PB.Class >= Kind::NaN) return NaNResult(A, PA, B, PB);
  const bool Negative = PA.Negative != PB.Negative;
  if (PA.Class == PB.Class && (PA.Class == Kind::Infinity || PA.Class == Kind::Zero))
    return DefaultNaN;
  if (PA.Class == Kind::Infinity || PB.Class == Kind::Zero) return Infinity(Negative);
  if (PA.Class == Kind::Zero || PB.Class == Kind::Infinity) return Zero(Negative);
  // 128 quotient bits of A's significand by B's, in two steps of 64, the remainder as sticky.
  const Uint128 First = Uint128{PA.Significand} << 63;
  const Uint128 High = First / PB.Significand;
  const Uint128 Second = (First % PB.Significand) << 64;
  const Uint128 Low = Second / PB.Significand;
  const bool Lost = Second % PB.Significand != 0;
  return RoundPack(Negative, PA.Exponent - PB.Exponent, High << 64 | Low | (Lost ? 1 : 0));
}

std::partial_ordering operator<=>(SoftExtended A, SoftExtended B) {
  const Parts PA = Unpack(A);
  const Parts PB = Unpack(B);
  if (PA.Class >= Kind::NaN || PB.Class >= Kind::NaN) return std::partial_ordering::unordered;
  // Magnitudes ordered as (exponent, significand); the zero lowest of all.
  const auto Magnitude = [](const Parts& P) {
    if (P.Class == Kind::Zero) return Uint128{0};
    const int Exponent = P.Class == Kind::Infinity ? 0xFFFF : P.Exponent + Bias + 64;
    return Uint128{static_cast<uint64_t>(Exponent)} << 64 | P.Significand;
  };
  const Uint128 MA = Magnitude(PA);
  const Uint128 MB = Magnitude(PB);
  if (MA == 0 && MB == 0) return std::partial_ordering::equivalent;
  if (PA.Negative != PB.Negative)
    return PA.Negative ? std::partial_ordering::less : std::partial_ordering::greater;
  if (MA == MB) return std::partial_ordering::equivalent;
  return (MA < MB) != PA.Negative ? std::partial_ordering::less : std::partial_ordering::greater;
}

SoftExtended Sqrt(SoftExtended X) {
  const Parts P = Unpack(X);
  if (P.Class >= Kind::NaN) return NaNResult(X, P, X, P);
  if (P.Class == Kind::Zero) return X;
  if (P.Negative) return DefaultNaN;
  if (P.Class == Kind::Infinity) return X;
  // X = M x 2^Even with M of 127 or 128 bits; its root's 64 bits, rounded up when the remainder
  // passes the root itself (a root never lies halfway).
  const bool Odd = (P.Exponent & 1) != 0;
  const Uint128 M = Uint128{P.Significand} << (Odd ? 64 : 63);
  const int Even = P.Exponent - (Odd ? 127 : 126);
  // From the double's root, 52 good bits, one step of Newton's gives all but the last.
  const double Estimate = std::sqrt(static_cast<double>(M));
  uint64_t Root = Estimate >= 0x1p64 ? ~uint64_t{0} : static_cast<uint64_t>(Estimate);
  const Uint128 Mean = (Uint128{Root} + M / Root) >> 1;
  Root = Mean >> 64 != 0 ? ~uint64_t{0} : static_cast<uint64_t>(Mean);
  while (Uint128{Root} * Root > M) --Root;
  while (Root != ~uint64_t{0} && Uint128{Root + 1} * (Root + 1) <= M) ++Root;
  const Uint128 Rest = M - Uint128{Root} * Root;
  return RoundPack(false, Even / 2 + 127, Uint128{Root} + (Rest > Root ? 1 : 0));
}
