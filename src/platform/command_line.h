// The command line: which argument names the model file.
#pragma once

#include <optional>
#include <string>

// The first argument that is not empty or blank (all codes 32 or less), whole, however long;
// nothing when there is no such argument.
[[nodiscard]] std::optional<std::string> ModelFileNameFrom(int ArgCount, const char* const* Args);
