// wirepose-render --animate writes the GIF as it encodes it: into the file that is put in place
// once complete (nothing shows before, and an interrupted or failed run leaves nothing), or into
// a pipe as it comes; on a terminal a run that takes more than about two seconds tells its
// progress on one line that it clears at the end, and elsewhere nothing is told.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/model_writer.h"
#include "rendered_png.h"
#include "scratch_folder.h"

namespace {

const std::string Sample = FixturePath("sample.mdl");

std::map<std::string, std::vector<uint8_t>> Contents(const ScratchFolder& S) {
  std::map<std::string, std::vector<uint8_t>> All;
  for (const auto& E : std::filesystem::directory_iterator(S.Dir))
    All[E.path().filename()] = FileBytes(E.path());
  return All;
}

// The renderer's GIF to standard output, through a pipe that is not read for its first three
// seconds, as a slow reader leaves it: the run takes that long, however fast the machine.
ProcessResult StalledRun(const std::string& Out, ProcessOptions Options) {
  return RunProcess({"/bin/sh", "-c",
                     "\"$0\" --animate --keys 2222 --frames 100 \"$1\" - | "
                     "{ sleep 3; cat > \"$2\"; }",
                     RENDER_PATH, Sample, Out},
                    Options);
}

TEST(AnimationStream, TellsItsProgressOnATerminalOnly) {
  const ScratchFolder S;
  ASSERT_EQ(
      Render({"--animate", "--keys", "2222", "--frames", "100", Sample, S / "plain.gif"}).ExitCode,
      0);
  const std::vector<uint8_t> Plain = FileBytes(S / "plain.gif");

  const ProcessResult Terminal = StalledRun(S / "terminal.gif", {.Terminal = true});
  EXPECT_EQ(FileBytes(S / "terminal.gif"), Plain);
  // One line or more, each rewriting the last, and then blanks over the longest.
  std::vector<std::string> Parts;
  for (size_t At = 0; At < Terminal.Output.size();) {
    ASSERT_EQ(Terminal.Output[At], '\r') << Terminal.Output;
    const size_t Next = Terminal.Output.find('\r', At + 1);
    Parts.push_back(Terminal.Output.substr(At + 1, Next - At - 1));
    At = Next;
  }
  ASSERT_GE(Parts.size(), 3u) << Terminal.Output;
  EXPECT_EQ(Parts.back(), "") << "the line is left where it was cleared";
  Parts.pop_back();
  const std::string Blanks = Parts.back();
  Parts.pop_back();
  const std::string Before = "wirepose-render: ";
  const std::string After = " of 101 frames written";
  size_t Longest = 0;
  int Last = 0;
  for (const std::string& Line : Parts) {
    ASSERT_TRUE(Line.starts_with(Before) && Line.ends_with(After) &&
                Line.size() > Before.size() + After.size())
        << Line;
    const std::string Count =
        Line.substr(Before.size(), Line.size() - Before.size() - After.size());
    ASSERT_TRUE(std::all_of(Count.begin(), Count.end(), [](char C) {
      return C >= '0' && C <= '9';
    })) << Line;
    const int Done = std::stoi(Count);
    EXPECT_GT(Done, Last);
    EXPECT_LE(Done, 101);
    Last = Done;
    Longest = std::max(Longest, Line.size());
  }
  EXPECT_EQ(Blanks, std::string(Longest, ' '));

  // Standard error a pipe: nothing, however long the run.
  const ProcessResult Piped = StalledRun(S / "piped.gif", {.CaptureErrors = true});
  EXPECT_EQ(FileBytes(S / "piped.gif"), Plain);
  EXPECT_EQ(Piped.Errors, "");

  // A short run on a terminal tells nothing either.
  const ProcessResult Short = RunProcess(
      {RENDER_PATH, "--animate", "--frames", "3", Sample, S / "short.gif"}, {.Terminal = true});
  EXPECT_EQ(Short.ExitCode, 0);
  EXPECT_EQ(Short.Output, "");
}

// The size of the file in Folder that the process Pid is writing, or -1 while it has none open.
long long SizeBeingWritten(int Pid, const std::string& Folder) {
  const std::string Fds = "/proc/" + std::to_string(Pid) + "/fd";
  long long Size = -1;
  DIR* D = opendir(Fds.c_str());
  if (D == nullptr) return Size;
  while (const dirent* E = readdir(D)) {
    const std::string Fd = Fds + "/" + E->d_name;
    char Target[4096];
    const ssize_t Length = readlink(Fd.c_str(), Target, sizeof Target - 1);
    struct stat Info = {};
    if (Length > 0 && std::string(Target, static_cast<size_t>(Length)).starts_with(Folder + "/") &&
        stat(Fd.c_str(), &Info) == 0 && S_ISREG(Info.st_mode))
      Size = std::max<long long>(Size, Info.st_size);
  }
  closedir(D);
  return Size;
}

// A run ended by a signal while its file already holds much of the GIF: the folder is as it was,
// the file it was to replace too, where the file system has unnamed files and where it has not.
TEST(AnimationStream, AnInterruptedRunLeavesNothing) {
  struct Case {
    const char* Name;
    int Signal;
    bool Unnamed;
  };
  for (const Case& C : {Case{"interrupted", SIGINT, true}, Case{"killed", SIGKILL, true},
                        Case{"terminated, named file", SIGTERM, false}}) {
    const ScratchFolder S;
    ASSERT_TRUE(WriteFile(S / "old.gif", {1, 2, 3}));
    const auto Before = Contents(S);
    ProcessOptions Options;
    if (!C.Unnamed)
      Options.Set = {"LD_PRELOAD=" NO_UNNAMED_FILES, "ASAN_OPTIONS=verify_asan_link_order=0"};
    Child Run = StartProcess({RENDER_PATH, "-f", "--animate", "--keys", "2222", "--frames",
                              "2147483647", Sample, S / "old.gif"},
                             Options);
    ASSERT_GT(Run.Pid, 0);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SizeBeingWritten(Run.Pid, S.Path()) < 1000000 &&
           std::chrono::steady_clock::now() < Deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(SizeBeingWritten(Run.Pid, S.Path()), 1000000) << C.Name << ": not written as made";
    if (C.Unnamed) {
      EXPECT_EQ(Contents(S), Before) << C.Name << ": shows before it is complete";
    }
    kill(Run.Pid, C.Signal);
    const ProcessResult R = FinishProcess(Run, 30);
    EXPECT_EQ(R.Signal, C.Signal) << C.Name;
    EXPECT_EQ(Contents(S), Before) << C.Name;
  }
}

// Writes that fail part of the way, to a file at the file size limit (its signal ignored, as a
// caller may leave it) and to a full standard output: one line, exit code 1, the folder as it was.
TEST(AnimationStream, AFailedWriteIsOneLineAndLeavesNothing) {
  const ScratchFolder S;
  ASSERT_TRUE(WriteFile(S / "old.gif", {1, 2, 3}));
  const auto Before = Contents(S);
  const ProcessResult Limited =
      RunProcess({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 200; exec \"$0\" \"$@\"", RENDER_PATH,
                  "-f", "--animate", "--keys", "2222", "--frames", "100", Sample, S / "old.gif"},
                 {.CaptureErrors = true});
  EXPECT_EQ(Limited.ExitCode, 1);
  const std::string Start = "wirepose-render: " + S / "old.gif" + ": writing failed at offset ";
  EXPECT_TRUE(Limited.Errors.starts_with(Start)) << Limited.Errors;
  EXPECT_TRUE(Limited.Errors.ends_with(": File too large\n")) << Limited.Errors;
  EXPECT_EQ(std::count(Limited.Errors.begin(), Limited.Errors.end(), '\n'), 1);
  EXPECT_EQ(Contents(S), Before);

  const ProcessResult Full = Render({"--animate", Sample, "-"}, {.OutputPath = "/dev/full"});
  EXPECT_EQ(Full.ExitCode, 1);
  EXPECT_EQ(Full.Errors,
            "wirepose-render: standard output: writing failed at offset 0: No space left on "
            "device\n");
}

}  // namespace
