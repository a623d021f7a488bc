#include "platform/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "platform/output_file.h"
#include "platform/safe_text.h"
#include "platform/version.h"

namespace {

CommandLine Refused(std::string Problem) {
  CommandLine Line;
  Line.Problem = std::move(Problem);
  return Line;
}

// Writes Text on standard output; Failed, said, when it cannot be written.
int Tell(const char* Program, const std::string& Text) {
  const std::span<const uint8_t> Bytes(reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  if (const std::optional<std::string> Why = WriteOutputFile("-", Bytes, false, nullptr)) {
    std::fprintf(stderr, "%s: standard output: %s\n", Program, Why->c_str());
    return Failed;
  }
  return Done;
}

}  // namespace

Option FlagOption(std::string_view Name, bool& Flag) {
  return {Name, false, [&Flag](const std::string&) -> ArgumentProblem {
            Flag = true;
            return std::nullopt;
          }};
}

std::string Wrong(std::string_view Argument, std::string_view Why) {
  return EscapedText(Argument) + ": " + std::string(Why);
}

CommandLine ReadCommandLine(std::span<const Option> Options, int ArgCount,
                            const char* const* Args) {
  CommandLine Line;
  bool Taking = true;  // until "--"
  for (int I = 1; I < ArgCount; ++I) {
    const std::string A = Args[I];
    if (!Taking || A.size() < 2 || A[0] != '-') {
      Line.Operands.push_back(A);
    } else if (A == "--") {
      Taking = false;
    } else if (A == "--help" || A == "--version") {
      if (ArgCount != 2) return Refused(Wrong(A, "not with other arguments"));
      Line.Asked = A == "--help" ? TextAsked::Help : TextAsked::Version;
    } else {
      const auto Named = [&](const Option& O) { return O.Name == A; };
      const auto Found = std::find_if(Options.begin(), Options.end(), Named);
      if (Found == Options.end()) return Refused(Wrong(A, "unknown option"));
      if (Found->TakesValue && I + 1 == ArgCount) return Refused(Wrong(A, "needs a value"));
      if (ArgumentProblem Problem = Found->Take(Found->TakesValue ? Args[++I] : ""))
        return Refused(std::move(*Problem));
    }
  }
  return Line;
}

std::string WrongArgumentText(const char* Program, const std::string& Problem) {
  return std::string(Program) + ": " + Problem + "\nTry '" + Program +
         " --help' for more information.\n";
}

int RefuseArguments(const char* Program, const std::string& Problem) {
  std::fputs(WrongArgumentText(Program, Problem).c_str(), stderr);
  return WrongArguments;
}

std::optional<int> AnswerCommandLine(const char* Program, const char* Usage,
                                     const CommandLine& Line) {
  if (Line.Problem) return RefuseArguments(Program, *Line.Problem);
  switch (Line.Asked) {
    case TextAsked::Help: return Tell(Program, Usage);
    case TextAsked::Version:
      return Tell(Program, std::string(Program) + " (Wirepose) " + ProjectVersion + "\n");
    case TextAsked::Nothing: break;
  }
  return std::nullopt;
}
