#include "platform/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_access.h"
#include "platform/safe_text.h"

namespace {

constexpr std::array EndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                      SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// The one named file that must not outlive the process: the temporary file where the file system
// has no unnamed files, or a finished output under its hidden name just before its rename. Set
// and cleared while the ending signals are held.
char PendingName[PATH_MAX];
volatile sig_atomic_t NamePending = 0;

// Removes the pending name, then ends the process by the signal, as it would have ended.
extern "C" void CancelOutputOnSignal(int Signal) {
  if (NamePending) unlink(PendingName);
  signal(Signal, SIG_DFL);
  raise(Signal);
  sigset_t Own;
  sigemptyset(&Own);
  sigaddset(&Own, Signal);
  sigprocmask(SIG_UNBLOCK, &Own, nullptr);
}

sigset_t EndingSet() {
  sigset_t Set;
  sigemptyset(&Set);
  for (const int S : EndingSignals) sigaddset(&Set, S);
  return Set;
}

// Holds the ending signals back until Release, which lets a held one end the process.
sigset_t Hold() {
  const sigset_t Set = EndingSet();
  sigset_t Before;
  sigprocmask(SIG_BLOCK, &Set, &Before);
  return Before;
}
void Release(const sigset_t& Before) { sigprocmask(SIG_SETMASK, &Before, nullptr); }

// True when an ending signal has arrived and is held: the output must then not be put in place.
bool EndingSignalArrived() {
  sigset_t Pending;
  sigpending(&Pending);
  for (const int S : EndingSignals) {
    if (sigismember(&Pending, S) == 1) return true;
  }
  return false;
}

void SetPendingName(const std::string& Name) {
  std::memcpy(PendingName, Name.c_str(), Name.size() + 1);
  NamePending = 1;
}

std::string SystemError(int Error) { return std::strerror(Error); }

const char* KindOf(mode_t Mode) {
  if (S_ISDIR(Mode)) return "a directory";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISSOCK(Mode)) return "a socket";
  return "a special file";
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Finds Out's target; the reason it may not be written, or nullopt. Out that cannot be examined
// counts as absent: creating the file then says why.
std::optional<std::string> Resolve(const std::string& Out, bool Force, const struct stat* Input,
                                   OutputTarget& T) {
  T = {Out, false, {}};
  struct stat Own = {};
  if (lstat(Out.c_str(), &Own) != 0) return std::nullopt;
  if (S_ISLNK(Own.st_mode)) {
    if (stat(Out.c_str(), &T.Info) != 0) {
      if (errno == ENOENT) return "is a symbolic link to nothing: nothing is written through it";
      if (errno == ELOOP) return "is a symbolic link that loops: nothing is written through it";
      return "is a symbolic link that cannot be followed: " + SystemError(errno);
    }
    if (!S_ISREG(T.Info.st_mode)) {
      return std::string("is a symbolic link to ") + KindOf(T.Info.st_mode) +
             ", not to a file: it is never replaced";
    }
    char* Real = realpath(Out.c_str(), nullptr);
    if (Real == nullptr) return "is a symbolic link that cannot be followed: " + SystemError(errno);
    T.Path = Real;
    std::free(Real);
  } else {
    T.Info = Own;
    if (!S_ISREG(Own.st_mode))
      return std::string("is ") + KindOf(Own.st_mode) + ", not a file: it is never replaced";
  }
  T.Exists = true;
  if (Input != nullptr && Input->st_dev == T.Info.st_dev && Input->st_ino == T.Info.st_ino)
    return "is the input file: it is never replaced";
  if (!Force) return "exists (use -f to replace it)";
  return std::nullopt;
}

// The line for a failed write at offset Written, of Size bytes in all where that is known.
std::string WriteFailure(size_t Written, std::optional<size_t> Size, int Error) {
  return "writing failed at offset " + std::to_string(Written) +
         (Size ? " of " + std::to_string(*Size) : std::string()) + ": " + SystemError(Error);
}

// Gives the new file Fd the owner, group and mode of the file it replaces; set-user-ID and
// set-group-ID only where the owner or group could be kept, so that no one gains by them.
std::optional<std::string> TakeOver(int Fd, const struct stat& Old) {
  // Owner and group where the process may set them, else the group alone where it may.
  [[maybe_unused]] const bool Kept = fchown(Fd, Old.st_uid, Old.st_gid) == 0 ||
                                     fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) == 0;
  struct stat Now = {};
  mode_t Mode = Old.st_mode & 07777;
  if (fstat(Fd, &Now) != 0 || Now.st_uid != Old.st_uid) Mode &= ~mode_t{S_ISUID};
  if (Now.st_gid != Old.st_gid) Mode &= ~mode_t{S_ISGID};
  if (fchmod(Fd, Mode) != 0)
    return "cannot be given the mode of the file it replaces: " + SystemError(errno);
  return std::nullopt;
}

// A name in Folder for the finished output until it is renamed over the file it replaces.
std::string HiddenName(const std::string& Folder) {
  static constexpr char Letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<uint8_t, 6> Random = {};
  if (getrandom(Random.data(), Random.size(), 0) != static_cast<ssize_t>(Random.size()))
    Random = {};
  std::string Name = Folder + "/.wirepose-";
  for (const uint8_t R : Random) Name += Letters[R % (sizeof Letters - 1)];
  return Name;
}

// The reason the output may not be put in place now that it is complete, with the ending signals
// held: one of them has arrived, or what is now at the target is no longer a file to replace.
std::optional<std::string> CannotPlace(const std::string& Out, bool Force, const struct stat* Input,
                                       const OutputTarget& T) {
  if (EndingSignalArrived()) return "cancelled by a signal";  // which ends the process at Release
  struct stat Now = {};
  if (!Force || lstat(T.Path.c_str(), &Now) != 0 || S_ISREG(Now.st_mode)) return std::nullopt;
  OutputTarget Again;
  return Resolve(Out, Force, Input, Again).value_or("changed while it was written");
}

// Links the unnamed file Fd into place at T.Path: under a hidden name and renamed over the file
// it replaces with Force, else at T.Path itself, which fails if something has come there.
std::optional<std::string> LinkIntoPlace(int Fd, const std::string& Out, bool Force,
                                         const struct stat* Input, const OutputTarget& T) {
  char Unnamed[64];
  std::snprintf(Unnamed, sizeof Unnamed, "/proc/self/fd/%d", Fd);
  const sigset_t Before = Hold();
  std::optional<std::string> Problem = CannotPlace(Out, Force, Input, T);
  if (!Problem && !Force &&
      linkat(AT_FDCWD, Unnamed, AT_FDCWD, T.Path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    OutputTarget Again;
    Problem = errno == EEXIST ? Resolve(Out, false, Input, Again).value_or("exists")
                              : "cannot be put in place: " + SystemError(errno);
  }
  if (!Problem && Force) {
    std::string Hidden;
    int Error = EEXIST;
    for (int Try = 0; Try < 100 && Error == EEXIST; ++Try) {
      Hidden = HiddenName(FolderOf(T.Path));
      if (Hidden.size() >= sizeof PendingName) {
        Error = ENAMETOOLONG;
        break;
      }
      SetPendingName(Hidden);
      Error =
          linkat(AT_FDCWD, Unnamed, AT_FDCWD, Hidden.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      NamePending = Error == 0;
    }
    if (Error == 0 && rename(Hidden.c_str(), T.Path.c_str()) != 0) {
      Error = errno;
      unlink(Hidden.c_str());
    }
    NamePending = 0;
    if (Error != 0) Problem = "cannot be put in place: " + SystemError(Error);
  }
  Release(Before);
  return Problem;
}

// Renames the complete named temporary file into place at T.Path: over the file it replaces with
// Force, else only where nothing is. The temporary file is gone either way.
std::optional<std::string> RenameIntoPlace(const std::string& Temp, const std::string& Out,
                                           bool Force, const struct stat* Input,
                                           const OutputTarget& T) {
  const sigset_t Before = Hold();
  std::optional<std::string> Problem = CannotPlace(Out, Force, Input, T);
  int Error = 0;
  bool Renamed = false;  // else the temporary file's name is still there
  if (!Problem) {
    Renamed =
        Force ? rename(Temp.c_str(), T.Path.c_str()) == 0
              : renameat2(AT_FDCWD, Temp.c_str(), AT_FDCWD, T.Path.c_str(), RENAME_NOREPLACE) == 0;
    Error = Renamed ? 0 : errno;
    if ((Error == EINVAL || Error == ENOSYS) && link(Temp.c_str(), T.Path.c_str()) == 0) Error = 0;
  }
  if (Error == EEXIST) {
    OutputTarget Again;
    Problem = Resolve(Out, false, Input, Again).value_or("exists");
  } else if (Error != 0) {
    Problem = "cannot be put in place: " + SystemError(Error);
  }
  if (!Renamed) unlink(Temp.c_str());  // after a link, its second name
  NamePending = 0;
  Release(Before);
  return Problem;
}

}  // namespace

void CancelOutputOnEndingSignals() {
  struct sigaction Action = {};
  Action.sa_handler = CancelOutputOnSignal;
  Action.sa_mask = EndingSet();  // one handler at a time
  for (const int S : EndingSignals) {
    struct sigaction Old = {};
    if (sigaction(S, nullptr, &Old) == 0 && Old.sa_handler == SIG_IGN) continue;
    sigaction(S, &Action, nullptr);
  }
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> CheckOutputFile(const std::string& Out, bool Force,
                                           const struct stat* Input) {
  if (Out == "-") return std::nullopt;
  OutputTarget T;
  return Resolve(Out, Force, Input, T);
}

std::optional<std::string> StartOutput(OutputStream& S, const std::string& Out, bool Force,
                                       const struct stat* Input) {
  S = OutputStream{};
  S.Out = Out;
  S.Force = Force;
  S.HasInput = Input != nullptr;
  if (Input != nullptr) S.Input = *Input;
  if (Out == "-") {
    S.Fd = STDOUT_FILENO;
    return std::nullopt;
  }
  if (std::optional<std::string> Refused = Resolve(Out, Force, Input, S.Target)) return Refused;
  const std::string Folder = FolderOf(S.Target.Path);

  // An unnamed file where the file system has them and /proc can link it; else a named one.
  int Fd = open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  S.Unnamed = Fd >= 0 && access("/proc/self/fd", F_OK) == 0;
  if (Fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return "cannot create a file in " + EscapedText(Folder) + ": " + SystemError(errno);
  if (Fd >= 0 && !S.Unnamed) close(Fd);
  if (!S.Unnamed) {
    const sigset_t Before = Hold();
    std::string Temp = Folder + "/.wirepose-XXXXXX";
    Fd = Temp.size() < sizeof PendingName ? mkostemp(Temp.data(), O_CLOEXEC) : -1;
    if (Fd < 0) {
      const int Error = Temp.size() < sizeof PendingName ? errno : ENAMETOOLONG;
      Release(Before);
      return "cannot create a file in " + EscapedText(Folder) + ": " + SystemError(Error);
    }
    SetPendingName(Temp);
    S.Temp = std::move(Temp);
    Release(Before);
  }
  S.Fd = Fd;
  return std::nullopt;
}

std::optional<std::string> WriteOutputPart(OutputStream& S, std::span<const uint8_t> Data) {
  const WriteResult W = WriteAll(S.Fd, Data.data(), Data.size());
  S.Written += W.Written;
  if (W.Error != 0) return WriteFailure(S.Written, S.Size, W.Error);
  return std::nullopt;
}

std::optional<std::string> FinishOutput(OutputStream& S) {
  if (S.Out == "-") {
    S = OutputStream{};
    return std::nullopt;
  }
  const struct stat* Input = S.HasInput ? &S.Input : nullptr;
  std::optional<std::string> Problem;
  // The mode is set once the bytes are in: a write by a process that may not keep set-user-ID
  // and set-group-ID bits clears them.
  if (S.Target.Exists) {
    Problem = TakeOver(S.Fd, S.Target.Info);
  } else if (!S.Unnamed) {
    const mode_t Mask = umask(0);  // the unnamed file was created with it
    umask(Mask);
    if (fchmod(S.Fd, 0666 & ~Mask) != 0) Problem = "cannot set its mode: " + SystemError(errno);
  }
  if (!Problem && fsync(S.Fd) != 0) Problem = WriteFailure(S.Written, S.Size, errno);
  if (S.Unnamed) {
    if (!Problem) Problem = LinkIntoPlace(S.Fd, S.Out, S.Force, Input, S.Target);
    AbandonOutput(S);
    return Problem;
  }
  if (close(S.Fd) != 0 && !Problem) Problem = WriteFailure(S.Written, S.Size, errno);
  S.Fd = -1;
  if (Problem) {
    AbandonOutput(S);
    return Problem;
  }
  Problem = RenameIntoPlace(S.Temp, S.Out, S.Force, Input, S.Target);
  S = OutputStream{};
  return Problem;
}

void AbandonOutput(OutputStream& S) {
  if (S.Out != "-" && S.Fd >= 0) close(S.Fd);
  if (!S.Temp.empty()) {
    const sigset_t Before = Hold();
    unlink(S.Temp.c_str());
    NamePending = 0;
    Release(Before);
  }
  S = OutputStream{};
}

std::optional<std::string> WriteOutputFile(const std::string& Out, std::span<const uint8_t> Data,
                                           bool Force, const struct stat* Input) {
  OutputStream S;
  if (std::optional<std::string> Refused = StartOutput(S, Out, Force, Input)) return Refused;
  S.Size = Data.size();
  if (std::optional<std::string> Problem = WriteOutputPart(S, Data)) {
    AbandonOutput(S);
    return Problem;
  }
  return FinishOutput(S);
}
