// The fatal stop: one "Runtime error" line on standard output, then the error number as exit code.
#pragma once

// Writes "Runtime error NNN at XXXX:XXXX." (the location is the caller's code address) and ends
// the process at once with ErrorNumber (taken modulo 256) as exit code; nothing is shut down.
[[noreturn]] void FatalStop(int ErrorNumber);

// A harness that must outlive a fatal stop (the fuzz target) sets a handler: FatalStop then calls
// it instead of writing and ending, and the handler leaves by throwing. Null restores the stop.
using FatalStopHandler = void (*)(int ErrorNumber);
void SetFatalStopHandler(FatalStopHandler Handler);

// The line FatalStop writes, without its line end.
[[nodiscard]] const char* FatalStopLine(int ErrorNumber, unsigned long Location);
