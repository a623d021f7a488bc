#include "platform/fatal_stop.h"

#include <cstdio>

#include "platform/process_exit.h"
#include "platform/stop_location.h"

namespace {

FatalStopHandler Handler = nullptr;

}  // namespace

const char* FatalStopLine(int ErrorNumber, unsigned long Location) {
  static char Line[64];
  std::snprintf(Line, sizeof Line, "Runtime error %03d at %04lX:%04lX.", ErrorNumber & 0xFF,
                (Location >> 16) & 0xFFFF, Location & 0xFFFF);
  return Line;
}

void SetFatalStopHandler(FatalStopHandler NewHandler) { Handler = NewHandler; }

void StopAt(int ErrorNumber, unsigned long Location) {
  if (Handler != nullptr) Handler(ErrorNumber);  // returns only by mistake: then stop as usual
  WriteStopLine(FatalStopLine(ErrorNumber, Location));
  EndProcess(static_cast<ExitCode>(ErrorNumber & 0xFF));
}
