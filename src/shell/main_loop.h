// One pass of the viewer's main loop: the viewer's driver and the renderer both run it, so that
// their pictures cannot drift apart.
#pragma once

#include "model/model_file.h"
#include "view3d/view_state.h"

// Draws and shows the model's current frame (the view turns once), then, if a key is waiting,
// handles that one key; further waiting keys are left for the next passes.
void RunLoopPass(View& State, Model& M, bool& QuitRequested);
