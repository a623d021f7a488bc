#include "graphics/pacing.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRefreshRate = 60;  // Hz, where the display does not tell its own

struct PacingState {
  Clock::time_point Deadline;
  Clock::duration Period = std::chrono::seconds(1) / DefaultRefreshRate;
  void (*Replacement)() = nullptr;  // a test's wait in place of the clock's
};

PacingState Pacing;

}  // namespace

void StartPacing(int RefreshRate) {
  const int Rate = RefreshRate > 0 ? RefreshRate : DefaultRefreshRate;
  Pacing.Period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / Rate;
  Pacing.Deadline = Clock::now();
}

bool WaitForRefresh() {
  if (Pacing.Replacement != nullptr) {
    Pacing.Replacement();
    return true;
  }
  const Clock::time_point Now = Clock::now();
  if (Now < Pacing.Deadline) {
    std::this_thread::sleep_until(Pacing.Deadline);
  } else {
    Pacing.Deadline = Now;
  }
  Pacing.Deadline += Pacing.Period;
  return true;
}

void UseRefreshWait(void (*Wait)()) { Pacing.Replacement = Wait; }
