// wirepose-render: draws a model as the viewer draws it and writes the picture, without a window.
//   wirepose-render [options] IN OUT   silent on success, but for the lines --verbose asks for
// Exit codes: 0 done, 1 the input cannot be drawn or the output cannot be written, 2 wrong
// arguments. A failure leaves no file behind and an existing OUT untouched.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/options.h"
#include "platform/output_file.h"
#include "platform/safe_text.h"
#include "render/framing.h"
#include "render/rendering.h"
#include "shell/keyboard_commands.h"
#include "view3d/view_text.h"

namespace {

const char* const Program = "wirepose-render";
const char* const Usage =
    "Usage: wirepose-render [options] IN OUT\n"
    "Draws the model IN as wirepose draws it and writes the picture to OUT (- for standard\n"
    "input or output): OUT.png an indexed PNG, OUT.gif with --animate an animated GIF.\n"
    "  --turn            first the turning keys and freezes that show the model from about 30\n"
    "                    degrees to its side and 20 above, as 3-D thumbnails commonly do\n"
    "  --fit             then the zoom and shift keys that frame the model on the page; --keys\n"
    "                    then act from that view\n"
    "  --view TEXT       start from the view a --verbose line told (its numbers and frame),\n"
    "                    not the model's first view; --keys then act from it (not with --fit)\n"
    "  --keys TEXT       keys as typed in the window, one a frame: digits turn (5 freezes),\n"
    "                    + and - zoom, K M I Q H P (either case) shift, blank and \\ step frames\n"
    "  --frames N        the picture N frames after the last key (default 0)\n"
    "  --scale 1|2       640 x 350, or 1280 x 700 as the window shows it (default 2)\n"
    "  --animate         every frame from the last key on, as an animated GIF\n"
    "  --thumbnail SIZE  the picture fitted to SIZE x SIZE (16..1024) in greys, as a PNG\n"
    "  -f                replace OUT if it exists (never IN itself)\n"
    "  --verbose         on standard error: with --turn or --fit, the keys they chose as a line\n"
    "                    'wirepose-render: keys K' (--keys K gives the same picture); then\n"
    "                    the view the picture was drawn from, 'wirepose-render: view V'\n"
    "                    (--view V without --keys or --frames draws it again)\n"
    "  --help, --version\n";

struct Options {
  std::optional<ViewPoint> Start;
  std::vector<PcKey> Keys;
  bool Turn = false;
  bool Fit = false;
  bool Verbose = false;
  int Frames = 0;
  int Scale = 2;
  bool Animate = false;
  int Thumbnail = 0;  // 0: none
  bool Force = false;
  std::string In;
  std::string Out;
};

// The whole text must be a number that fits an int: "12x" stops before End and "2147483648" is out
// of range, so both give nothing. A minus sign is accepted, a plus sign or blank in front is not,
// so callers check the range themselves.
std::optional<int> WholeNumber(const std::string& Text) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Stop != End) return std::nullopt;
  return Value;
}

// Whether Text ends in Ending (lower case, as ".png") in either case, after at least one more
// character.
bool EndsWith(const std::string& Text, const char* Ending) {
  const size_t N = std::strlen(Ending);
  if (Text.size() <= N) return false;
  for (size_t K = 0; K < N; ++K) {
    const char C = Text[Text.size() - N + K];
    if ((C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C) != Ending[K]) return false;
  }
  return true;
}

bool IsFolder(const std::string& Name) {
  struct stat Info = {};
  return stat(Name.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// A character of --keys as it can be shown: itself when it prints, else its code.
std::string Shown(char C) {
  // Plain char may be signed: byte 0xC3 has to come out as "code 195", not as a negative number.
  const auto Code = static_cast<unsigned char>(C);
  if (Code > 0x20 && Code < 0x7F) return std::string("'") + C + "'";
  return "code " + std::to_string(Code);
}

// --keys TEXT: each character a key the viewer takes.
ArgumentProblem TakeKeys(Options& O, const std::string& Text) {
  O.Keys.clear();
  for (size_t K = 0; K < Text.size(); ++K) {
    const std::optional<PcKey> Key = KeyOf(Text[K]);
    if (!Key) {
      return Wrong("--keys", Shown(Text[K]) + " (character " + std::to_string(K + 1) +
                                 ") is not a key the viewer takes");
    }
    O.Keys.push_back(*Key);
  }
  return std::nullopt;
}

// An option whose value is a whole number from Low to High, stored in Value; else Why.
Option NumberOption(std::string_view Name, int& Value, int Low, int High, std::string Why) {
  return {Name, true, [Name, &Value, Low, High, Why](const std::string& Text) -> ArgumentProblem {
            const std::optional<int> N = WholeNumber(Text);
            if (!N || *N < Low || *N > High) return Wrong(std::string(Name) + " " + Text, Why);
            Value = *N;
            return std::nullopt;
          }};
}

std::vector<Option> OptionsOf(Options& O) {
  return {
      FlagOption("-f", O.Force),
      FlagOption("--animate", O.Animate),
      FlagOption("--fit", O.Fit),
      FlagOption("--turn", O.Turn),
      FlagOption("--verbose", O.Verbose),
      {"--view", true,
       [&O](const std::string& Text) -> ArgumentProblem {
         O.Start = ReadViewText(Text);
         if (O.Start) return std::nullopt;
         return Wrong("--view " + Text, "not a view (19 groups of hex digits joined by dots)");
       }},
      {"--keys", true, [&O](const std::string& Text) { return TakeKeys(O, Text); }},
      NumberOption("--frames", O.Frames, 0, INT_MAX,
                   "the frame count is a whole number from 0 to 2147483647"),
      NumberOption("--scale", O.Scale, 1, 2, "the scale is 1 or 2"),
      NumberOption("--thumbnail", O.Thumbnail, MinThumbnailSize, MaxThumbnailSize,
                   "the size is from " + std::to_string(MinThumbnailSize) + " to " +
                       std::to_string(MaxThumbnailSize)),
  };
}

// What is wrong with IN, OUT and the options taken together, or nothing.
ArgumentProblem CheckFiles(const std::vector<std::string>& Files, Options& O) {
  if (Files.empty()) return Wrong("IN", "missing, and OUT too");
  if (Files.size() == 1) return Wrong("OUT", "missing");
  if (Files.size() > 2) return Wrong(Files[2], "only IN and OUT are taken");
  // An empty name (a script's unset variable) names no file; a line about it would name nothing.
  if (Files[0].empty()) return Wrong("IN", "an empty name is not a file name");
  if (Files[1].empty()) return Wrong("OUT", "an empty name is not a file name");
  O.In = Files[0];
  O.Out = Files[1];
  const bool ToStandardOutput = O.Out == "-";
  if (O.Start && (O.Fit || O.Turn))
    return Wrong("--view", O.Fit ? "not with --fit" : "not with --turn");
  if (O.Thumbnail > 0 && O.Animate) return Wrong("--thumbnail", "not with --animate");
  if (O.Animate && !ToStandardOutput && !EndsWith(O.Out, ".gif"))
    return Wrong("--animate", "OUT must end in .gif, or be -");
  if (!O.Animate && EndsWith(O.Out, ".gif")) return Wrong(O.Out, "a GIF is written with --animate");
  // A folder is refused as the output file it cannot be, with the line that says so.
  if (!ToStandardOutput && !EndsWith(O.Out, ".png") && !EndsWith(O.Out, ".gif") && !IsFolder(O.Out))
    return Wrong(O.Out, "OUT ends in .png or .gif, or is -");
  if (O.In == "-" && StandardInputIsTerminal())
    return Wrong("-", "standard input is a terminal; a model file is not read from there");
  if (ToStandardOutput && StandardOutputIsTerminal())
    return Wrong("-", "standard output is a terminal; a picture is not written there");
  return std::nullopt;
}

// Returns Failed so that a caller can report and leave in one statement. Name must already be
// escaped, since it is printed as given.
int Complain(const std::string& Name, const std::string& What) {
  std::fprintf(stderr, "wirepose-render: %s: %s\n", Name.c_str(), What.c_str());
  return Failed;
}

// The line that tells on a terminal how far an animation has come, once it has taken more than
// ProgressAfter; rewritten at most every ProgressEvery, and cleared at the end.
constexpr std::chrono::milliseconds ProgressAfter{2000};
constexpr std::chrono::milliseconds ProgressEvery{250};
struct ProgressLine {
  bool Terminal = false;  // standard error is one; else nothing is written
  std::chrono::steady_clock::time_point Started;
  std::chrono::steady_clock::time_point Told;
  int Width = 0;  // of the line as it stands on the terminal, 0 when none is there
};

void TellProgress(ProgressLine& P, int64_t Done, int64_t Asked) {
  if (!P.Terminal) return;
  const auto Now = std::chrono::steady_clock::now();
  if (Now - P.Started < ProgressAfter || (P.Width > 0 && Now - P.Told < ProgressEvery)) return;
  P.Told = Now;
  const int Width = std::fprintf(stderr, "\rwirepose-render: %lld of %lld frames written",
                                 static_cast<long long>(Done), static_cast<long long>(Asked));
  P.Width = std::max(P.Width, Width - 1);
}

void ClearProgress(ProgressLine& P) {
  if (P.Width > 0) std::fprintf(stderr, "\r%*s\r", P.Width, "");
  P.Width = 0;
}

// Draws the picture and writes it to OUT: an animation as it is encoded (its progress on a
// terminal), into the file that is put in place once it is complete; any other picture once made.
int DrawAndWrite(const Options& O, Model& M, const RenderSettings& Settings, const InputFile& In,
                 const std::string& InName, const std::string& OutName,
                 std::chrono::steady_clock::time_point Started) {
  OutputStream Stream;
  AnimationOutput Streamed;
  ProgressLine Line;
  Line.Terminal = O.Animate && isatty(STDERR_FILENO) == 1;
  Line.Started = Started;
  if (O.Animate) {
    if (const std::optional<std::string> Why = StartOutput(Stream, O.Out, O.Force, &In.Info))
      return Complain(OutName, *Why);
    Streamed.Sink = [&Stream](std::span<const uint8_t> Part) {
      return WriteOutputPart(Stream, Part);
    };
    Streamed.Progress = [&Line](int64_t Done, int64_t Asked) { TellProgress(Line, Done, Asked); };
  }
  Rendering Picture;
  try {
    Picture = RenderModel(M, Settings, Streamed);
  } catch (const std::bad_alloc&) {
    Picture.PictureProblem = "the picture needs more memory than this process may have";
  }
  ClearProgress(Line);
  if (!Picture.InputProblem.empty() || !Picture.PictureProblem.empty()) {
    AbandonOutput(Stream);
    if (!Picture.InputProblem.empty()) return Complain(InName, Picture.InputProblem);
    return Complain(OutName, Picture.PictureProblem);
  }
  if (const std::optional<std::string> Why =
          O.Animate ? FinishOutput(Stream)
                    : WriteOutputFile(O.Out, Picture.Bytes, O.Force, &In.Info)) {
    return Complain(OutName, *Why);
  }
  if (O.Verbose)
    std::fprintf(stderr, "wirepose-render: view %s\n", ViewText(Picture.DrawnFrom).c_str());
  return Done;
}

int Render(const Options& O) {
  const auto Started = std::chrono::steady_clock::now();
  const std::string InName = NameInMessages(O.In, "standard input");
  const std::string OutName = NameInMessages(O.Out, "standard output");
  const InputFile In = OpenInputFile(O.In);
  if (!In.Problem.empty()) return Complain(InName, In.Problem);
  if (const std::optional<std::string> Why = CheckOutputFile(O.Out, O.Force, &In.Info))
    return Complain(OutName, *Why);
  auto M = std::make_unique<Model>();
  try {
    if (const std::optional<std::string> Problem = LoadForRendering(O.In, In.Bytes, *M))
      return Complain(InName, *Problem);
  } catch (const std::bad_alloc&) {
    return Complain(InName, "needs more memory than this process may have");
  }
  RenderSettings Settings = {.Start = O.Start, .Keys = {}, .Frames = O.Frames, .Scale = O.Scale};
  if (O.Turn || O.Fit) {
    const std::string Keys = TurnAndFitKeys(*M, O.Turn, O.Fit);
    if (O.Verbose) std::fprintf(stderr, "wirepose-render: keys %s\n", Keys.c_str());
    for (const char C : Keys) Settings.Keys.push_back(KeyOf(C).value());
  }
  Settings.Keys.insert(Settings.Keys.end(), O.Keys.begin(), O.Keys.end());
  if (O.Animate) Settings.Kind = PictureKind::Animation;
  if (O.Thumbnail > 0) {
    Settings.Kind = PictureKind::Thumbnail;
    Settings.ThumbnailSize = O.Thumbnail;
  }
  return DrawAndWrite(O, *M, Settings, In, InName, OutName, Started);
}

}  // namespace

int main(int ArgCount, char** Args) {
  CancelOutputOnEndingSignals();
  std::setlocale(LC_CTYPE, "");  // names in UTF-8 show as they are where the terminal takes it
  Options O;
  const std::vector<Option> Declared = OptionsOf(O);
  const CommandLine Line = ReadCommandLine(Declared, ArgCount, Args);
  if (const std::optional<int> End = AnswerCommandLine(Program, Usage, Line)) return *End;
  if (const ArgumentProblem Problem = CheckFiles(Line.Operands, O))
    return RefuseArguments(Program, *Problem);
  return Render(O);
}
