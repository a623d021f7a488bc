// wirepose-open as a user, a file manager or a terminal runs it: what reaches the viewer, what
// it ends with, and that nothing is left in the temporary folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "model_shapes.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> NoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
const std::string LaterSample = SAMPLE_DIR "/torus_later.mdl";
const std::string NotFound = "MDL file not found\r\nFor help run WIREPOSE without parameters\r\n";

// A folder of the test's own, removed with what is in it.
struct Folder {
  fs::path Dir;
  Folder() {
    char Name[] = "/tmp/wirepose-open-test-XXXXXX";
    Dir = mkdtemp(Name);
  }
  ~Folder() { fs::remove_all(Dir); }
  std::string operator/(const std::string& Name) const { return (Dir / Name).string(); }
  bool Empty(const std::string& Name) const { return fs::is_empty(Dir / Name); }
};

void SetI32(Bytes& B, size_t Offset, int32_t Value) {
  Bytes Field;
  PutI32(Field, Value);
  std::copy(Field.begin(), Field.end(), B.begin() + static_cast<std::ptrdiff_t>(Offset));
}

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

TEST(Open, UsageVersionAndWrongArguments) {
  const ProcessResult Help = RunProcess({OPEN_PATH, "--help"}, {.CaptureErrors = true});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_TRUE(
      Help.Output.starts_with("Usage: wirepose-open [--hold-on-error] [--verbose] [--] FILE\n"))
      << Help.Output;
  EXPECT_EQ(Help.Errors, "");
  const ProcessResult Version = RunProcess({OPEN_PATH, "--version"}, {.CaptureErrors = true});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_EQ(Version.Output, "wirepose-open (Wirepose) " PROJECT_VERSION "\n");
  struct Case {
    std::vector<std::string> Args;
    std::string Says;  // the line that names what is wrong
  };
  for (const Case& C :
       {Case{{}, "FILE is missing"}, Case{{"--"}, "FILE is missing"},
        Case{{"-x", "a.mdl"}, "-x: unknown option"},
        Case{{"--", "a.mdl", "--verbose"}, "one FILE only: '--verbose' is one more"},
        Case{{"a.mdl", "b\n.mdl"}, "one FILE only: 'b\\x0A.mdl' is one more"},
        Case{{"--help", "a.mdl"}, "--help: not with other arguments"},
        Case{{"a.mdl", "--version"}, "--version: not with other arguments"}}) {
    std::vector<std::string> Command = {OPEN_PATH};
    Command.insert(Command.end(), C.Args.begin(), C.Args.end());
    const ProcessResult R = RunProcess(Command, {.CaptureErrors = true});
    EXPECT_EQ(R.ExitCode, 2) << testing::PrintToString(C.Args);
    EXPECT_EQ(R.Output, "");
    EXPECT_EQ(R.Errors, "wirepose-open: " + C.Says +
                            "\nTry 'wirepose-open --help' for more information.\n")
        << testing::PrintToString(C.Args);
  }
}

// How a run ends in the terminal a desktop opens for it, with and without FILE: with
// --hold-on-error an error (the viewer's, the converter's, or no FILE at all, as the menu entry
// runs it) asks for ENTER and waits for it, or for the end of input; without the flag nothing
// waits. Standard input stays open throughout, so a run that waited when it should not would
// hang until killed.
TEST(Open, HoldingWithAndWithoutFile) {
  const Folder F;
  const std::string Absent = F / "absent.mdl";
  ModelDescription D = TriangleModel();
  D.Triangles = {{0, 1, 7}};  // a vertex the model does not have
  const std::string Refused = F / "refused.mdl";
  WriteFile(Refused, ModelBytes(D, Layout::Later));
  const std::string Refusal =
      "wirepose-convert: " + Refused + ": triangle 0 names vertex 7 at offset 132, outside 0..2\n";
  const std::string NoModel =
      "wirepose-open: no model given: open a .mdl file from the file manager, or run "
      "'wirepose-open FILE'\n";
  const std::string Hold = "wirepose-open: press ENTER to close\n";
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    bool Holds;
    bool EndsInput;  // the wait is ended by the end of input, not by ENTER
    int ExitCode;
    std::string Output, Errors;
  };
  for (const Case& C : std::vector<Case>{
           {"no FILE, holding", {"--hold-on-error"}, true, false, 2, "", NoModel + Hold},
           {"no FILE, holding, input ends", {"--hold-on-error"}, true, true, 2, "", NoModel + Hold},
           {"no FILE after --, holding",
            {"--hold-on-error", "--"},
            true,
            false,
            2,
            "",
            NoModel + Hold},
           {"a FILE the viewer cannot find, holding",
            {"--hold-on-error", Absent},
            true,
            false,
            2,
            NotFound,
            Hold},
           {"a FILE the converter refuses, holding",
            {Refused, "--hold-on-error"},
            true,
            false,
            1,
            "",
            Refusal + Hold},
           {"no FILE",
            {"--verbose"},
            false,
            false,
            2,
            "",
            "wirepose-open: FILE is missing\nTry 'wirepose-open --help' for more information.\n"},
           {"a FILE the viewer cannot find", {Absent}, false, false, 2, NotFound, ""},
           {"a FILE the converter refuses", {Refused}, false, false, 1, "", Refusal},
       }) {
    std::vector<std::string> Command = {OPEN_PATH};
    Command.insert(Command.end(), C.Args.begin(), C.Args.end());
    Child Run = StartProcess(
        Command, {.Unset = NoDisplay, .Set = {"TMPDIR=" + F.Dir.string()}, .CaptureErrors = true});
    ASSERT_GT(Run.Pid, 0) << C.What;
    int Input = Run.InputFd;
    Run.InputFd = -1;  // kept open by the test, not closed by FinishProcess
    std::string Said;
    if (C.Holds) {
      // It asks, then waits: still there a while later, until ENTER or the end of input.
      for (int Try = 0; Try < 200 && !Said.ends_with(Hold); ++Try) {
        pollfd P = {Run.ErrorFd, POLLIN, 0};
        char Buffer[4096];
        if (poll(&P, 1, 50) != 1) continue;
        const ssize_t Got = read(Run.ErrorFd, Buffer, sizeof Buffer);
        if (Got <= 0) break;
        Said.append(Buffer, static_cast<size_t>(Got));
      }
      EXPECT_TRUE(Said.ends_with(Hold)) << C.What << ": " << Said;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(waitpid(Run.Pid, nullptr, WNOHANG), 0) << C.What << ": it did not wait";
      if (C.EndsInput) {
        close(Input);
        Input = -1;
      } else {
        EXPECT_EQ(write(Input, "\n", 1), 1) << C.What;
      }
    }
    const ProcessResult R = FinishProcess(Run, 10);
    if (Input >= 0) close(Input);
    EXPECT_EQ(R.Signal, 0) << C.What << ": killed for waiting";
    EXPECT_EQ(R.ExitCode, C.ExitCode) << C.What;
    EXPECT_EQ(R.Output, C.Output) << C.What;
    EXPECT_EQ(Said + R.Errors, C.Errors) << C.What;
  }
}

// A name that is not a regular file goes to the viewer without a read: a FIFO nobody writes
// would hang any read of its bytes.
TEST(Open, AFifoOrADeviceGoesStraightToTheViewer) {
  const Folder F;
  ASSERT_EQ(mkfifo((F / "pipe.mdl").c_str(), 0644), 0);
  for (const std::string& Name : {F / "pipe.mdl", std::string("/dev/zero")}) {
    const ProcessResult R = RunProcess(
        {OPEN_PATH, Name},
        {.Unset = NoDisplay, .Set = {"TMPDIR=" + F.Dir.string()}, .CaptureErrors = true});
    EXPECT_EQ(R.Signal, 0) << Name;  // not killed for hanging
    EXPECT_EQ(R.ExitCode, 2) << Name;
    EXPECT_EQ(R.Output, NotFound) << Name;
    EXPECT_EQ(R.Errors, "") << Name;
  }
}

// A file with the later layout's structure goes to the converter: one it converts is shown, in
// silence unless asked; one it refuses for what it holds stops with the converter's line, and is
// never shown raw. Bytes that cannot have that structure go to the viewer as they are.
TEST(Open, TheLaterLayoutsStructureDecides) {
  const Folder F;
  ModelDescription D = TriangleModel();
  const std::string Good = F / "good.mdl";
  WriteFile(Good, ModelBytes(D, Layout::Later));
  D.Triangles = {{0, 1, 7}};  // a vertex the model does not have
  const std::string Refused = F / "refused.mdl";
  WriteFile(Refused, ModelBytes(D, Layout::Later));
  Bytes Cut = ModelBytes(TriangleModel(), Layout::Later);
  Cut.resize(Cut.size() - 1);  // its last frame reaches past the end
  const std::string Short = F / "short.mdl";
  WriteFile(Short, Cut);
  Bytes Random(300, 0x91);  // random bytes whose Version reads 6, a vertex count below zero
  SetI32(Random, 4, 6);
  SetI32(Random, 60, -2111689645);
  const std::string RandomBytes = F / "random.mdl";
  WriteFile(RandomBytes, Random);
  const std::string ViewerLayout = F / "viewers.mdl";
  WriteFile(ViewerLayout, ModelBytes(TriangleModel(), Layout::Viewer));
  const ProcessOptions Options = {.Input = "\n",
                                  .Unset = NoDisplay,
                                  .Set = {"TMPDIR=" + F.Dir.string()},
                                  .CaptureErrors = true};
  const std::string Report = RunProcess({ViewerPath(), ViewerLayout}, Options).Output;
  const ProcessResult Raw = RunProcess({ViewerPath(), Short}, Options);
  const ProcessResult RawRandom = RunProcess({ViewerPath(), RandomBytes}, Options);
  ASSERT_EQ(RawRandom.ExitCode, 2) << "the viewer reads it, and finds no display";
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Output, Errors;
  };
  for (const Case& C : std::vector<Case>{
           {"converted", {Good}, 2, Report, ""},
           {"converted, verbose",
            {"--verbose", Good},
            2,
            Report,
            "wirepose-open: " + Good + " is in the later MDL layout; showing a converted copy\n"},
           {"refused for what it holds",
            {Refused},
            1,
            "",
            "wirepose-convert: " + Refused +
                ": triangle 0 names vertex 7 at offset 132, outside 0..2\n"},
           {"without the structure", {Short}, Raw.ExitCode, Raw.Output, ""},
           {"random bytes", {RandomBytes}, RawRandom.ExitCode, RawRandom.Output, ""},
       }) {
    std::vector<std::string> Command = {OPEN_PATH};
    Command.insert(Command.end(), C.Args.begin(), C.Args.end());
    const ProcessResult R = RunProcess(Command, Options);
    EXPECT_EQ(R.ExitCode, C.ExitCode) << C.What;
    EXPECT_EQ(R.Output, C.Output) << C.What;  // the report, then no display
    EXPECT_EQ(R.Errors, C.Errors) << C.What;
    EXPECT_EQ(std::distance(fs::directory_iterator(F.Dir), {}), 5) << C.What << ": a copy is left";
  }
  // A file called "-" is that file, not standard input, for the converter too.
  for (const auto& [From, ExitCode, Output, Errors] :
       {std::tuple{Good, 2, Report, std::string()},
        std::tuple{Refused, 1, std::string(),
                   std::string("wirepose-convert: ./-: triangle 0 names vertex 7 at offset 132, "
                               "outside 0..2\n")}}) {
    const Folder Named;
    fs::copy_file(From, Named / "-");
    const ProcessResult R = RunProcess(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" -- -", Named.Dir.string(), OPEN_PATH},
        Options);
    EXPECT_EQ(R.ExitCode, ExitCode) << From;
    EXPECT_EQ(R.Output, Output) << From;
    EXPECT_EQ(R.Errors, Errors) << From;
  }
}

// A later-layout file whose copy cannot be made is never shown raw: the line that says why, its
// exit code, the viewer not started, and nothing left in the temporary folder. A full folder is
// a small tmpfs in a mount namespace of the test's own.
TEST(Open, AFailedConversionStops) {
  const Folder F;
  ASSERT_EQ(std::system("unshare --map-root-user --mount true"), 0)
      << "this test needs mount namespaces (unshare)";
  fs::create_directories(F / "full");
  const std::string InFull =
      "mount -t tmpfs -o size=4k tmpfs \"$0\" || exit 99; \"$@\"; Code=$?; ls -A \"$0\" >&2; "
      "exit $Code";
  struct Case {
    const char* What;
    std::vector<std::string> Command;
    std::string Temp;
    std::string Starts, Holds, Ends;  // of the one line on standard error
  };
  const std::vector<Case> Cases = {
      {"the temporary folder's file system is full",
       {"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c", InFull, F / "full",
        OPEN_PATH, LaterSample},
       F / "full",
       "wirepose-convert: " + (F / "full") + "/wirepose-open-",
       "/torus_later.mdl: writing failed at offset ",
       ": No space left on device\n"},
      {"the temporary folder is missing",
       {OPEN_PATH, LaterSample},
       F / "missing",
       "wirepose-open: cannot make a temporary folder in " + (F / "missing") +
           ": No such file or directory\n",
       "",
       ""},
  };
  for (const Case& C : Cases) {
    const ProcessResult R = RunProcess(
        C.Command, {.Unset = NoDisplay, .Set = {"TMPDIR=" + C.Temp}, .CaptureErrors = true});
    EXPECT_EQ(R.ExitCode, 1) << C.What;
    EXPECT_EQ(R.Output, "") << C.What;  // no header report: the viewer did not run
    EXPECT_TRUE(R.Errors.starts_with(C.Starts) && R.Errors.find(C.Holds) != std::string::npos &&
                R.Errors.ends_with(C.Ends) &&
                std::count(R.Errors.begin(), R.Errors.end(), '\n') == 1)
        << C.What << ": " << R.Errors;
  }
}

// A later-layout file that cannot even be examined (100 GiB cannot be mapped under a low
// address-space limit) stops with the line that says why; it is not shown raw.
TEST(Open, ALaterFileThatCannotBeReadStops) {
#ifdef WIREPOSE_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit the limit";
#endif
  const Folder F;
  const std::string Sparse = F / "sparse.mdl";
  fs::copy_file(LaterSample, Sparse);
  fs::resize_file(Sparse, uintmax_t{100} << 30);
  const ProcessResult R =
      RunProcess({"/bin/sh", "-c", "ulimit -v 1048576; exec \"$0\" \"$@\"", OPEN_PATH, Sparse},
                 {.Unset = NoDisplay, .CaptureErrors = true});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Output, "");  // no header report: the viewer did not run
  EXPECT_EQ(R.Errors, "wirepose-open: " + Sparse +
                          ": cannot be mapped into memory: Cannot allocate memory\n");
}

// The viewer started by wirepose-open for a later-layout file, found among its children.
struct OpenedCopy {
  int Viewer = -1;
  std::string Folder;  // the viewer's working folder
  std::vector<std::string> Argv;
};

OpenedCopy FindViewer(int OpenPid) {
  OpenedCopy O;
  const std::string Children = ReadAll("/proc/" + std::to_string(OpenPid) + "/task/" +
                                       std::to_string(OpenPid) + "/children");
  O.Viewer = std::atoi(Children.c_str());
  if (O.Viewer <= 0) return O;
  const std::string Proc = "/proc/" + std::to_string(O.Viewer);
  std::error_code Error;
  O.Folder = fs::read_symlink(Proc + "/cwd", Error).string();
  const std::string Line = ReadAll(Proc + "/cmdline");
  for (size_t At = 0; At < Line.size(); At = Line.find('\0', At) + 1)
    O.Argv.push_back(Line.substr(At, Line.find('\0', At) - At));
  return O;
}

// Sends Signal and waits for the end, the child's standard input still open: a viewer that
// did not get the signal would wait for its ENTER until the time runs out.
ProcessResult SignalAndFinish(Child& C, int Signal, bool ToGroup) {
  const int Input = C.InputFd;
  C.InputFd = -1;
  kill(ToGroup ? -C.Pid : C.Pid, Signal);
  ProcessResult R = FinishProcess(C, 10);
  close(Input);
  return R;
}

void WaitForPrompt(Child& C) {
  std::string Seen;
  while (Seen.find("Press ENTER to continue\r\n") == std::string::npos) {
    char Buffer[4096];
    const ssize_t Got = read(C.OutputFd, Buffer, sizeof Buffer);
    ASSERT_GT(Got, 0) << Seen;
    Seen.append(Buffer, static_cast<size_t>(Got));
  }
}

// INT, TERM and HUP, sent to wirepose-open alone or to its process group as a terminal sends
// them, reach the viewer, which ends as it does when it gets them directly; wirepose-open ends
// as the viewer did, and the copy is gone. The viewer runs in the private folder on the file's
// own name, which its title shows.
TEST(Open, SignalsReachTheViewerAndTheCopyIsRemoved) {
  const Folder F;
  fs::copy_file(LaterSample, F / "my model.mdl");
  fs::create_directories(F / "temp");
  const ProcessOptions Options = {.Unset = NoDisplay,
                                  .Set = {"TMPDIR=" + (F / "temp")},
                                  .CaptureErrors = true,
                                  .OwnGroup = true};
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool ToGroup : {false, true}) {
      const std::string What = std::string(strsignal(Signal)) + (ToGroup ? " to the group" : "");
      Child C = StartProcess({OPEN_PATH, F / "my model.mdl"}, Options);
      WaitForPrompt(C);
      const OpenedCopy O = FindViewer(C.Pid);
      ASSERT_GT(O.Viewer, 0) << What;
      EXPECT_EQ(fs::path(O.Folder).parent_path(), F.Dir / "temp") << What;
      EXPECT_EQ(O.Argv, (std::vector<std::string>{ViewerPath(), "my model.mdl"})) << What;
      EXPECT_TRUE(fs::is_regular_file(fs::path(O.Folder) / "my model.mdl")) << What;

      // The same viewer run directly on the copy, and the same signal.
      Child Direct = StartProcess({ViewerPath(), fs::path(O.Folder) / "my model.mdl"},
                                  {.Unset = NoDisplay, .CaptureErrors = true});
      WaitForPrompt(Direct);
      const ProcessResult Expected = SignalAndFinish(Direct, Signal, false);

      const ProcessResult R = SignalAndFinish(C, Signal, ToGroup);
      EXPECT_EQ(R.ExitCode, Expected.ExitCode) << What;
      EXPECT_EQ(R.Signal, Expected.Signal) << What;
      EXPECT_EQ(R.Output, Expected.Output) << What;
      EXPECT_EQ(kill(O.Viewer, 0), -1) << What << ": the viewer is still running";
      EXPECT_TRUE(F.Empty("temp")) << What;
      kill(O.Viewer, SIGKILL);  // had it outlived wirepose-open
    }
  }
}

}  // namespace
