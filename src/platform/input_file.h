// An input file's bytes without a copy of the whole file, so that its size costs no memory.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Unmaps what OpenInputFile mapped.
struct MappedBytesRelease {
  size_t Size = 0;
  void operator()(const uint8_t* Address) const;
};

// A model file's bytes: a regular file mapped read-only, standard input ("-") read whole when it
// is not a regular file (a regular one is mapped from its current position). Move-only; the
// bytes live as long as the InputFile.
struct InputFile {
  std::span<const uint8_t> Bytes;  // the file's bytes, when Problem is empty
  struct stat Info = {};           // the file's status, to tell it from an output
  std::string Problem;             // the one-line reason, without the file's name; empty when read
  std::unique_ptr<const uint8_t, MappedBytesRelease> Mapping;  // owns mapped bytes
  std::vector<uint8_t> Copy;                                   // owns bytes read from a stream
};

// True when "-" as IN would read from a terminal (callers refuse that with exit 2: a model file
// is not typed).
[[nodiscard]] bool StandardInputIsTerminal();

// Opens Name ("-" for standard input) without waiting on a FIFO and takes its bytes. Problems:
// "cannot open: ...", "is a folder, not a model file", "is not a regular file" (a named FIFO or
// device), "cannot be mapped into memory: ...", "cannot read at offset N: ...".
[[nodiscard]] InputFile OpenInputFile(const std::string& Name);
