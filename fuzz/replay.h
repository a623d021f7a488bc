// Without libFuzzer a fuzz target is a plain program that replays inputs: every file named on
// its command line, and every file in every folder named there, in name order.
#pragma once

#include <cstddef>
#include <cstdint>

using FuzzTarget = int (*)(const uint8_t* Data, size_t Size);

// Runs the target on each input; 0 when every input was read, else 1.
int ReplayInputs(int ArgCount, char** Args, FuzzTarget Target);
