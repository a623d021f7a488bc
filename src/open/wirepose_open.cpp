// wirepose-open: shows any model file in the viewer, as ChooseLayout says. A file with the
// structure of the later MDL layout is shown through a copy the converter makes in a private
// temporary folder, which is removed when the viewer ends; one the converter refuses for what it
// holds is not shown; every other file goes to the viewer as it is.
//   wirepose-open [--hold-on-error] [--verbose] [--] FILE
// The viewer and the converter are the ones installed beside this program. Exit codes: the
// viewer's (a viewer ended by a signal ends this program by the same signal); the converter's,
// after its own line, when it cannot make the copy; 1 with the converter's line when it refuses
// what the file holds, and when a later-layout file cannot be examined or the temporary folder
// cannot be made or removed; 2 wrong arguments; 127 a program beside this one cannot be started.
// With --hold-on-error a run that ends with an error code waits for ENTER (or the end of standard
// input) before it ends, so that the terminal a desktop opened for it keeps the message on
// screen; one that ends well or by a signal ends at once. Without FILE (the menu entry run with
// no file) it says how a model is opened instead of the wrong-argument lines, and waits the same
// way before it ends with 2.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "model/later_layout.h"
#include "model/records.h"
#include "platform/file_access.h"
#include "platform/input_file.h"
#include "platform/options.h"
#include "platform/safe_text.h"

extern char** environ;

namespace {

constexpr int CannotStart = 127;

const char* const Program = "wirepose-open";
const char* const Usage =
    "Usage: wirepose-open [--hold-on-error] [--verbose] [--] FILE\n"
    "       wirepose-open --help | --version\n"
    "Shows the model FILE in wirepose. A file in the later MDL layout (Version 6) is shown\n"
    "through a copy that wirepose-convert makes in a private temporary folder, removed when\n"
    "the viewer ends; if wirepose-convert refuses what the file holds, its line says why and\n"
    "nothing is shown. Any other file goes to wirepose as it is.\n"
    "  --hold-on-error  after a run that ends with an error, wait for ENTER before closing\n"
    "  --verbose        say when a converted copy is shown\n"
    "  --               end the options, for a FILE whose name begins with -\n";

// The signals that end a process and are passed on to the running child. Those ignored when
// the program starts stay ignored, for the children too (as nohup leaves HUP).
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

void SayLine(const std::string& Line) {
  const std::string Text = Line + "\n";
  [[maybe_unused]] const ssize_t W = write(STDERR_FILENO, Text.data(), Text.size());
}

void Say(const std::string& Line) { SayLine(std::string(Program) + ": " + Line); }

// The folder this program was started from, where the viewer and the converter lie.
std::optional<std::string> ProgramFolder() {
  std::error_code Error;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) {
    Say("cannot find the folder of this program: " + Error.message());
    return std::nullopt;
  }
  return Self.parent_path().string();
}

// Whether File is a regular file whose Version field says the later layout. Opened without
// waiting, so that a FIFO cannot block; only a regular file is read, the viewer refuses the rest.
bool InLaterLayout(const std::string& File) {
  const int Fd = OpenWithoutWaiting(File);
  if (Fd < 0) return false;
  struct stat Info = {};
  std::array<uint8_t, VersionOffset + FieldSize> Start = {};
  const ssize_t Got = fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode)
                          ? pread(Fd, Start.data(), Start.size(), 0)
                          : -1;
  close(Fd);
  return Got > 0 && SaysLaterLayout(std::span(Start).first(static_cast<size_t>(Got)));
}

// What ChooseLayout makes of a file whose Version says the later layout, or why the file cannot
// be examined at all, which stops the run: such a file is never shown raw.
struct LayoutCheck {
  ChosenLayout Chosen;
  std::string Problem;
};
LayoutCheck CheckLayout(const std::string& File) {
  try {
    const InputFile In = OpenInputFile(File);
    if (!In.Problem.empty()) return {{}, In.Problem};
    return {ChooseLayout(In.Bytes), ""};
  } catch (const std::bad_alloc&) {
    return {{}, "needs more memory than this process may have"};
  }
}

struct Signals {
  bool Taken = false;  // whether the ending signals wait for this program
  sigset_t Waited;     // the ending signals handled here, and SIGCHLD
  sigset_t Before;     // the mask the program started with, which the children get
  sigset_t Defaulted;  // what the children get back at its default (SIGPIPE)
  int First = 0;       // the first ending signal that arrived, 0 while none has
};

// From here on the ending signals wait for this program, which passes them to its child; a
// failed write to standard error is a failed write, not the end of the program.
void TakeSignals(Signals& S) {
  S.Taken = true;
  sigemptyset(&S.Waited);
  sigemptyset(&S.Defaulted);
  for (const int Signal : EndingSignals) {
    struct sigaction Now = {};
    if (sigaction(Signal, nullptr, &Now) == 0 && Now.sa_handler != SIG_IGN)
      sigaddset(&S.Waited, Signal);
  }
  sigaddset(&S.Waited, SIGCHLD);
  sigprocmask(SIG_BLOCK, &S.Waited, &S.Before);
  struct sigaction Pipe = {};
  if (sigaction(SIGPIPE, nullptr, &Pipe) == 0 && Pipe.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
    sigaddset(&S.Defaulted, SIGPIPE);
  }
}

// The signals as the program started with them, from here on.
void GiveBackSignals(const Signals& S) {
  if (!S.Taken) return;
  signal(SIGPIPE, sigismember(&S.Defaulted, SIGPIPE) ? SIG_DFL : SIG_IGN);
  sigprocmask(SIG_SETMASK, &S.Before, nullptr);
}

// Takes an ending signal that is already waiting, without waiting for one.
void TakePending(Signals& S) {
  sigset_t Ending = S.Waited;
  sigdelset(&Ending, SIGCHLD);
  const timespec Now = {0, 0};
  int Signal = 0;
  while ((Signal = sigtimedwait(&Ending, nullptr, &Now)) > 0) {
    if (S.First == 0) S.First = Signal;
  }
}

// Ends the program by Signal, as the child it ran was ended; no core file is left behind.
[[noreturn]] void EndBy(int Signal) {
  if (Signal == SIGQUIT || Signal == SIGXCPU || Signal == SIGXFSZ || Signal == SIGABRT ||
      Signal == SIGSEGV || Signal == SIGBUS || Signal == SIGILL || Signal == SIGFPE ||
      Signal == SIGSYS || Signal == SIGTRAP) {
    const rlimit NoCore = {0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
  }
  signal(Signal, SIG_DFL);
  sigset_t Only;
  sigemptyset(&Only);
  sigaddset(&Only, Signal);
  raise(Signal);
  sigprocmask(SIG_UNBLOCK, &Only, nullptr);
  _exit(128 + Signal);  // reached only where the signal does not end a process
}

void SayEndedBy(int Signal) {
  Say("wirepose-convert was ended by signal " + std::to_string(Signal) + " (" + strsignal(Signal) +
      ")");
}

struct Outcome {
  int ExitCode = 0;  // when it exited
  int Signal = 0;    // the signal that ended it, 0 when it exited
};

// Runs Command in Folder (empty: this one), Quiet sending its output to /dev/null, and waits for
// its end; every ending signal that arrives meanwhile is passed on to it. Nullopt when it cannot
// be started, which has been said.
std::optional<Outcome> Run(Signals& S, const std::vector<std::string>& Command,
                           const std::string& Folder, bool Quiet) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Quiet) {
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!Folder.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setsigmask(&Attributes, &S.Before);
  posix_spawnattr_setsigdefault(&Attributes, &S.Defaulted);
  std::vector<char*> Args;
  for (const std::string& A : Command) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  pid_t Pid = -1;
  const int Error = posix_spawn(&Pid, Args[0], &Actions, &Attributes, Args.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  if (Error != 0) {
    Say("cannot run " + EscapedText(Command[0]) + ": " + std::strerror(Error));
    return std::nullopt;
  }
  for (;;) {
    int Status = 0;
    const pid_t Ended = waitpid(Pid, &Status, WNOHANG);
    if (Ended == Pid) {
      return WIFSIGNALED(Status) ? Outcome{0, WTERMSIG(Status)} : Outcome{WEXITSTATUS(Status), 0};
    }
    siginfo_t Info = {};
    const int Signal = sigwaitinfo(&S.Waited, &Info);
    if (Signal <= 0 || Signal == SIGCHLD) continue;
    if (S.First == 0) S.First = Signal;
    kill(Pid, Signal);
  }
}

// The private folder of the converted copy, or nullopt when it cannot be made (said).
std::optional<std::string> MakeFolder() {
  const char* Temp = std::getenv("TMPDIR");
  const std::string Parent = Temp != nullptr && *Temp != '\0' ? Temp : "/tmp";
  std::string Folder = Parent + "/wirepose-open-XXXXXX";
  if (mkdtemp(Folder.data()) == nullptr) {
    Say("cannot make a temporary folder in " + EscapedText(Parent) + ": " + std::strerror(errno));
    return std::nullopt;
  }
  return Folder;
}

// Removes the folder and what is in it; false when that failed (said).
bool RemoveFolder(const std::string& Folder) {
  std::error_code Error;
  std::filesystem::remove_all(Folder, Error);
  if (!Error) return true;
  Say("cannot remove the temporary folder " + EscapedText(Folder) + ": " + Error.message());
  return false;
}

// The viewer on File as it is, waited for; its exit code, or the end by its signal.
int ShowAsItIs(Signals& S, const std::string& Viewer, const std::string& File) {
  const std::optional<Outcome> Viewed = Run(S, {Viewer, File}, "", false);
  if (!Viewed) return CannotStart;
  if (Viewed->Signal != 0) EndBy(Viewed->Signal);
  return Viewed->ExitCode;
}

// File as a path that the converter and the input reader take as that file: a file called "-"
// is ./- there, where "-" is standard input. The viewer takes every name as a file's.
std::string AsFilePath(const std::string& File) { return File == "-" ? "./-" : File; }

// Shows File through a converted copy; its bytes have the later layout's structure.
int ShowConverted(Signals& S, const std::string& Folder, const std::string& File,
                  const std::string& Base, bool Verbose) {
  const std::string Viewer = Folder + "/wirepose";
  const std::optional<std::string> Copies = MakeFolder();
  if (!Copies) return Failed;
  const std::string Copy = *Copies + "/" + Base;
  const std::optional<Outcome> Converted =
      Run(S, {Folder + "/wirepose-convert", "--", AsFilePath(File), Copy}, "", false);
  std::optional<Outcome> Viewed;
  if (Converted && S.First == 0 && Converted->Signal == 0 && Converted->ExitCode == 0) {
    if (Verbose) Say(EscapedText(File) + " is in the later MDL layout; showing a converted copy");
    TakePending(S);
    if (S.First == 0) Viewed = Run(S, {Viewer, Base}, *Copies, false);
  } else if (Converted && S.First == 0 && Converted->Signal != 0) {
    SayEndedBy(Converted->Signal);
  }
  const bool Removed = RemoveFolder(*Copies);
  if (S.First != 0 && !Viewed) EndBy(S.First);  // the user ended the run before the viewer
  const std::optional<Outcome> Last = Viewed ? Viewed : Converted;
  if (!Last) return CannotStart;
  if (Last->Signal != 0) EndBy(Last->Signal);
  return Last->ExitCode == 0 && !Removed ? Failed : Last->ExitCode;
}

// Waits for ENTER or the end of standard input, after the line that asks for it; an ending
// signal meanwhile ends the program as it would have without this wait.
void HoldUntilEnter(const Signals& S) {
  GiveBackSignals(S);
  Say("press ENTER to close");
  for (;;) {
    char C = 0;
    const ssize_t Got = read(STDIN_FILENO, &C, 1);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0 && errno == EAGAIN) {  // left non-blocking by another program
      pollfd Wait = {STDIN_FILENO, POLLIN, 0};
      poll(&Wait, 1, -1);
      continue;
    }
    if (Got <= 0 || C == '\n') return;
  }
}

struct Request {
  std::string File;
  bool Hold = false;     // --hold-on-error
  bool Verbose = false;  // --verbose
};

// Shows the file; the exit code, unless the program ends by a signal or becomes the viewer.
int Open(const Request& R, Signals& S) {
  const std::optional<std::string> Folder = ProgramFolder();
  if (!Folder) return Failed;
  const std::string Viewer = *Folder + "/wirepose";
  const bool Later = InLaterLayout(AsFilePath(R.File));
  if (R.Hold || Later) TakeSignals(S);
  if (Later) {
    const LayoutCheck Check = CheckLayout(AsFilePath(R.File));
    TakePending(S);
    if (S.First != 0) EndBy(S.First);
    if (!Check.Problem.empty()) {
      Say(EscapedText(R.File) + ": " + Check.Problem);
      return Failed;
    }
    if (Check.Chosen.Choice == LayoutChoice::Refused) {
      SayLine(ConverterRefusal(AsFilePath(R.File), Check.Chosen.Refusal));
      return Failed;
    }
    if (Check.Chosen.Choice == LayoutChoice::Converted) {
      const size_t Slash = R.File.rfind('/');
      return ShowConverted(S, *Folder, R.File,
                           Slash == std::string::npos ? R.File : R.File.substr(Slash + 1),
                           R.Verbose);
    }
  }
  if (R.Hold) return ShowAsItIs(S, Viewer, R.File);
  GiveBackSignals(S);
  char* ViewerArgs[] = {const_cast<char*>(Viewer.c_str()), const_cast<char*>(R.File.c_str()),
                        nullptr};
  execv(ViewerArgs[0], ViewerArgs);
  Say("cannot run " + EscapedText(Viewer) + ": " + std::strerror(errno));
  return CannotStart;
}

}  // namespace

int main(int ArgCount, char** Args) {
  std::setlocale(LC_CTYPE, "");  // names in messages keep their UTF-8 where the terminal shows it
  Request R;
  const Option Options[] = {FlagOption("--hold-on-error", R.Hold),
                            FlagOption("--verbose", R.Verbose)};
  const CommandLine Line = ReadCommandLine(Options, ArgCount, Args);
  if (const std::optional<int> End = AnswerCommandLine(Program, Usage, Line)) return *End;
  const std::vector<std::string>& Files = Line.Operands;
  if (Files.empty() && R.Hold) {
    Say("no model given: open a .mdl file from the file manager, or run 'wirepose-open FILE'");
    HoldUntilEnter(Signals{});
    return WrongArguments;
  }
  if (Files.empty()) return RefuseArguments(Program, "FILE is missing");
  if (Files.size() > 1)
    return RefuseArguments(Program, "one FILE only: '" + EscapedText(Files[1]) + "' is one more");
  R.File = Files[0];
  Signals S;
  const int Code = Open(R, S);
  if (Code != 0 && R.Hold && S.First == 0) HoldUntilEnter(S);
  return Code;
}
