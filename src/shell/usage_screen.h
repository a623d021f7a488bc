// The usage screen shown when no model file is named.
#pragma once

#include <string>

// The 18 lines, each ended by CR LF.
[[nodiscard]] std::string UsageText();

// Writes the usage screen and ends the program with exit code 1.
[[noreturn]] void ShowUsage();
