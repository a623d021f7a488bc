// The numeric check made at start: the view arithmetic needs 80-bit extended reals.
#pragma once

// Sets the numeric coprocessor as the program expects to find it (64-bit precision, round to
// nearest; the SSE unit rounds to nearest too), then says whether long double then carries a
// 64-bit significand with round to nearest, tested at run time. False also when the control word
// does not hold what was set. Where no x87 exists (the browser build), the same test runs on the
// extended reals in software.
[[nodiscard]] bool HasExtendedReals();
