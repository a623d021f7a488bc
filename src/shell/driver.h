// The whole run: command line, load, report, ENTER, graphics, main loop, shut-down.
#pragma once

// Runs the viewer; the exit code. Paths that end the run early end the process themselves.
int RunProgram(int ArgCount, const char* const* Args);
