// Preloaded into a program, fsync fails with EIO, as on a disk that loses what was written, so
// that an output whose bytes never reached the disk is seen to be left nowhere.
#include <unistd.h>

#include <cerrno>

extern "C" int fsync(int /*Fd*/) {
  errno = EIO;
  return -1;
}
