// wirepose-convert as a user runs it: its files, its lines and its exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "model_shapes.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

const char* const Usage =
    "Usage: wirepose-convert [-f] [--] IN.mdl OUT.mdl\n"
    "       wirepose-convert --list [--] IN.mdl\n"
    "       wirepose-convert --help | --version\n"
    "Turns a model file in the later MDL layout (Version 6) into the layout wirepose reads.\n"
    "  -f      replace OUT if it is a file that exists (never IN itself)\n"
    "  --list  show the frames of IN, numbered as wirepose counts them; write nothing\n"
    "  --      end the options: every argument after it is a file name\n"
    "IN - is standard input, OUT - standard output; neither may be a terminal.\n";
const char* const TryHelp = "Try 'wirepose-convert --help' for more information.\n";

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

void SetI32(Bytes& B, size_t Offset, int32_t Value) {
  Bytes Field;
  PutI32(Field, Value);
  std::copy(Field.begin(), Field.end(), B.begin() + static_cast<std::ptrdiff_t>(Offset));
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
  // Every file below the folder (or its Sub-folder) with its bytes, and every symbolic link with
  // what it names.
  std::map<std::string, Bytes> Contents(const std::string& Sub = "") const {
    std::map<std::string, Bytes> All;
    for (const auto& E : fs::recursive_directory_iterator(Dir / Sub)) {
      const fs::file_type Kind = E.symlink_status().type();
      if (Kind == fs::file_type::symlink) {
        const std::string Names = fs::read_symlink(E.path()).string();
        All[E.path().string()] = Bytes(Names.begin(), Names.end());
      } else if (Kind != fs::file_type::directory) {
        All[E.path().string()] = Kind == fs::file_type::regular ? FileBytes(E.path()) : Bytes{};
      }
    }
    return All;
  }
};

// The environment in which the converter finds no unnamed files and writes a named one.
const std::vector<std::string> NoUnnamedFiles = {"LD_PRELOAD=" NO_UNNAMED_FILES,
                                                 "ASAN_OPTIONS=verify_asan_link_order=0"};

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

  // The same where the file system has no unnamed files.
  const ProcessResult Named = RunProcess(
      {"/bin/sh", "-c", "umask 027; exec \"$0\" \"$@\"", ConverterPath(), In, S / "named.mdl"},
      {.Set = NoUnnamedFiles, .CaptureErrors = true});
  EXPECT_EQ(Named.ExitCode, 0);
  EXPECT_EQ(Named.Errors, "");
  EXPECT_EQ(FileBytes(S / "named.mdl"), ModelBytes(Grouped(), Layout::Viewer));
  EXPECT_EQ(fs::status(S / "named.mdl").permissions(), fs::perms(0640));
  EXPECT_EQ(S.Contents().size(), 4u);  // in, out, old and named: no temporary file is left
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
  // Each wrong command line: the line that says which argument and why, then where help is.
  const std::vector<std::pair<std::vector<std::string>, std::string>> All = {
      {{}, "IN.mdl and OUT.mdl are missing"},
      {{"a.mdl"}, "OUT.mdl is missing after a.mdl"},
      {{"a.mdl", "b.mdl", "c.mdl"}, "c.mdl: one file too many: IN.mdl and OUT.mdl are taken"},
      {{"-x", "a.mdl", "b.mdl"}, "-x: unknown option"},
      {{"--", "-x"}, "OUT.mdl is missing after -x"},
      {{"-\x1b[2J", "a.mdl"}, "-\\x1B[2J: unknown option"},
      {{"--list"}, "--list: IN.mdl is missing"},
      {{"--list", "a.mdl", "b.mdl"}, "b.mdl: --list takes one file, IN.mdl"},
      {{"-f", "--list", "a.mdl"}, "-f: --list writes no file, so it replaces none"},
      {{"--help", "a.mdl"}, "--help: not with other arguments"},
      {{"a.mdl", "--version"}, "--version: not with other arguments"},
      {{"--", "--help"}, "OUT.mdl is missing after --help"},
      {{"", "b.mdl"}, "IN.mdl: an empty name is not a file name"},
      {{"a.mdl", ""}, "OUT.mdl: an empty name is not a file name"},
      {{"--list", ""}, "IN.mdl: an empty name is not a file name"},
  };
  for (const auto& [Args, Says] : All) {
    const ProcessResult R = RunConverter(Args);
    EXPECT_EQ(R.ExitCode, 2) << testing::PrintToString(Args);
    EXPECT_EQ(R.Output, "");
    EXPECT_EQ(R.Errors, "wirepose-convert: " + Says + "\n" + TryHelp);
  }
}

TEST(Convert, BytesAfterTheLastFrameGetOneWarning) {
  const Scratch S;
  for (const auto& [Extra, Says] : std::vector<std::pair<size_t, std::string>>{
           {5, "the 5 bytes after the last frame, from offset "},
           {1, "the 1 byte after the last frame, from offset "}}) {
    Bytes Data = ModelBytes(Grouped(), Layout::Later);
    const size_t End = Data.size();
    Data.insert(Data.end(), Extra, 0);
    const std::string In = S.Put("in.mdl", Data);
    const ProcessResult R = RunConverter({"-f", In, S / "out.mdl"});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Errors, "wirepose-convert: " + In + ": warning: " + Says + std::to_string(End) +
                            (Extra == 1 ? ", is ignored\n" : ", are ignored\n"));
    EXPECT_EQ(FileBytes(S / "out.mdl"), ModelBytes(Grouped(), Layout::Viewer));
  }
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
  const std::string Random = S.Put("random.mdl", Bytes(100, 0x91));
  const std::string Other = S / "other-name.mdl";
  fs::create_hard_link(In, Other);
  fs::create_symlink(In, S / "link.mdl");
  ASSERT_EQ(mkfifo((S / "pipe.mdl").c_str(), 0644), 0);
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
  const std::string Odd = S / "a\x1b[31m\nb\xff.mdl";  // a name that would act on a terminal

  const std::vector<Failure> All = {
      {"missing input",
       {C, S / "none.mdl", S / "out.mdl"},
       S / "none.mdl" + ": cannot open: No such file or directory"},
      {"input is a FIFO, which no one writes",
       {C, S / "pipe.mdl", S / "out.mdl"},
       S / "pipe.mdl" + ": is not a regular file"},
      {"input is a folder",
       {C, S.Dir.string(), S / "out.mdl"},
       S.Dir.string() + ": is a folder, not a model file"},
      {"viewer's layout",
       {C, Viewers, S / "out.mdl"},
       Viewers + ": is not a model file in the later layout: its Version at offset 4 is 101, "
                 "the viewer's layout, which needs no conversion"},
      {"random bytes",
       {C, Random, S / "out.mdl"},
       Random + ": is not a model file in the later layout: its Version at offset 4 is "
                "-1852730991, not 6"},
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
      {"input's name escaped",
       {C, Odd, S / "out.mdl"},
       S / "a\\x1B[31m\\x0Ab\\xFF.mdl: cannot open: No such file or directory"},
      {"output's name escaped",
       {C, In, Odd + "/out.mdl"},
       S / "a\\x1B[31m\\x0Ab\\xFF.mdl/out.mdl: cannot create a file in " +
           S / "a\\x1B[31m\\x0Ab\\xFF.mdl: No such file or directory"},
      {"standard input is the output",
       {"sh", "-c", "exec \"$0\" -f - \"$1\" < \"$1\"", C, In},
       In + ": is the input file standard input: it cannot be converted into itself"},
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

// A refused OUT: one line saying what it is (no "use -f" where -f would not help), exit code 1,
// and the thing itself as it was. A link to a file: the file is replaced, the link stays.
TEST(Convert, ReplacesOnlyAFile) {
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  const Bytes Converted = ModelBytes(Grouped(), Layout::Viewer);
  const std::string Target = S.Put("target.mdl", {7, 7});
  fs::create_symlink(Target, S / "file-link");
  fs::create_directories(S / "dir");
  fs::create_symlink(S / "dir", S / "dir-link");
  fs::create_symlink(S / "nowhere", S / "dangling");
  fs::create_symlink(S / "loop", S / "loop");
  ASSERT_EQ(mkfifo((S / "fifo").c_str(), 0644), 0);
  const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Address = {};
  Address.sun_family = AF_UNIX;
  std::strncpy(Address.sun_path, (S / "socket").c_str(), sizeof Address.sun_path - 1);
  ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
  const bool Root = geteuid() == 0;  // only root makes device nodes
  if (Root) {
    ASSERT_EQ(mknod((S / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }

  const std::vector<std::pair<std::string, std::string>> Refused = {
      {"dir", "is a directory, not a file: it is never replaced"},
      {"fifo", "is a FIFO, not a file: it is never replaced"},
      {"socket", "is a socket, not a file: it is never replaced"},
      {"dir-link", "is a symbolic link to a directory, not to a file: it is never replaced"},
      {"dangling", "is a symbolic link to nothing: nothing is written through it"},
      {"loop", "is a symbolic link that loops: nothing is written through it"},
      {"null", "is a character device, not a file: it is never replaced"},
  };
  for (const auto& [Name, Says] : Refused) {
    if (Name == "null" && !Root) continue;
    for (const bool Force : {false, true}) {
      const auto Before = S.Contents();
      const fs::file_type Kind = fs::symlink_status(S / Name).type();
      const ProcessResult R = RunConverter(Force ? std::vector<std::string>{"-f", In, S / Name}
                                                 : std::vector<std::string>{In, S / Name});
      EXPECT_EQ(R.ExitCode, 1) << Name;
      EXPECT_EQ(R.Errors, "wirepose-convert: " + S / Name + ": " + Says + "\n") << Name;
      EXPECT_EQ(S.Contents(), Before) << Name;
      EXPECT_EQ(fs::symlink_status(S / Name).type(), Kind) << Name;
    }
  }
  close(Socket);

  const ProcessResult Kept = RunConverter({In, S / "file-link"});
  EXPECT_EQ(Kept.Errors,
            "wirepose-convert: " + S / "file-link" + ": exists (use -f to replace it)\n");
  EXPECT_EQ(FileBytes(Target), Bytes({7, 7}));
  const ProcessResult Through = RunConverter({"-f", In, S / "file-link"});
  EXPECT_EQ(Through.ExitCode, 0) << Through.Errors;
  EXPECT_TRUE(fs::is_symlink(S / "file-link"));
  EXPECT_EQ(FileBytes(Target), Converted);
}

// -f replaces the file, so another hard link keeps the old bytes; the new file has the old one's
// mode, owner and group, and set-user-ID only where the owner could be kept.
TEST(Convert, ReplacingKeepsModeAndOwner) {
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  const std::string Old = S.Put("old.mdl", {1, 2, 3});
  fs::create_hard_link(Old, S / "other.mdl");
  fs::permissions(Old, fs::perms(0604));
  const bool Root = geteuid() == 0;
  if (Root) {
    ASSERT_EQ(chown(Old.c_str(), 1234, 5678), 0);
  }
  const ProcessResult R = RunConverter({"-f", In, Old});
  EXPECT_EQ(R.ExitCode, 0) << R.Errors;
  struct stat Info = {};
  ASSERT_EQ(stat(Old.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0604u);
  EXPECT_EQ(Info.st_uid, Root ? 1234u : geteuid());
  EXPECT_EQ(Info.st_gid, Root ? 5678u : getegid());
  EXPECT_EQ(FileBytes(Old), ModelBytes(Grouped(), Layout::Viewer));
  EXPECT_EQ(FileBytes(S / "other.mdl"), Bytes({1, 2, 3}));
  if (!Root) return;

  // Nobody replacing root's set-user-ID file in a folder open to all gets a file of its own
  // without the bit.
  fs::create_directories(S / "open");
  fs::permissions(S / "open", fs::perms(0777));
  const std::string Setuid = S.Put("open/setuid.mdl", {1});
  ASSERT_EQ(chmod(Setuid.c_str(), 04755), 0);
  const ProcessResult AsNobody = RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups", ConverterPath(), "-f", In, Setuid},
                                            {.CaptureErrors = true});
  EXPECT_EQ(AsNobody.ExitCode, 0) << AsNobody.Errors;
  ASSERT_EQ(stat(Setuid.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0755u);
  EXPECT_EQ(Info.st_uid, 65534u);

  // Its own set-user-ID and set-group-ID file keeps both bits: they are set after the bytes are
  // written, which would clear them.
  const std::string Own = S.Put("open/own.mdl", {1});
  ASSERT_EQ(chown(Own.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(Own.c_str(), 06755), 0);
  const ProcessResult OwnFile = RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", ConverterPath(), "-f", In, Own},
                                           {.CaptureErrors = true});
  EXPECT_EQ(OwnFile.ExitCode, 0) << OwnFile.Errors;
  ASSERT_EQ(stat(Own.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 06755u);
}

// Root without the right to give a file away replaces another's set-user-ID file with one of
// its own: in the old file's group, which it is in, so set-group-ID stays, and set-user-ID goes.
TEST(Convert, ReplacingWithoutTheRightToChownKeepsNoSetUserId) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can drop the right to give files away";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  const std::string Old = S.Put("old.mdl", {1});
  ASSERT_EQ(chown(Old.c_str(), 1234, getegid()), 0);
  ASSERT_EQ(chmod(Old.c_str(), 06755), 0);
  const ProcessResult R = RunProcess({"/usr/bin/setpriv", "--inh-caps=-chown",
                                      "--bounding-set=-chown", ConverterPath(), "-f", In, Old},
                                     {.CaptureErrors = true});
  EXPECT_EQ(R.ExitCode, 0) << R.Errors;
  struct stat Info = {};
  ASSERT_EQ(stat(Old.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 02755u);
  EXPECT_EQ(Info.st_uid, 0u);
  EXPECT_EQ(Info.st_gid, getegid());
  EXPECT_EQ(FileBytes(Old), ModelBytes(Grouped(), Layout::Viewer));
}

TEST(Convert, StandardInputAndOutput) {
  const Scratch S;
  const Bytes Later = ModelBytes(Grouped(), Layout::Later);
  const std::string Converted = [] {
    const Bytes B = ModelBytes(Grouped(), Layout::Viewer);
    return std::string(B.begin(), B.end());
  }();
  const std::string In = S.Put("in.mdl", Later);
  const std::string Sh = fs::exists("/usr/bin/sh") ? "/usr/bin/sh" : "/bin/sh";

  // From a pipe, from a file, and after "--" a file whose name begins with "-".
  const ProcessResult Piped =
      RunProcess({ConverterPath(), "-", "-"},
                 {.Input = std::string(Later.begin(), Later.end()), .CaptureErrors = true});
  EXPECT_EQ(Piped.ExitCode, 0) << Piped.Errors;
  EXPECT_EQ(Piped.Output, Converted);
  const ProcessResult Redirected = RunProcess(
      {Sh, "-c", "exec \"$0\" - \"$1\" < \"$2\"", ConverterPath(), S / "from-file.mdl", In},
      {.CaptureErrors = true});
  EXPECT_EQ(Redirected.ExitCode, 0) << Redirected.Errors;
  EXPECT_EQ(FileBytes(S / "from-file.mdl"), ModelBytes(Grouped(), Layout::Viewer));
  fs::copy_file(In, S / "-f.mdl");
  const ProcessResult Dashed =
      RunProcess({Sh, "-c", "cd \"$1\" && exec \"$0\" -- -f.mdl -", ConverterPath(), S.Dir},
                 {.CaptureErrors = true});
  EXPECT_EQ(Dashed.ExitCode, 0) << Dashed.Errors;
  EXPECT_EQ(Dashed.Output, Converted);

  // A failed write of the model, the list or the usage is exit code 1.
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{In, "-"}, {"--list", In}, {"--help"}}) {
    const ProcessResult R = RunProcess(
        [&] {
          std::vector<std::string> Command = {ConverterPath()};
          Command.insert(Command.end(), Args.begin(), Args.end());
          return Command;
        }(),
        {.CaptureErrors = true, .OutputPath = "/dev/full"});
    EXPECT_EQ(R.ExitCode, 1) << testing::PrintToString(Args);
    EXPECT_EQ(
        R.Errors.rfind("wirepose-convert: standard output: writing failed at offset 0 of ", 0), 0u)
        << R.Errors;
    EXPECT_NE(R.Errors.find(": No space left on device\n"), std::string::npos) << R.Errors;
  }

  // Never to a terminal: exit code 2 and not a byte on it.
  const int Terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(Terminal, 0);
  ASSERT_EQ(grantpt(Terminal), 0);
  ASSERT_EQ(unlockpt(Terminal), 0);
  const ProcessResult ToTerminal = RunProcess(
      {ConverterPath(), In, "-"}, {.CaptureErrors = true, .OutputPath = ptsname(Terminal)});
  EXPECT_EQ(ToTerminal.ExitCode, 2);
  EXPECT_EQ(ToTerminal.Errors,
            std::string("wirepose-convert: -: standard output is a terminal: a model file is not "
                        "written there\n") +
                TryHelp);
  char Byte = 0;
  EXPECT_EQ(read(Terminal, &Byte, 1), -1);  // nothing to read
  close(Terminal);

  // Nor from one: a model file is not typed, and nothing waits for it.
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{"-", S / "typed.mdl"}, {"--list", "-"}}) {
    std::vector<std::string> Command = {ConverterPath()};
    Command.insert(Command.end(), Args.begin(), Args.end());
    const ProcessResult FromTerminal =
        RunProcess(Command, {.CaptureErrors = true, .Terminal = true});
    EXPECT_EQ(FromTerminal.Signal, 0) << testing::PrintToString(Args);  // not killed for waiting
    EXPECT_EQ(FromTerminal.ExitCode, 2) << testing::PrintToString(Args);
    EXPECT_EQ(FromTerminal.Errors,
              std::string("wirepose-convert: -: standard input is a terminal: a model file is not "
                          "read from there\n") +
                  TryHelp);
  }
  EXPECT_FALSE(fs::exists(S / "typed.mdl"));
}

// Names in messages and in --list: valid UTF-8 stays where the locale's characters are UTF-8.
TEST(Convert, NamesInTheLocalesCharacters) {
  const Scratch S;
  ModelDescription D = Grouped();
  D.FrameNames = {"caf\xc3\xa9", "\xe2\x82\xac",
                  "\xc2\x9b"
                  "31m"};
  const std::string In = S.Put("in.mdl", ModelBytes(D, Layout::Later));
  const std::string Missing = S / "mod\xc3\xa8le.mdl";
  for (const auto& [Locale, Frames, Name] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"C.UTF-8", "0 \"caf\xc3\xa9\"\n1 \"\xe2\x82\xac\"", "mod\xc3\xa8le.mdl"},
           {"C", "0 \"caf\\xC3\\xA9\"\n1 \"\\xE2\\x82\\xAC\"", "mod\\xC3\\xA8le.mdl"}}) {
    const ProcessOptions Options = {
        .Unset = {"LANG", "LC_CTYPE"}, .Set = {"LC_ALL=" + Locale}, .CaptureErrors = true};
    const ProcessResult List = RunProcess({ConverterPath(), "--list", In}, Options);
    EXPECT_EQ(List.Output.substr(0, Frames.size()), Frames) << Locale;
    EXPECT_NE(List.Output.find("2 \"\\xC2\\x9B31m\""), std::string::npos) << List.Output;
    const ProcessResult R = RunProcess({ConverterPath(), Missing, S / "out.mdl"}, Options);
    EXPECT_EQ(R.Errors,
              "wirepose-convert: " + S / Name + ": cannot open: No such file or directory\n")
        << Locale;
  }
}

std::string Shell() { return fs::exists("/usr/bin/sh") ? "/usr/bin/sh" : "/bin/sh"; }

// The converter as a shell runs it after Limit (a ulimit), with the signals at their defaults.
ProcessResult RunLimited(const std::string& Limit, const std::vector<std::string>& Args) {
  std::vector<std::string> Command = {Shell(), "-c", Limit + "; exec \"$0\" \"$@\"",
                                      ConverterPath()};
  Command.insert(Command.end(), Args.begin(), Args.end());
  return RunProcess(Command, {.CaptureErrors = true});
}

// True while Pid holds its output open in Folder before it is in place: an unnamed file, or
// (Named) the named temporary file.
bool WritingInto(int Pid, const std::string& Folder, bool Named) {
  std::error_code Error;
  fs::directory_iterator Fd("/proc/" + std::to_string(Pid) + "/fd", Error);
  for (; !Error && Fd != fs::directory_iterator(); Fd.increment(Error)) {
    std::error_code Gone;
    const std::string Names = fs::read_symlink(Fd->path(), Gone).string();
    if (Gone || Names.rfind(Folder + "/", 0) != 0) continue;
    if (Named ? Names.find("/.wirepose-") != std::string::npos : Names.ends_with(" (deleted)"))
      return true;
  }
  return false;
}

// Until the child Pid has stopped, or ended: a stop takes effect only once the process runs
// again outside the kernel, which a long write or sync can put off. Its state stays to be
// collected.
void AwaitStop(int Pid) {
  siginfo_t Info = {};
  waitid(P_PID, static_cast<id_t>(Pid), &Info, WSTOPPED | WEXITED | WNOWAIT);
}

// Each signal that ends a process, sent while a large output is being written over an existing
// file, and a file size limit with its signal at the default: the process ends by the signal,
// says nothing, and the output's folder is as it was. KILL too, where the file is unnamed.
TEST(Convert, AnEndingSignalLeavesNothing) {
  const Scratch S;
  ModelDescription Large = Grouped();
  Large.NumTextures = 1;
  Large.TextureWidth = 4096;
  Large.TextureHeight = 16384;  // 64 MiB to write
  fs::create_directories(S / "in");
  fs::create_directories(S / "out");
  const std::string In = S.Put("in/large.mdl", ModelBytes(Large, Layout::Later));
  const std::string Out = S.Put("out/old.mdl", {1, 2, 3});
  const auto Was = S.Contents("out");
  for (const bool Named : {false, true}) {
    const std::vector<std::string> Set = Named ? NoUnnamedFiles : std::vector<std::string>{};
    for (const int Signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
                             SIGXCPU, SIGXFSZ, SIGKILL}) {
      if (Named && Signal == SIGKILL) continue;  // a named file cannot be removed after KILL
      const std::string Case = std::string(strsignal(Signal)) + (Named ? ", named" : "");
      bool Caught = false;
      ProcessResult R;
      // Stopped in the act, so that the signal surely comes while the output is written.
      for (int Attempt = 0; Attempt < 5 && !Caught; ++Attempt) {
        Child C =
            StartProcess({ConverterPath(), "-f", In, Out}, {.Set = Set, .CaptureErrors = true});
        for (int Look = 0; Look < 200000 && !Caught; ++Look) {
          if (!WritingInto(C.Pid, S / "out", Named)) continue;
          kill(C.Pid, SIGSTOP);
          AwaitStop(C.Pid);
          Caught = WritingInto(C.Pid, S / "out", Named);
          if (!Caught) kill(C.Pid, SIGCONT);
          break;
        }
        if (Caught) {
          kill(C.Pid, Signal);
          if (Signal != SIGKILL) kill(C.Pid, SIGCONT);
        }
        R = FinishProcess(C, 20);
      }
      ASSERT_TRUE(Caught) << Case << ": the output was never seen being written";
      EXPECT_EQ(R.Signal, Signal) << Case << ", exit code " << R.ExitCode;
      EXPECT_EQ(R.Errors, "") << Case;
      EXPECT_EQ(S.Contents("out"), Was) << Case;
    }
    const ProcessResult Limited = [&] {
      std::vector<std::string> Command = {
          Shell(), "-c", "ulimit -f 1024; exec \"$0\" \"$@\"", ConverterPath(), "-f", In, Out};
      return RunProcess(Command, {.Set = Set, .CaptureErrors = true});
    }();
    EXPECT_EQ(Limited.Signal, SIGXFSZ) << (Named ? "named" : "unnamed");
    EXPECT_EQ(S.Contents("out"), Was) << (Named ? "named" : "unnamed");
  }
}

// A full file system: one line, and the folder as it was, whether the file is unnamed or named.
TEST(Convert, AFullFileSystemLosesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "only root mounts the small file system";
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  fs::create_directories(S / "full");
  ASSERT_EQ(mount("tmpfs", (S / "full").c_str(), "tmpfs", 0, "size=16k"), 0) << strerror(errno);
  struct Unmount {
    std::string Dir;
    ~Unmount() { umount2(Dir.c_str(), MNT_DETACH); }
  } Mounted{S / "full"};
  const std::string Old = S.Put("full/old.mdl", {1, 2, 3});
  {
    std::ofstream Filler(S / "full/filler", std::ios::binary);
    const std::string Block(512, 'x');
    while (Filler.write(Block.data(), Block.size()) && Filler.flush()) {
    }
  }
  const std::string Size = std::to_string(ModelBytes(Grouped(), Layout::Viewer).size());
  for (const bool Named : {false, true}) {
    const auto Before = S.Contents();
    const ProcessResult R = RunProcess(
        {ConverterPath(), "-f", In, Old},
        {.Set = Named ? NoUnnamedFiles : std::vector<std::string>{}, .CaptureErrors = true});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Errors, "wirepose-convert: " + Old + ": writing failed at offset 0 of " + Size +
                            ": No space left on device\n")
        << Named;
    EXPECT_EQ(S.Contents(), Before) << Named;
  }
}

// A sync that fails: one line, and the folder as it was, for a new output and a replaced one,
// whether the file is unnamed or named.
TEST(Convert, AFailedSyncLosesNothing) {
  const Scratch S;
  const std::string In = S.Put("in.mdl", ModelBytes(Grouped(), Layout::Later));
  const std::string Old = S.Put("old.mdl", {1, 2, 3});
  const std::string Size = std::to_string(ModelBytes(Grouped(), Layout::Viewer).size());
  for (const bool Named : {false, true}) {
    const std::vector<std::string> Set = {
        std::string("LD_PRELOAD=" FAILING_SYNC) + (Named ? " " NO_UNNAMED_FILES : ""),
        "ASAN_OPTIONS=verify_asan_link_order=0"};
    for (const auto& [Force, Out] : {std::pair{false, S / "new.mdl"}, std::pair{true, Old}}) {
      std::vector<std::string> Command = {ConverterPath(), In, Out};
      if (Force) Command.insert(Command.begin() + 1, "-f");
      const auto Before = S.Contents();
      const ProcessResult R = RunProcess(Command, {.Set = Set, .CaptureErrors = true});
      EXPECT_EQ(R.ExitCode, 1) << Out << (Named ? ", named" : "");
      EXPECT_EQ(R.Errors, "wirepose-convert: " + Out + ": writing failed at offset " + Size +
                              " of " + Size + ": Input/output error\n")
          << (Named ? "named" : "unnamed");
      EXPECT_EQ(S.Contents(), Before) << Out << (Named ? ", named" : "");
    }
  }
}

// A valid model at the start of a 100 GiB sparse file is read within a data limit of 1 GiB, as
// its bytes are mapped, not copied; what needs more memory than the process may have is one line.
TEST(Convert, TheInputIsNotCopiedIntoMemory) {
#ifdef WIREPOSE_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit the limits";
#endif
  const Scratch S;  // inputs in in/, the output in out/
  fs::create_directories(S / "in");
  fs::create_directories(S / "out");
  const Bytes Model = ModelBytes(Grouped(), Layout::Later);
  const std::string Sparse = S.Put("in/sparse.mdl", Model);
  const uintmax_t Size = uintmax_t{100} << 30;
  fs::resize_file(Sparse, Size);
  const std::string Warning = "wirepose-convert: " + Sparse + ": warning: the " +
                              std::to_string(Size - Model.size()) +
                              " bytes after the last frame, from offset " +
                              std::to_string(Model.size()) + ", are ignored\n";
  const std::string DataLimit = "ulimit -d 1048576";
  const ProcessResult Converted = RunLimited(DataLimit, {Sparse, S / "out/out.mdl"});
  EXPECT_EQ(Converted.ExitCode, 0);
  EXPECT_EQ(Converted.Errors, Warning);
  EXPECT_EQ(FileBytes(S / "out/out.mdl"), ModelBytes(Grouped(), Layout::Viewer));
  const ProcessResult Listed = RunLimited(DataLimit, {"--list", Sparse});
  EXPECT_EQ(Listed.ExitCode, 0);
  EXPECT_EQ(Listed.Errors, Warning);
  EXPECT_NE(Listed.Output.find("3 frames from 2 frame entries"), std::string::npos);

  // Under a low address-space limit a small file converts; 100 GiB cannot be mapped.
  const std::string SpaceLimit = "ulimit -v 1048576";
  const std::string Small = S.Put("in/small.mdl", Model);
  EXPECT_EQ(RunLimited(SpaceLimit, {"-f", Small, S / "out/out.mdl"}).ExitCode, 0);
  const ProcessResult Unmapped = RunLimited(SpaceLimit, {"-f", Sparse, S / "out/out.mdl"});
  EXPECT_EQ(Unmapped.ExitCode, 1);
  EXPECT_EQ(Unmapped.Errors, "wirepose-convert: " + Sparse +
                                 ": cannot be mapped into memory: Cannot allocate memory\n");

  // A texture of 1.5 GiB (a hole in the file) makes an output larger than the data limit.
  ModelDescription Textured = Grouped();
  Textured.NumTextures = 1;
  Textured.TextureWidth = 1;
  Textured.TextureHeight = 1;
  Bytes Head = ModelBytes(Textured, Layout::Later);
  const size_t PictureAt = LaterHeaderSize + 4;
  const Bytes Rest(Head.begin() + PictureAt + 1, Head.end());
  Head.resize(PictureAt);
  const int32_t Width = 32768;
  const int32_t Height = 49152;
  SetI32(Head, TextureWidthOffset, Width);
  SetI32(Head, TextureWidthOffset + 4, Height);
  const std::string Huge = S.Put("in/huge.mdl", Head);
  {
    std::fstream File(Huge, std::ios::binary | std::ios::in | std::ios::out);
    File.seekp(static_cast<std::streamoff>(PictureAt + size_t{Width} * size_t{Height}));
    File.write(reinterpret_cast<const char*>(Rest.data()),
               static_cast<std::streamsize>(Rest.size()));
  }
  const auto Before = S.Contents("out");
  const ProcessResult TooLarge = RunLimited(DataLimit, {"-f", Huge, S / "out/out.mdl"});
  EXPECT_EQ(TooLarge.ExitCode, 1);
  EXPECT_EQ(TooLarge.Errors,
            "wirepose-convert: " + Huge + ": needs more memory than this process may have\n");
  EXPECT_EQ(S.Contents("out"), Before);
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
  EXPECT_EQ(R.Errors, "");  // a conversion that works is silent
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
