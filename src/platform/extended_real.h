// Extended reals: the x87's 80-bit format and its rounding, in hardware where long double is that
// format, else in software with the same results bit for bit.
#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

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
  SoftExtended(long double Value);  // exact from the x87 format, else rounded once to nearest even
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
// Sine and cosine with X reduced by multiples of pi/2 without error over the whole range, as
// x86-64's C library reduces it for sinl and cosl, and rounded correctly (the library's results
// are a unit off in the last place for a few arguments in a hundred). As the library gives them:
// a NaN comes back quiet, an infinity gives the default NaN, an unnormal a positive quiet NaN,
// and the sine of X below 2^-33 is X as it is.
[[nodiscard]] SoftExtended Sin(SoftExtended X);
[[nodiscard]] SoftExtended Cos(SoftExtended X);
// The arctangent, between -pi/2 and pi/2, that fpatan computes of X / 1 (the library's atanl),
// rounded correctly; the processor's result is a unit off in the last place now and then.
[[nodiscard]] SoftExtended Atan(SoftExtended X);

// Knuth's two-sum: the exact error of the double Sum = A + B, so that A + B = Sum + Error.
[[nodiscard]] inline double SumError(double A, double B, double Sum) {
  const double Back = Sum - A;
  return (A - (Sum - Back)) + (B - Back);
}

// SumInOrder for sums that doubles alone do not give, in pairs of doubles and, where those
// cannot follow (infinities, NaNs, magnitudes below 2^-900), in software.
[[nodiscard]] SoftExtended SumInOrderRounded(std::span<const double> Terms);

// Terms[0] + Terms[1] + ... + Terms[N - 1] as the x87 adds them in turn, each sum rounded at 64
// bits, for terms that doubles hold exactly (a signalling NaN among them counts as quiet, as a
// load makes it). Where every sum a double gives is the x87's too (exact, or within 2^-65 of
// itself, which rounds to it at 64 bits) the doubles are the result. The sums are written out
// and checked after all of them, so that the common case runs in registers without a branch.
template <size_t N>
[[nodiscard]] SoftExtended SumInOrder(const std::array<double, N>& Terms) {
  return [&]<size_t... I>(std::index_sequence<I...>) {
    std::array<double, N> Partial;
    Partial[0] = Terms[0];
    ((Partial[I + 1] = Partial[I] + Terms[I + 1]), ...);
    const bool Held =
        (... &
         static_cast<int>(std::fabs(SumError(Partial[I], Terms[I + 1], Partial[I + 1])) * 0x1p65 <=
                          std::fabs(Partial[I + 1]))) != 0;  // false for a NaN
    return Held ? SoftExtended(Partial[N - 1]) : SumInOrderRounded(Terms);
  }
  (std::make_index_sequence<N - 1>());
}

// The two fields of an extended real as the x87 stores it.
struct ExtendedFields {
  uint64_t Significand;   // the integer bit explicit: value = Significand x 2^(Exponent - 63)
  uint16_t SignExponent;  // the sign in bit 15, the exponent biased by 16383
};

[[nodiscard]] inline ExtendedFields FieldsOf(const SoftExtended& Value) {
  return {Value.Significand, Value.SignExponent};
}

#if LDBL_MANT_DIG == 64
// Where long double is the x87 format, the same functions in hardware.
[[nodiscard]] inline long double Sqrt(long double X) { return std::sqrt(X); }
[[nodiscard]] inline long double Sin(long double X) { return std::sin(X); }
[[nodiscard]] inline long double Cos(long double X) { return std::cos(X); }
[[nodiscard]] inline long double Atan(long double X) { return std::atan(X); }

[[nodiscard]] inline ExtendedFields FieldsOf(const long double& Value) {
  static_assert(sizeof(long double) == 16, "extended reals are the x87 80-bit format");
  ExtendedFields Fields = {};
  std::memcpy(&Fields.Significand, &Value, sizeof Fields.Significand);
  std::memcpy(&Fields.SignExponent, reinterpret_cast<const uint8_t*>(&Value) + 8,
              sizeof Fields.SignExponent);
  return Fields;
}
#endif

// The view's extended reals: long double where it is the x87 format (unless the build asks for
// the software with WIREPOSE_SOFT_EXTENDED), else the software.
#if LDBL_MANT_DIG == 64 && !defined(WIREPOSE_SOFT_EXTENDED)
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

// The finite value with these fields in the extended type Real (long double only where it is
// the x87 format); for a long double, a normal value.
template <class Real>
[[nodiscard]] constexpr Real FromFields(uint16_t SignExponent, uint64_t Significand) {
  if constexpr (std::is_same_v<Real, SoftExtended>) {
    return SoftExtended::FromFields(SignExponent, Significand);
  } else {
    static_assert(std::is_same_v<Real, long double> && LDBL_MANT_DIG == 64);
    long double Value = static_cast<long double>(Significand);  // exact with 64 bits
    for (int Scale = (SignExponent & 0x7FFF) - 16383 - 63; Scale > 0; --Scale) Value *= 2;
    for (int Scale = (SignExponent & 0x7FFF) - 16383 - 63; Scale < 0; ++Scale) Value /= 2;
    return (SignExponent & 0x8000) != 0 ? -Value : Value;
  }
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
