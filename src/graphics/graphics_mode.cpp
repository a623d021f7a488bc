#include "graphics/graphics_mode.h"

#include <unistd.h>

#include "graphics/bgi.h"
#include "platform/console.h"

namespace {
constexpr int DriverMissingExit = 1;
constexpr int ModeMissingExit = 2;
}  // namespace

void StartGraphics() {
  if (RegisterBGIdriver() < 0) {
    WriteLine("Could not initialize graphics driver");
    _exit(DriverMissingExit);
  }
  int16_t Driver = VGA;
  int16_t Mode = VGAMed;
  InitGraph(Driver, Mode, "");
  if (GraphResult() != GraphOk) {
    WriteLine("Graphics mode not supported" + GraphErrorMsg(Driver));
    _exit(ModeMissingExit);
  }
}

void StopGraphics() { CloseGraph(); }
