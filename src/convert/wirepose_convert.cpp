// wirepose-convert: turns a model file in the later MDL layout into the layout the viewer reads.
//   wirepose-convert [-f] [--] IN.mdl OUT.mdl   convert; silent on success
//   wirepose-convert --list [--] IN.mdl         the frames IN holds, numbered as the viewer counts
// "-" as IN is standard input, as OUT standard output. Exit codes: 0 done, 1 the input cannot be
// converted or the output cannot be written, 2 wrong arguments. A failure, or a signal that ends
// the process, leaves no file behind and an existing OUT untouched.
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "model/later_layout.h"
#include "platform/input_file.h"
#include "platform/options.h"
#include "platform/output_file.h"
#include "platform/safe_text.h"

namespace {

const char* const Program = "wirepose-convert";
const char* const Usage =
    "Usage: wirepose-convert [-f] [--] IN.mdl OUT.mdl\n"
    "       wirepose-convert --list [--] IN.mdl\n"
    "       wirepose-convert --help | --version\n"
    "Turns a model file in the later MDL layout (Version 6) into the layout wirepose reads.\n"
    "  -f      replace OUT if it is a file that exists (never IN itself)\n"
    "  --list  show the frames of IN, numbered as wirepose counts them; write nothing\n"
    "  --      end the options: every argument after it is a file name\n"
    "IN - is standard input, OUT - standard output; neither may be a terminal.\n";

const char* const StandardOutput = "standard output";

int Complain(const std::string& Shown, const std::string& What) {
  std::fprintf(stderr, "wirepose-convert: %s: %s\n", Shown.c_str(), What.c_str());
  return Failed;
}

int WrongUsage(const std::string& What) { return RefuseArguments(Program, What); }

std::string Count(int64_t N, const char* One, const char* More) {
  return std::to_string(N) + " " + (N == 1 ? One : More);
}

std::string ListText(const LaterModel& M, std::span<const uint8_t> File) {
  std::string Text;
  for (size_t K = 0; K < M.Frames.size(); ++K) {
    const LaterFrame& F = M.Frames[K];
    const std::span<const uint8_t> Name = FrameName(F, File);
    Text += std::to_string(K) + " \"" +
            EscapedText({reinterpret_cast<const char*>(Name.data()), Name.size()}) + "\"";
    if (F.Place >= 0)
      Text +=
          " (group entry " + std::to_string(F.Entry) + ", place " + std::to_string(F.Place) + ")";
    Text += "\n";
  }
  const ModelHeader& H = M.Header;
  Text += Count(static_cast<int64_t>(M.Frames.size()), "frame", "frames") + " from " +
          Count(H.NumFrames, "frame entry", "frame entries") + " (" +
          Count(M.Groups, "group", "groups") + "); " + Count(H.NumTextures, "texture", "textures") +
          ", " + Count(H.NumVertices, "vertex", "vertices") + ", " +
          Count(H.NumTriangles, "triangle", "triangles") + "\n";
  return Text;
}

std::span<const uint8_t> BytesOf(const std::string& Text) {
  return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

int ConvertBytes(const InputFile& Source, const std::string& In, const std::string& Out, bool Force,
                 bool ListOnly) {
  const std::string InName = NameInMessages(In, "standard input");
  const std::span<const uint8_t> File = Source.Bytes;
  const LaterReading R = ReadLaterLayout(File);
  if (R.Problem) return Complain(InName, R.Problem->What);
  if (R.Model.End < File.size()) {
    const size_t After = File.size() - R.Model.End;
    std::fprintf(stderr,
                 "wirepose-convert: %s: warning: the %s after the last frame, from offset %zu, %s "
                 "ignored\n",
                 InName.c_str(), Count(static_cast<int64_t>(After), "byte", "bytes").c_str(),
                 R.Model.End, After == 1 ? "is" : "are");
  }
  if (ListOnly) {
    if (const auto Problem = WriteOutputFile("-", BytesOf(ListText(R.Model, File)), false, nullptr))
      return Complain(StandardOutput, *Problem);
    return Done;
  }
  const std::string OutName = NameInMessages(Out, StandardOutput);
  struct stat OutInfo = {};
  if (Out != "-" && stat(Out.c_str(), &OutInfo) == 0 && OutInfo.st_dev == Source.Info.st_dev &&
      OutInfo.st_ino == Source.Info.st_ino)
    return Complain(OutName,
                    "is the input file " + InName + ": it cannot be converted into itself");
  if (const auto Refused = CheckOutputFile(Out, Force, &Source.Info))
    return Complain(OutName, *Refused);
  if (const auto Problem = WriteOutputFile(Out, ViewerLayoutOf(R.Model, File), Force, &Source.Info))
    return Complain(OutName, *Problem);
  return Done;
}

int Convert(const std::string& In, const std::string& Out, bool Force, bool ListOnly) {
  const InputFile Source = OpenInputFile(In);
  if (!Source.Problem.empty())
    return Complain(NameInMessages(In, "standard input"), Source.Problem);
  try {
    return ConvertBytes(Source, In, Out, Force, ListOnly);
  } catch (const std::bad_alloc&) {
    return Complain(NameInMessages(In, "standard input"),
                    "needs more memory than this process may have");
  }
}

// Converts, or lists, the files the command line names once its options are taken; the lines for
// what is wrong with them.
int ConvertNamed(const std::vector<std::string>& Files, bool Force, bool ListOnly) {
  // An empty name (a script's unset variable) names no file; a line about it would name nothing.
  const char* const Empty = ": an empty name is not a file name";
  const char* const FromTerminal =
      "-: standard input is a terminal: a model file is not read from there";
  if (ListOnly) {
    if (Force) return WrongUsage("-f: --list writes no file, so it replaces none");
    if (Files.empty()) return WrongUsage("--list: IN.mdl is missing");
    if (Files.size() > 1)
      return WrongUsage(EscapedText(Files[1]) + ": --list takes one file, IN.mdl");
    if (Files[0].empty()) return WrongUsage(std::string("IN.mdl") + Empty);
    if (Files[0] == "-" && StandardInputIsTerminal()) return WrongUsage(FromTerminal);
    return Convert(Files[0], "", false, true);
  }
  if (Files.empty()) return WrongUsage("IN.mdl and OUT.mdl are missing");
  if (Files.size() == 1) return WrongUsage("OUT.mdl is missing after " + EscapedText(Files[0]));
  if (Files.size() > 2)
    return WrongUsage(EscapedText(Files[2]) + ": one file too many: IN.mdl and OUT.mdl are taken");
  if (Files[0].empty()) return WrongUsage(std::string("IN.mdl") + Empty);
  if (Files[1].empty()) return WrongUsage(std::string("OUT.mdl") + Empty);
  if (Files[0] == "-" && StandardInputIsTerminal()) return WrongUsage(FromTerminal);
  if (Files[1] == "-" && StandardOutputIsTerminal())
    return WrongUsage("-: standard output is a terminal: a model file is not written there");
  return Convert(Files[0], Files[1], Force, false);
}

}  // namespace

int main(int ArgCount, char** Args) {
  std::setlocale(LC_CTYPE, "");  // names in valid UTF-8 are shown as they are on a UTF-8 terminal
  CancelOutputOnEndingSignals();
  bool Force = false;
  bool ListOnly = false;
  const Option Options[] = {FlagOption("-f", Force), FlagOption("--list", ListOnly)};
  const CommandLine Line = ReadCommandLine(Options, ArgCount, Args);
  if (const std::optional<int> End = AnswerCommandLine(Program, Usage, Line)) return *End;
  return ConvertNamed(Line.Operands, Force, ListOnly);
}
