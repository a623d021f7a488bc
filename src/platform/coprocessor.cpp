#include "platform/coprocessor.h"

bool HasExtendedReals() {
  // 1 + 2^-63 is exact only with a 64-bit significand; 1 + 2^-64 must then round back to 1.
  volatile long double One = 1.0L;
  volatile long double Finest = 0x1p-63L;
  volatile long double Beyond = 0x1p-64L;
  return One + Finest != One && One + Beyond == One;
}
