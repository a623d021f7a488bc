// Console text in and out: every line ends in CR LF, a failed write or read is a fatal stop.
#pragma once

#include <string_view>

// Sends the bytes unchanged to standard output.
void WriteText(std::string_view Text);

// Sends the text followed by CR LF.
void WriteLine(std::string_view Text);

// Reads and discards one input line; end of input counts as ENTER.
void ReadLineAndDiscard();

// Makes descriptors 0, 1 and 2 valid before the run opens any file: /dev/null, for reading, on
// any that is closed. No file the run opens can then take their place, and a write to a closed
// output still fails (EBADF) as it did.
void SecureStandardStreams();

// Takes the console for the run: Ctrl+C (SIGINT) ends it as a break does ("^C" on a line, exit
// code 255); a terminal stops echoing control characters, since the break writes its own "^C";
// SIGTERM, SIGHUP and SIGQUIT put the terminal back and then end the run as they always do.
void TakeConsole();

// Puts the terminal's settings back as TakeConsole found them; safe in a signal handler.
void RestoreTerminal();

// Ends the run the way a break does; safe to call from a signal handler.
[[noreturn]] void BreakOff();
