// The viewer as a user starts it: texts, their bytes and the exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "model/model_file.h"
#include "platform/fatal_stop.h"
#include "process_runner.h"
#include "scratch_folder.h"
#include "shell/header_report.h"
#include "shell/usage_screen.h"

namespace {

const char* const HelpLine = "For help run WIREPOSE without parameters\r\n";

// The viewer run to its end, its standard error captured: the viewer writes only console lines,
// so anything there (a library's chatter) fails the test.
ProcessResult RunViewer(const std::vector<std::string>& Command, ProcessOptions Options = {}) {
  Options.CaptureErrors = true;
  ProcessResult R = RunProcess(Command, Options);
  EXPECT_EQ(R.Errors, "") << Command.back();
  return R;
}

TEST(Process, UsageScreenWithoutArgument) {
  for (const std::vector<std::string>& Command :
       {std::vector<std::string>{ViewerPath()}, {ViewerPath(), "", " \t "}}) {
    const ProcessResult R = RunViewer(Command);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Output,
              "Wirepose viewer v0.1VB (=Very Beta) by\r\n"
              "  The Wirepose developers\r\n"
              "  wirepose@example.org\r\n"
              "\r\n"
              "Usage: WIREPOSE mdlfile.mdl\r\n"
              "\r\n"
              "  Example: WIREPOSE player.mdl\r\n"
              "\r\n"
              "Use the Keypad to control movement of frame:\r\n"
              "Numlock toggles between strafe and rotate\r\n"
              "Numlock OFF:\r\n"
              "   PgUp,PgDn,Left,Right,Up,Down control strafe\r\n"
              "Numlock ON:\r\n"
              "   Home,PgUp,Up,Down,Left,Right control rotate\r\n"
              "\r\n"
              "\"+\"/\"-\" Zooming, ENTER Freeze\r\n"
              "Space/\"\\\" Next/Last frame\r\n"
              "ESC ends program\r\n");
  }
}

TEST(Process, FileMessagesAndExitCodes) {
  struct Case {
    std::string Name;
    const char* Message;
    int Code;
  };
  const std::string Long(100, 'x');
  for (const Case& C :
       {Case{FixturePath("nothing-here.mdl"), "MDL file not found\r\n", 2},
        Case{FIXTURE_DIR, "MDL file not found\r\n", 2},
        Case{"/dev/null", "MDL file not found\r\n", 2}, Case{Long, "MDL file not found\r\n", 2},
        Case{"-h", "MDL file not found\r\n", 2},
        Case{FixturePath("empty.mdl"), "MDL file is invalid\r\n", 3},
        Case{FixturePath("cut_triangles.mdl"), "MDL file is invalid\r\n", 3},
        Case{FixturePath("too_many.mdl"), "MDL file is invalid\r\n", 3}}) {
    const ProcessResult R = RunViewer({ViewerPath(), C.Name});
    EXPECT_EQ(R.ExitCode, C.Code) << C.Name;
    EXPECT_EQ(R.Output, std::string(C.Message) + HelpLine) << C.Name;
  }
}

// The file name is taken whole: a long path that exists opens, and a long name whose first 79
// bytes name another file does not open that file.
TEST(Process, TheFileNameIsTakenWhole) {
  const ScratchFolder Scratch;
  const std::string Dir = Scratch / ("wirepose-" + std::string(120, 'd'));
  const std::string Path = Dir + "/model.mdl";  // well over 79 bytes
  std::filesystem::create_directory(Dir);
  std::filesystem::copy_file(FixturePath("odd_header.mdl"), Path);
  const ProcessResult Opened =
      RunViewer({ViewerPath(), "", Path, "ignored"},
                {.Input = "\n", .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  EXPECT_EQ(Opened.Output.substr(0, 4), "ID: ");

  ASSERT_LT(Scratch.Path().size(), 78u) << "TMPDIR is too long a name for this test";
  const std::string Short = Scratch / std::string(78 - Scratch.Path().size(), 'n');  // 79 bytes
  std::filesystem::copy_file(FixturePath("odd_header.mdl"), Short);
  const ProcessResult Other = RunViewer({ViewerPath(), Short + "-more"});
  EXPECT_EQ(Other.ExitCode, 2);
  EXPECT_EQ(Other.Output, std::string("MDL file not found\r\n") + HelpLine);
}

TEST(Process, ReportThenNoDisplay) {
  Model M;
  ASSERT_EQ(LoadModel(M, FixturePath("odd_header.mdl")), LoadOutcome::Loaded);
  for (const char* Input : {"typed text\n", ""}) {  // end of input counts as ENTER
    const ProcessResult R =
        RunViewer({ViewerPath(), FixturePath("odd_header.mdl")},
                  {.Input = Input, .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
    EXPECT_EQ(R.Output,
              HeaderReportText(M.Header) + "Graphics mode not supportedGraphics error (9)\r\n");
    EXPECT_EQ(R.ExitCode, 2);
  }
}

// A loaded SDL whose major version is not the one the viewer was built for: after the ENTER
// wait, the driver cannot be registered.
TEST(Process, AnotherSdlVersionCannotBeTheDriver) {
  const ProcessResult R = RunViewer(
      {ViewerPath(), FixturePath("triangle.mdl")},
      {.Input = "\n",
       .Set = {"LD_PRELOAD=" OTHER_SDL_VERSION, "ASAN_OPTIONS=verify_asan_link_order=0"}});
  EXPECT_EQ(R.ExitCode, 1);
  const std::string Prompt = "Press ENTER to continue\r\n";
  ASSERT_NE(R.Output.find(Prompt), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.substr(R.Output.find(Prompt) + Prompt.size()),
            "Could not initialize graphics driver\r\n");
}

TEST(Process, ReportBytesOfAFixture) {
  const ProcessResult R =
      RunViewer({ViewerPath(), FixturePath("odd_header.mdl")},
                {.Input = "\n", .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  EXPECT_EQ(R.Output.substr(0, R.Output.find("Graphics mode")),
            std::string("ID: A\0\r\n\r\n", 10) +
                "Version: -7\r\n\r\n"
                "X Scale: 1.00000\r\n"
                "Y Scale: -0.00000\r\n"
                "Z Scale: 0.01563\r\n"
                "X Origin:     NAN\r\n"
                "Y Origin:    -INF\r\n"
                "Z Origin:  3.39999995214436425E+0038\r\n"
                "Radius: 123456.78906\r\n"
                "X Offset: -0.00000\r\n"
                "Y Offset: 10.00000\r\n"
                "Z Offset: 1152921504606846980.00000\r\n"
                "\r\n"
                "Number of textures: 0\r\n"
                "Texture width: -3\r\n"
                "Texture height: 2147483647\r\n"
                "Number of vertices: 0\r\n"
                "Number of triangles: -5\r\n"
                "Number of frames: 0\r\n"
                "-2147483648\r\n"
                "Press ENTER to continue\r\n");
}

TEST(Process, InterruptAtThePromptIsABreak) {
  Child C = StartProcess({ViewerPath(), FixturePath("triangle.mdl")});
  // Wait for the prompt, then interrupt while the ENTER line is read.
  std::string Seen;
  while (Seen.find("Press ENTER to continue\r\n") == std::string::npos) {
    char Buffer[256];
    const ssize_t Got = read(C.OutputFd, Buffer, sizeof Buffer);
    ASSERT_GT(Got, 0);
    Seen.append(Buffer, static_cast<size_t>(Got));
  }
  kill(C.Pid, SIGINT);
  const ProcessResult R = FinishProcess(C, 10);
  EXPECT_EQ(R.Output, "^C\r\n");
  EXPECT_EQ(R.ExitCode, 255);
}

}  // namespace

namespace {

const std::vector<std::string> NoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// Where no window can open, standard error stays empty and the console line says why.
TEST(Process, NothingOnStandardErrorWithoutAWindow) {
  const ScratchFolder Runtime;  // a runtime folder that holds no compositor's socket
  struct Case {
    const char* What;
    std::vector<std::string> Unset;
    std::vector<std::string> Set;
  };
  const std::vector<Case> Cases = {
      {"no display", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}, {}},
      {"Wayland only, no runtime folder",
       {"DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
       {"WAYLAND_DISPLAY=wayland-9"}},
      {"Wayland only, no compositor",
       {"DISPLAY", "SDL_VIDEODRIVER"},
       {"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=" + Runtime.Path()}},
      {"no X server at DISPLAY", {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {"DISPLAY=:4242"}},
      {"an unknown SDL_VIDEODRIVER", {}, {"SDL_VIDEODRIVER=nonsense"}},
      // Drivers that show no window: waiting on them the viewer would run unseen.
      {"SDL_VIDEODRIVER naming the dummy driver", {}, {"SDL_VIDEODRIVER=dummy"}},
      {"SDL_VIDEODRIVER naming the offscreen driver", {}, {"SDL_VIDEODRIVER=offscreen"}},
      {"SDL_VIDEODRIVER naming the evdev driver", {}, {"SDL_VIDEODRIVER=evdev"}},
  };
  for (const Case& C : Cases) {
    const ProcessResult R =
        RunViewer({ViewerPath(), FixturePath("triangle.mdl")},
                  {.Input = "\n", .Unset = C.Unset, .Set = C.Set, .CaptureErrors = true});
    EXPECT_EQ(R.ExitCode, 2) << C.What;
    EXPECT_TRUE(
        R.Output.ends_with("Press ENTER to continue\r\n"
                           "Graphics mode not supportedGraphics error (9)\r\n"))
        << C.What << ": " << R.Output;
    EXPECT_EQ(R.Errors, "") << C.What;
  }
}

// Started with standard input closed, the ENTER wait reads an empty input, never the model: a
// large model without a line feed goes on at once. Started with standard output closed or full,
// the first console line is a failed write: its fatal stop, with the system's error number.
TEST(Process, ClosedAndFullStandardStreams) {
  const ScratchFolder Scratch;
  const std::string Big = Scratch / "no-line-feed.mdl";
  std::filesystem::copy_file(FixturePath("triangle.mdl"), Big);
  std::filesystem::resize_file(Big, 64 << 20);  // 64 MiB of zero bytes after the model
  Child C = StartProcess({ViewerPath(), Big}, {.Unset = NoDisplay, .Closed = {0}});
  const ProcessResult NoInput = FinishProcess(C, 10);
  EXPECT_EQ(NoInput.ExitCode, 2);
  EXPECT_TRUE(
      NoInput.Output.ends_with("Press ENTER to continue\r\nGraphics mode not supported"
                               "Graphics error (9)\r\n"))
      << NoInput.Output;

  const ProcessResult Closed =
      RunViewer({ViewerPath(), FixturePath("triangle.mdl")}, {.Unset = NoDisplay, .Closed = {1}});
  EXPECT_EQ(Closed.ExitCode, EBADF);
  EXPECT_EQ(Closed.Output, "");
  const ProcessResult Full = RunViewer({ViewerPath(), FixturePath("triangle.mdl")},
                                       {.Unset = NoDisplay, .OutputPath = "/dev/full"});
  EXPECT_EQ(Full.ExitCode, ENOSPC);
}

// Standard input that cannot be read at all: the ENTER wait's failed read is a fatal stop with
// the system's error number, not a wait that never ends.
TEST(Process, AnUnreadableInputAtTheEnterWaitIsAFatalStop) {
  struct Case {
    const char* What;
    const char* Input;  // the shell's redirection of standard input
    int ErrorNumber;
  };
  for (const Case& C : {Case{"a folder", "< /", EISDIR},
                        Case{"a descriptor open only for writing", "0> /dev/null", EBADF}}) {
    Child Run = StartProcess({"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + C.Input,
                              ViewerPath(), FixturePath("triangle.mdl")},
                             {.Unset = NoDisplay, .CaptureErrors = true});
    const ProcessResult R = FinishProcess(Run, 10);
    EXPECT_EQ(R.ExitCode, C.ErrorNumber) << C.What;
    EXPECT_EQ(R.Errors, "") << C.What;
    const std::string Prompt = "Press ENTER to continue\r\n";
    const size_t At = R.Output.find(Prompt);
    ASSERT_NE(At, std::string::npos) << C.What << ": " << R.Output;
    const std::string Line = FatalStopLine(C.ErrorNumber, 0);  // "... at 0000:0000."
    const std::string Rest = R.Output.substr(At + Prompt.size());
    EXPECT_TRUE(Rest.starts_with(Line.substr(0, Line.find(" at ") + 4)) &&
                Rest.size() == Line.size() + 2 && Rest.ends_with(".\r\n"))
        << C.What << ": " << Rest;
  }
}

// Standard input left non-blocking by another program: the ENTER wait still waits for the line,
// and still ends at the end of input.
TEST(Process, TheEnterWaitWaitsOnANonBlockingInput) {
  for (const bool Line : {true, false}) {
    Child C = StartProcess({ViewerPath(), FixturePath("triangle.mdl")},
                           {.Unset = NoDisplay, .CaptureErrors = true, .NonBlockingInput = true});
    std::string Seen;
    while (Seen.find("Press ENTER to continue\r\n") == std::string::npos) {
      char Buffer[256];
      const ssize_t Got = read(C.OutputFd, Buffer, sizeof Buffer);
      ASSERT_GT(Got, 0) << Seen;
      Seen.append(Buffer, static_cast<size_t>(Got));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(C.Pid, nullptr, WNOHANG), 0) << "the viewer did not wait: " << Line;
    if (Line) {
      ASSERT_EQ(write(C.InputFd, "typed\n", 6), 6);
    }
    const ProcessResult R = FinishProcess(C, 10);  // closes the input: its end
    EXPECT_EQ(R.Output, "Graphics mode not supportedGraphics error (9)\r\n") << Line;
    EXPECT_EQ(R.ExitCode, 2) << Line;
    EXPECT_EQ(R.Errors, "") << Line;
  }
}

// The viewer on a terminal of its own (a pseudo-terminal it has as its controlling terminal),
// stopped at the ENTER prompt by Stop; what the terminal showed, how it ended, and whether the
// terminal echoes control characters again afterwards.
struct TerminalRun {
  std::string Shown;
  int Status = 0;
  bool EchoesControlAfter = false;
};

TerminalRun RunOnTerminal(const std::function<void(int Pid, int Master)>& Stop) {
  TerminalRun Run;
  const int Master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(Master, 0);
  grantpt(Master);
  unlockpt(Master);
  const std::string SlaveName = ptsname(Master);
  const int Slave = open(SlaveName.c_str(), O_RDWR | O_NOCTTY);  // the test's own hold on it
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, SlaveName.c_str(), O_RDWR, 0);  // controlling
  posix_spawn_file_actions_adddup2(&Actions, 0, 1);
  posix_spawn_file_actions_adddup2(&Actions, 0, 2);
  std::string Viewer = ViewerPath();
  std::string Model = FixturePath("triangle.mdl");
  char* Args[] = {Viewer.data(), Model.data(), nullptr};
  std::string Env = "PATH=/usr/bin:/bin";
  char* Environment[] = {Env.data(), nullptr};  // no display, no SDL_VIDEODRIVER
  int Pid = -1;
  EXPECT_EQ(posix_spawn(&Pid, Args[0], &Actions, &Attributes, Args, Environment), 0);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  const auto ReadFor = [&](int Milliseconds) {
    pollfd P = {Master, POLLIN, 0};
    char Buffer[4096];
    while (poll(&P, 1, Milliseconds) > 0) {
      const ssize_t Got = read(Master, Buffer, sizeof Buffer);
      if (Got <= 0) break;
      Run.Shown.append(Buffer, static_cast<size_t>(Got));
      if (Run.Shown.find("Press ENTER to continue") != std::string::npos && Milliseconds > 100)
        break;
    }
  };
  ReadFor(5000);
  Stop(Pid, Master);
  waitpid(Pid, &Run.Status, 0);
  ReadFor(100);
  struct termios After = {};
  tcgetattr(Slave, &After);
  Run.EchoesControlAfter = (After.c_lflag & ECHOCTL) != 0;
  close(Slave);
  close(Master);
  return Run;
}

TEST(Process, CtrlCOnATerminalShowsOneCaretC) {
  const TerminalRun Run =
      RunOnTerminal([](int, int Master) { ASSERT_EQ(write(Master, "\x03", 1), 1); });
  const size_t Caret = Run.Shown.find("^C");
  ASSERT_NE(Caret, std::string::npos) << Run.Shown;
  EXPECT_EQ(Run.Shown.find("^C", Caret + 1), std::string::npos) << Run.Shown;
  EXPECT_TRUE(WIFEXITED(Run.Status) && WEXITSTATUS(Run.Status) == 255);
  EXPECT_TRUE(Run.EchoesControlAfter);
}

// SIGTERM and SIGHUP put the terminal back and then end the viewer as the signal does.
TEST(Process, EndingSignalsPutTheTerminalBack) {
  for (const int Signal : {SIGTERM, SIGHUP}) {
    const TerminalRun Run = RunOnTerminal([Signal](int Pid, int) { kill(Pid, Signal); });
    EXPECT_TRUE(WIFSIGNALED(Run.Status) && WTERMSIG(Run.Status) == Signal) << Signal;
    EXPECT_TRUE(Run.EchoesControlAfter) << Signal;
  }
}

}  // namespace
