// The view's integer conversions: round half to even, keep the low 16 bits, defined for every
// input.
#pragma once

#include <cstdint>
#include <limits>

// These rules need NaNs, infinities and exact rounding: fast-math breaks them.
#if defined(__FAST_MATH__) || __FINITE_MATH_ONLY__
#error \
    "the view arithmetic needs IEEE NaNs and rounding: build without -ffast-math and -ffinite-math-only"
#endif

// The product of two singles, formed exactly and rounded once.
[[nodiscard]] inline float Product(float A, float B) {
  return static_cast<float>(static_cast<long double>(A) * B);
}

// The low 16 bits of a 32-bit value, read as signed: 16-bit wrapping arithmetic.
[[nodiscard]] constexpr int16_t Wrap16(int32_t Value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Value)));
}

// Value rounded to the nearest integer (ties to even) and cut to its low 16 bits. Any finite
// value wraps the same way, however large; a NaN or an infinity gives -32768.
[[nodiscard]] int16_t RoundLow16(long double Value);
