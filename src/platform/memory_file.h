// A file in memory that a reader opening files by name can open: how a converted model, or one
// read from standard input, reaches the model reader, which reads every file by its name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct MemoryFile {
  int Fd = -1;
  std::string Name;  // opens the file until it is released
};

// A file holding Bytes, or nothing with errno set.
[[nodiscard]] std::optional<MemoryFile> OpenMemoryFile(std::span<const uint8_t> Bytes);

// Lets the file go once its reader has a descriptor of its own.
void ReleaseMemoryFile(MemoryFile& File);
