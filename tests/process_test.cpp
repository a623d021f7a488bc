// The viewer as a user starts it: texts, their bytes and the exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "model/model_file.h"
#include "process_runner.h"
#include "shell/header_report.h"
#include "shell/usage_screen.h"

namespace {

const char* const HelpLine = "For help run WIREPOSE without parameters\r\n";

TEST(Process, UsageScreenWithoutArgument) {
  for (const std::vector<std::string>& Command :
       {std::vector<std::string>{ViewerPath()}, {ViewerPath(), "", " \t "}}) {
    const ProcessResult R = RunProcess(Command);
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
    const ProcessResult R = RunProcess({ViewerPath(), C.Name});
    EXPECT_EQ(R.ExitCode, C.Code) << C.Name;
    EXPECT_EQ(R.Output, std::string(C.Message) + HelpLine) << C.Name;
  }
}

TEST(Process, TheFirstArgumentIsCutTo79Bytes) {
  // A name of 79 bytes that exists, given with more bytes after it: the cut name opens.
  const std::string Name = "/tmp/" + std::string(74, 'n');
  ASSERT_EQ(std::system(("cp " + FixturePath("odd_header.mdl") + " " + Name).c_str()), 0);
  const ProcessResult R =
      RunProcess({ViewerPath(), "", Name + "-more", "ignored"},
                 {.Input = "\n", .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  EXPECT_EQ(R.Output.substr(0, 4), "ID: ");
  std::remove(Name.c_str());
}

TEST(Process, ReportThenNoDisplay) {
  Model M;
  ASSERT_EQ(LoadModel(M, FixturePath("odd_header.mdl")), LoadOutcome::Loaded);
  for (const char* Input : {"typed text\n", ""}) {  // end of input counts as ENTER
    const ProcessResult R =
        RunProcess({ViewerPath(), FixturePath("odd_header.mdl")},
                   {.Input = Input, .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
    EXPECT_EQ(R.Output,
              HeaderReportText(M.Header) + "Graphics mode not supportedGraphics error (9)\r\n");
    EXPECT_EQ(R.ExitCode, 2);
  }
}

// A loaded SDL whose major version is not the one the viewer was built for: after the ENTER
// wait, the driver cannot be registered.
TEST(Process, AnotherSdlVersionCannotBeTheDriver) {
  const ProcessResult R = RunProcess(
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
      RunProcess({ViewerPath(), FixturePath("odd_header.mdl")},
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
