#include "platform/coprocessor.h"

#include <cfenv>
#include <cstdint>

namespace {

constexpr uint16_t PrecisionField = 0x0300;  // x87 control word: precision control
constexpr uint16_t SixtyFourBits = 0x0300;
constexpr uint16_t RoundingField = 0x0C00;  // rounding control; 0 is to nearest

uint16_t ControlWord() {
  uint16_t Word = 0;
  asm volatile("fnstcw %0" : "=m"(Word));
  return Word;
}

void SetControlWord(uint16_t Word) { asm volatile("fldcw %0" : : "m"(Word)); }

}  // namespace

bool HasExtendedReals() {
  std::fesetround(FE_TONEAREST);
  SetControlWord(
      static_cast<uint16_t>((ControlWord() & ~(PrecisionField | RoundingField)) | SixtyFourBits));
  if ((ControlWord() & (PrecisionField | RoundingField)) != SixtyFourBits) return false;
  // 1 + 2^-63 is exact only with a 64-bit significand; 1 + 2^-64 must then round back to 1.
  volatile long double One = 1.0L;
  volatile long double Finest = 0x1p-63L;
  volatile long double Beyond = 0x1p-64L;
  return One + Finest != One && One + Beyond == One;
}
