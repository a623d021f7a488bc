// The header report written before the view opens.
#pragma once

#include <string>

#include "model/model_file.h"

// A single in the report's real format: 18 significant digits, five decimals rounded half away
// from zero, scientific from 10^36, "NAN"/"INF"/"-INF" padded to 7; a set sign bit gives "-".
[[nodiscard]] std::string FormatReal(float Value);

// The 22 report lines, each ended by CR LF; the Ident bytes go out raw.
[[nodiscard]] std::string HeaderReportText(const ModelHeader& Header);

// Writes the report on the console.
void ShowHeader(const ModelHeader& Header);
