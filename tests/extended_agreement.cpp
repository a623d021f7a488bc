#include "extended_agreement.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "shell/keyboard_commands.h"
#include "numbers/extended.h"
#include "view3d/rotation.h"
#include "view3d/view_state.h"

namespace {

// A float of magnitude 2^Low .. 2^High, log-uniform, from 64 random bits.
float RandomMagnitude(std::mt19937_64& Random, int Low, int High) {
  const uint64_t Bits = Random();
  const int Exponent = Low + static_cast<int>((Bits >> 24) % static_cast<uint64_t>(High - Low));
  return std::ldexp(1.0f + static_cast<float>(Bits & 0xFFFFFF) * 0x1p-24f, Exponent);
}

long double Native(SoftExtended X) {
  long double Value = 0;
  std::memcpy(&Value, &X.Significand, sizeof X.Significand);
  std::memcpy(reinterpret_cast<uint8_t*>(&Value) + 8, &X.SignExponent, sizeof X.SignExponent);
  return Value;
}

bool SameBits(SoftExtended Soft, long double X87) {
  const ExtendedFields F = FieldsOf(X87);
  return Soft.Significand == F.Significand && Soft.SignExponent == F.SignExponent;
}

// Counts a difference, and whether it is more than one unit in the last place.
void Tally(SoftExtended Soft, long double X87, int64_t& Differing, int64_t& Beyond) {
  if (SameBits(Soft, X87)) return;
  ++Differing;
  const long double S = Native(Soft);
  if (S != std::nextafter(X87, HUGE_VALL) && S != std::nextafter(X87, -HUGE_VALL)) ++Beyond;
}

}  // namespace

TurningAgreement CompareTurningSessions(int Sessions, int FramesEach, uint64_t Seed) {
  std::mt19937_64 Random(Seed);
  const auto M = std::make_unique<Model>();
  constexpr std::array<uint8_t, 12> Keys = {'7', '9', '2', '8', '6', '4',
                                            '7', '2', '6', '5', '+', '-'};
  TurningAgreement Result;
  for (int Session = 0; Session < Sessions; ++Session) {
    View V;
    SetupView(V,
              {RandomMagnitude(Random, -8, 6), RandomMagnitude(Random, -8, 6),
               RandomMagnitude(Random, -8, 6)},
              {0, 0, 0});
    bool Quit = false;
    for (int Frame = 0; Frame < FramesEach; ++Frame) {
      if (Random() % 30 == 0) PerformCommand(Keys[Random() % Keys.size()], V, *M, Quit);
      int Differing = 0;
      for (Row3& Row : V.ViewBasis) {
        Row3 Soft = Row;
        SpinVectorIn<long double>(V, Row);
        SpinVectorIn<SoftExtended>(V, Soft);
        for (size_t I = 0; I < Row.size(); ++I)
          Differing += std::bit_cast<uint32_t>(Row[I]) != std::bit_cast<uint32_t>(Soft[I]);
      }
      ++Result.Frames;
      Result.FramesDiffering += Differing != 0;
      Result.FloatsDiffering += Differing;
    }
  }
  return Result;
}

TurnArguments ArgumentsOfTheTurn(int Angles, uint64_t Seed) {
  std::mt19937_64 Random(Seed);
  const std::array<long double, 4> AxisAngles = {
      0, FromFields<long double>(0x3FFF, 0xC90FDAA22168C235),
      FromFields<long double>(0x4000, 0xC90FDAA22168C235),
      FromFields<long double>(0x4001, 0x96CBE3F9990E91A8)};
  std::array<float, 401> Spins = {};  // -200 .. 200 key steps, as the keys add them up
  for (int K = 1; K <= 200; ++K) {
    Spins[200 + K] = static_cast<float>(Spins[199 + K] + SpinStep);
    Spins[200 - K] = static_cast<float>(Spins[201 - K] - SpinStep);
  }
  TurnArguments Result;
  for (int I = 0; I < Angles; ++I) {
    long double Base = 0;
    if (const uint64_t Kind = Random() % 5; Kind < AxisAngles.size()) {
      Base = AxisAngles[Kind];
    } else {
      const float A = RandomMagnitude(Random, -10, 10);
      const float B = RandomMagnitude(Random, -10, 10) * ((Random() & 1) != 0 ? 1.0f : -1.0f);
      const long double Quotient = static_cast<long double>(B) / A;
      Base = std::atan(Quotient);
      Result.Quotients.push_back(Quotient);
    }
    Result.Angles.push_back(Base + Spins[Random() % Spins.size()]);
  }
  return Result;
}

FunctionAgreement CompareFunctions(int Angles, uint64_t Seed) {
  const TurnArguments Arguments = ArgumentsOfTheTurn(Angles, Seed);
  FunctionAgreement Result;
  for (const long double Quotient : Arguments.Quotients) {
    Tally(Atan(SoftExtended(Quotient)), std::atan(Quotient), Result.Atan, Result.BeyondOneUnit);
    ++Result.Quotients;
  }
  for (const long double Theta : Arguments.Angles) {
    Tally(Sin(SoftExtended(Theta)), std::sin(Theta), Result.Sin, Result.BeyondOneUnit);
    Tally(Cos(SoftExtended(Theta)), std::cos(Theta), Result.Cos, Result.BeyondOneUnit);
    ++Result.Angles;
  }
  return Result;
}
