// The whole run: command line, load, report, ENTER, graphics, main loop, shut-down.
#pragma once

#include <optional>

#include "model/model_file.h"
#include "view3d/view_state.h"
#include "view3d/view_text.h"

// What a front end may ask of the run beyond its command line (the viewer's asks nothing).
struct RunHooks {
  std::optional<ViewPoint> Start;  // where the passes start, in place of the model's first view
  void (*BeforePass)(const View& State, const Model& M) = nullptr;  // the state of each pass's start
};

// Runs the viewer and ends the process with the run's exit code, on every path.
[[noreturn]] void RunProgram(int ArgCount, const char* const* Args, const RunHooks& Hooks = {});
