#include "shell/driver.h"

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "model/model_file.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/coprocessor.h"
#include "platform/events.h"
#include "platform/process_exit.h"
#include "shell/header_report.h"
#include "shell/main_loop.h"
#include "shell/usage_screen.h"
#include "view3d/view_state.h"

namespace {

constexpr char HelpLine[] = "For help run WIREPOSE without parameters";

// The program-wide state of the run.
Model TheModel;
View TheView;
bool QuitRequested = false;

[[noreturn]] void StopWith(const char* Message, ExitCode Code) {
  WriteLine(Message);
  WriteLine(HelpLine);
  EndProcess(Code);
}

}  // namespace

void RunProgram(int ArgCount, const char* const* Args, const RunHooks& Hooks) {
  SecureStandardStreams();
  TakeConsole();
  if (!HasExtendedReals()) {
    WriteLine("Numeric co-processor required");
    EndProcess(ExitCode::NoCoprocessor);
  }
  ResetView(TheView);

  TheModel.CurrentFrame = 0;
  const std::optional<std::string> ModelFileName = ModelFileNameFrom(ArgCount, Args);
  if (!ModelFileName) ShowUsage();
  switch (LoadModel(TheModel, *ModelFileName)) {
    case LoadOutcome::OpenFailed: StopWith("MDL file not found", ExitCode::FileNotOpened);
    case LoadOutcome::Invalid: StopWith("MDL file is invalid", ExitCode::FileInvalid);
    case LoadOutcome::Loaded: break;
  }
  ShowHeader(TheModel.Header);
  ReadLineAndDiscard();

  SetDisplayTitle("Wirepose - " + *ModelFileName);
  StartGraphics();
  SetUpPages();
  StartView(TheView, TheModel.Header);
  if (Hooks.Start) StartFrom(TheView, TheModel, *Hooks.Start);

  // A loop that only repeats itself rests until input comes, instead of drawing the same two
  // pages at every refresh.
  PassWatch Watch = StartWatch(TheView, TheModel);
  do {
    if (Hooks.BeforePass != nullptr) Hooks.BeforePass(TheView, TheModel);
    const bool TookKey = RunLoopPass(TheView, TheModel, QuitRequested);
    if (PassRepeats(Watch, TookKey, TheView, TheModel) && !QuitRequested) WaitForInput();
  } while (!QuitRequested);

  StopGraphics();
  CloseModel(TheModel);
  EndProcess(ExitCode::Done);
}
