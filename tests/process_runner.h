// Running build/wirepose (or another program) as a child: its output bytes and exit code.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  std::string Output;  // standard output
  std::string Errors;  // standard error, when captured
  int ExitCode = -1;   // -1 when it did not exit normally
  int Signal = 0;      // the signal that ended it, if one did
};

struct ProcessOptions {
  std::string Input;               // written to standard input, which is then closed
  std::vector<std::string> Unset;  // environment variables removed
  std::vector<std::string> Set;    // "NAME=value" entries added
  bool CaptureErrors = false;      // standard error into the result, else the test's own
  std::vector<int> Closed;         // standard descriptors the child starts without
  std::string OutputPath;          // standard output into this file instead of the result
  bool NonBlockingInput = false;   // standard input starts in O_NONBLOCK, as others may leave it
  bool OwnGroup = false;           // the child leads a process group of its own, as a job does
  // Standard input, output and errors are a new pseudo-terminal, the controlling terminal of a
  // session the child leads, as a terminal window gives them; InputFd and OutputFd are its
  // master, and Output gets all the child writes. Not with OwnGroup.
  bool Terminal = false;
};

// Runs the program to its end.
ProcessResult RunProcess(const std::vector<std::string>& Command,
                         const ProcessOptions& Options = {});

// A child that keeps running while the test talks to it.
struct Child {
  int Pid = -1;
  int InputFd = -1;
  int OutputFd = -1;
  int ErrorFd = -1;
};

[[nodiscard]] Child StartProcess(const std::vector<std::string>& Command,
                                 const ProcessOptions& Options = {});

// Everything the child writes until it ends, and its exit code; gives up (killing it) after
// TimeoutSeconds.
ProcessResult FinishProcess(Child& C, double TimeoutSeconds);

// The paths of the viewer, the converter and the fixture folder, from the build.
std::string ViewerPath();
std::string ConverterPath();
std::string FixturePath(const std::string& Name);
