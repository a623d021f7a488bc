#include "platform/fatal_stop.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/process_exit.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/page.h"
#else
#include <dlfcn.h>
#endif

namespace {

FatalStopHandler Handler = nullptr;

#ifdef __EMSCRIPTEN__
// Wasm gives no code addresses: every stop of a build names the same location.
unsigned long ProgramOffset(void*) { return 0; }

void WriteStopLine(const char* Line) {
  PageConsole(Line);
  PageConsole("\r\n");
}
#else
// The caller's address as an offset into the loaded program, so a location is the same every run.
unsigned long ProgramOffset(void* Address) {
  Dl_info Info = {};
  const auto Raw = reinterpret_cast<uintptr_t>(Address);
  if (dladdr(Address, &Info) != 0 && Info.dli_fbase != nullptr) {
    return static_cast<unsigned long>(Raw - reinterpret_cast<uintptr_t>(Info.dli_fbase));
  }
  return static_cast<unsigned long>(Raw);
}

// Best effort: there is nobody left to report a failure of this write to.
void WriteStopLine(const char* Line) {
  if (write(STDOUT_FILENO, Line, std::strlen(Line)) >= 0) {
    [[maybe_unused]] const ssize_t Ignored = write(STDOUT_FILENO, "\r\n", 2);
  }
}
#endif

}  // namespace

const char* FatalStopLine(int ErrorNumber, unsigned long Location) {
  static char Line[64];
  std::snprintf(Line, sizeof Line, "Runtime error %03d at %04lX:%04lX.", ErrorNumber & 0xFF,
                (Location >> 16) & 0xFFFF, Location & 0xFFFF);
  return Line;
}

void SetFatalStopHandler(FatalStopHandler NewHandler) { Handler = NewHandler; }

__attribute__((noinline)) void FatalStop(int ErrorNumber) {
  if (Handler != nullptr) Handler(ErrorNumber);  // returns only by mistake: then stop as usual
#ifdef __EMSCRIPTEN__
  void* Caller = nullptr;
#else
  void* Caller = __builtin_extract_return_addr(__builtin_return_address(0));
#endif
  WriteStopLine(FatalStopLine(ErrorNumber, ProgramOffset(Caller)));
  EndProcess(static_cast<ExitCode>(ErrorNumber & 0xFF));
}
