#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

std::vector<std::string> Environment(const ProcessOptions& Options) {
  std::vector<std::string> Env;
  for (char** E = environ; *E != nullptr; ++E) {
    const std::string Entry = *E;
    const std::string Name = Entry.substr(0, Entry.find('='));
    bool Drop = false;
    for (const std::string& U : Options.Unset) Drop |= Name == U;
    for (const std::string& S : Options.Set) Drop |= Name == S.substr(0, S.find('='));
    if (!Drop) Env.push_back(Entry);
  }
  Env.insert(Env.end(), Options.Set.begin(), Options.Set.end());
  return Env;
}

std::vector<char*> Pointers(std::vector<std::string>& Strings) {
  std::vector<char*> P;
  for (std::string& S : Strings) P.push_back(S.data());
  P.push_back(nullptr);
  return P;
}

}  // namespace

namespace {

// A new pseudo-terminal's master, and the name of its other end; -1 when none can be had.
int OpenTerminal(std::string& Name) {
  const int Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (Master < 0) return -1;
  const char* Slave = grantpt(Master) == 0 && unlockpt(Master) == 0 ? ptsname(Master) : nullptr;
  if (Slave == nullptr) {
    close(Master);
    return -1;
  }
  Name = Slave;
  return Master;
}

}  // namespace

Child StartProcess(const std::vector<std::string>& Command, const ProcessOptions& Options) {
  int In[2] = {-1, -1};
  int Out[2] = {-1, -1};
  int Err[2] = {-1, -1};
  std::string Terminal;
  const int Master = Options.Terminal ? OpenTerminal(Terminal) : -1;
  if ((Options.Terminal ? Master < 0 : pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0) ||
      (Options.CaptureErrors && pipe2(Err, O_CLOEXEC) != 0)) {
    return {};
  }
  if (Options.NonBlockingInput) fcntl(In[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Options.Terminal) {
    // Opened after the new session starts, the terminal becomes its controlling one.
    posix_spawn_file_actions_addopen(&Actions, 0, Terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&Actions, 0, 1);
    posix_spawn_file_actions_adddup2(&Actions, 0, 2);
  } else {
    posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  }
  if (Options.CaptureErrors) posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
  if (!Options.OutputPath.empty())
    posix_spawn_file_actions_addopen(&Actions, 1, Options.OutputPath.c_str(), O_WRONLY, 0);
  for (const int Fd : Options.Closed) posix_spawn_file_actions_addclose(&Actions, Fd);
  std::vector<std::string> Args = Command;
  std::vector<std::string> Env = Environment(Options);
  std::vector<char*> ArgPointers = Pointers(Args);
  std::vector<char*> EnvPointers = Pointers(Env);
  // The child starts with every signal at its default and none blocked, whatever the test process
  // ignores (a broken pipe, below): a program must not pass because a signal cannot reach it.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t All;
  sigset_t None;
  sigfillset(&All);
  sigemptyset(&None);
  posix_spawnattr_setsigdefault(&Attributes, &All);
  posix_spawnattr_setsigmask(&Attributes, &None);
  short Flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (Options.OwnGroup) {
    Flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&Attributes, 0);
  }
  if (Options.Terminal) Flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&Attributes, Flags);
  Child C;
  if (posix_spawn(&C.Pid, Args[0].c_str(), &Actions, &Attributes, ArgPointers.data(),
                  EnvPointers.data()) != 0) {
    C.Pid = -1;
  }
  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  if (Options.Terminal) {
    C.InputFd = Master;
    C.OutputFd = fcntl(Master, F_DUPFD_CLOEXEC, 0);
  } else {
    close(In[0]);
    close(Out[1]);
    C.InputFd = In[1];
    C.OutputFd = Out[0];
  }
  if (Options.CaptureErrors) close(Err[1]);
  C.ErrorFd = Err[0];
  signal(SIGPIPE, SIG_IGN);
  if (!Options.Input.empty()) {
    [[maybe_unused]] const ssize_t W = write(C.InputFd, Options.Input.data(), Options.Input.size());
  }
  return C;
}

ProcessResult FinishProcess(Child& C, double TimeoutSeconds) {
  ProcessResult Result;
  if (C.InputFd >= 0) close(C.InputFd);
  C.InputFd = -1;
  const auto Deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
  // Both streams are read as they come, so that neither pipe fills while the other is awaited.
  pollfd P[2] = {{C.OutputFd, POLLIN, 0}, {C.ErrorFd, POLLIN, 0}};
  std::string* Into[2] = {&Result.Output, &Result.Errors};
  while (P[0].fd >= 0 || P[1].fd >= 0) {
    if (poll(P, 2, 50) > 0) {
      for (int I = 0; I < 2; ++I) {
        if (P[I].fd < 0 || P[I].revents == 0) continue;
        char Buffer[4096];
        const ssize_t Got = read(P[I].fd, Buffer, sizeof Buffer);
        if (Got > 0) {
          Into[I]->append(Buffer, static_cast<size_t>(Got));
        } else {
          close(P[I].fd);
          P[I].fd = -1;
        }
      }
    }
    if (std::chrono::steady_clock::now() > Deadline) {
      kill(C.Pid, SIGKILL);
      break;
    }
  }
  for (const pollfd& Open : P) {
    if (Open.fd >= 0) close(Open.fd);
  }
  C.OutputFd = -1;
  C.ErrorFd = -1;
  int Status = 0;
  waitpid(C.Pid, &Status, 0);
  if (WIFEXITED(Status)) Result.ExitCode = WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) Result.Signal = WTERMSIG(Status);
  return Result;
}

ProcessResult RunProcess(const std::vector<std::string>& Command, const ProcessOptions& Options) {
  Child C = StartProcess(Command, Options);
  return FinishProcess(C, 20);
}

std::string ViewerPath() { return WIREPOSE_PATH; }
std::string ConverterPath() { return CONVERTER_PATH; }
std::string FixturePath(const std::string& Name) { return std::string(FIXTURE_DIR) + "/" + Name; }
