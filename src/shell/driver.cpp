#include "shell/driver.h"

#include <unistd.h>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/coprocessor.h"
#include "platform/keyboard.h"
#include "shell/header_report.h"
#include "shell/keyboard_commands.h"
#include "model/model_file.h"
#include "shell/usage_screen.h"
#include "view3d/frame_renderer.h"
#include "view3d/view_state.h"

namespace {

constexpr char HelpLine[] = "For help run WIREPOSE without parameters";
constexpr int NoCoprocessorExit = 255;
constexpr int NotFoundExit = 2;
constexpr int InvalidExit = 3;
constexpr int StartingGrey = 47;

// The program-wide state of the run.
Model TheModel;
View TheView;
bool QuitRequested = false;

[[noreturn]] void StopWith(const char* Message, int ExitCode) {
  WriteLine(Message);
  WriteLine(HelpLine);
  _exit(ExitCode);
}

}  // namespace

int RunProgram(int ArgCount, const char* const* Args) {
  InstallBreakHandler();
  if (!HasExtendedReals()) {
    WriteLine("Numeric co-processor required");
    _exit(NoCoprocessorExit);
  }
  ResetView(TheView);

  TheModel.CurrentFrame = 0;
  const std::optional<std::string> ModelFileName = ModelFileNameFrom(ArgCount, Args);
  if (!ModelFileName) ShowUsage();
  switch (LoadModel(TheModel, *ModelFileName)) {
    case LoadOutcome::OpenFailed: StopWith("MDL file not found", NotFoundExit);
    case LoadOutcome::Invalid: StopWith("MDL file is invalid", InvalidExit);
    case LoadOutcome::Loaded: break;
  }
  ShowHeader(TheModel.Header);
  ReadLineAndDiscard();

  SetDisplayTitle("Wirepose - " + *ModelFileName);
  StartGraphics();
  SetRGBPalette(1, StartingGrey, StartingGrey, StartingGrey);
  SetRGBPalette(2, StartingGrey, StartingGrey, StartingGrey);
  SetBkColor(0);
  SetFillStyle(SolidFill, 0);
  SetVisualPage(1);
  CenterOnOrigin(TheView, TheModel.Header.Origin);
  SetupView(TheView, TheModel.Header.Scale, TheModel.Header.Offset);

  do {
    DrawFrame(TheView, TheModel.FrameVertices, TheModel.Triangles, TheModel.Header.NumVertices,
              TheModel.Header.NumTriangles);
    if (KeyPressed()) HandleKey(TheView, TheModel, QuitRequested);
  } while (!QuitRequested);

  StopGraphics();
  CloseModel(TheModel);
  return 0;
}
