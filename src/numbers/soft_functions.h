// Sine, cosine and arctangent of the software's extended reals, correctly rounded.
#pragma once

#include "numbers/soft_extended.h"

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
