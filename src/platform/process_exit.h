// How a run ends: its exit codes, and the one way out of the process.
#pragma once

enum class ExitCode : int {
  Done = 0,                 // ESC, or the window was closed
  UsageShown = 1,           // no file was named
  DriverMissing = 1,        // "Could not initialize graphics driver"
  FileNotOpened = 2,        // "MDL file not found"
  GraphicsModeMissing = 2,  // "Graphics mode not supported"
  FileInvalid = 3,          // "MDL file is invalid"
  DisplayLost = 4,          // the X connection or the window went away while viewing
  FrameIncomplete = 100,    // a frame could not be read whole while viewing (a fatal stop)
  NoCoprocessor = 255,      // "Numeric co-processor required"
  Break = 255,              // Ctrl-Break, or Ctrl+C in the terminal
};
// A fatal stop ends with its error number's low 8 bits, which need not be one of the above.

// Ends the process at once with Code, the terminal's settings put back. Console text is written
// unbuffered, so nothing is left to flush; no destructor or exit handler runs, so nothing touches
// a display that may be gone. Safe to call from a signal handler.
[[noreturn]] void EndProcess(ExitCode Code);
