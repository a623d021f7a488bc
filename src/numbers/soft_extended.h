// The x87's 80-bit extended reals in software, for where no x87 computes them (wasm): the value,
// its basic operations and its conversions, bit for bit as the x87 gives them. Pure arithmetic.
#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <cstdint>
#include <cstring>

// The x87's 80-bit value in software. Every operation rounds once to nearest even at 64 bits,
// over the whole exponent range with its denormals; zeros keep their signs as the x87 gives them,
// and NaNs come out as it gives them: an invalid operation gives its default NaN (sign set,
// significand 0xC000000000000000), a NaN operand comes out quiet, of two the quiet one, else the
// larger significand, else the positive one. Encodings the x87 refuses (unnormals, pseudo-NaNs
// and pseudo-infinities) are invalid operands.
struct SoftExtended {
  uint64_t Significand = 0;   // the integer bit explicit, in bit 63
  uint16_t SignExponent = 0;  // the sign in bit 15, below it the exponent biased by 16383

  constexpr SoftExtended() = default;
  constexpr SoftExtended(float Value);    // exact; a signalling NaN arrives quiet, as a load does
  constexpr SoftExtended(double Value);   // the same
  constexpr SoftExtended(int32_t Value);  // exact; a 16-bit integer arrives through it
#if LDBL_MANT_DIG == 64
  SoftExtended(long double Value);  // exact: the x87's own format
#endif
  // Rounded once to nearest even, as the x87 stores a register to a single.
  explicit operator float() const;

  [[nodiscard]] static constexpr SoftExtended FromFields(uint16_t SignExponent,
                                                         uint64_t Significand) {
    SoftExtended Value;
    Value.Significand = Significand;
    Value.SignExponent = SignExponent;
    return Value;
  }
};

[[nodiscard]] SoftExtended operator+(SoftExtended A, SoftExtended B);
[[nodiscard]] SoftExtended operator-(SoftExtended A, SoftExtended B);
[[nodiscard]] SoftExtended operator*(SoftExtended A, SoftExtended B);
[[nodiscard]] SoftExtended operator/(SoftExtended A, SoftExtended B);
// The sign flipped, NaNs included, as fchs does.
[[nodiscard]] constexpr SoftExtended operator-(SoftExtended A) {
  return SoftExtended::FromFields(static_cast<uint16_t>(A.SignExponent ^ 0x8000), A.Significand);
}
inline SoftExtended& operator+=(SoftExtended& A, SoftExtended B) { return A = A + B; }
inline SoftExtended& operator-=(SoftExtended& A, SoftExtended B) { return A = A - B; }
inline SoftExtended& operator*=(SoftExtended& A, SoftExtended B) { return A = A * B; }
inline SoftExtended& operator/=(SoftExtended& A, SoftExtended B) { return A = A / B; }
// Compared by value: -0 equals +0, and a NaN or an invalid encoding is unordered with everything.
[[nodiscard]] std::partial_ordering operator<=>(SoftExtended A, SoftExtended B);
[[nodiscard]] inline bool operator==(SoftExtended A, SoftExtended B) {
  return (A <=> B) == std::partial_ordering::equivalent;
}

// Square root, correctly rounded as fsqrt gives it.
[[nodiscard]] SoftExtended Sqrt(SoftExtended X);
// The two fields of an extended real as the x87 stores it.
struct ExtendedFields {
  uint64_t Significand;   // the integer bit explicit: value = Significand x 2^(Exponent - 63)
  uint16_t SignExponent;  // the sign in bit 15, the exponent biased by 16383
};

[[nodiscard]] inline ExtendedFields FieldsOf(const SoftExtended& Value) {
  return {Value.Significand, Value.SignExponent};
}

// The constexpr conversions.

constexpr SoftExtended::SoftExtended(float Value) {
  const uint32_t Bits = std::bit_cast<uint32_t>(Value);
  const auto Sign = static_cast<uint16_t>((Bits >> 31) << 15);
  const uint32_t Field = (Bits >> 23) & 0xFF;
  const uint32_t Fraction = Bits & 0x7FFFFF;
  if (Field == 0xFF) {  // an infinity, or a NaN made quiet
    SignExponent = static_cast<uint16_t>(Sign | 0x7FFF);
    Significand =
        (uint64_t{1} << 63) | (Fraction != 0 ? (uint64_t{1} << 62) | uint64_t{Fraction} << 40 : 0);
  } else if (Field != 0) {
    SignExponent = static_cast<uint16_t>(Sign | (Field - 127 + 16383));
    Significand = uint64_t{Fraction | 0x800000} << 40;
  } else if (Fraction != 0) {  // a denormal single: Fraction x 2^-149, normal here
    const int Leading = std::countl_zero(uint64_t{Fraction});
    SignExponent = static_cast<uint16_t>(Sign | (16383 - 86 - Leading));
    Significand = uint64_t{Fraction} << Leading;
  } else {
    SignExponent = Sign;
  }
}

constexpr SoftExtended::SoftExtended(double Value) {
  const uint64_t Bits = std::bit_cast<uint64_t>(Value);
  const auto Sign = static_cast<uint16_t>((Bits >> 63) << 15);
  const uint64_t Field = (Bits >> 52) & 0x7FF;
  const uint64_t Fraction = Bits & ((uint64_t{1} << 52) - 1);
  if (Field == 0x7FF) {
    SignExponent = static_cast<uint16_t>(Sign | 0x7FFF);
    Significand = (uint64_t{1} << 63) | (Fraction != 0 ? (uint64_t{1} << 62) | Fraction << 11 : 0);
  } else if (Field != 0) {
    SignExponent = static_cast<uint16_t>(Sign | (Field - 1023 + 16383));
    Significand = (Fraction | uint64_t{1} << 52) << 11;
  } else if (Fraction != 0) {  // Fraction x 2^-1074
    const int Leading = std::countl_zero(Fraction);
    SignExponent = static_cast<uint16_t>(Sign | (16383 - 1011 - Leading));
    Significand = Fraction << Leading;
  } else {
    SignExponent = Sign;
  }
}

constexpr SoftExtended::SoftExtended(int32_t Value) {
  if (Value == 0) return;
  const uint32_t Magnitude =
      Value < 0 ? uint32_t{0} - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
  const int Leading = std::countl_zero(uint64_t{Magnitude});
  SignExponent = static_cast<uint16_t>((Value < 0 ? 0x8000 : 0) | (16383 + 63 - Leading));
  Significand = uint64_t{Magnitude} << Leading;
}
