#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/fatal_stop.h"
#include "platform/file_access.h"
#include "platform/process_exit.h"

namespace {

constexpr char BreakMark[] = "^C\r\n";

extern "C" void OnBreakSignal(int) { BreakOff(); }

struct termios SavedTerminal = {};
volatile sig_atomic_t TerminalTaken = 0;

// Puts the terminal back, then lets the signal end the process as it would have.
extern "C" void OnEndingSignal(int Signal) {
  RestoreTerminal();
  signal(Signal, SIG_DFL);
  raise(Signal);
}

}  // namespace

void WriteText(std::string_view Text) {
  if (const int Error = WriteAll(STDOUT_FILENO, Text.data(), Text.size()).Error) FatalStop(Error);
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
    if (Got >= 0 || errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) FatalStop(errno);
    // An input left non-blocking by another program: wait for it as a blocking read would.
    pollfd Input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&Input, 1, -1) < 0 && errno != EINTR) FatalStop(errno);
  }
}

void SecureStandardStreams() {
  for (int Fd = STDIN_FILENO; Fd <= STDERR_FILENO; ++Fd) {
    if (fcntl(Fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int Null = open("/dev/null", O_RDONLY);  // the lowest free descriptor: Fd
    if (Null >= 0 && Null != Fd) {
      dup2(Null, Fd);
      close(Null);
    }
  }
}

void TakeConsole() {
  struct sigaction Action = {};
  sigemptyset(&Action.sa_mask);
  Action.sa_handler = OnBreakSignal;
  sigaction(SIGINT, &Action, nullptr);
  // A closed pipe makes the write fail (and the run stop) instead of killing the process silently.
  signal(SIGPIPE, SIG_IGN);
  if (tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return;  // not a terminal
  Action.sa_handler = OnEndingSignal;
  for (const int Signal : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(Signal, &Action, nullptr);
  struct termios Quiet = SavedTerminal;
  Quiet.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  TerminalTaken = tcsetattr(STDIN_FILENO, TCSANOW, &Quiet) == 0;
}

void RestoreTerminal() {
  if (TerminalTaken) tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
}

void BreakOff() {
  WriteAll(STDOUT_FILENO, BreakMark, sizeof BreakMark - 1);
  EndProcess(ExitCode::Break);
}
