/*
 * Ends the process, terminal restored first because _exit never returns.
 */
#include "platform/process_exit.h"

#include <unistd.h>

#include "platform/console.h"

void EndProcess(ExitCode Code) {
  RestoreTerminal();
  _exit(static_cast<int>(Code) & 0xFF);
}
