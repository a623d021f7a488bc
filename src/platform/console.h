// Console text in and out: every line ends in CR LF, a failed write or read is a fatal stop.
#pragma once

#include <string_view>

// Sends the bytes unchanged to standard output.
void WriteText(std::string_view Text);

// Sends the text followed by CR LF.
void WriteLine(std::string_view Text);

// Reads and discards one input line; end of input counts as ENTER.
void ReadLineAndDiscard();

// Makes Ctrl+C (SIGINT) end the run as a break does: "^C" on a line, exit code 255.
void InstallBreakHandler();

// Ends the run the way a break does; safe to call from a signal handler.
[[noreturn]] void BreakOff();
