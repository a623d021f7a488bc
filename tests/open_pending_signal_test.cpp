// wirepose-open started with an ending signal already waiting for it: blocked by the program that
// started it, and sent before the start. It ends by that signal before it shows anything, as it
// would have had the signal come a moment later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"
#include "scratch_folder.h"

extern char** environ;

namespace {

// Command started with Signal blocked and pending, the environment with Set added and no
// display; its standard streams are pipes, as StartProcess gives them.
Child StartWithSignalPending(const std::vector<std::string>& Command, int Signal,
                             const std::vector<std::string>& Set) {
  std::vector<std::string> Environment = Set;
  for (char** E = environ; *E != nullptr; ++E) {
    const std::string Entry = *E;
    const std::string Name = Entry.substr(0, Entry.find('='));
    if (Name != "DISPLAY" && Name != "WAYLAND_DISPLAY" && Name != "SDL_VIDEODRIVER" &&
        Name != "TMPDIR")
      Environment.push_back(Entry);
  }
  std::vector<char*> Args;
  for (const std::string& A : Command) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  std::vector<char*> Env;
  for (std::string& E : Environment) Env.push_back(E.data());
  Env.push_back(nullptr);
  int In[2], Out[2], Err[2];
  if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0)
    return {};
  Child C;
  C.Pid = fork();
  if (C.Pid == 0) {  // only calls that are safe between fork and exec
    dup2(In[0], STDIN_FILENO);
    dup2(Out[1], STDOUT_FILENO);
    dup2(Err[1], STDERR_FILENO);
    sigset_t Only;
    sigemptyset(&Only);
    sigaddset(&Only, Signal);
    sigprocmask(SIG_SETMASK, &Only, nullptr);
    signal(Signal, SIG_DFL);
    kill(getpid(), Signal);
    execve(Args[0], Args.data(), Env.data());
    _exit(127);
  }
  close(In[0]);
  close(Out[1]);
  close(Err[1]);
  C.InputFd = In[1];
  C.OutputFd = Out[0];
  C.ErrorFd = Err[0];
  return C;
}

// A later-layout file, whose copy wirepose-open would make in TMPDIR: it is never made, nothing
// is said or shown, and the run ends by the signal, with --hold-on-error too.
TEST(OpenWithASignalPending, EndsByItBeforeShowingAnything) {
  const ScratchFolder Temp;
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool Hold : {false, true}) {
      const std::string What = std::string(strsignal(Signal)) + (Hold ? ", holding" : "");
      std::vector<std::string> Command = {OPEN_PATH};
      if (Hold) Command.push_back("--hold-on-error");
      Command.push_back(FixturePath("later_sample.mdl"));
      Child C = StartWithSignalPending(Command, Signal, {"TMPDIR=" + Temp.Path()});
      ASSERT_GT(C.Pid, 0) << What;
      const ProcessResult R = FinishProcess(C, 20);
      EXPECT_EQ(R.Signal, Signal) << What << ", exit code " << R.ExitCode;
      EXPECT_EQ(R.Output, "") << What;
      EXPECT_EQ(R.Errors, "") << What;
      EXPECT_TRUE(std::filesystem::is_empty(Temp.Dir)) << What;
    }
  }
}

}  // namespace
