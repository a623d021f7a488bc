// wirepose-convert: turns a model file in the later MDL layout into the layout the viewer reads.
//   wirepose-convert [-f] IN.mdl OUT.mdl   convert; silent on success
//   wirepose-convert --list IN.mdl         the frames IN holds, numbered as the viewer counts them
// Exit codes: 0 done, 1 the input cannot be converted or the output cannot be written, 2 wrong
// arguments. A failure leaves no file behind and an existing OUT untouched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/later_layout.h"
#include "platform/version.h"

namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int WrongArguments = 2;

const char* const Usage =
    "Usage: wirepose-convert [-f] IN.mdl OUT.mdl\n"
    "       wirepose-convert --list IN.mdl\n"
    "       wirepose-convert --help | --version\n"
    "Turns a model file in the later MDL layout (Version 6) into the layout wirepose reads.\n"
    "  -f      replace OUT if it exists (never IN itself)\n"
    "  --list  show the frames of IN, numbered as wirepose counts them; write nothing\n";

int Complain(const std::string& File, const std::string& What) {
  std::fprintf(stderr, "wirepose-convert: %s: %s\n", File.c_str(), What.c_str());
  return Failed;
}

std::string SystemError(int Error) { return std::strerror(Error); }

struct Input {
  Bytes Data;
  struct stat Info = {};
  std::string Problem;  // empty when read
};

// The whole file, read in one pass.
Input ReadInput(const std::string& Name) {
  Input In;
  const int Fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) {
    In.Problem = "cannot open: " + SystemError(errno);
    return In;
  }
  if (fstat(Fd, &In.Info) != 0 || !S_ISREG(In.Info.st_mode)) {
    In.Problem =
        S_ISDIR(In.Info.st_mode) ? "is a folder, not a model file" : "is not a regular file";
    close(Fd);
    return In;
  }
  In.Data.resize(static_cast<size_t>(In.Info.st_size));
  size_t Got = 0;
  for (;;) {
    if (Got == In.Data.size()) In.Data.resize(Got + 65536);  // the file grew while it was read
    const ssize_t N = read(Fd, In.Data.data() + Got, In.Data.size() - Got);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      In.Problem = "cannot read at offset " + std::to_string(Got) + ": " + SystemError(errno);
      break;
    }
    if (N == 0) break;
    Got += static_cast<size_t>(N);
  }
  In.Data.resize(Got);
  close(Fd);
  return In;
}

// Bytes that print stay as they are; the others, and the backslash and quote, are escaped.
std::string Escaped(std::span<const uint8_t> Text) {
  std::string Out;
  for (const uint8_t C : Text) {
    if (C == '\\' || C == '"') {
      Out += '\\';
      Out += static_cast<char>(C);
    } else if (C >= 0x20 && C < 0x7F) {
      Out += static_cast<char>(C);
    } else {
      char Hex[5];
      std::snprintf(Hex, sizeof Hex, "\\x%02X", C);
      Out += Hex;
    }
  }
  return Out;
}

std::string Count(int64_t N, const char* One, const char* More) {
  return std::to_string(N) + " " + (N == 1 ? One : More);
}

void List(const LaterModel& M, std::span<const uint8_t> File) {
  for (size_t K = 0; K < M.Frames.size(); ++K) {
    const LaterFrame& F = M.Frames[K];
    std::printf("%zu \"%s\"", K, Escaped(FrameName(F, File)).c_str());
    if (F.Place >= 0) std::printf(" (group entry %d, place %d)", F.Entry, F.Place);
    std::printf("\n");
  }
  const ModelHeader& H = M.Header;
  std::printf("%s from %s (%s); %s, %s, %s\n",
              Count(static_cast<int64_t>(M.Frames.size()), "frame", "frames").c_str(),
              Count(H.NumFrames, "frame entry", "frame entries").c_str(),
              Count(M.Groups, "group", "groups").c_str(),
              Count(H.NumTextures, "texture", "textures").c_str(),
              Count(H.NumVertices, "vertex", "vertices").c_str(),
              Count(H.NumTriangles, "triangle", "triangles").c_str());
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

bool WriteAll(int Fd, const Bytes& Data, size_t& Written) {
  while (Written < Data.size()) {
    const ssize_t N = write(Fd, Data.data() + Written, Data.size() - Written);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      if (N == 0) errno = ENOSPC;
      return false;
    }
    Written += static_cast<size_t>(N);
  }
  return true;
}

// Puts Temp in Out's place: over an existing file only with Force, never racing another writer.
int Place(const std::string& Temp, const std::string& Out, bool Force) {
  if (Force) return rename(Temp.c_str(), Out.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, Temp.c_str(), AT_FDCWD, Out.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(Temp.c_str(), Out.c_str()) != 0) return errno;  // where the file system cannot
  unlink(Temp.c_str());
  return 0;
}

// Writes the bytes to a new file in OUT's folder and renames it to OUT. Signals that end the
// process wait until the temporary file is gone or renamed.
int WriteOutput(const std::string& Out, const Bytes& Data, bool Force) {
  sigset_t Ending, Before;
  sigemptyset(&Ending);
  for (const int S : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&Ending, S);
  sigprocmask(SIG_BLOCK, &Ending, &Before);
  std::string Temp = FolderOf(Out) + "/.wirepose-convert-XXXXXX";
  const int Fd = mkostemp(Temp.data(), O_CLOEXEC);
  int Result = Done;
  if (Fd < 0) {
    Result = Complain(Out, "cannot create a file in " + FolderOf(Out) + ": " + SystemError(errno));
  } else {
    const mode_t Mask = umask(0);
    umask(Mask);
    size_t Written = 0;
    int Error =
        fchmod(Fd, 0666 & ~Mask) == 0 && WriteAll(Fd, Data, Written) && fsync(Fd) == 0 ? 0 : errno;
    if (close(Fd) != 0 && Error == 0) Error = errno;
    if (Error != 0) {
      Result = Complain(Out, "writing failed at offset " + std::to_string(Written) + " of " +
                                 std::to_string(Data.size()) + ": " + SystemError(Error));
    } else if ((Error = Place(Temp, Out, Force)) != 0) {
      Result = Complain(Out, Error == EEXIST ? "exists (use -f to replace it)"
                                             : "cannot be put in place: " + SystemError(Error));
    }
    if (Result != Done) unlink(Temp.c_str());
  }
  sigprocmask(SIG_SETMASK, &Before, nullptr);
  return Result;
}

int Convert(const std::string& In, const std::string& Out, bool Force, bool ListOnly) {
  const Input Source = ReadInput(In);
  if (!Source.Problem.empty()) return Complain(In, Source.Problem);
  const std::span<const uint8_t> File(Source.Data);
  const LaterReading R = ReadLaterLayout(File);
  if (R.Problem) return Complain(In, R.Problem->What);
  if (R.Model.End < File.size()) {
    std::fprintf(stderr,
                 "wirepose-convert: %s: warning: the %zu bytes after the last frame, from offset "
                 "%zu, are ignored\n",
                 In.c_str(), File.size() - R.Model.End, R.Model.End);
  }
  if (ListOnly) {
    List(R.Model, File);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      return Complain("standard output", "cannot write: " + SystemError(errno));
    return Done;
  }
  struct stat OutInfo = {};
  if (stat(Out.c_str(), &OutInfo) == 0) {
    if (OutInfo.st_dev == Source.Info.st_dev && OutInfo.st_ino == Source.Info.st_ino)
      return Complain(Out, "is the input file " + In + ": it cannot be converted into itself");
    if (!Force) return Complain(Out, "exists (use -f to replace it)");
  }
  return WriteOutput(Out, ViewerLayoutOf(R.Model, File), Force);
}

int WrongUsage() {
  std::fputs(Usage, stderr);
  return WrongArguments;
}

}  // namespace

int main(int ArgCount, char** Args) {
  std::vector<std::string> Files;
  bool Force = false;
  bool ListOnly = false;
  bool Options = true;
  for (int I = 1; I < ArgCount; ++I) {
    const std::string A = Args[I];
    if (Options && A == "--help") {
      if (ArgCount != 2) return WrongUsage();
      std::fputs(Usage, stdout);
      return Done;
    }
    if (Options && A == "--version") {
      if (ArgCount != 2) return WrongUsage();
      std::printf("wirepose-convert (Wirepose) %s\n", ProjectVersion);
      return std::fflush(stdout) == 0 ? Done : Failed;
    }
    if (Options && A == "-f") {
      Force = true;
    } else if (Options && A == "--list") {
      ListOnly = true;
    } else if (Options && A == "--") {
      Options = false;
    } else if (Options && A.size() > 1 && A[0] == '-') {
      return WrongUsage();
    } else {
      Files.push_back(A);
    }
  }
  if (ListOnly && !Force && Files.size() == 1) return Convert(Files[0], "", false, true);
  if (!ListOnly && Files.size() == 2) return Convert(Files[0], Files[1], Force, false);
  return WrongUsage();
}
