// The end of a run on a web page: the page is told the exit code and stays; the run is left in a
// wait that nothing settles, so that its instance goes once the page drops it, and the page makes
// a new one for the next file.
#include "platform/process_exit.h"
#include "platform/web/page.h"

void EndProcess(ExitCode Code) { PageEnded(static_cast<int>(Code) & 0xFF); }
