// The command line: which argument names the model file.
#pragma once

#include <optional>
#include <string>

constexpr size_t MaxFileNameLength = 79;  // longer names are cut, not refused

// The first argument that is not empty or blank (all codes 32 or less), cut to its first 79
// bytes; nothing when there is no such argument.
[[nodiscard]] std::optional<std::string> ModelFileNameFrom(int ArgCount, const char* const* Args);
