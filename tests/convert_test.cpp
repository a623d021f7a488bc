// wirepose-convert as a user runs it: its files, its lines and its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "model_shapes.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

const char* const Usage =
    "Usage: wirepose-convert [-f] IN.mdl OUT.mdl\n"
    "       wirepose-convert --list IN.mdl\n"
    "       wirepose-convert --help | --version\n"
    "Turns a model file in the later MDL layout (Version 6) into the layout wirepose reads.\n"
    "  -f      replace OUT if it exists (never IN itself)\n"
    "  --list  show the frames of IN, numbered as wirepose counts them; write nothing\n";

// A triangle in three frames: a single one, then a group of two.
ModelDescription Grouped() {
  ModelDescription M;
  M.Triangles = {{0, 1, 2}};
  M.Frames = {{{128, 100, 100, 0}, {128, 200, 100, 0}, {128, 100, 200, 0}},
              {{128, 110, 100, 0}, {128, 210, 100, 0}, {128, 110, 200, 0}},
              {{128, 120, 100, 0}, {128, 220, 100, 0}, {128, 120, 200, 0}}};
  M.FrameGroups = {0, 2};
  M.FrameNames = {"stand", "run\t1 \"fast\"\\", "sixteen-bytes-ab"};
  return M;
}

Bytes FileBytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// A folder of the test's own, removed at the end.
struct Scratch {
  fs::path Dir;
  Scratch() {
    char Name[] = "/tmp/wirepose-convert-test-XXXXXX";
    Dir = mkdtemp(Name);
    fs::permissions(Dir, fs::perms(0755));
  }
  ~Scratch() { fs::remove_all(Dir); }
  std::string Put(const std::string& Name, const Bytes& Data) const {
    EXPECT_TRUE(WriteFile((Dir / Name).string(), Data));
    return (Dir / Name).string();
  }
  std::string operator/(const std::string& Name) const { return (Dir / Name).string(); }
  // Every file below the folder with its bytes.
  std::map<std::string, Bytes> Contents() const {
    std::map<std::string, Bytes> All;
    for (const auto& E : fs::recursive_directory_iterator(Dir)) {
      if (!E.is_directory())
        All[E.path().string()] = E.is_regular_file() ? FileBytes(E.path()) : Bytes{};
    }
    return All;
  }
};

ProcessResult RunConverter(const std::vector<std::string>& Args) {
  std::vector<std::string> Command = {ConverterPath()};
  Command.insert(Command.end(), Args.begin(), Args.end());
  return RunProcess(Command, {.CaptureErrors = true});
}

TEST(Convert, WritesTheViewersLayoutSilently) {
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  const mode_t Before = umask(027);
  const ProcessResult R = RunConverter({In, S / "out.mdl"});
  umask(Before);
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Output, "");
  EXPECT_EQ(R.Errors, "");
  EXPECT_EQ(FileBytes(S / "out.mdl"), ModelBytes(Grouped(), Layout::Viewer));
  EXPECT_EQ(fs::status(S / "out.mdl").permissions(), fs::perms(0640));  // as the umask says
  EXPECT_EQ(S.Contents().size(), 2u);                                   // no temporary file is left

  // -f replaces an existing file, even one that is read-only.
  const std::string Old = S.Put("old.mdl", {1, 2, 3});
  fs::permissions(Old, fs::perms(0444));
  EXPECT_EQ(RunConverter({"-f", In, Old}).ExitCode, 0);
  EXPECT_EQ(FileBytes(Old), ModelBytes(Grouped(), Layout::Viewer));
}

TEST(Convert, ListsTheFramesAsTheViewerNumbersThem) {
  const Scratch S;
  ModelDescription D = Grouped();
  D.NumTextures = 1;
  D.TextureWidth = 2;
  D.TextureHeight = 2;
  D.FrameNames[0] = std::string("st\0nd", 5);  // the name ends at its first zero
  D.FrameNames[2] =
      "\x01\xff"
      "abcdefghijklmn";
  const std::string In = S.Put("in.mdl", ModelBytes(D, Layout::Later));
  const ProcessResult R = RunConverter({"--list", In});
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Errors, "");
  EXPECT_EQ(R.Output,
            "0 \"st\"\n"
            "1 \"run\\x091 \\\"fast\\\"\\\\\" (group entry 1, place 0)\n"
            "2 \"\\x01\\xFFabcdefghijklmn\" (group entry 1, place 1)\n"
            "3 frames from 2 frame entries (1 group); 1 texture, 3 vertices, 1 triangle\n");
  EXPECT_EQ(S.Contents().size(), 1u);
}

TEST(Convert, HelpAndWrongArguments) {
  const ProcessResult Help = RunConverter({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_EQ(Help.Output, Usage);
  EXPECT_EQ(Help.Errors, "");
  const ProcessResult Version = RunConverter({"--version"});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_EQ(Version.Output, "wirepose-convert (Wirepose) " PROJECT_VERSION "\n");
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{},
                                             {"a.mdl"},
                                             {"a.mdl", "b.mdl", "c.mdl"},
                                             {"-x", "a.mdl", "b.mdl"},
                                             {"--list"},
                                             {"--list", "a.mdl", "b.mdl"},
                                             {"-f", "--list", "a.mdl"},
                                             {"--help", "a.mdl"},
                                             {"--version", "a.mdl"}}) {
    const ProcessResult R = RunConverter(Args);
    EXPECT_EQ(R.ExitCode, 2) << testing::PrintToString(Args);
    EXPECT_EQ(R.Output, "");
    EXPECT_EQ(R.Errors, Usage);
  }
}

TEST(Convert, BytesAfterTheLastFrameGetOneWarning) {
  const Scratch S;
  Bytes Data = ModelBytes(Grouped(), Layout::Later);
  const size_t End = Data.size();
  Data.insert(Data.end(), 5, 0);
  const std::string In = S.Put("in.mdl", Data);
  const ProcessResult R = RunConverter({In, S / "out.mdl"});
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Errors, "wirepose-convert: " + In + ": warning: the 5 bytes after the last frame, " +
                          "from offset " + std::to_string(End) + ", are ignored\n");
  EXPECT_EQ(FileBytes(S / "out.mdl"), ModelBytes(Grouped(), Layout::Viewer));
}

struct Failure {
  const char* Name;
  std::vector<std::string> Command;  // the converter's place is empty; paths are in the scratch
  std::string Says;                  // the whole line, without "wirepose-convert: "
};

// Each failure: one line naming the file, exit code 1, nothing on standard output, and every
// file in the scratch folder as it was.
TEST(Convert, FailuresGiveOneLineAndLoseNothing) {
  const Scratch S;
  const Bytes Later = ModelBytes(Grouped(), Layout::Later);
  const std::string In = S.Put("in.mdl", Later);
  const std::string Viewers = S.Put("viewers.mdl", ModelBytes(Grouped(), Layout::Viewer));
  const std::string Existing = S.Put("existing.mdl", {9, 9, 9});
  const std::string Other = S / "other-name.mdl";
  fs::create_hard_link(In, Other);
  fs::create_symlink(In, S / "link.mdl");
  fs::create_directories(S / "shut");
  fs::permissions(S / "shut", fs::perms(0555));
  const std::string C;  // the converter
  // As root the folder's mode does not keep anyone out: run that case as nobody.
  const std::vector<std::string> AsUser =
      geteuid() == 0
          ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
          : std::vector<std::string>{};
  std::vector<std::string> Shut = AsUser;
  Shut.insert(Shut.end(), {C, In, S / "shut/out.mdl"});
  const std::string Small = "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"";  // no byte may go

  const std::vector<Failure> All = {
      {"missing input",
       {C, S / "none.mdl", S / "out.mdl"},
       S / "none.mdl" + ": cannot open: No such file or directory"},
      {"input is a folder",
       {C, S.Dir.string(), S / "out.mdl"},
       S.Dir.string() + ": is a folder, not a model file"},
      {"viewer's layout",
       {C, Viewers, S / "out.mdl"},
       Viewers + ": Version at offset 4 is 101, not 6: the file is not in the later layout, and "
                 "may already be in the viewer's"},
      {"output exists", {C, In, Existing}, Existing + ": exists (use -f to replace it)"},
      {"output is the input",
       {C, "-f", In, In},
       In + ": is the input file " + In + ": it cannot be converted into itself"},
      {"output is the input by another name",
       {C, "-f", In, Other},
       Other + ": is the input file " + In + ": it cannot be converted into itself"},
      {"output is a link to the input",
       {C, "-f", In, S / "link.mdl"},
       S / "link.mdl" + ": is the input file " + In + ": it cannot be converted into itself"},
      {"output folder missing",
       {C, In, S / "none/out.mdl"},
       S / "none/out.mdl" + ": cannot create a file in " + S / "none" +
           ": No such file or directory"},
      {"output folder not writable", Shut,
       S / "shut/out.mdl" + ": cannot create a file in " + S / "shut" + ": Permission denied"},
      {"a write fails",
       {"sh", "-c", Small, C, In, S / "out.mdl"},
       S / "out.mdl" + ": writing failed at offset 0 of " +
           std::to_string(ModelBytes(Grouped(), Layout::Viewer).size()) + ": File too large"},
  };
  for (const Failure& F : All) {
    std::vector<std::string> Command = F.Command;
    for (std::string& A : Command) {
      if (A.empty()) A = ConverterPath();
    }
    if (Command[0] != ConverterPath()) {
      Command[0] =
          fs::exists("/usr/bin/" + Command[0]) ? "/usr/bin/" + Command[0] : "/bin/" + Command[0];
    }
    const auto Before = S.Contents();
    const ProcessResult R = RunProcess(Command, {.CaptureErrors = true});
    EXPECT_EQ(R.ExitCode, 1) << F.Name;
    EXPECT_EQ(R.Output, "") << F.Name;
    EXPECT_EQ(R.Errors, "wirepose-convert: " + F.Says + "\n") << F.Name;
    EXPECT_EQ(S.Contents(), Before) << F.Name;
  }
}

}  // namespace

namespace {

// run.sh with the programs of this build, no display, and a temporary folder of the test's own.
ProcessResult RunScript(const std::string& Model, const std::string& Temp) {
  return RunProcess({"/bin/bash", RUN_SH, Model},
                    {.Input = "\n",
                     .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                     .Set = {"WIREPOSE_BIN=" BUILD_DIR, "TMPDIR=" + Temp},
                     .CaptureErrors = true});
}

TEST(RunScript, ShowsALaterFileThroughACopyItDeletes) {
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  const std::string Direct = S.Put("direct.mdl", ModelBytes(Grouped(), Layout::Viewer));
  fs::create_directories(S / "temp");
  const ProcessResult R = RunScript(In, S / "temp");
  const ProcessResult Expected =
      RunProcess({ViewerPath(), Direct},
                 {.Input = "\n", .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  EXPECT_EQ(R.Output, Expected.Output);  // the report of the converted header, then no display
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_NE(R.Errors.find("wirepose-open: " + In +
                          " is in the later MDL layout; showing a converted copy\n"),
            std::string::npos)
      << R.Errors;
  EXPECT_TRUE(fs::is_empty(S / "temp"));
}

TEST(RunScript, GivesEveryOtherFileToTheViewerAsItIs) {
  const Scratch S;
  fs::create_directories(S / "temp");
  Bytes Cut = ModelBytes(Grouped(), Layout::Later);
  Cut.resize(150);                                       // Version 6, but the converter refuses it
  ASSERT_EQ(mkfifo((S / "pipe.mdl").c_str(), 0644), 0);  // nobody writes it: a read would hang
  for (const std::string& Model : {S.Put("viewers.mdl", ModelBytes(Grouped(), Layout::Viewer)),
                                   S.Put("cut.mdl", Cut), S / "pipe.mdl"}) {
    const ProcessResult R = RunScript(Model, S / "temp");
    const ProcessResult Expected =
        RunProcess({ViewerPath(), Model},
                   {.Input = "\n", .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
    EXPECT_EQ(R.Output, Expected.Output) << Model;
    EXPECT_EQ(R.ExitCode, Expected.ExitCode) << Model;
    EXPECT_EQ(R.Errors, "") << R.Errors;
    EXPECT_TRUE(fs::is_empty(S / "temp"));
  }
}

}  // namespace
