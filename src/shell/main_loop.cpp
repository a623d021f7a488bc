#include "shell/main_loop.h"

#include "platform/events.h"
#include "shell/keyboard_commands.h"
#include "view3d/frame_renderer.h"

void StartFrom(View& State, Model& M, const ViewPoint& P) {
  const int16_t Page = State.DrawPage;
  State = P.Numbers;
  State.DrawPage = Page;
  if (P.Frame != M.CurrentFrame) LoadFrame(M, P.Frame);
}

bool RunLoopPass(View& State, Model& M, bool& QuitRequested) {
  DrawModelFrame(State, M);
  if (!KeyPressed()) return false;
  HandleKey(State, M, QuitRequested);
  return true;
}

PassWatch StartWatch(const View& State, const Model& M) {
  return {.Last = State, .Frame = M.CurrentFrame, .Repeats = 0};
}

bool PassRepeats(PassWatch& Watch, bool TookKey, const View& State, const Model& M) {
  const bool Same = !TookKey && SameView(State, Watch.Last) && M.CurrentFrame == Watch.Frame;
  Watch.Repeats = Same ? Watch.Repeats + 1 : 0;
  Watch.Last = State;
  Watch.Frame = M.CurrentFrame;
  return Watch.Repeats >= 2;
}
