#include "platform/file_access.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int OpenWithoutWaiting(const std::string& Name) {
  return open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool OpenForReading(OpenFile& File, const std::string& Name) {
  const int Fd = OpenWithoutWaiting(Name);
  if (Fd < 0) return false;
  struct stat Info = {};
  if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    close(Fd);
    return false;
  }
  File.Fd = Fd;
  File.Position = 0;
  return true;
}

void MoveTo(OpenFile& File, int64_t Position) { File.Position = Position; }

ReadResult ReadBytes(OpenFile& File, void* Buffer, size_t Size) {
  ReadResult Result;
  if (File.Position < 0) return Result;
  auto* Bytes = static_cast<char*>(Buffer);
  while (Result.Delivered < Size) {
    const ssize_t Got = pread(File.Fd, Bytes + Result.Delivered, Size - Result.Delivered,
                              static_cast<off_t>(File.Position));
    if (Got < 0) {
      if (errno == EINTR) continue;
      Result.Error = errno;
      break;
    }
    if (Got == 0) break;
    Result.Delivered += static_cast<size_t>(Got);
    File.Position += Got;
  }
  return Result;
}

WriteResult WriteAll(int Fd, const void* Data, size_t Size) {
  const auto* Bytes = static_cast<const char*>(Data);
  WriteResult Result;
  while (Result.Written < Size) {
    const ssize_t N = write(Fd, Bytes + Result.Written, Size - Result.Written);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0 && errno == EAGAIN) {
      pollfd Wait = {Fd, POLLOUT, 0};
      poll(&Wait, 1, -1);
      continue;
    }
    if (N <= 0) {
      Result.Error = N == 0 ? ENOSPC : errno;
      return Result;
    }
    Result.Written += static_cast<size_t>(N);
  }
  return Result;
}

int CloseFile(OpenFile& File) {
  const int Fd = File.Fd;
  File.Fd = -1;
  return close(Fd) == 0 ? 0 : errno;
}
