// The whole run: command line, load, report, ENTER, graphics, main loop, shut-down.
#pragma once

// Runs the viewer and ends the process with the run's exit code, on every path.
[[noreturn]] void RunProgram(int ArgCount, const char* const* Args);
