// The numeric check made at start: the view arithmetic needs 80-bit extended reals.
#pragma once

// True when long double carries a 64-bit significand with round to nearest, tested at run time.
[[nodiscard]] bool HasExtendedReals();
