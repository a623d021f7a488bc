// The view's integer conversions: round half to even, keep the low 16 bits, defined for every
// input.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "numbers/extended.h"

// These rules need NaNs, infinities and exact rounding: fast-math breaks them.
#if defined(__FAST_MATH__) || __FINITE_MATH_ONLY__
#error \
    "the view arithmetic needs IEEE NaNs and rounding: build without -ffast-math and -ffinite-math-only"
#endif

// The product of two singles, formed exactly and rounded once.
[[nodiscard]] inline float Product(float A, float B) {
  return static_cast<float>(static_cast<Extended>(A) * B);
}

// The low 16 bits of a 32-bit value, read as signed: 16-bit wrapping arithmetic.
[[nodiscard]] constexpr int16_t Wrap16(int32_t Value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Value)));
}

// RoundLow16 for every value, read from its bits and rounded in integers.
[[nodiscard]] int16_t RoundLow16AnyRange(const Extended& Value);

// Value rounded to the nearest integer (ties to even) and cut to its low 16 bits. Any finite
// value wraps the same way, however large; a NaN or an infinity gives -32768. No floating-point
// operation runs, so none raises a flag. Magnitudes from 1 up to 2^63, where the screen's points
// lie, are rounded here without a branch on the value's bits; the rest by RoundLow16AnyRange.
// The bits are read where Value lies: a value just computed, stored and read back at once waits
// for its store to reach the cache.
[[nodiscard]] inline int16_t RoundLow16(const Extended& Value) {
  const auto [Significand, SignExponent] = FieldsOf(Value);
  const int Shift = 63 + 16383 - (SignExponent & 0x7FFF);  // fraction bits below the integer part
  if (Shift < 1 || Shift > 63) return RoundLow16AnyRange(Value);
  const uint64_t Whole = Significand >> Shift;
  const uint64_t Fraction = Significand & ((uint64_t{1} << Shift) - 1);
  // One up past the half, and at the half when Whole is odd; the sum stays below 2^64.
  const uint64_t Up = (Fraction + (uint64_t{1} << (Shift - 1)) - 1 + (Whole & 1)) >> Shift;
  const uint64_t Integer = Whole + Up;
  const uint64_t Signed = (SignExponent & 0x8000) != 0 ? uint64_t{0} - Integer : Integer;
  return static_cast<int16_t>(static_cast<uint16_t>(Signed));
}

// RoundLow16 of Terms[0] + Terms[1] + ... as the x87 adds them in turn (SumInOrder), found from
// their sum in doubles where that settles it, else nothing; for terms that doubles hold exactly.
// Both sums lie within 2^-49 T of the exact sum of the terms, T the sum of their magnitudes (at
// most N - 1 roundings, each within 2^-53 of its sum for doubles, 2^-64 for the x87). So where no
// whole number and a half lies within 2^-48 T of the doubles' sum, the x87's sum rounds to the
// same whole number. A NaN or an infinity among the terms settles nothing.
template <size_t N>
[[nodiscard]] std::optional<int16_t> RoundLow16InDoubles(const std::array<double, N>& Terms) {
  static_assert(N >= 1 && N <= 16, "the bound counts at most 15 roundings");
  double Sum = Terms[0];
  double Size = std::fabs(Terms[0]);
  for (size_t I = 1; I < N; ++I) {
    Sum += Terms[I];
    Size += std::fabs(Terms[I]);
  }
  const double Whole = std::nearbyint(Sum);
  if (!(std::fabs(Sum) < 0x1p52 && std::fabs(Sum - Whole) < 0.5 - Size * 0x1p-48))
    return std::nullopt;
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(Whole))));
}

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
