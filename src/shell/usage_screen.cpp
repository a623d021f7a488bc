/*
 * Holds the help text and the exit that goes with it; building the text is kept apart from writing
 * it, so UsageText can be called without ending the process.
 */
#include "shell/usage_screen.h"

#include "platform/console.h"
#include "platform/process_exit.h"

// The adjacent literals join into one string, so each line has to carry its own CR LF.
std::string UsageText() {
  return "Wirepose viewer v0.1VB (=Very Beta) by\r\n"
         "  The Wirepose developers\r\n"
         "  wirepose@example.org\r\n"
         "\r\n"
         "Usage: WIREPOSE mdlfile.mdl\r\n"
         "\r\n"
         "  Example: WIREPOSE player.mdl\r\n"
         "\r\n"
         "Use the Keypad to control movement of frame:\r\n"
         "Numlock toggles between strafe and rotate\r\n"
         "Numlock OFF:\r\n"
         "   PgUp,PgDn,Left,Right,Up,Down control strafe\r\n"
         "Numlock ON:\r\n"
         "   Home,PgUp,Up,Down,Left,Right control rotate\r\n"
         "\r\n"
         "\"+\"/\"-\" Zooming, ENTER Freeze\r\n"
         "Space/\"\\\" Next/Last frame\r\n"
         "ESC ends program\r\n";
}

void ShowUsage() {
  WriteText(UsageText());
  EndProcess(ExitCode::UsageShown);
}
