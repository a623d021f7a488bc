// The fatal stop's location where the program runs as a process: the caller's code address as an
// offset into the loaded program, so that a location is the same every run; the line goes to
// standard output.
#include "platform/stop_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/fatal_stop.h"

namespace {

unsigned long ProgramOffset(void* Address) {
  Dl_info Info = {};
  const auto Raw = reinterpret_cast<uintptr_t>(Address);
  if (dladdr(Address, &Info) != 0 && Info.dli_fbase != nullptr) {
    return static_cast<unsigned long>(Raw - reinterpret_cast<uintptr_t>(Info.dli_fbase));
  }
  return static_cast<unsigned long>(Raw);
}

}  // namespace

void WriteStopLine(const char* Line) {
  if (write(STDOUT_FILENO, Line, std::strlen(Line)) >= 0) {
    [[maybe_unused]] const ssize_t Ignored = write(STDOUT_FILENO, "\r\n", 2);
  }
}

__attribute__((noinline)) void FatalStop(int ErrorNumber) {
  StopAt(ErrorNumber, ProgramOffset(__builtin_extract_return_addr(__builtin_return_address(0))));
}
