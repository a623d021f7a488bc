// One pass of the viewer's main loop: the viewer's driver and the renderer both run it, so that
// their pictures cannot drift apart.
#pragma once

#include <cstdint>

#include "model/model_file.h"
#include "view3d/view_state.h"
#include "view3d/view_text.h"

// Makes P the state the passes go on from: State takes P's numbers and keeps its own DrawPage;
// P's frame is loaded when it is not the current one (a frame the file does not hold ends the
// run as a frame key reaching it does).
void StartFrom(View& State, Model& M, const ViewPoint& P);

// Draws and shows the model's current frame (the view turns once), then, if a key is waiting,
// handles that one key; further waiting keys are left for the next passes. True when it took a
// key.
bool RunLoopPass(View& State, Model& M, bool& QuitRequested);

// What the last passes left behind, to tell when the loop repeats itself.
struct PassWatch {
  View Last;
  int32_t Frame = 0;
  int Repeats = 0;  // passes in a row that took no key and left view and frame as they were
};

// Watch before the first pass of a run.
[[nodiscard]] PassWatch StartWatch(const View& State, const Model& M);

// Counts the pass just run; true when every further pass without a key draws again what both
// pages already hold. That is so after two passes without a key that left the view (but its
// drawing page) and the frame as they found them: the turn then maps the view onto itself, and
// each page was drawn from that view.
bool PassRepeats(PassWatch& Watch, bool TookKey, const View& State, const Model& M);
