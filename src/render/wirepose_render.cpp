// wirepose-render: draws a model as the viewer draws it and writes the picture, without a window.
//   wirepose-render [options] IN OUT   silent on success
// Exit codes: 0 done, 1 the input cannot be drawn or the output cannot be written, 2 wrong
// arguments. A failure leaves no file behind and an existing OUT untouched.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "model/later_layout.h"
#include "model/model_file.h"
#include "platform/fatal_stop.h"
#include "platform/input_file.h"
#include "platform/keyboard.h"
#include "platform/output_file.h"
#include "platform/safe_text.h"
#include "render/pictures.h"
#include "shell/keyboard_commands.h"
#include "shell/main_loop.h"
#include "view3d/view_state.h"

namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int WrongArguments = 2;

const char* const Usage =
    "Usage: wirepose-render [options] IN OUT\n"
    "Draws the model IN as wirepose draws it and writes the picture to OUT (- for standard\n"
    "input or output): OUT.png an indexed PNG, OUT.gif with --animate an animated GIF.\n"
    "  --keys TEXT       keys as typed in the window, one a frame: digits turn (5 freezes),\n"
    "                    + and - zoom, K M I Q H P (either case) shift, blank and \\ step frames\n"
    "  --frames N        the picture N frames after the last key (default 0)\n"
    "  --scale 1|2       640 x 350, or 1280 x 700 as the window shows it (default 2)\n"
    "  --animate         every frame from the last key on, as an animated GIF\n"
    "  --thumbnail SIZE  the picture fitted to SIZE x SIZE (16..1024) in greys, as a PNG\n"
    "  -f                replace OUT if it exists (never IN itself)\n"
    "  --help, --version\n";

const char* const Version = "wirepose-render (Wirepose) 0.1\n";

// A key of --keys as the window gives it: a character, or 0 and an extended code.
struct KeyPress {
  uint8_t Code;
  bool Extended;
};

// The keys --keys takes. The lower-case shift letters are the cursor and page keys that shift
// the same way (H Up, P Down, K Left, M Right, Q PgDn, I PgUp): the PC gives those as 0 and the
// capital's code, which a lower-case letter typed in the window is not.
std::optional<KeyPress> KeyOf(char C) {
  if ((C >= '0' && C <= '9') || C == '+' || C == '-' || C == ' ' || C == '\\') {
    return KeyPress{static_cast<uint8_t>(C), false};
  }
  for (const char Shift : {'H', 'P', 'K', 'M', 'Q', 'I'}) {
    if (C == Shift) return KeyPress{static_cast<uint8_t>(C), false};
    if (C == Shift - 'A' + 'a') return KeyPress{static_cast<uint8_t>(Shift), true};
  }
  return std::nullopt;
}

struct Options {
  std::vector<KeyPress> Keys;
  int Frames = 0;
  int Scale = 2;
  bool Animate = false;
  int Thumbnail = 0;  // 0: none
  bool Force = false;
  const char* Asked = nullptr;  // --help or --version: its text, and nothing else done
  std::string In;
  std::string Out;
};

struct ArgumentError {
  std::string Argument;
  std::string Why;
};

std::optional<int> WholeNumber(const std::string& Text) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Stop != End) return std::nullopt;
  return Value;
}

bool EndsWith(const std::string& Text, const char* Ending) {
  return Text.size() > std::strlen(Ending) && Text.ends_with(Ending);
}

// A character of --keys as it can be shown: itself when it prints, else its code.
std::string Shown(char C) {
  const auto Code = static_cast<unsigned char>(C);
  if (Code > 0x20 && Code < 0x7F) return std::string("'") + C + "'";
  return "code " + std::to_string(Code);
}

std::optional<ArgumentError> Parse(int ArgCount, char** Args, Options& O) {
  std::vector<std::string> Files;
  bool Taking = true;
  for (int I = 1; I < ArgCount; ++I) {
    const std::string A = Args[I];
    if (!Taking || A == "-" || A.empty() || A[0] != '-') {
      Files.push_back(A);
      continue;
    }
    if (A == "--") {
      Taking = false;
      continue;
    }
    if (A == "--help" || A == "--version") {
      O.Asked = A == "--help" ? Usage : Version;
      return std::nullopt;
    }
    if (A == "-f") {
      O.Force = true;
      continue;
    }
    if (A == "--animate") {
      O.Animate = true;
      continue;
    }
    if (A != "--keys" && A != "--frames" && A != "--scale" && A != "--thumbnail")
      return ArgumentError{A, "unknown option"};
    if (I + 1 == ArgCount) return ArgumentError{A, "needs a value"};
    const std::string Value = Args[++I];
    const std::string Named = A + " " + Value;
    if (A == "--keys") {
      O.Keys.clear();
      for (size_t K = 0; K < Value.size(); ++K) {
        const std::optional<KeyPress> Key = KeyOf(Value[K]);
        if (!Key) {
          return ArgumentError{A, Shown(Value[K]) + " (character " + std::to_string(K + 1) +
                                      ") is not a key the viewer takes"};
        }
        O.Keys.push_back(*Key);
      }
    } else if (A == "--frames") {
      const std::optional<int> N = WholeNumber(Value);
      if (!N || *N < 0) return ArgumentError{Named, "the frame count is a whole number, 0 or more"};
      O.Frames = *N;
    } else if (A == "--scale") {
      const std::optional<int> N = WholeNumber(Value);
      if (!N || (*N != 1 && *N != 2)) return ArgumentError{Named, "the scale is 1 or 2"};
      O.Scale = *N;
    } else {
      const std::optional<int> N = WholeNumber(Value);
      if (!N || *N < MinThumbnailSize || *N > MaxThumbnailSize) {
        return ArgumentError{Named, "the size is from " + std::to_string(MinThumbnailSize) +
                                        " to " + std::to_string(MaxThumbnailSize)};
      }
      O.Thumbnail = *N;
    }
  }
  if (Files.empty()) return ArgumentError{"IN", "missing, and OUT too"};
  if (Files.size() == 1) return ArgumentError{"OUT", "missing"};
  if (Files.size() > 2) return ArgumentError{Files[2], "only IN and OUT are taken"};
  O.In = Files[0];
  O.Out = Files[1];
  const bool ToStandardOutput = O.Out == "-";
  if (O.Thumbnail > 0 && O.Animate) return ArgumentError{"--thumbnail", "not with --animate"};
  if (O.Animate && !ToStandardOutput && !EndsWith(O.Out, ".gif"))
    return ArgumentError{"--animate", "OUT must end in .gif, or be -"};
  if (!O.Animate && EndsWith(O.Out, ".gif"))
    return ArgumentError{O.Out, "a GIF is written with --animate"};
  if (!ToStandardOutput && !EndsWith(O.Out, ".png") && !EndsWith(O.Out, ".gif"))
    return ArgumentError{O.Out, "OUT ends in .png or .gif, or is -"};
  if (ToStandardOutput && StandardOutputIsTerminal())
    return ArgumentError{"-", "standard output is a terminal; a picture is not written there"};
  return std::nullopt;
}

// A file's name as the lines show it: Stream for "-", escaped where its bytes could act on a
// terminal.
std::string NameOf(const std::string& File, const char* Stream) {
  return File == "-" ? Stream : EscapedText(File);
}

int Complain(const std::string& Name, const std::string& What) {
  std::fprintf(stderr, "wirepose-render: %s: %s\n", Name.c_str(), What.c_str());
  return Failed;
}

struct FatalStopped {
  int ErrorNumber;
};

[[noreturn]] void ThrowFatalStop(int ErrorNumber) { throw FatalStopped{ErrorNumber}; }

// The bytes as an anonymous file in memory, by a name the viewer's reader opens; empty when it
// cannot be made (errno tells why). The file lives as long as the process.
std::string MemoryFile(std::span<const uint8_t> Bytes) {
  const int Fd = memfd_create("wirepose-render-model", MFD_CLOEXEC);
  if (Fd < 0) return {};
  for (size_t Written = 0; Written < Bytes.size();) {
    const ssize_t N = write(Fd, Bytes.data() + Written, Bytes.size() - Written);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      if (N == 0) errno = ENOSPC;
      const int Error = errno;
      close(Fd);
      errno = Error;
      return {};
    }
    Written += static_cast<size_t>(N);
  }
  return "/proc/self/fd/" + std::to_string(Fd);
}

// Loads IN into the model: a later-layout file the converter takes as converted in memory, any
// other file as the viewer reads it. The reason it cannot be drawn, or nothing.
std::optional<std::string> Load(const std::string& Name, const InputFile& In, Model& M) {
  const std::span<const uint8_t> Bytes = In.Bytes;
  std::optional<std::string> LaterProblem;
  std::string Path;
  if (Bytes.size() >= VersionOffset + 4 && GetI32(&Bytes[VersionOffset]) == LaterLayoutVersion) {
    const LaterReading R = ReadLaterLayout(Bytes);
    if (R.Problem) {
      LaterProblem = R.Problem->What;
    } else {
      const ::Bytes Converted = ViewerLayoutOf(R.Model, Bytes);
      Path = MemoryFile(Converted);
      if (Path.empty())
        return "cannot hold the converted model in memory: " + std::string(std::strerror(errno));
    }
  }
  if (Path.empty() && Name == "-") {
    Path = MemoryFile(Bytes);
    if (Path.empty())
      return "cannot hold the model in memory: " + std::string(std::strerror(errno));
  }
  if (Path.empty()) Path = Name;
  switch (LoadModel(M, Path)) {
    case LoadOutcome::Loaded: return std::nullopt;
    case LoadOutcome::OpenFailed: return "cannot be opened as the viewer opens it";
    case LoadOutcome::Invalid: break;
  }
  if (LaterProblem) return *LaterProblem;
  struct stat Info = {};
  const int64_t Size = fstat(M.ModelFile.Fd, &Info) == 0 ? Info.st_size : 0;
  const std::string Reason = InvalidReason(M, Size);
  return "the model is invalid: " + (Reason.empty() ? std::string("a read failed") : Reason);
}

// The pages as the viewer starts on them, on the headless display: nothing is shown.
std::optional<std::string> StartPages() {
  UseHeadlessDisplay(true);
  int16_t Driver = VGA;
  int16_t Mode = VGAMed;
  if (RegisterBGIdriver() < 0) return "cannot start the drawing library";
  InitGraph(Driver, Mode, "");
  if (GraphResult() != GraphOk) return "cannot make the pages: " + GraphErrorMsg(Driver);
  SetUpPages();
  return std::nullopt;
}

// Runs the viewer's passes: one for each key (drawn, then the key taken), then Frames + 1 more,
// each page handed to Take. A frame the keys step to that the file lacks is the reason returned.
template <typename TakePage>
std::optional<std::string> RunPasses(const Options& O, View& V, Model& M, TakePage Take) {
  bool QuitRequested = false;
  ClearKeyboard();
  for (const KeyPress& Key : O.Keys) {
    const std::optional<int32_t> Target = Key.Extended ? std::nullopt : FrameKeyTarget(Key.Code, M);
    PushKeyCode(Key.Code, Key.Extended);
    try {
      RunLoopPass(V, M, QuitRequested);
    } catch (const FatalStopped& Stop) {
      const std::string Frame = "frame " + std::to_string(Target.value_or(M.CurrentFrame));
      if (Stop.ErrorNumber == 100) {
        return Frame + " is not in the file whole (the viewer stops there with Runtime error 100)";
      }
      return Frame + " cannot be read: " + std::strerror(Stop.ErrorNumber);
    }
  }
  for (int K = 0; K <= O.Frames; ++K) {
    RunLoopPass(V, M, QuitRequested);
    if (O.Animate || K == O.Frames) Take(PagePixels(VisualPage()), CurrentPalette());
  }
  return std::nullopt;
}

int Render(const Options& O) {
  const std::string InName = NameOf(O.In, "standard input");
  const std::string OutName = NameOf(O.Out, "standard output");
  const InputFile In = OpenInputFile(O.In);
  if (!In.Problem.empty()) return Complain(InName, In.Problem);
  if (const std::optional<std::string> Why = CheckOutputFile(O.Out, O.Force, &In.Info))
    return Complain(OutName, *Why);
  auto M = std::make_unique<Model>();
  if (const std::optional<std::string> Problem = Load(O.In, In, *M))
    return Complain(InName, *Problem);
  if (const std::optional<std::string> Problem = StartPages()) return Complain(InName, *Problem);
  SetFatalStopHandler(ThrowFatalStop);
  View V;
  ResetView(V);
  StartView(V, M->Header);

  Encoded Picture;
  Animation Frames;
  if (O.Animate) StartAnimation(Frames, O.Scale);
  const std::optional<std::string> Problem =
      RunPasses(O, V, *M, [&](PageView Page, const Palette& Colours) {
        if (O.Animate) {
          AddPicture(Frames, Page, Colours);
        } else if (O.Thumbnail > 0) {
          Picture = ThumbnailPng(Page, Colours, O.Thumbnail);
        } else {
          Picture = IndexedPng(Page, Colours, O.Scale);
        }
      });
  if (O.Animate) Picture = FinishAnimation(Frames);
  StopGraphics();
  if (Problem) return Complain(InName, *Problem);
  if (!Picture.Problem.empty()) return Complain(OutName, Picture.Problem);
  if (const std::optional<std::string> Why =
          WriteOutputFile(O.Out, Picture.Bytes, O.Force, &In.Info)) {
    return Complain(OutName, *Why);
  }
  return Done;
}

}  // namespace

int main(int ArgCount, char** Args) {
  CancelOutputOnEndingSignals();
  std::setlocale(LC_CTYPE, "");  // names in UTF-8 show as they are where the terminal takes it
  Options O;
  if (const std::optional<ArgumentError> Wrong = Parse(ArgCount, Args, O)) {
    std::fprintf(stderr, "wirepose-render: %s: %s\n", EscapedText(Wrong->Argument).c_str(),
                 Wrong->Why.c_str());
    std::fputs(Usage, stderr);
    return WrongArguments;
  }
  if (O.Asked != nullptr) {
    std::fputs(O.Asked, stdout);
    return std::fflush(stdout) == 0 ? Done : Failed;
  }
  return Render(O);
}
