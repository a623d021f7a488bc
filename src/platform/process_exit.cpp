#include "platform/process_exit.h"

#include <unistd.h>

void EndProcess(ExitCode Code) { _exit(static_cast<int>(Code) & 0xFF); }
