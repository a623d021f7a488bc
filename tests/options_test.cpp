// The companions' one reading of a command line.
#include "platform/options.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
  std::vector<const char*> Args;
  std::string Taken;  // each option taken, in order: "-f", "--keys=VALUE"
  std::vector<std::string> Operands;
  TextAsked Asked = TextAsked::Nothing;
  ArgumentProblem Problem;
};

TEST(Options, OneReadingOfACommandLine) {
  const auto Refused = [](std::vector<const char*> Args, std::string Taken, const char* Says) {
    return LineCase{std::move(Args), std::move(Taken), {}, TextAsked::Nothing, Says};
  };
  const std::vector<LineCase> Cases = {
      {{}, "", {}},
      {{"a.mdl", "-", ""}, "", {"a.mdl", "-", ""}},  // a stream and an empty name are operands
      {{"a.mdl", "-f", "b.png"}, "-f", {"a.mdl", "b.png"}},
      {{"-f", "-f"}, "-f-f", {}},
      {{"--", "-f", "--help", "--"}, "", {"-f", "--help", "--"}},
      {{"--keys", "-f", "--keys", "--"}, "--keys=-f--keys=--", {}},  // a value is what follows
      {{"--keys", "--help"}, "--keys=--help", {}},
      {{"--keys", ""}, "--keys=", {}},
      {{"--help"}, "", {}, TextAsked::Help},
      {{"--version"}, "", {}, TextAsked::Version},
      Refused({"--keys"}, "", "--keys: needs a value"),
      Refused({"a.mdl", "-f", "--keys"}, "-f", "--keys: needs a value"),
      Refused({"-x", "a.mdl"}, "", "-x: unknown option"),
      Refused({"-fx"}, "", "-fx: unknown option"),
      Refused({"--keys=7"}, "", "--keys=7: unknown option"),
      Refused({"--f\x1b[2J"}, "", "--f\\x1B[2J: unknown option"),
      Refused({"-x", "--help"}, "", "-x: unknown option"),  // the first wrong argument
      Refused({"--help", "a.mdl"}, "", "--help: not with other arguments"),
      Refused({"a.mdl", "--version"}, "", "--version: not with other arguments"),
      Refused({"--help", "--version"}, "", "--help: not with other arguments"),
      Refused({"--version", "--"}, "", "--version: not with other arguments"),
      Refused({"-f", "--keys", "bad", "-x"}, "-f--keys=bad", "--keys: bad is refused"),
  };
  for (const LineCase& C : Cases) {
    std::string Taken;
    const Option Options[] = {
        {"-f", false, [&](const std::string&) -> ArgumentProblem {
           Taken += "-f";
           return std::nullopt;
         }},
        {"--keys", true, [&](const std::string& Value) -> ArgumentProblem {
           Taken += "--keys=" + Value;
           if (Value == "bad") return Wrong("--keys", Value + " is refused");
           return std::nullopt;
         }},
    };
    std::vector<const char*> Args = C.Args;
    Args.insert(Args.begin(), "program");
    const CommandLine Line = ReadCommandLine(Options, static_cast<int>(Args.size()), Args.data());
    const std::string Shown = testing::PrintToString(C.Args);
    EXPECT_EQ(Taken, C.Taken) << Shown;
    EXPECT_EQ(Line.Problem, C.Problem) << Shown;
    EXPECT_EQ(Line.Asked, C.Asked) << Shown;
    EXPECT_EQ(Line.Operands, C.Operands) << Shown;
  }
}

TEST(Options, AFlagSetsItsBoolAndAWrongArgumentPointsToHelp) {
  bool Force = false;
  const Option Options[] = {FlagOption("-f", Force)};
  const char* const Args[] = {"program", "a", "-f"};
  const CommandLine Line = ReadCommandLine(Options, 3, Args);
  EXPECT_TRUE(Force);
  EXPECT_EQ(Line.Operands, std::vector<std::string>{"a"});
  EXPECT_EQ(WrongArgumentText("wirepose-open", "FILE is missing"),
            "wirepose-open: FILE is missing\n"
            "Try 'wirepose-open --help' for more information.\n");
  EXPECT_EQ(Wrong("a\nb", "why"), "a\\x0Ab: why");
}

}  // namespace
