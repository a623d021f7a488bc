#include "platform/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/file_access.h"

namespace {

constexpr size_t ReadBlock = 65536;

std::string SystemError(int Error) { return std::strerror(Error); }

// Maps the regular file Fd from Start to its end.
void Map(InputFile& In, int Fd, off_t Start) {
  const auto Size = static_cast<size_t>(In.Info.st_size);
  if (Start >= In.Info.st_size || Size == 0) return;  // nothing to map: no bytes
  void* Address = mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
  if (Address == MAP_FAILED) {
    In.Problem = "cannot be mapped into memory: " + SystemError(errno);
    return;
  }
  In.Mapping = {static_cast<const uint8_t*>(Address), MappedBytesRelease{Size}};
  In.Bytes = std::span<const uint8_t>(In.Mapping.get(), Size).subspan(static_cast<size_t>(Start));
}

// Reads the stream Fd to its end; a non-blocking one is waited on.
void ReadWhole(InputFile& In, int Fd) {
  size_t Got = 0;
  try {
    for (;;) {
      if (In.Copy.size() - Got < ReadBlock) In.Copy.resize(Got + ReadBlock);
      const ssize_t N = read(Fd, In.Copy.data() + Got, In.Copy.size() - Got);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0 && errno == EAGAIN) {
        pollfd Wait = {Fd, POLLIN, 0};
        poll(&Wait, 1, -1);
        continue;
      }
      if (N < 0) {
        In.Problem = "cannot read at offset " + std::to_string(Got) + ": " + SystemError(errno);
        return;
      }
      if (N == 0) break;
      Got += static_cast<size_t>(N);
    }
  } catch (const std::bad_alloc&) {
    In.Problem = "cannot read at offset " + std::to_string(Got) +
                 ": more memory is needed than this process may have";
    return;
  }
  In.Copy.resize(Got);
  In.Bytes = In.Copy;
}

}  // namespace

void MappedBytesRelease::operator()(const uint8_t* Address) const {
  munmap(const_cast<uint8_t*>(Address), Size);
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

InputFile OpenInputFile(const std::string& Name) {
  InputFile In;
  const bool Standard = Name == "-";
  const int Fd = Standard ? STDIN_FILENO : OpenWithoutWaiting(Name);
  if (Fd < 0) {
    In.Problem = "cannot open: " + SystemError(errno);
    return In;
  }
  if (fstat(Fd, &In.Info) != 0) {
    In.Problem = "cannot open: " + SystemError(errno);
  } else if (S_ISDIR(In.Info.st_mode)) {
    In.Problem = "is a folder, not a model file";
  } else if (S_ISREG(In.Info.st_mode)) {
    const off_t Start = Standard ? lseek(Fd, 0, SEEK_CUR) : 0;
    Map(In, Fd, Start < 0 ? 0 : Start);
  } else if (Standard) {
    ReadWhole(In, Fd);
  } else {
    In.Problem = "is not a regular file";
  }
  if (!Standard) close(Fd);
  return In;
}
