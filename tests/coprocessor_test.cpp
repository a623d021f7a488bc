// The start-up numeric check sets the coprocessor the way the arithmetic needs it.
#include "platform/coprocessor.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

namespace {

uint16_t ControlWord() {
  uint16_t Word = 0;
  asm volatile("fnstcw %0" : "=m"(Word));
  return Word;
}

// Started with 24-bit precision and rounding towards zero, the check leaves 64-bit precision and
// round to nearest behind it.
TEST(Coprocessor, TheCheckSetsPrecisionAndRounding) {
  const uint16_t Before = ControlWord();
  const uint16_t Narrow = static_cast<uint16_t>((Before & ~0x0F00) | 0x0C00);  // 24 bits, to zero
  asm volatile("fldcw %0" : : "m"(Narrow));
  std::fesetround(FE_TOWARDZERO);
  EXPECT_TRUE(HasExtendedReals());
  EXPECT_EQ(ControlWord() & 0x0F00, 0x0300);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  asm volatile("fldcw %0" : : "m"(Before));
}

}  // namespace
