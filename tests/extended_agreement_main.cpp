// How often the software extended reals give the viewer other floats than the x87 does:
// turning sessions of a thousand frames each (a thousand of them unless told), and the functions
// at a million angles the turn forms. Not a test: it prints what it finds.
#include <cstdio>
#include <cstdlib>

#include "extended_agreement.h"

int main(int argc, char** argv) {
  const int Sessions = argc > 1 ? std::atoi(argv[1]) : 1000;
  const TurningAgreement T = CompareTurningSessions(Sessions, 1000, 1);
  std::printf("%lld frames turned: %lld with a float that differs (%lld of %lld floats)\n",
              static_cast<long long>(T.Frames), static_cast<long long>(T.FramesDiffering),
              static_cast<long long>(T.FloatsDiffering), static_cast<long long>(9 * T.Frames));
  const FunctionAgreement F = CompareFunctions(1000000, 2);
  const auto Share = [](int64_t Count, int64_t Of) {
    return 100.0 * static_cast<double>(Count) / static_cast<double>(Of);
  };
  std::printf(
      "%lld angles, results at 64 bits that differ: sin %.2f%%, cos %.2f%%, atan %.2f%% (of "
      "%lld); %lld by more than one unit in the last place\n",
      static_cast<long long>(F.Angles), Share(F.Sin, F.Angles), Share(F.Cos, F.Angles),
      Share(F.Atan, F.Quotients), static_cast<long long>(F.Quotients),
      static_cast<long long>(F.BeyondOneUnit));
  return 0;
}
