#include "replay.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int ReplayInputs(int ArgCount, char** Args, FuzzTarget Target) {
  std::vector<std::filesystem::path> Inputs;
  for (int I = 1; I < ArgCount; ++I) {
    if (std::filesystem::is_directory(Args[I])) {
      for (const auto& Entry : std::filesystem::directory_iterator(Args[I]))
        if (Entry.is_regular_file()) Inputs.push_back(Entry.path());
    } else {
      Inputs.emplace_back(Args[I]);
    }
  }
  std::sort(Inputs.begin(), Inputs.end());
  for (const auto& Path : Inputs) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
      std::fprintf(stderr, "cannot read %s\n", Path.c_str());
      return 1;
    }
    const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                                     std::istreambuf_iterator<char>());
    Target(Bytes.data(), Bytes.size());
  }
  std::printf("%zu inputs\n", Inputs.size());
  return 0;
}
