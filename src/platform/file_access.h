// Reading a file at byte positions, and writing a whole buffer to a descriptor. A read position
// may lie anywhere, even below 0 or past the end; reads there deliver no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OpenFile {
  int Fd = -1;
  int64_t Position = 0;
};

struct ReadResult {
  size_t Delivered = 0;  // bytes placed at the start of the buffer
  int Error = 0;         // the system's error number when the read failed, else 0
};

// Opens Name for reading without waiting: the name of a FIFO with no writer cannot hang the
// open, and a terminal's never becomes the controlling one. The descriptor (close-on-exec), or -1
// with errno set.
[[nodiscard]] int OpenWithoutWaiting(const std::string& Name);

// Opens an existing regular file for reading; false for anything else (missing, directory,
// no access, device).
[[nodiscard]] bool OpenForReading(OpenFile& File, const std::string& Name);

// Moves to an absolute position; never refused.
void MoveTo(OpenFile& File, int64_t Position);

// Reads up to Size bytes at the current position and moves past what was delivered.
ReadResult ReadBytes(OpenFile& File, void* Buffer, size_t Size);

struct WriteResult {
  size_t Written = 0;  // bytes taken from the start of the buffer
  int Error = 0;       // the system's error number when a write failed, else 0
};

// Writes all Size bytes to Fd, going on after a signal and waiting where another program left
// Fd non-blocking; a write that takes no byte fails with ENOSPC. Safe in a signal handler.
WriteResult WriteAll(int Fd, const void* Data, size_t Size);

// Closes the file; the system's error number, or 0.
int CloseFile(OpenFile& File);
