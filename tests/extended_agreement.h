// The software extended reals held against the x87's over what the viewer computes with them.
#pragma once

#include <cstdint>
#include <vector>

// Turning sessions as the viewer runs them: a basis from random scales, and at random frames a
// random turning, zoom or freeze key through the key table; every frame each row is turned by
// SpinVector in long double and in SoftExtended from the same floats, and the session goes on
// from the x87's.
struct TurningAgreement {
  int64_t Frames = 0;
  int64_t FramesDiffering = 0;  // frames where a float of a turned row differs
  int64_t FloatsDiffering = 0;  // of the nine a frame turns out
};
[[nodiscard]] TurningAgreement CompareTurningSessions(int Sessions, int FramesEach, uint64_t Seed);

// The arguments the turn gives the functions: angles (0, pi/2, pi, 3pi/2 or the arctangent of a
// random quotient of singles, each plus a spin of up to 200 key steps either way) and those
// quotients.
struct TurnArguments {
  std::vector<long double> Angles;
  std::vector<long double> Quotients;
};
[[nodiscard]] TurnArguments ArgumentsOfTheTurn(int Angles, uint64_t Seed);

// Sine, cosine and arctangent at 64 bits, SoftExtended against the x87's long double, at the
// arguments of the turn.
struct FunctionAgreement {
  int64_t Angles = 0;
  int64_t Quotients = 0;  // arctangents taken
  int64_t Sin = 0;        // results that differ
  int64_t Cos = 0;
  int64_t Atan = 0;
  int64_t BeyondOneUnit = 0;  // differences of more than one unit in the last place
};
[[nodiscard]] FunctionAgreement CompareFunctions(int Angles, uint64_t Seed);
