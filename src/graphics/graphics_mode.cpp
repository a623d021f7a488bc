#include "graphics/graphics_mode.h"

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "platform/console.h"
#include "platform/process_exit.h"

void StartGraphics() {
  if (RegisterBGIdriver() < 0) {
    WriteLine("Could not initialize graphics driver");
    EndProcess(ExitCode::DriverMissing);
  }
  int16_t Driver = VGA;
  int16_t Mode = VGAMed;
  InitGraph(Driver, Mode, "");
  if (GraphResult() != GraphOk) {
    // The message is made from what InitGraph left in Driver, not from GraphResult: no display
    // leaves VGA there, whose number shows as "Graphics error (9)"; no memory shows its text.
    WriteLine("Graphics mode not supported" + GraphErrorMsg(Driver));
    EndProcess(ExitCode::GraphicsModeMissing);
  }
}

void SetUpPages() {
  constexpr int StartingGrey = 47;
  SetRGBPalette(1, StartingGrey, StartingGrey, StartingGrey);
  SetRGBPalette(2, StartingGrey, StartingGrey, StartingGrey);
  SetBkColor(0);
  SetFillStyle(SolidFill, 0);
  SetVisualPage(1);
}

std::string StartHeadlessPages() {
  UseHeadlessDisplay(true);
  if (RegisterBGIdriver() < 0) return "cannot start the drawing library";
  int16_t Driver = VGA;
  int16_t Mode = VGAMed;
  InitGraph(Driver, Mode, "");
  if (GraphResult() != GraphOk) return "cannot make the pages: " + GraphErrorMsg(Driver);
  SetUpPages();
  return {};
}

void StopGraphics() { CloseGraph(); }
