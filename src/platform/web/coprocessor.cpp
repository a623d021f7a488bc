#include "platform/coprocessor.h"
#include "numbers/extended.h"

// Where no x87 exists the extended reals are the software's: the same test of their significand
// and rounding as the coprocessor gets, on them.
bool HasExtendedReals() {
  const Extended One = 1.0f;
  const Extended Finest = FromFields<Extended>(16383 - 63, uint64_t{1} << 63);  // 2^-63
  const Extended Beyond = FromFields<Extended>(16383 - 64, uint64_t{1} << 63);  // 2^-64
  return !(One + Finest == One) && One + Beyond == One;
}
