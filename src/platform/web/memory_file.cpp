// The browser's files are all in memory: the copy is a file of its own in the run's file system,
// removed when it is released (the reader's descriptor keeps what it reads).
#include "platform/memory_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_access.h"

std::optional<MemoryFile> OpenMemoryFile(std::span<const uint8_t> Bytes) {
  static unsigned Made = 0;
  MemoryFile File{-1, "/tmp/wirepose-model-" + std::to_string(++Made)};
  File.Fd = open(File.Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (File.Fd < 0) return std::nullopt;
  if (const int Error = WriteAll(File.Fd, Bytes.data(), Bytes.size()).Error) {
    ReleaseMemoryFile(File);
    errno = Error;
    return std::nullopt;
  }
  return File;
}

void ReleaseMemoryFile(MemoryFile& File) {
  if (File.Fd < 0) return;
  close(File.Fd);
  unlink(File.Name.c_str());
  File.Fd = -1;
}
