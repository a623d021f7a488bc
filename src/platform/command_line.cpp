#include "platform/command_line.h"

#include <algorithm>
#include <string_view>

std::optional<std::string> ModelFileNameFrom(int ArgCount, const char* const* Args) {
  for (int I = 1; I < ArgCount; ++I) {
    const std::string_view Arg = Args[I];
    const bool Blank = std::all_of(Arg.begin(), Arg.end(),
                                   [](char C) { return static_cast<unsigned char>(C) <= 32; });
    if (!Blank) return std::string(Arg);
  }
  return std::nullopt;
}
