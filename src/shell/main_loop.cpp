#include "shell/main_loop.h"

#include "platform/events.h"
#include "shell/keyboard_commands.h"
#include "view3d/frame_renderer.h"

void RunLoopPass(View& State, Model& M, bool& QuitRequested) {
  DrawModelFrame(State, M);
  if (KeyPressed()) HandleKey(State, M, QuitRequested);
}
