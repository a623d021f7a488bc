// An anonymous file, opened by its name under /proc; it goes with its last descriptor.
#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_access.h"

std::optional<MemoryFile> OpenMemoryFile(std::span<const uint8_t> Bytes) {
  const int Fd = memfd_create("wirepose-model", MFD_CLOEXEC);
  if (Fd < 0) return std::nullopt;
  if (const int Error = WriteAll(Fd, Bytes.data(), Bytes.size()).Error) {
    close(Fd);
    errno = Error;
    return std::nullopt;
  }
  return MemoryFile{Fd, "/proc/self/fd/" + std::to_string(Fd)};
}

void ReleaseMemoryFile(MemoryFile& File) {
  if (File.Fd >= 0) close(File.Fd);
  File.Fd = -1;
}
