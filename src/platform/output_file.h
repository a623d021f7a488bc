// The one writer of the companion programs' outputs: an output appears whole or not at all, and
// only ever as a regular file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Call once at the start of a companion program: from then on INT, TERM, HUP and QUIT cancel any
// output (nothing is put in place after one has arrived; a half-written output is undone) and the
// process ends by that signal (the shell sees 128 + its number). PIPE, ALRM, USR1, USR2, XCPU and
// XFSZ end it as they would, leaving nothing either. A signal ignored at the start stays ignored.
void CancelOutputOnEndingSignals();

// True when "-" as OUT would write to a terminal (callers refuse that with exit 2).
[[nodiscard]] bool StandardOutputIsTerminal();

// The reason WriteOutputFile would refuse Out before writing a byte, or nullopt: Out exists
// without Force, is not a regular file, is Input (its stat, may be null), or is a symbolic link
// to nothing or a loop.
[[nodiscard]] std::optional<std::string> CheckOutputFile(const std::string& Out, bool Force,
                                                         const struct stat* Input);

// Writes Data as the complete file Out, or to standard output for "-". Never over an existing
// Out without Force; never over Input (the input's stat, may be null); Out that exists and is not
// a regular file is refused even with Force; a symlink's target is replaced and the link stays;
// a dangling link or loop is refused. With Force the replaced file keeps its mode bits, and owner
// and group where the process may set them (set-user-ID and set-group-ID only with them).
// The bytes go to an unnamed file in Out's folder that is linked into place once complete and
// synced, so that no signal (not even KILL) and no file size limit leaves anything behind.
// nullopt on success, else the one-line reason (without program name or file name), e.g.
// "exists (use -f to replace it)", "is a directory, not a file: it is never replaced",
// "writing failed at offset N of M: No space left on device".
[[nodiscard]] std::optional<std::string> WriteOutputFile(const std::string& Out,
                                                         std::span<const uint8_t> Data, bool Force,
                                                         const struct stat* Input);

// Where an output's bytes go: Out itself, or the file its symbolic link names.
struct OutputTarget {
  std::string Path;
  bool Exists = false;
  struct stat Info = {};  // of the existing file
};

// An output written a part at a time as it is made, then put in place as WriteOutputFile puts
// its bytes, with the same refusals, promises and lines: the parts go to the unnamed (or hidden
// temporary) file, which FinishOutput links into place once complete and synced; for "-" they go
// to standard output as they come. Its fields are for these functions alone.
struct OutputStream {
  std::string Out;
  bool Force = false;
  bool HasInput = false;
  struct stat Input = {};
  OutputTarget Target;
  int Fd = -1;
  bool Unnamed = false;
  std::string Temp;  // the temporary file's name where the file system has no unnamed files
  size_t Written = 0;
  std::optional<size_t> Size;  // the whole output's, where known from the start (for the lines)
};

// Starts the output Out: the reason WriteOutputFile would refuse it or could not create its file,
// or nullopt.
[[nodiscard]] std::optional<std::string> StartOutput(OutputStream& S, const std::string& Out,
                                                     bool Force, const struct stat* Input);

// Writes the next part; the reason it failed, as "writing failed at offset N: REASON", or nullopt.
[[nodiscard]] std::optional<std::string> WriteOutputPart(OutputStream& S,
                                                         std::span<const uint8_t> Data);

// Puts the complete output in place (as WriteOutputFile does), or else leaves nothing of it; the
// reason it could not, or nullopt.
[[nodiscard]] std::optional<std::string> FinishOutput(OutputStream& S);

// Drops an output not finished: nothing of it is left (standard output keeps what it was given).
void AbandonOutput(OutputStream& S);
