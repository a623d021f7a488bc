#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/fatal_stop.h"
#include "platform/process_exit.h"

namespace {

constexpr char BreakMark[] = "^C\r\n";

// Writes every byte or returns the error number of the failed write.
int WriteAll(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t Written = write(Fd, Data, Size);
    if (Written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    Data += Written;
    Size -= static_cast<size_t>(Written);
  }
  return 0;
}

extern "C" void OnBreakSignal(int) { BreakOff(); }

}  // namespace

void WriteText(std::string_view Text) {
  if (const int Error = WriteAll(STDOUT_FILENO, Text.data(), Text.size())) FatalStop(Error);
}

void WriteLine(std::string_view Text) {
  WriteText(Text);
  WriteText("\r\n");
}

void ReadLineAndDiscard() {
  for (;;) {
    char Byte = 0;
    const ssize_t Got = read(STDIN_FILENO, &Byte, 1);
    if (Got == 0 || (Got == 1 && Byte == '\n')) return;
    if (Got < 0 && errno != EINTR) FatalStop(errno);
  }
}

void InstallBreakHandler() {
  struct sigaction Action = {};
  Action.sa_handler = OnBreakSignal;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGINT, &Action, nullptr);
  // A closed pipe makes the write fail (and the run stop) instead of killing the process silently.
  signal(SIGPIPE, SIG_IGN);
}

void BreakOff() {
  WriteAll(STDOUT_FILENO, BreakMark, sizeof BreakMark - 1);
  EndProcess(ExitCode::Break);
}
