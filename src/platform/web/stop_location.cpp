// The fatal stop's location on a web page: wasm gives no code addresses, so every stop of a build
// names the same location; the line goes to the page's panel.
#include "platform/fatal_stop.h"
#include "platform/stop_location.h"
#include "platform/web/page.h"

void WriteStopLine(const char* Line) {
  PageConsole(Line);
  PageConsole("\r\n");
}

void FatalStop(int ErrorNumber) { StopAt(ErrorNumber, 0); }
