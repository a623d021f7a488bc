// The view's extended reals: the x87's 80-bit format and its rounding, in hardware where long
// double is that format, else in software with the same results bit for bit.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "numbers/soft_extended.h"
#include "numbers/soft_functions.h"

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
