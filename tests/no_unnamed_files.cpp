// Preloaded into a program, open refuses unnamed files (O_TMPFILE) as a file system without them
// does, so that the named temporary file that takes their place is tested on any file system.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int Refused(const char* Name, const char* Path, int Flags, va_list Rest) {
  if ((Flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const mode_t Mode = (Flags & O_CREAT) != 0 ? va_arg(Rest, mode_t) : 0;
  const auto Real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, Name));
  return Real(Path, Flags, Mode);
}

}  // namespace

extern "C" int open(const char* Path, int Flags, ...) {
  va_list Rest;
  va_start(Rest, Flags);
  const int Fd = Refused("open", Path, Flags, Rest);
  va_end(Rest);
  return Fd;
}

extern "C" int open64(const char* Path, int Flags, ...) {
  va_list Rest;
  va_start(Rest, Flags);
  const int Fd = Refused("open64", Path, Flags, Rest);
  va_end(Rest);
  return Fd;
}
