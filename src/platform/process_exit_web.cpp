// The end of a run on a web page: the page is told the exit code and stays; the run's instance
// then waits for nothing, and the page makes a new one for the next file.
#include <emscripten.h>

#include "platform/process_exit.h"
#include "platform/web_page.h"

void EndProcess(ExitCode Code) {
  PageEnded(static_cast<int>(Code) & 0xFF);
  for (;;) emscripten_sleep(1 << 30);
}
