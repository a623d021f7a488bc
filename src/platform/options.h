// The companion programs' command lines, read one way by all of them. Options may stand anywhere
// before "--", which ends them; "-" (a stream) and "" are operands; an option that takes a value
// takes the next argument, whatever it is; --help and --version stand alone. A wrong argument is
// one line, "PROGRAM: what is wrong", then "Try 'PROGRAM --help' for more information.", exit
// code 2.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The companions' exit codes: done, the input or the output failed, a wrong command line.
enum CompanionExit : int { Done = 0, Failed = 1, WrongArguments = 2 };

// Why an argument is wrong, as its line says it after the program's name; nothing when it is not.
using ArgumentProblem = std::optional<std::string>;

// An option a program takes: its name as typed ("-f", "--keys"), whether the next argument is its
// value, and what taking it does (with its value, or "" for an option without one).
struct Option {
  std::string_view Name;
  bool TakesValue = false;
  std::function<ArgumentProblem(const std::string& Value)> Take;
};

// An option without a value that sets Flag.
[[nodiscard]] Option FlagOption(std::string_view Name, bool& Flag);

// "Argument: Why", the argument shown safely: the usual shape of a wrong argument's line.
[[nodiscard]] std::string Wrong(std::string_view Argument, std::string_view Why);

enum class TextAsked { Nothing, Help, Version };

// The command line read: the operands in order, or --help or --version asked alone, or the first
// wrong argument (an unknown option, a value missing, what an option's Take refused, --help or
// --version among other arguments).
struct CommandLine {
  std::vector<std::string> Operands;
  TextAsked Asked = TextAsked::Nothing;
  ArgumentProblem Problem;
};

// Reads Args[1..ArgCount), taking each option as it comes.
[[nodiscard]] CommandLine ReadCommandLine(std::span<const Option> Options, int ArgCount,
                                          const char* const* Args);

// The lines on standard error for a wrong argument: "PROGRAM: Problem", then where help is.
[[nodiscard]] std::string WrongArgumentText(const char* Program, const std::string& Problem);

// Says the wrong argument on standard error; WrongArguments, for the program to end with.
int RefuseArguments(const char* Program, const std::string& Problem);

// Ends the run where the command line says so, with the exit code: --help writes Usage and
// --version the program's version line on standard output (Failed, said, when that cannot be
// written); a wrong argument is said. Nothing when the program goes on with the operands.
[[nodiscard]] std::optional<int> AnswerCommandLine(const char* Program, const char* Usage,
                                                   const CommandLine& Line);
